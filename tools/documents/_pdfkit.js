// The PDF engine for the pages: loading files, page count and sizes, text,
// assembling a plan of pages from loaded documents, page selections, file
// name stems and the WinAnsi text helpers. The work happens in the documents
// engine (tools/documents/pdf); loaded documents stay there until `free()`.
import { EngineError, loadEngine } from "/tools/_engine?v=1";

/** The error kind of the PDF functions: `message` is the French sentence to show. */
export class PdfError extends EngineError {}

const engine = await loadEngine("documents", PdfError);

/**
 * A loaded document: `pages` ({ w, h, rawW, rawH, rot, box } each, w and h as
 * the viewer sees them), `recovered` (the table was rebuilt by scanning).
 * Call `free()` when done.
 */
export class PdfDoc {
  #handle;
  constructor(info) {
    this.#handle = info.handle;
    this.pages = info.pages;
    this.recovered = info.recovered;
  }
  get handle() {
    if (this.#handle === 0) throw new PdfError("document already freed", { code: "internal" });
    return this.#handle;
  }
  get pageCount() {
    return this.pages.length;
  }
  /** The text of page `index` (zero-based), lines joined by line feeds. */
  text(index) {
    return engine.callText("orvane_pdf_text", this.handle, index);
  }
  free() {
    if (this.#handle !== 0) engine.callBytes("orvane_pdf_free", this.#handle);
    this.#handle = 0;
  }
}

/** Parses a file's bytes; fails with a PdfError. */
export async function loadPdf(bytes) {
  return new PdfDoc(engine.callJson("orvane_pdf_load", bytes));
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
 * there was nothing to say).
 */
export async function assemble(plan, info = {}) {
  const out = engine.callBytes(
    "orvane_pdf_assemble",
    JSON.stringify({ pages: plan.map(({ doc, page }) => [doc.handle, page]), info }),
  );
  const length = new DataView(out.buffer, out.byteOffset, 4).getUint32(0, true);
  const report = JSON.parse(new TextDecoder().decode(out.subarray(4, 4 + length)));
  return { bytes: out.slice(4 + length), report };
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
