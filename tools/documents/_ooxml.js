// Office packages' containers and markup: the ZIP writer and reader, the XML
// tokenizer and escaping, and CSV. The Office documents themselves are added
// beside these functions.
import { bytesOf, documents, entryFrame, ooxmlLabel, ZIP_WRITE } from "/tools/_documents?v=1";
import { Handle } from "/tools/_engine?v=1";

export { OoxmlError } from "/tools/_documents?v=1";

/**
 * The French texts of the names the writers give and of the missing-features
 * report (templates the engine fills). OoxmlError's messages are the engine's
 * (the common and Office message tables, which the site build joins to this
 * module's labels). Other languages come from the page's dictionary (see
 * ooxmlLabel).
 */
export const FR = /* libellés */ {
  "defaultSheet": "Feuille{index}",
  "defaultSlide": "Diapositive {index}",
  "blankLayout": "Vierge",
  "textBoxName": "Zone {index}",
  "pendingRevisionOne": "une révision en attente",
  "pendingRevisionMany": "{count} révisions en attente",
  "comments": "des commentaires",
  "footnotes": "des notes de bas de page",
  "endnotes": "des notes de fin",
  "headers": "des en-têtes",
  "footers": "des pieds de page",
  "embeddedImageOne": "une image",
  "embeddedImageMany": "{count} images",
  "links": "des liens",
  "formFields": "des champs de formulaire",
  "chartOne": "un graphique",
  "chartMany": "{count} graphiques",
  "embeddedObjects": "des objets incorporés",
  "diagrams": "des diagrammes",
  "textBoxes": "des zones de texte ou des formes",
  "equations": "des équations",
  "layoutSections": "plusieurs sections de mise en page",
  "listSeparator": ", ",
  "missingDocumentFeatures": "Ce document contient {items}. Cet éditeur reprend le texte et sa structure : ce qui précède ne sera pas dans le fichier que vous téléchargerez. Gardez l'original."
};

// The page's wording of every label ({placeholders} left for the engine to fill).
function pageLabels() {
  return Object.fromEntries(Object.keys(FR).map((key) => [key, ooxmlLabel(key) ?? FR[key]]));
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** UTF-8 bytes of a text. */
export function encodeText(s) {
  return encoder.encode(s);
}

/** Text of UTF-8 bytes (invalid sequences become U+FFFD). */
export function decodeText(bytes) {
  return decoder.decode(bytes);
}

/**
 * The bytes of a ZIP archive of `files` ({ name, data: bytes or text }), an
 * entry longer than 96 bytes deflated when that makes it strictly smaller.
 */
export async function writeZip(files) {
  return documents.callBytes("orvane_documents_zip_write", entryFrame(files.map(({ name, data }) => ({ name, data: bytesOf(data) }))), ZIP_WRITE);
}

/** A Map from entry path to its bytes; fails with an OoxmlError. */
export async function readZip(bytes) {
  const frame = documents.callFrame("orvane_documents_zip_read", bytes);
  const files = new Map();
  for (let count = frame.u32(); count > 0; count--) {
    const name = frame.text();
    files.set(name, frame.bytes());
  }
  return files;
}

export const XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';

const TOKENS_PER_CALL = 4096;

// A token stream open in the engine; one abandoned before its end is closed
// when collected.
class XmlStream extends Handle {
  constructor(xml) {
    super(documents, documents.callText("orvane_documents_xml_open", String(xml)), "orvane_documents_xml_close");
  }
}

/**
 * The tokens of `xml`, one at a time: { kind: "open" | "self" | "close" |
 * "text", name, attrs (name → unescaped value), text (unescaped) }.
 */
export function* xmlTokens(xml) {
  const stream = new XmlStream(xml);
  try {
    for (;;) {
      const { tokens, done } = documents.callJson("orvane_documents_xml_next", stream, TOKENS_PER_CALL);
      yield* tokens;
      if (done) return;
    }
  } finally {
    stream.free();
  }
}

/** The attributes written inside a tag ('a="1" b="x"'), values unescaped. */
export function attrsOf(raw) {
  return documents.callJson("orvane_documents_xml_attrs", String(raw));
}

/** The name without its namespace prefix. */
export function local(name) {
  const colon = name.indexOf(":");
  return colon < 0 ? name : name.slice(colon + 1);
}

/** All the text of a document, joined. */
export function textOf(xml) {
  return documents.callText("orvane_documents_xml_text", String(xml));
}

/** Text escaped for XML; the control characters XML forbids are removed. */
export function xmlEsc(s) {
  return documents.callText("orvane_documents_xml_esc", String(s ?? ""));
}

/** Rows of cells (text) of a CSV text read with the separator `sep`. */
export function parseCsv(text, sep = ",") {
  return documents.callJson("orvane_documents_csv_parse", String(text), String(sep));
}

/** The separator of a CSV text: ";", ",", TAB or "|". */
export function guessSep(text) {
  return documents.callText("orvane_documents_csv_guess_sep", String(text));
}

/**
 * CSV text of `rows` (arrays of cells), separator `sep` (default ";"), rows
 * joined by CR LF; text that a spreadsheet would run as a formula gets a
 * leading apostrophe; numbers are written as JavaScript writes them.
 */
export function toCsv(rows, sep = ";") {
  const cells = rows.map((row) =>
    Array.from(row, (v) => {
      if (v === null || v === undefined) return null;
      if (typeof v === "number") return Number.isFinite(v) ? v : { number: String(v) };
      return String(v);
    }),
  );
  return documents.callText("orvane_documents_csv_write", cells, String(sep));
}

// ---- Office documents: workbooks, documents, presentations -------------------
// The engine (tools/documents/office) does the reading and writing; this layer
// turns its JSON into the shapes the pages use. Forms of dates and times:
// tools/documents/office/README.md.

/** Column name of a zero-based index: 0 → "A", 26 → "AA". */
export function colName(i) {
  let n = Math.max(0, Math.floor(Number(i) || 0)) + 1;
  let s = "";
  while (n > 0) {
    n -= 1;
    s = String.fromCharCode(65 + (n % 26)) + s;
    n = Math.floor(n / 26);
  }
  return s;
}

/** Zero-based index of a column name (case-insensitive, up to the first non-letter); "" → -1. */
export function colIndex(name) {
  const letters = /^[A-Za-z]*/.exec(String(name))[0].toUpperCase();
  let n = 0;
  for (const ch of letters) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

/** (0, 0) → "A1". */
export function cellRef(r, c) {
  return colName(c) + (r + 1);
}

/** "$B$3" → { r: 2, c: 1 }; anything else → null. */
export function parseRef(ref) {
  const m = /^\$?([A-Za-z]{1,3})\$?(\d{1,7})$/.exec(String(ref ?? "").trim());
  if (!m || Number(m[2]) < 1) return null;
  return { r: Number(m[2]) - 1, c: colIndex(m[1]) };
}

const MS_PER_DAY = 86400000;
const EPOCH_1899 = Date.UTC(1899, 11, 31);

/** The Date of a serial number (day 60 is the nonexistent 1900-02-29). */
export function serialToDate(n) {
  return new Date(EPOCH_1899 + Math.round((n > 59 ? n - 1 : n) * MS_PER_DAY));
}

/** "YYYY-MM-DD" of a Date's UTC day. */
export function isoDate(d) {
  return d.toISOString().slice(0, 10);
}

/**
 * The serial number of a Date (its UTC day and time) or of a text
 * "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS]" or "HH:MM[:SS]"; unreadable → null.
 */
export function dateToSerial(d) {
  let ms;
  if (d instanceof Date) {
    ms = d.getTime();
    if (Number.isNaN(ms)) return null;
  } else {
    const s = String(d ?? "");
    const time = /^(\d{2}):(\d{2})(?::(\d{2})(\.\d+)?)?$/.exec(s);
    if (time) return (((+time[1] * 60 + +time[2]) * 60 + +(time[3] ?? 0)) * 1000 + Math.round(+(time[4] ?? 0) * 1000)) / MS_PER_DAY;
    const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(\.\d+)?)?Z?)?$/.exec(s);
    if (!m) return null;
    const day = Date.UTC(+m[1], +m[2] - 1, +m[3]);
    if (new Date(day).getUTCDate() !== +m[3] || +m[2] > 12 || +m[2] < 1) return null;
    ms = day + (((+(m[4] ?? 0) * 60 + +(m[5] ?? 0)) * 60 + +(m[6] ?? 0)) * 1000 + Math.round(+(m[7] ?? 0) * 1000));
  }
  const dayMs = Math.floor(ms / MS_PER_DAY) * MS_PER_DAY;
  let count = Math.round((dayMs - EPOCH_1899) / MS_PER_DAY);
  if (count > 59) count += 1;
  return count + (ms - dayMs) / MS_PER_DAY;
}

/** The fixed cell styles of written workbooks. */
export const S = Object.freeze({
  PLAIN: 0, BOLD: 1, HEADER: 2, DATE: 3, MONEY: 4, NUM2: 5, PCT: 6, INT: 7, TITLE: 8, WRAP: 9, MUTED: 10,
  DATETIME: 11, TIME: 12, DURATION: 13,
});

/**
 * { sheets: [{ name, rows, merges, cols }], date1904 }. `rows` is sparse:
 * rows[r][c] is { v, t, f, s, fmt } or null; absent rows are holes.
 */
export async function readXlsx(bytes) {
  const book = documents.callJson("orvane_documents_office_read_xlsx", bytesOf(bytes), pageLabels());
  return {
    date1904: book.date1904,
    sheets: book.sheets.map((sheet) => {
      const rows = [];
      const { r: rowOf, c: columnOf, v: values, s: styles, fmt: kinds, t: types, f: formulas } = sheet;
      for (let i = 0; i < rowOf.length; i++) {
        const row = (rows[rowOf[i]] ??= []);
        const c = columnOf[i];
        while (row.length < c) row.push(null);
        const cell = { v: values[i], t: types[i], s: styles[i], fmt: book.kinds[kinds[i]] };
        if (Object.hasOwn(formulas, i)) cell.f = formulas[i];
        row[c] = cell;
      }
      return { name: sheet.name, rows, merges: sheet.merges, cols: sheet.cols };
    }),
  };
}

// What every written file's properties take: its title, and its creation
// time from the page's clock, in UTC to the second (the engine reads no clock).
function properties(title) {
  return { title: String(title ?? ""), created: new Date().toISOString().slice(0, 19) + "Z" };
}

// A Date as the text form of its value: a date, or a date-time when it has a time of day.
function dateText(d) {
  const iso = d.toISOString();
  return iso.endsWith("T00:00:00.000Z") ? iso.slice(0, 10) : iso.replace(/(\.000)?Z$/, "");
}

function cellEntry(r, c, cell) {
  if (cell === null || cell === undefined) return null;
  let { v, t, f, s } = typeof cell === "object" && !(cell instanceof Date) ? cell : { v: cell };
  if (v instanceof Date) {
    if (Number.isNaN(v.getTime())) v = String(v);
    else {
      v = dateText(v);
      t ??= "d";
    }
  }
  t ??= typeof v === "number" ? "n" : typeof v === "boolean" ? "b" : "s";
  if (typeof v === "number" && !Number.isFinite(v)) v = String(v);
  else if (v !== null && v !== undefined && typeof v !== "number" && typeof v !== "boolean") v = String(v);
  if (f !== undefined && f !== null) f = String(f);
  return [r, c, t, v ?? null, f ?? null, typeof s === "number" ? s : 0];
}

/**
 * The bytes of a workbook { title, sheets: [{ name, rows, cols, freeze,
 * merges }], cachedValues }. With `cachedValues`, a formula cell's `v` (its
 * value computed at save time) is written beside the formula.
 */
export async function writeXlsx(book) {
  const sheets = (book?.sheets ?? []).map((sheet) => {
    const cells = [];
    (sheet.rows ?? []).forEach((row, r) => {
      (row ?? []).forEach((cell, c) => {
        const entry = cellEntry(r, c, cell);
        if (entry) cells.push(entry);
      });
    });
    return {
      name: sheet.name == null ? "" : String(sheet.name),
      cells,
      widths: (sheet.cols ?? []).map((w) => (typeof w === "number" ? w : Number(w?.w) || 0)),
      freeze: sheet.freeze ? String(sheet.freeze) : "",
      merges: (sheet.merges ?? []).map(String),
    };
  });
  return documents.callBytes("orvane_documents_office_write_xlsx", {
    ...properties(book?.title),
    cachedValues: Boolean(book?.cachedValues),
    labels: pageLabels(),
    sheets,
  });
}

/** { blocks, text, absent } of a .docx. */
export async function readDocx(bytes) {
  return documents.callJson("orvane_documents_office_read_docx", bytesOf(bytes));
}

/** The sentence naming what a document holds that a rewrite loses (in the page's language), or null. */
export function phraseNonLu(absent) {
  if (!absent) return null;
  const text = documents.callText("orvane_documents_office_phrase", absent, pageLabels());
  return text === "" ? null : text;
}

function pageLang(lang) {
  return String(lang ?? globalThis.document?.documentElement?.lang ?? "fr");
}

/** The bytes of a .docx of { title, blocks, lang }. */
export async function writeDocx(doc) {
  return documents.callBytes("orvane_documents_office_write_docx", {
    ...properties(doc?.title),
    lang: pageLang(doc?.lang),
    blocks: doc?.blocks ?? [],
  });
}

/** The bytes of a .pptx of { title, slides: [{ title, bullets, cover, subtitle }] }. */
export async function writePptx(deck) {
  const slides = (deck?.slides ?? []).map((s) => ({
    title: String(s?.title ?? ""),
    subtitle: String(s?.subtitle ?? ""),
    cover: Boolean(s?.cover),
    bullets: (s?.bullets ?? []).map(String),
  }));
  return documents.callBytes("orvane_documents_office_write_pptx", {
    ...properties(deck?.title),
    lang: pageLang(deck?.lang),
    labels: pageLabels(),
    slides,
  });
}

/** Per slide, the list of its non-empty texts. */
export async function readPptxText(bytes) {
  return documents.callJson("orvane_documents_office_read_pptx_text", bytesOf(bytes));
}
