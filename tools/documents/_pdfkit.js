// The PDF engine for the pages: loading files, page count and sizes, text
// and images, assembling a plan of pages from loaded documents (at once, or
// through an open build that can draw over its pages), page selections, file
// name stems and the WinAnsi text helpers. The work happens in the documents
// engine (tools/documents/pdf); loaded documents and open builds stay there
// until `free()`. Long jobs can run in a module worker (`runInWorker`,
// `assembleInWorker`, `splitInWorker`, `imagesInWorker`).
import { EngineError, FrameWriter, Handle, loadEngine, randomBytes, randomId, runInWorker as runEngineJob } from "/tools/_engine?v=1";
import { tr } from "/tools/_ui?v=1";

export { deflate, deflateRaw, inflate } from "/tools/_flate?v=1";
export { makeZip } from "/tools/_zip-store?v=1";

/**
 * The error kind of the PDF functions: `message` is the sentence to show, in
 * the page's language (the PDF engine's messages are translated in _pdfkit's
 * dictionary section, by code).
 */
export class PdfError extends EngineError {
  static labels = "_pdfkit";
}

const engine = await loadEngine("documents", PdfError);

/**
 * A loaded document: `pages` ({ w, h, rawW, rawH, rot, box } each, w and h as
 * the viewer sees them), `recovered` (the table was rebuilt by scanning).
 * Call `free()` when done.
 */
export class PdfDoc extends Handle {
  constructor(info) {
    super(engine, info.handle, "orvane_pdf_free");
    this.pages = info.pages;
    this.recovered = info.recovered;
  }
  get pageCount() {
    return this.pages.length;
  }
  /** The text of page `index` (zero-based), lines joined by line feeds. */
  text(index) {
    return engine.callText("orvane_pdf_text", this, index);
  }
  /**
   * The images of page `index` (masks left out): { name, refNum, width,
   * height, codec, rgba, jpeg, error } each. `rgba` (a Uint8ClampedArray of
   * width × height × 4, ready for ImageData) when the samples could be read;
   * `jpeg` (the stored JPEG bytes) for codec DCTDecode; neither for the other
   * codecs (JPXDecode, CCITTFaxDecode, JBIG2Decode) or colour spaces it does
   * not read; `error` the French sentence when the stream did not decode.
   */
  images(index) {
    const { header, body } = unframe(engine.callFrame("orvane_pdf_images", this, index));
    return header.map(({ offset, length, rgba, codec, error, ...image }) => {
      const bytes = body.slice(offset, offset + length);
      return {
        ...image,
        codec,
        rgba: rgba ? new Uint8ClampedArray(bytes.buffer) : null,
        jpeg: !rgba && length > 0 ? bytes : null,
        error: error ?? null,
      };
    });
  }
}

/** Parses a file's bytes; fails with a PdfError. */
export async function loadPdf(bytes) {
  const { header, body } = unframe(engine.callFrame("orvane_pdf_load", bytes));
  // Nine numbers a page (see orvane_pdf_load), copied to be aligned.
  const numbers = new Float64Array(body.slice().buffer);
  const pages = [];
  for (let at = 0; at + 9 <= numbers.length; at += 9) {
    pages.push({
      w: numbers[at], h: numbers[at + 1], rawW: numbers[at + 2], rawH: numbers[at + 3], rot: numbers[at + 4],
      box: [numbers[at + 5], numbers[at + 6], numbers[at + 7], numbers[at + 8]],
    });
  }
  return new PdfDoc({ ...header, pages });
}

/** A picked file's bytes. */
export async function readBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}

/**
 * Builds a new file from `plan`, a list of { doc, page } (zero-based page
 * indexes, any order, any documents). `info` gives text entries of the
 * information dictionary. Returns { bytes, report }: the report says which
 * bookmarks and document-level entries were kept or dropped (null when
 * there was nothing to say): `repris` and `perdus` name the entries in the
 * page's language, `codes` gives their codes in the same order.
 */
export async function assemble(plan, info = {}) {
  const planned = { pages: plan.map(({ doc, page }) => [doc.handle, page]), info, id: randomId() };
  return assembled(engine.callFrame("orvane_pdf_assemble", JSON.stringify(planned)));
}

/**
 * Splits `doc` into one file per group of `groups` (each a list of
 * zero-based page indexes, in the order wanted: `[[0], [1], …]` for one file
 * a page, or `parseRanges` of each range typed), in one engine call. Returns
 * [{ bytes, report }] in the order of the groups, as `assemble` gives for
 * each; `info` goes into every file.
 */
export async function split(doc, groups, info = {}) {
  // The groups and identifiers as a frame (see orvane_pdf_split): a
  // thousand single pages would take longer as JSON than to split. A page
  // index that is no u32 goes as one past any page, refused by the engine.
  const pageCount = groups.reduce((sum, group) => sum + group.length, 0);
  const request = new FrameWriter(4 + 20 * groups.length + 4 * pageCount).u32(groups.length);
  for (const group of groups) {
    request.u32(group.length);
    for (const page of group) request.u32(Number.isInteger(page) && page >= 0 && page <= 0xffffffff ? page : 0xffffffff);
  }
  request.raw(randomBytes(16 * groups.length));
  const { header, body } = unframe(engine.callFrame("orvane_pdf_split", doc, request.finish(), { info }));
  return header.map(({ offset, length, report }) => ({ bytes: body.subarray(offset, offset + length), report: inPageLanguage(report) }));
}

function assembled(frame) {
  const { header, body } = unframe(frame);
  return { bytes: body, report: inPageLanguage(header) };
}

// The report's entry names (`repris`, `perdus`: the engine's French) in the
// page's language, by their codes (`codes`, kept so that a report made in a
// worker, which has no dictionary, is translated again on the page).
function inPageLanguage(report) {
  if (report === null) return null;
  const T = tr("_pdfkit");
  const name = (code, french) => (Object.hasOwn(T, code) && typeof T[code] === "string" ? T[code] : french);
  return {
    ...report,
    repris: report.codes.repris.map((code, i) => name(code, report.repris[i])),
    perdus: report.codes.perdus.map((code, i) => name(code, report.perdus[i])),
  };
}

// A result frame: its JSON header, then the bytes it points into (see wasm_pdf.cpp).
function unframe(frame) {
  return { header: JSON.parse(frame.text()), body: frame.rest() };
}

/**
 * Copies the pages of `entries` ({ doc, page } each) into a new file under
 * construction, where `overlay` can draw over them before `assemble`. A link,
 * form field or bookmark aimed at a page of the set points to its copy; one
 * aimed at a page left out never pulls it in. Free it when it is not assembled.
 */
export function openBuild(entries) {
  return new PdfBuild(engine.callText("orvane_pdf_open_build", entries.map(({ doc, page }) => [doc.handle, page])));
}

class PdfBuild extends Handle {
  constructor(handle) {
    super(engine, handle, "orvane_pdf_free");
  }
  /**
   * Adds `content` (operators, wrapped by the caller in q … Q) over entry
   * `index`'s page, or below it. `extra`: resources by category, { Font: {
   * alias: value } }, where a value is a plain object for a dictionary, a
   * string for a name, a PStr for a text string (see `stdFont`).
   */
  overlay(index, content, extra = {}, below = false) {
    engine.callBytes("orvane_pdf_build_overlay", this, { page: index, content, extra: resourceValues(extra), below });
    return this;
  }
  /**
   * The file with the entries in `order` (indexes into the entries; default
   * all, in order): { bytes, report } as `assemble` gives. The build is spent.
   */
  assemble(info = {}, order = undefined) {
    const id = randomId();
    return assembled(engine.callFrame("orvane_pdf_build_assemble", this.spend(), { order, info, id }));
  }
}

/** A PDF text string among overlay resources (a plain JS string is a name). */
export class PStr {
  constructor(text) {
    this.text = String(text);
  }
}

function resourceValues(v) {
  if (v instanceof PStr) return { $str: v.text };
  if (Array.isArray(v)) return v.map(resourceValues);
  if (v && typeof v === "object") return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, resourceValues(x)]));
  return v;
}

/** The dictionary of one of the fourteen standard fonts, WinAnsi-encoded. */
export function stdFont(name) {
  return { Type: "Font", Subtype: "Type1", BaseFont: name, Encoding: "WinAnsiEncoding" };
}

/** One byte per character: the low 8 bits of each UTF-16 code unit. */
export function bytesOf(s) {
  const text = String(s);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i) & 0xff;
  return out;
}

/** One byte array holding the pieces in order. */
export function concatBytes(list) {
  const out = new Uint8Array(list.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of list) {
    out.set(b, at);
    at += b.length;
  }
  return out;
}

/**
 * Runs one of the PDF jobs (tools/documents/_pdf-jobs.js: assemble, split,
 * images, compose) in a module worker started for it and ended afterwards,
 * so that its engine memory is returned; its errors are PdfErrors.
 */
export async function runInWorker(job, args, transfer = []) {
  return runEngineJob("/tools/_pdf-jobs?v=1", job, args, { ErrorKind: PdfError, transfer });
}

/**
 * `assemble` in a module worker: `files` are the source files' bytes (copied
 * to the worker), `plan` a list of { file (index in files), page }.
 */
export async function assembleInWorker(files, plan, info = {}) {
  const { bytes, report } = await runInWorker("assemble", { files, plan, info });
  return { bytes, report: inPageLanguage(report) };
}

/** `split` in a module worker: `file` is the source file's bytes (copied to the worker). */
export async function splitInWorker(file, groups, info = {}) {
  const parts = await runInWorker("split", { files: [file], groups, info });
  return parts.map(({ bytes, report }) => ({ bytes, report: inPageLanguage(report) }));
}

/** The images of `pages` of a file (default all), in a module worker; one list per page. */
export async function imagesInWorker(file, pages = undefined) {
  return runInWorker("images", { files: [file], pages });
}

/** Zero-based page indexes of a typed selection ("1-3, 5", "-", "4-"). */
export function parseRanges(spec, total) {
  return engine.callJson("orvane_pdf_parse_ranges", String(spec ?? ""), total);
}

/** A safe file-name stem ("document" when nothing is left). */
export function baseName(name) {
  return engine.callText("orvane_pdf_base_name", name == null ? "" : String(name));
}

/** One byte per UTF-16 code unit: the WinAnsi code, or "?" outside the table. */
export function winAnsiBytes(text) {
  return engine.callBytes("orvane_pdf_win_ansi", String(text));
}

/** True when every character of `text` prints with the standard fonts. */
export function fitsWinAnsi(text) {
  return engine.callJson("orvane_pdf_measure", String(text), 10, 0).fits;
}

/** The width in points of `text` in Helvetica (or Helvetica-Bold) at `size`. */
export function textWidth(text, size, bold = false) {
  return engine.callJson("orvane_pdf_measure", String(text), size, bold ? 1 : 0).width;
}
