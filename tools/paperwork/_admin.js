// _admin: the page's side of the administrative document engine. Each tool's
// document is computed by the paperwork engine from the form's state (one
// block list, read by the text renderer for the preview and the copy, and by
// the PDF renderer for the download); this module only carries the state, the
// page's wording, today's local date and the local offset across.
import { EngineError, loadEngine, randomId } from "/tools/_engine?v=1";
import { LOCALE, tr } from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "pdfInFrench": "Le PDF est rédigé en français : les polices standard du format PDF n'ont pas l'alphabet arabe. Le texte copié garde la version arabe ci-dessous."
};

/** The paperwork engine's error kind; its sentences are translated in this module's dictionary section. */
export class AdminError extends EngineError {
  static labels = "_admin";
}

/** The engine, loaded once per page. */
export function adminEngine() {
  return loadEngine("paperwork", AdminError);
}

/** Today's local date as YYYY-MM-DD (the device's calendar day, never the UTC one). */
export function todayISO(now = new Date()) {
  const pad = (n) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** Minutes east of UTC at `now` (Paris in winter: 60). */
export function localOffset(now = new Date()) {
  return -now.getTimezoneOffset();
}

/**
 * The page's wording for a tool's document: the dictionary of the page's
 * language for the tool and for `_admin` (the engine keeps the French).
 */
export function wordsOf(tool) {
  const words = {};
  for (const id of ["_admin", tool]) Object.assign(words, Object.fromEntries(Object.entries(tr(id, {}))));
  return words;
}

/**
 * The document of a tool for its form state: { blocks (null while something
 * indispensable is missing), text, lost, panel, needed, pdf }. On Arabic
 * pages the PDF's document is French throughout (`frenchPdf`).
 */
export function composeDocument(engine, tool, state, { words = wordsOf(tool), today = todayISO(), locale = LOCALE } = {}) {
  return engine.callJson("orvane_paperwork_admin_document", {
    tool,
    state,
    today,
    words,
    frenchPdf: locale === "ar",
  });
}

/** The PDF of a composed document: { bytes, fileName, pages }. */
export function renderDocumentPdf(engine, pdf, { size, now = new Date(), id = randomId() } = {}) {
  const frame = engine.callFrame("orvane_paperwork_admin_pdf", {
    blocks: pdf.blocks,
    title: pdf.title,
    footer: pdf.footer,
    pageWord: pdf.pageWord,
    ofWord: pdf.ofWord,
    ...(size ? { size } : {}),
    // Unicode normalisation stays in the page: the engine drops the decomposed accents.
    file: pdf.file.map((part) => String(part ?? "").normalize("NFD")),
    now: Math.floor(now.getTime() / 1000),
    offset: localOffset(now),
    id,
  });
  const head = JSON.parse(frame.text());
  return { ...head, bytes: frame.rest() };
}

/** A deadline: { date, long, clamped, rule } or null. */
export function computeDeadline(engine, start, amount, unit, startCounts = false, words = wordsOf("_admin")) {
  return engine.callJson("orvane_paperwork_admin_deadline", { start, amount, unit, startCounts, words });
}

/** An amount in French words with the currency's words (a negative amount raises AdminError). */
export function amountInWords(engine, amount, currency = "EUR") {
  return engine.callJson("orvane_paperwork_admin_words", { amount, currency }).words;
}
