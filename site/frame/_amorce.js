// _amorce: the page bootstrap, the one script every page runs (the same file
// for the six languages: it reads the language from the page). It registers
// the offline cache, wires the search palette and the home filter, wires the
// home family ordering where the page has the family grid, turns the
// workbench mode links into in-page switches between tool modules, so that a
// loaded file, the settings and the results survive a change of mode, and, in
// the desktop shell, takes the files opened from the desktop to their tool.

const doc = document;
const html = doc.documentElement;
const LOCALE = html.getAttribute("data-locale") || "fr";
const LABELS = readLabels();
const VERSION = assetVersion();
// The desktop shell serves the site from its own scheme and has one window.
const IN_SHELL = location.protocol === "orvane:";
const MODULE_ID = /^[A-Za-z0-9_-]+$/;

function readLabels() {
  const labels = { chercher: "Rechercher", aide: "", rien: "" };
  try {
    const given = JSON.parse(html.getAttribute("data-libelles") ?? "");
    if (given && typeof given === "object" && !Array.isArray(given)) {
      for (const key of Object.keys(labels)) if (typeof given[key] === "string") labels[key] = given[key];
    }
  } catch {
    // A missing or damaged attribute keeps the defaults.
  }
  return labels;
}

// The `v` query of the first script of the page that has one ("1" if none).
function assetVersion() {
  for (const script of doc.querySelectorAll("script[src]")) {
    try {
      const v = new URL(script.getAttribute("src"), location.href).searchParams.get("v");
      if (v) return v;
    } catch {
      // An address that does not parse says nothing about the version.
    }
  }
  return "1";
}

function address(path, query = {}) {
  return path + "?" + new URLSearchParams({ v: VERSION, ...query }).toString();
}

// ---- 1. offline cache ---------------------------------------------------------

function registerServiceWorker() {
  const container = globalThis.navigator?.serviceWorker;
  if (!container || typeof container.register !== "function") return;
  const register = () => {
    try {
      Promise.resolve(container.register("/sw")).catch(() => {});
    } catch {
      // Refused: the site works without its offline cache.
    }
  };
  if (doc.readyState === "complete") register();
  else window.addEventListener("load", register, { once: true });
}

// ---- 2. palette and home filter, 3. home ordering -----------------------------

async function wirePalette() {
  try {
    const palette = await import(address("/tools/_palette"));
    palette.brancherPalette?.(LOCALE, LABELS);
    palette.brancherFiltre?.(doc.getElementById("q"), doc.getElementById("empty"), LOCALE);
  } catch (error) {
    console.warn("search palette unavailable", error);
  }
}

async function wireOrdering() {
  const grid = doc.querySelector("[data-reorder-grid]");
  if (!grid) return; // other pages never load the ordering module
  try {
    const reorder = await import(address("/tools/_reorder"));
    reorder.brancherReorganisation?.(grid);
  } catch (error) {
    console.warn("family ordering unavailable", error);
  }
}

// ---- 4. workbench switching -----------------------------------------------------

const parked = new Map(); // module identifier → detached container of its interface
let switches = 0; // modules loaded so far by switching
let busy = false;
let sharedText = "";
// The address of the document the page shows (the last mode switched to).
let shownAddress = location.pathname + location.search;

const modeLinks = () => doc.querySelectorAll("a[data-workbench-mode]");
const firstTextArea = (host) => host.querySelector("textarea");

function announce(impl, op) {
  window.dispatchEvent(new CustomEvent("orvane:workbench-mode", { detail: { impl, op } }));
}

function onClick(event) {
  const link = event.target instanceof Element ? event.target.closest("a[data-workbench-mode]") : null;
  if (!link || event.defaultPrevented) return;
  if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) {
    const newTab = event.button === 1 || (event.button === 0 && !event.altKey);
    if (IN_SHELL && newTab) openInPlace(event, link);
    return;
  }
  const host = doc.getElementById("tool");
  const next = link.getAttribute("data-impl");
  if (!host || !next || !MODULE_ID.test(next) || busy) return;
  event.preventDefault();
  switchTo(link, host, next);
}

// The shell has no tabs: a "new tab" gesture (Ctrl, Cmd or Shift click,
// middle click) on a mode link loads the mode's page in the one window.
function openInPlace(event, link) {
  event.preventDefault();
  location.assign(link.href);
}

function onAuxClick(event) {
  if (!IN_SHELL || event.button !== 1 || event.defaultPrevented) return;
  const link = event.target instanceof Element ? event.target.closest("a[data-workbench-mode]") : null;
  if (link) openInPlace(event, link);
}

async function switchTo(link, host, next) {
  const current = host.getAttribute("data-impl") || "";
  const op = link.getAttribute("data-op") || "";
  const area = firstTextArea(host);
  if (area && area.value.trim() !== "") sharedText = area.value;

  for (const other of modeLinks()) {
    other.classList.remove("is-current");
    other.removeAttribute("aria-current");
  }
  link.classList.add("is-current");
  link.setAttribute("aria-current", "page");
  history.pushState({ orvaneWorkbench: true }, "", link.href);
  shownAddress = location.pathname + location.search;
  host.setAttribute("data-op", op);

  if (next === current) {
    announce(next, op);
    return;
  }
  busy = true;
  try {
    if (current) {
      if (!parked.has(current)) parked.set(current, doc.createElement("div"));
      parked.get(current).append(...host.childNodes);
    }
    host.setAttribute("data-impl", next);
    const box = parked.get(next);
    if (box) {
      host.replaceChildren(...box.childNodes);
      announce(next, op);
    } else {
      host.replaceChildren();
      switches += 1;
      await import(address("/tools/" + next, { atelier: String(switches) }));
    }
    const incoming = firstTextArea(host);
    if (sharedText && incoming && incoming.value === "") {
      incoming.value = sharedText;
      incoming.dispatchEvent(new Event("input", { bubbles: true }));
    }
  } catch (error) {
    console.warn("workbench switch failed, loading the page", error);
    location.assign(link.href);
  } finally {
    busy = false;
  }
}

// Back or forward: the mode's own page, loaded from scratch. A move that only
// changes the fragment (the skip link) stays a move within the same page.
function onHistory() {
  const now = location.pathname + location.search;
  if (now === shownAddress && !history.state?.orvaneWorkbench) return;
  location.reload();
}

// ---- 5. files opened from the desktop ------------------------------------------
//
// The shell sends the paths as the opened-files event and serves each
// forwarded path, and only those, at /_fichier?chemin=<path>; the paths it was
// started with are answered once at /_fichiers-ouverts (its start-up event goes
// out before any page can listen). The first path with a tool picks the tool;
// the paths of the same kind go along; a page whose live picker accepts them
// takes them in place, otherwise the page goes to the tool, carrying the paths
// in the session's storage, and the tool's page fetches them into its family's
// file history and its picker.

const OPENED_EVENT = "orvane://fichiers-ouverts";
const PENDING_KEY = "orvane:fichiers-ouverts";
const ALL_TOOLS = "tous-les-outils";

// Target tool (catalogue key) → the extensions it opens and their types.
const KINDS = {
  "fusionner-pdf": { pdf: "application/pdf" },
  "convertir-image": {
    png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", webp: "image/webp", gif: "image/gif",
    bmp: "image/bmp", avif: "image/avif", heic: "image/heic", heif: "image/heif",
  },
  "tableur-en-ligne": { xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", csv: "text/csv" },
  "traitement-de-texte": { docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
  "visualiseur-3d": { stl: "model/stl", obj: "model/obj", ply: "" },
};

const OPENED_FR = /* libellés */ {
  "question": "Ce fichier s'ouvre dans un autre outil. Quitter cette page ? Le fichier chargé et ce que vous avez saisi ici seront perdus.",
  "leave": "Quitter la page",
  "stay": "Rester ici",
  "noTool": "Aucun outil n'ouvre ce type de fichier ({name}) : choisissez parmi tous les outils ci-dessous.",
  "unreadable": "Le fichier « {name} » n'a pas pu être ouvert : il a été déplacé ou supprimé, ou il n'est pas lisible."
};

// Translations come from the page's dictionary (`_amorce` entry). Pages
// without a tool (home, categories, the list of all tools) load none, so it
// is imported when an opening needs a text: on a tool page it is the page's
// own module, already run.
let dictionary = null;
const loadDictionary = () => (dictionary ??= import(address("/i18n-modules/" + LOCALE)).catch(() => {}));

function openedText(key, name = "") {
  const own = globalThis.ORVANE_I18N_MODULE?._amorce?.[key];
  return (typeof own === "string" && own !== "" ? own : OPENED_FR[key]).replaceAll("{name}", name);
}

/** The last segment of a path as given ("/a/b.pdf", "C:\\a\\b.pdf" → "b.pdf"). */
export function fileName(path) {
  return String(path).split(/[\\/]/).pop();
}

function extensionOf(path) {
  const name = fileName(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

function kindOf(path) {
  const extension = extensionOf(path);
  for (const [target, types] of Object.entries(KINDS)) {
    if (Object.hasOwn(types, extension)) return { target, type: types[extension] };
  }
  return null;
}

/**
 * Where opened paths go: the tool of the first path that has one, with the
 * paths of that kind; the list of all tools, naming the first file, when none has.
 */
export function routeFor(paths) {
  const first = paths.find((path) => kindOf(path) !== null);
  if (first === undefined) return { target: ALL_TOOLS, paths: [], unknown: fileName(paths[0]) };
  const { target } = kindOf(first);
  return { target, paths: paths.filter((path) => kindOf(path)?.target === target) };
}

// A stand-in with the name and type the fetched file will have, to ask the
// pickers before fetching.
const standIn = (path) => ({ name: fileName(path), type: kindOf(path)?.type ?? "" });

let kitModule = null;
const kit = () => (kitModule ??= import(address("/tools/_ui")));

let targets = null;
async function pathOf(target) {
  targets ??= import(address("/tools/_ouvertures")).then((module) => module.OUVERTURES);
  const byLocale = await targets;
  return (byLocale[LOCALE] ?? byLocale.fr)[target];
}

const withoutSlash = (path) => (path.length > 1 && path.endsWith("/") ? path.slice(0, -1) : path);

// Typed data: any input in the tool host or the account space (files are counted by the kit).
let typed = false;

function showNotice(text, isError) {
  let box = doc.getElementById("opened-files-notice");
  if (!box) {
    box = doc.createElement("div");
    box.id = "opened-files-notice";
    box.setAttribute("role", "alert");
    const host = doc.getElementById("tool");
    if (host) host.before(box);
    else (doc.querySelector("main") ?? doc.body).prepend(box);
  }
  const paragraph = doc.createElement("p");
  if (isError) paragraph.className = "err";
  paragraph.textContent = text;
  box.append(paragraph);
}

/** Asks, in the page's language, whether to leave the page; resolves true for "leave". */
function askToLeave() {
  return new Promise((resolve) => {
    const dialog = doc.createElement("dialog");
    dialog.id = "opened-files-leave";
    const question = doc.createElement("p");
    question.textContent = openedText("question");
    const choices = doc.createElement("div");
    for (const [choice, label] of [["leave", openedText("leave")], ["stay", openedText("stay")]]) {
      const button = doc.createElement("button");
      button.type = "button";
      button.value = choice;
      button.textContent = label;
      if (choice === "stay") button.autofocus = true; // the safe choice by default
      button.addEventListener("click", () => dialog.close(choice));
      choices.append(button);
    }
    dialog.append(question, choices);
    dialog.addEventListener("close", () => {
      dialog.remove();
      resolve(dialog.returnValue === "leave");
    });
    doc.body.append(dialog);
    dialog.showModal();
  });
}

// Fetches the paths from the shell; each one that fails gets its message.
async function fetchFiles(paths) {
  const files = [];
  for (const path of paths) {
    try {
      const response = await fetch("/_fichier?chemin=" + encodeURIComponent(path), { cache: "no-store" });
      if (!response.ok) throw new Error(String(response.status));
      files.push(new File([await response.blob()], fileName(path), { type: standIn(path).type }));
    } catch {
      showNotice(openedText("unreadable", fileName(path)), true);
    }
  }
  return files;
}

async function deliver(paths) {
  const files = await fetchFiles(paths);
  if (files.length > 0) (await kit()).offerFiles(files);
}

async function arrive(route) {
  await loadDictionary();
  doc.getElementById("opened-files-notice")?.remove();
  if (route.unknown !== undefined) showNotice(openedText("noTool", route.unknown), false);
  else await deliver(route.paths);
}

async function openFiles(paths) {
  if (!Array.isArray(paths)) return;
  paths = paths.filter((path) => typeof path === "string" && path !== "");
  if (paths.length === 0) return;
  const route = routeFor(paths);
  const ui = await kit();
  const where = await pathOf(route.target);
  const here = withoutSlash(location.pathname) === withoutSlash(where ?? "");
  if (here || (route.unknown === undefined && ui.pickerTakes(route.paths.map(standIn)))) {
    await arrive(route);
    return;
  }
  if (!where) return;
  if (typed || ui.pageHoldsFiles()) {
    await loadDictionary();
    if (!(await askToLeave())) return;
  }
  window.sessionStorage.setItem(PENDING_KEY, JSON.stringify({ ...route, where }));
  location.assign(where);
}

// What a navigation carried here, if it was meant for this page.
function takePending() {
  let pending = null;
  try {
    pending = JSON.parse(window.sessionStorage.getItem(PENDING_KEY) ?? "null");
    window.sessionStorage.removeItem(PENDING_KEY);
  } catch {
    // Damaged or no storage: nothing was carried.
  }
  if (!pending || typeof pending.where !== "string" || !Array.isArray(pending.paths)) return null;
  if (withoutSlash(location.pathname) !== withoutSlash(pending.where)) return null;
  const paths = pending.paths.filter((path) => typeof path === "string");
  return typeof pending.unknown === "string" ? { paths, unknown: pending.unknown } : { paths };
}

// Openings run one after the other (a second launch while the question is asked waits).
let openings = Promise.resolve();
const queueOpening = (work) => (openings = openings.then(work).catch((error) => console.warn("opening files failed", error)));

function wireOpenedFiles() {
  if (!IN_SHELL) return; // the web deployment has no shell and no event
  doc.addEventListener("input", (event) => {
    if (event.target instanceof Element && event.target.closest("#tool, #account-app")) typed = true;
  }, true);
  window.addEventListener(OPENED_EVENT, (event) => queueOpening(() => openFiles(event.detail)));
  const pending = takePending();
  if (pending) queueOpening(() => arrive(pending));
  queueOpening(async () => {
    const response = await fetch("/_fichiers-ouverts", { cache: "no-store" });
    if (response.ok) await openFiles(await response.json());
  });
}

// ---- start-up -------------------------------------------------------------------

registerServiceWorker();
wirePalette();
wireOrdering();
doc.addEventListener("click", onClick);
doc.addEventListener("auxclick", onAuxClick);
window.addEventListener("popstate", onHistory);
wireOpenedFiles();
