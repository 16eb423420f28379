// The shared base of the tools that import tabular text: the decoder that
// finds a file's encoding (byte-order mark, else strict UTF-8, else
// Windows-1252, the encoding of most accounting exports).
import { engine } from "/tools/_sheet?v=1";

/** { text, encoding } of a file's bytes; the byte-order mark is removed. */
export function decoder(bytes) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return engine.callJson("orvane_data_decode", data);
}
