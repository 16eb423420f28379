// Office packages' containers and markup: the ZIP writer and reader, the XML
// tokenizer and escaping, and CSV. The Office documents themselves are added
// beside these functions.
import { bytesOf, documents, entryFrame, ZIP_WRITE } from "/tools/_documents?v=1";

export { OoxmlError } from "/tools/_documents?v=1";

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
  const frame = documents.callBytes("orvane_documents_zip_read", bytes);
  const view = new DataView(frame.buffer, frame.byteOffset, frame.byteLength);
  const files = new Map();
  const count = view.getUint32(0, true);
  let at = 4;
  for (let i = 0; i < count; i++) {
    const nameLength = view.getUint32(at, true);
    const name = decoder.decode(frame.subarray(at + 4, at + 4 + nameLength));
    at += 4 + nameLength;
    const dataLength = view.getUint32(at, true);
    files.set(name, frame.subarray(at + 4, at + 4 + dataLength));
    at += 4 + dataLength;
  }
  return files;
}

export const XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';

const TOKENS_PER_CALL = 4096;
// Streams abandoned without reaching their end are closed when collected.
const openStreams = new FinalizationRegistry((handle) => documents.callText("orvane_documents_xml_close", handle));

/**
 * The tokens of `xml`, one at a time: { kind: "open" | "self" | "close" |
 * "text", name, attrs (name → unescaped value), text (unescaped) }.
 */
export function* xmlTokens(xml) {
  const handle = Number(documents.callText("orvane_documents_xml_open", String(xml)));
  const token = {};
  openStreams.register(token, handle, token);
  try {
    for (;;) {
      const { tokens, done } = documents.callJson("orvane_documents_xml_next", handle, TOKENS_PER_CALL);
      yield* tokens;
      if (done) return;
    }
  } finally {
    openStreams.unregister(token);
    documents.callText("orvane_documents_xml_close", handle);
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
