// _ui: the tool UI kit, the one base module every tool module imports (always
// as "/tools/_ui?v=…", so a page holds a single instance). A tool calls root()
// once, builds its interface with the primitives below, and computes on input.
//
// No dependency, no framework. Styles set here go through the element's style
// object (the pages' policy refuses style attributes); text from users and
// files only ever goes in as text nodes.

// ---- language ---------------------------------------------------------------

function readLocale() {
  if (typeof document === "undefined") return "fr";
  const host = document.getElementById("tool");
  return (host && host.getAttribute("data-locale")) || "fr";
}

/** The page's two-letter locale, from the tool host's data-locale ("fr" by default). */
export const LOCALE = readLocale();

// Number formatting tags per locale (Arabic keeps Latin digits).
const NUMBER_TAGS = { fr: "fr-FR", en: "en-GB", es: "es-ES", pt: "pt-PT", de: "de-DE", ar: "ar-MA" };

/** The tag to format numbers and dates with on this page. */
export const NUMBER_TAG = NUMBER_TAGS[LOCALE] ?? "fr-FR";

// The labels shared by all tools and the kit's own messages, in French. The
// other languages are the entry "_ui" of the page's dictionary
// (site/i18n/_ui/<lang>.json), which the site build checks against both tables.
const SHARED_FR = /* libellés */ {
  "file": "Fichier", "chooseFile": "Choisissez un fichier", "noFile": "Aucun fichier sélectionné",
  "filesSelected": "fichiers sélectionnés", "quality": "Qualité", "format": "Format de sortie",
  "lossless": "sans perte", "width": "Largeur (px)", "height": "Hauteur (px)",
  "keepRatio": "Conserver les proportions", "download": "Télécharger", "convert": "Convertir et télécharger",
  "compress": "Télécharger l'image compressée", "resize": "Redimensionner et télécharger",
  "crop": "Recadrer et télécharger", "generate": "Générer", "copy": "Copier", "copied": "Copié",
  "result": "Résultat", "yourText": "Votre texte", "inputText": "Texte d'origine", "yourList": "Votre liste",
  "input": "Entrée", "clear": "Effacer", "unreadable": "Fichier illisible.", "before": "avant", "after": "après",
  "saving": "gain", "size": "poids", "dimensions": "dimensions", "origSize": "poids d'origine",
  "origDims": "dimensions d'origine", "newDims": "nouvelles dimensions", "howMany": "Combien ?",
  "length": "Longueur", "uppercase": "MAJUSCULES", "lowercase": "minuscules", "titleCase": "Casse De Titre",
  "sentenceCase": "Casse de phrase", "ignoreCase": "Ignorer la casse", "sortResult": "Trier le résultat",
  "removeDuplicates": "Supprimer les doublons", "lines": "lignes", "kept": "conservées",
  "removed": "doublons retirés", "words": "mots", "characters": "caractères", "noSpaces": "sans espaces",
  "sentences": "phrases", "paragraphs": "paragraphes", "readingTime": "temps de lecture", "encode": "Encoder",
  "decode": "Décoder", "validate": "Valider", "minify": "Compacter", "beautify": "Formater", "valid": "valide",
  "invalid": "invalide", "algorithm": "Algorithme", "fingerprint": "Empreinte", "computing": "Calcul en cours…",
  "password": "Mot de passe", "digits": "Chiffres", "symbols": "Symboles", "value": "Valeur", "from": "De",
  "to": "Vers", "family": "Famille", "color": "Couleur", "content": "Contenu",
  "errorCorrection": "Correction d'erreur", "downloadPng": "Télécharger en PNG", "downloadSvg": "Télécharger en SVG",
  "tooLong": "Contenu trop long.", "invalidInput": "Entrée invalide.",
  "selectOne": "Sélectionnez au moins une option."
};

const MESSAGES_FR = /* libellés */ {
  "processingError": "Le traitement a échoué. Vos données n'ont pas quitté cet appareil.", "copied": "Copié",
  "byte": "o", "kilobyte": "Ko", "megabyte": "Mo", "imageUnreadable": "Image illisible.",
  "imageTooLarge": "Votre navigateur n'a pas pu produire l'image : {width} × {height} pixels, soit {mpx} millions de pixels. Réduisez les dimensions avant d'exporter.",
  "numberAmbiguous": "« {typed} » se lit de deux façons : écrivez {grouped} ou {decimal}."
};

const has = (table, key) => table != null && Object.prototype.hasOwnProperty.call(table, key);

// A text is "present" when it is a non-empty string (or a structured value):
// a blank never replaces the French wording.
const present = (value) => value !== undefined && value !== null && value !== "";

// A module's entry in the dictionary of the page's language (its sub-table
// for the page's locale when it has one); empty when there is none.
function dictionaryEntry(moduleId) {
  const dictionary = globalThis.ORVANE_I18N_MODULE;
  const entry = dictionary && typeof dictionary === "object" && has(dictionary, moduleId) ? dictionary[moduleId] : null;
  if (!entry || typeof entry !== "object") return {};
  const sub = has(entry, LOCALE) ? entry[LOCALE] : null;
  return sub && typeof sub === "object" && !Array.isArray(sub) ? sub : entry;
}

// A kit text in the page's language, else French, else the key. Read at each
// call: the kit may be evaluated before the page's dictionary has run.
function lookup(french, key) {
  if (!has(french, key)) return key;
  const own = dictionaryEntry("_ui");
  return has(own, key) && present(own[key]) ? own[key] : french[key];
}

/** A shared label in the page's language, else in French, else the key itself. */
export function t(key) {
  return lookup(SHARED_FR, key);
}

/**
 * The shared labels as this page shows them in `locale`: the French table for
 * "fr"; for the page's own locale, its dictionary's labels (French where it
 * lacks one); null for any other locale, whose texts the page does not hold.
 */
export function labelTable(locale) {
  if (locale === "fr") return { ...SHARED_FR };
  if (locale !== LOCALE) return null;
  return Object.fromEntries(Object.keys(SHARED_FR).map((key) => [key, t(key)]));
}

/** A kit message in the page's language (French when the dictionary has none). */
export function message(key) {
  return lookup(MESSAGES_FR, key);
}

/** Replaces each "{name}" of the text by values[name]; unknown names stay. */
export function fill(text, values = {}) {
  return String(text).replace(/\{(\w+)\}/g, (whole, name) => (has(values, name) ? String(values[name]) : whole));
}

/**
 * A module's own translator (the dictionary of the page's language loaded
 * before the module, over the module's French table). T("key") or T.key.
 */
export function tr(moduleId, french = {}) {
  const entry = dictionaryEntry(moduleId);
  const merged = { ...french };
  for (const [key, value] of Object.entries(entry)) if (present(value)) merged[key] = value;

  const T = (key) => {
    if (has(merged, key) && present(merged[key])) return merged[key];
    if (has(french, key) && present(french[key])) return french[key];
    return key;
  };
  for (const [key, value] of Object.entries(merged)) {
    try {
      Object.defineProperty(T, key, { value, enumerable: true, configurable: true, writable: true });
    } catch {
      // A built-in that cannot be redefined: the call form still gives the label.
    }
  }
  return T;
}

/** The singular key (`<base>One`) for exactly 1, the plural (`<base>Many`) otherwise, 0 included. */
export function counted(T, base, count) {
  return T(base + (count === 1 ? "One" : "Many"));
}

// ---- typed numbers ----------------------------------------------------------

// Invisible direction marks that a number copied from a right-to-left page carries.
const DIRECTION_MARKS = /[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069\ufeff]/gu;
// Sign, then digits with their marks and spaces, then an optional exponent.
const NUMBER_SHAPE = /^([+-]?)\s*([\d.,\s]*?)(?:[eE]([+-]?\d+))?$/u;

const marksByTag = new Map();

/** The decimal and grouping marks of a locale's number tag, as Intl writes them (Latin digits). */
export function numberMarks(locale = LOCALE) {
  const tag = NUMBER_TAGS[locale] ?? "fr-FR";
  if (!marksByTag.has(tag)) {
    const parts = new Intl.NumberFormat(tag, { numberingSystem: "latn" }).formatToParts(1234567.5);
    marksByTag.set(tag, {
      decimal: parts.find((part) => part.type === "decimal")?.value ?? ",",
      group: parts.find((part) => part.type === "group")?.value ?? "",
    });
  }
  return marksByTag.get(tag);
}

// The digits of an integer part whose groups are separated by spaces or by
// one of `marks`: a first group of 1 to 3 digits not starting with 0, then
// groups of exactly three. Without any separator, any run of digits (or
// none). null when the part is not grouped that way.
function ungroup(part, marks) {
  if (/^\d*$/u.test(part)) return part;
  if ([...part.replace(/\d/gu, "")].some((separator) => separator !== " " && !marks.includes(separator))) return null;
  const [first, ...rest] = part.split(/[ .,]/u);
  if (!/^[1-9]\d{0,2}$/u.test(first) || rest.some((group) => !/^\d{3}$/u.test(group))) return null;
  return first + rest.join("");
}

/**
 * Reads a number typed in a field of a page in `locale`:
 * { state: "empty" | "number" | "ambiguous" | "unreadable", value }, value
 * being the number (null unless state is "number"). An ambiguous entry also
 * carries `invitation`, the kit's sentence (in the page's language) naming
 * what was typed and its two readings.
 *
 * The locale's decimal mark is a decimal mark; its grouping mark and spaces
 * (ordinary, no-break, narrow no-break …) group digits by threes. The other
 * mark is a decimal mark unless it is followed by exactly three digits: then
 * the entry reads two ways ("1.234" on a French page) and is ambiguous. With
 * both marks, the last one is the decimal mark when the earlier ones group
 * by threes ("1,234.56" and "1.234,56" are 1234.56 everywhere). Signs (the
 * minus sign U+2212 too), an exponent, ".5", Arabic-Indic and Persian digits
 * and the Arabic decimal and thousands separators are read; direction marks
 * are dropped. Unreadable: anything else, grouping not by threes, a mark
 * repeated after the decimal mark, a value that is not finite.
 */
export function readNumber(text, locale = LOCALE) {
  const { decimal, group } = numberMarks(locale);
  const typed = String(text ?? "").trim();
  const latin = typed
    .replace(DIRECTION_MARKS, "")
    .replace(/[\u0660-\u0669]/gu, (digit) => String(digit.charCodeAt(0) - 0x660))
    .replace(/[\u06f0-\u06f9]/gu, (digit) => String(digit.charCodeAt(0) - 0x6f0))
    .replace(/\u066b/gu, decimal)
    .replace(/\u066c/gu, " ")
    .replace(/\u2212/gu, "-")
    .trim();
  if (latin === "") return { state: "empty", value: null };
  const unreadable = { state: "unreadable", value: null };
  const shape = NUMBER_SHAPE.exec(latin);
  if (shape === null || !/\d/u.test(shape[2])) return unreadable;
  const sign = shape[1];
  const body = shape[2].replace(/\s+/gu, " ");
  const exponent = shape[3] === undefined ? "" : "e" + shape[3];

  // Reading 1: every mark groups (one kind of mark, never the decimal mark).
  const kinds = new Set(body.replace(/[\d ]/gu, ""));
  const whole = kinds.size <= 1 && !kinds.has(decimal) ? ungroup(body, [...kinds]) : null;
  // Reading 2: the last mark is the decimal mark, the other kind groups before it.
  const at = Math.max(body.lastIndexOf("."), body.lastIndexOf(","));
  let split = null;
  if (at >= 0 && /^\d*$/u.test(body.slice(at + 1))) {
    const integer = ungroup(body.slice(0, at), [body[at] === "." ? "," : "."]);
    if (integer !== null) split = { integer, fraction: body.slice(at + 1), mark: body[at] };
  }

  // Both hold for one mark followed by three digits: the page's grouping mark
  // groups; the other mark could be either.
  if (whole !== null && split !== null && split.mark !== group) {
    const grouped = sign + whole + exponent;
    const asDecimal = sign + split.integer + decimal + split.fraction + exponent;
    const invitation = fill(message("numberAmbiguous"), { typed, grouped, decimal: asDecimal });
    return { state: "ambiguous", value: null, invitation };
  }
  let digits;
  if (whole !== null) digits = whole;
  else if (split !== null) digits = split.integer + "." + split.fraction;
  else return unreadable;
  const value = Number(sign + digits + exponent);
  return Number.isFinite(value) ? { state: "number", value } : unreadable;
}

// ---- building blocks --------------------------------------------------------

function setStyle(node, style) {
  if (typeof style === "string") {
    node.style.cssText = style;
    return;
  }
  for (const [property, value] of Object.entries(style)) {
    if (value === null || value === undefined || value === false) continue;
    if (property.includes("-")) node.style.setProperty(property, String(value));
    else node.style[property] = String(value);
  }
}

// Children as el() and replace() take them: null, undefined and false are
// skipped (so that `condition && node` adds nothing); every other value shows,
// 0 and "" included.
function shownChildren(list) {
  return list
    .filter((child) => child !== null && child !== undefined && child !== false)
    .map((child) => (typeof child === "object" ? child : String(child)));
}

function appendChildren(node, children) {
  node.append(...shownChildren(Array.isArray(children) ? children : [children]));
}

/**
 * Creates an element. Attributes: null, undefined or false are skipped; `html`
 * sets trusted markup, `text` the text, `on` event handlers, `style` style
 * properties; anything else becomes an attribute (true → empty value).
 */
export function el(tag, attributes, children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes ?? {})) {
    if (value === null || value === undefined || value === false) continue;
    if (name === "html") node.innerHTML = value;
    else if (name === "text") node.textContent = String(value);
    else if (name === "on") for (const [event, handler] of Object.entries(value)) node.addEventListener(event, handler);
    else if (name === "style") setStyle(node, value);
    else node.setAttribute(name, value === true ? "" : String(value));
  }
  if (children !== undefined) appendChildren(node, children);
  return node;
}

/**
 * Replaces the host's children (a result block being rebuilt), skipping null,
 * undefined and false as el() does; lists are spread. Returns the host.
 */
export function replace(host, ...children) {
  host.replaceChildren(...shownChildren(children.flat()));
  return host;
}

// Page-wide state shared by every kit instance of the page.
const PAGE = (globalThis.ORVANE_UI_PAGE ??= { fieldCounter: 0, netHost: null });

/** The tool host, emptied; installs the safety net on the page's first call. */
export function root() {
  const host = document.getElementById("tool");
  if (!host) return null;
  host.replaceChildren();
  if (PAGE.netHost === null) installSafetyNet(host);
  return host;
}

/** A labelled block: the input gets the next id of the page (f1, f2 …). */
export function field(label, input, hint) {
  const id = "f" + ++PAGE.fieldCounter;
  input.id = id;
  return el("div", { class: "field" }, [
    el("label", { for: id }, label),
    input,
    hint ? el("div", { class: "hint" }, hint) : null,
  ]);
}

/** A wrapping row of fields (`tight`: children keep their natural width). */
export function row(children, tight = false) {
  return el("div", { class: tight ? "row tight" : "row" }, children);
}

export function button(label, onClick, ghost = false) {
  return el("button", { type: "button", class: ghost ? "ghost" : null, on: onClick ? { click: onClick } : null }, label);
}

/** A bordered monospace block that keeps line breaks. */
export function out(text = "") {
  return el("div", { class: "out" }, String(text ?? ""));
}

/** Figures: each [value, label] pair shows the value above its label. */
export function stats(pairs) {
  return el(
    "div",
    { class: "stat" },
    pairs.map(([value, label]) => el("div", null, [el("span", { class: "v" }, String(value)), el("span", { class: "l" }, label)])),
  );
}

export function err(text) {
  return el("p", { class: "err" }, text);
}

// ---- safety net -------------------------------------------------------------

// Errors of the language itself (a bug, not a message written for the user).
const PROGRAMMING_ERRORS = ["TypeError", "ReferenceError", "RangeError", "SyntaxError", "EvalError", "URIError"];

/** The text the safety net shows for a failure. */
export function failureText(failure) {
  if (typeof failure === "string" && failure.trim() !== "") return failure;
  if (failure && typeof failure === "object") {
    const text = typeof failure.message === "string" ? failure.message : "";
    if (text.trim() !== "" && !PROGRAMMING_ERRORS.includes(failure.constructor?.name)) return text;
  }
  return message("processingError");
}

function installSafetyNet(host) {
  PAGE.netHost = host;
  const show = (failure) => {
    if (failure !== undefined && failure !== null) console.error(failure);
    for (const old of document.querySelectorAll('[data-filet="1"]')) old.remove();
    const paragraph = err(failureText(failure));
    paragraph.setAttribute("data-filet", "1");
    host.append(paragraph);
  };
  globalThis.addEventListener("error", (event) => show(event.error ?? event.message));
  globalThis.addEventListener("unhandledrejection", (event) => show(event.reason));
}

// ---- files ------------------------------------------------------------------

/** Whether a file passes an accept list (".pdf,image/*"), as a file input would judge it. */
export function acceptsFile(accept, file) {
  if (accept === undefined || accept === null) return true;
  const list = String(accept);
  if (list.trim() === "" || list.trim() === "*/*") return true;
  const name = String(file?.name ?? "").toLowerCase();
  const type = String(file?.type ?? "").toLowerCase();
  for (const raw of list.split(",")) {
    const token = raw.trim().toLowerCase();
    if (token === "" || token === "*/*") return true;
    if (token.startsWith(".")) {
      if (name.endsWith(token)) return true;
    } else if (token.endsWith("/*")) {
      if (type.startsWith(token.slice(0, -1))) return true;
    } else if (type === token) {
      return true;
    }
  }
  return false;
}

const HISTORY_LIMIT = 8;

function historyKey() {
  return (typeof document !== "undefined" && document.body?.getAttribute("data-fam")) || "global";
}

/** The page's workbench file history (family → selections, newest first). */
export function workbenchFiles() {
  if (!(globalThis.ORVANE_WORKBENCH_FILES instanceof Map)) globalThis.ORVANE_WORKBENCH_FILES = new Map();
  return globalThis.ORVANE_WORKBENCH_FILES;
}

function remember(files) {
  const history = workbenchFiles();
  const key = historyKey();
  const list = [files, ...(history.get(key) ?? [])].slice(0, HISTORY_LIMIT);
  history.set(key, list);
}

function statusText(files) {
  if (files.length === 0) return t("noFile");
  if (files.length === 1) return files[0].name;
  return files.length + " " + t("filesSelected");
}

// The live pickers of the page, whichever kit instance built them: files
// opened from the desktop reach them through offerFiles. Zones are held
// weakly; a picker is live while its zone is in the document.
const PICKERS = (globalThis.ORVANE_FILE_PICKERS ??= { zones: new Set(), byZone: new WeakMap() });

// The pickers of the page's tool: in the document and inside the tool host.
// Others (the account page's, which upload what they are given) never take
// files from outside the page.
function livePickers() {
  const live = [];
  for (const ref of PICKERS.zones) {
    const zone = ref.deref();
    if (zone === undefined) PICKERS.zones.delete(ref);
    else if (zone.isConnected && zone.closest("#tool")) live.push(PICKERS.byZone.get(zone));
  }
  return live;
}

const takesOne = (picker, files) => files.some((file) => acceptsFile(picker.accept, file));

/** Whether a live picker of the page accepts one of the files (only their name and type are read). */
export function pickerTakes(files) {
  return livePickers().some((picker) => takesOne(picker, files));
}

/**
 * Files from outside the page (opened from the desktop): they go first in the
 * family's history, as a choice would, and to the first live picker that
 * accepts one of them, which takes them as it restores a selection. Without
 * one, the picker built next restores them. Returns whether a live picker took them.
 */
export function offerFiles(files) {
  if (files.length === 0) return false;
  remember(files);
  const picker = livePickers().find((candidate) => takesOne(candidate, files));
  if (picker === undefined) return false;
  picker.give(files);
  return true;
}

/** Whether a picker of the page has received files (the page holds a loaded file). */
export function pageHoldsFiles() {
  return [...workbenchFiles().values()].some((selections) => selections.length > 0);
}

/**
 * The drop zone: a hidden file input, a button that opens it and a status
 * line. `onFiles` receives every file of a choice or a drop; a picker restores
 * the newest selection of the page's family holding a file it accepts, and
 * takes the files opened from the desktop that it accepts (offerFiles).
 */
export function filePicker(accept, onFiles, multiple = false, capture) {
  const input = el("input", {
    type: "file",
    accept: accept || null,
    multiple: Boolean(multiple),
    capture: capture || null,
    tabindex: "-1",
    hidden: true,
  });
  const status = el("span", { class: "drop-status", "aria-live": "polite" }, t("noFile"));
  const zone = el("div", { class: "drop-zone" }, [
    input,
    button(t("chooseFile"), () => input.click(), true),
    status,
  ]);

  const take = (list) => {
    const files = Array.from(list ?? []);
    if (files.length > 0) remember(files);
    status.textContent = statusText(files);
    if (files.length > 0) onFiles(files);
  };
  // A selection from the history or the desktop: the files it accepts (the
  // first only for a single picker).
  const accepted = (selection) => {
    const files = selection.filter((file) => acceptsFile(accept, file));
    return multiple ? files : files.slice(0, 1);
  };
  const give = (files) => {
    status.textContent = statusText(files);
    onFiles(files);
  };

  input.addEventListener("change", () => {
    take(input.files);
    input.value = ""; // choosing the same file again is a new choice
  });
  let depth = 0; // dragenter/dragleave pairs, children included
  zone.addEventListener("dragenter", (event) => {
    event.preventDefault();
    depth += 1;
    zone.classList.add("over");
  });
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
  });
  zone.addEventListener("dragleave", () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0) zone.classList.remove("over");
  });
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    depth = 0;
    zone.classList.remove("over");
    take(event.dataTransfer?.files);
  });

  PICKERS.zones.add(new WeakRef(zone));
  PICKERS.byZone.set(zone, { accept, give: (selection) => give(accepted(selection)) });

  // Restoring: the newest selection of the family holding an accepted file.
  for (const selection of workbenchFiles().get(historyKey()) ?? []) {
    const files = accepted(selection);
    if (files.length === 0) continue;
    queueMicrotask(() => give(files));
    break;
  }
  return zone;
}

/** Offers the bytes as a download; the temporary address is released `keepMs` later (2 s). */
export function download(blob, name, keepMs = 2000) {
  const address = URL.createObjectURL(blob);
  const link = el("a", { href: address, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), keepMs);
}

const copyLabels = new WeakMap(); // button → its label while it shows "Copied"

/** Puts the text on the clipboard; the button, if any, says so for 1.4 s. */
export async function copy(text, copyButton) {
  let done = false;
  try {
    await navigator.clipboard.writeText(String(text));
    done = true;
  } catch {
    // Refused or absent: the copy command below.
  }
  if (!done) {
    const area = el("textarea", { class: "copy-area", readonly: true, "aria-hidden": "true", tabindex: "-1" });
    area.value = String(text);
    document.body.append(area);
    area.select();
    try {
      document.execCommand("copy");
    } catch {
      // Nothing more can be done without the clipboard service.
    }
    area.remove();
  }
  if (copyButton) {
    if (!copyLabels.has(copyButton)) copyLabels.set(copyButton, copyButton.textContent);
    copyButton.textContent = message("copied");
    clearTimeout(copyButton.orvaneCopyTimer);
    copyButton.orvaneCopyTimer = setTimeout(() => {
      copyButton.textContent = copyLabels.get(copyButton);
      copyLabels.delete(copyButton);
    }, 1400);
  }
}

/** 1023 o, 1.5 Ko, 1.00 Mo (binary multiples, always a full stop). */
export function humanSize(bytes) {
  const n = Number.isFinite(Number(bytes)) && Number(bytes) > 0 ? Number(bytes) : 0;
  if (n < 1024) return Math.round(n) + " " + message("byte");
  if (n < 1048576) return (n / 1024).toFixed(1) + " " + message("kilobyte");
  return (n / 1048576).toFixed(2) + " " + message("megabyte");
}

/** Decodes an image file; "Image illisible." when it cannot. */
export function loadImage(file) {
  return new Promise((resolve, reject) => {
    let address;
    try {
      address = URL.createObjectURL(file);
    } catch {
      reject(new Error(message("imageUnreadable")));
      return;
    }
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(address);
      resolve(image);
    };
    image.onerror = () => {
      URL.revokeObjectURL(address);
      reject(new Error(message("imageUnreadable")));
    };
    image.src = address;
  });
}

/** Encodes the canvas (PNG when the engine cannot give the type asked for). */
export async function canvasToBlob(canvas, type, quality) {
  const encode = (as) =>
    new Promise((resolve) => {
      try {
        canvas.toBlob((blob) => resolve(blob ?? null), as, quality);
      } catch {
        resolve(null);
      }
    });
  const blob = (await encode(type)) ?? (await encode("image/png"));
  if (blob) return blob;
  const { width, height } = canvas;
  const mpx = new Intl.NumberFormat(NUMBER_TAG, { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(
    (width * height) / 1e6,
  );
  throw new Error(fill(message("imageTooLarge"), { width, height, mpx }));
}
