// The documents engine, loaded once for every module of the page that
// handles archives, XML, CSV or compressed streams, and its error kind.
import { EngineError, loadEngine } from "/tools/_engine?v=1";

/**
 * The error kind of the archive, XML and CSV functions. `code` is stable and
 * is also the dictionary key of the message (zipTooSmall, notZip,
 * zip64Unsupported, archiveEntryUnreadable, compressionUnsupported,
 * emptyArchive, zipTooLarge); `params` fills its {names}.
 */
export class OoxmlError extends EngineError {}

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
  const parts = entries.map(({ name, data }) => [encoder.encode(String(name)), bytesOf(data)]);
  let size = 4;
  for (const [name, data] of parts) size += 8 + name.length + data.length;
  const frame = new Uint8Array(size);
  const view = new DataView(frame.buffer);
  view.setUint32(0, parts.length, true);
  let at = 4;
  for (const [name, data] of parts) {
    view.setUint32(at, name.length, true);
    frame.set(name, at + 4);
    at += 4 + name.length;
    view.setUint32(at, data.length, true);
    frame.set(data, at + 4);
    at += 4 + data.length;
  }
  return frame;
}

/** ZIP modes of orvane_documents_zip_write. */
export const ZIP_MAKE = 0;
export const ZIP_WRITE = 1;
export const ZIP_STORED = 2;
