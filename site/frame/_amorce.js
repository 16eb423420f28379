// _amorce: the page bootstrap, the one script every page runs (the same file
// for the six languages: it reads the language from the page). It registers
// the offline cache, wires the search palette and the home filter, wires the
// home family ordering where the page has the family grid, and turns the
// workbench mode links into in-page switches between tool modules, so that a
// loaded file, the settings and the results survive a change of mode.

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

// ---- start-up -------------------------------------------------------------------

registerServiceWorker();
wirePalette();
wireOrdering();
doc.addEventListener("click", onClick);
doc.addEventListener("auxclick", onAuxClick);
window.addEventListener("popstate", onHistory);
