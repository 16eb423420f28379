// The documents engine, loaded once for every module of the page that
// handles archives, XML, CSV or compressed streams, and its error kind.
import { EngineError, FrameWriter, loadEngine } from "/tools/_engine?v=1";
import { fill, tr } from "/tools/_ui?v=1";

// The dictionary section of OoxmlError's messages and of the names the Office
// writers give: _ooxml's labels, whose French table is in _ooxml.js.
const LABELS_SECTION = "_ooxml";

/**
 * The page's wording of one of _ooxml's labels, or undefined when the
 * dictionary has none (the caller then keeps its French): the current tool's
 * section first (a tool may reword what a base module says), then _ooxml's.
 * Read at each call: a workbench switch changes the current tool.
 */
export function ooxmlLabel(key) {
  const tool = globalThis.document?.getElementById?.("tool")?.getAttribute("data-impl");
  for (const section of tool ? [tool, LABELS_SECTION] : [LABELS_SECTION]) {
    const T = tr(section);
    if (Object.hasOwn(T, key)) return T[key];
  }
  return undefined;
}

/**
 * The error kind of the archive, XML, CSV and Office functions. `code` is
 * stable and is also the dictionary key of the message (zipTooSmall, notZip,
 * notWorkbook …, in _ooxml's labels); `params` fills its {names}. `message`
 * is in the page's language: the dictionary's wording, else the engine's
 * French sentence.
 */
export class OoxmlError extends EngineError {
  constructor(message, options) {
    super(message, options);
    const translated = ooxmlLabel(this.code);
    if (typeof translated === "string") this.message = fill(translated, this.params);
  }
}

export const documents = await loadEngine("documents", OoxmlError);

const encoder = new TextEncoder();

/** Bytes of a Uint8Array, ArrayBuffer, typed array or text (as UTF-8). */
export function bytesOf(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (typeof data === "string") return encoder.encode(data);
  if (data === null || data === undefined) return new Uint8Array(0);
  throw new TypeError("entry data must be bytes or text");
}

/** Entries { name, data } as the engine's frame (see tools/documents/wasm.cpp). */
export function entryFrame(entries) {
  const parts = entries.map(({ name, data }) => [String(name), bytesOf(data)]);
  let size = 4;
  for (const [name, data] of parts) size += 8 + 3 * name.length + data.length;
  const frame = new FrameWriter(size).u32(parts.length);
  for (const [name, data] of parts) frame.text(name).bytes(data);
  return frame.finish();
}

/** ZIP modes of orvane_documents_zip_write. */
export const ZIP_MAKE = 0;
export const ZIP_WRITE = 1;
export const ZIP_STORED = 2;
