// Compressed streams as documents carry them: zlib (PDF's FlateDecode) and
// raw DEFLATE (ZIP's method 8). A stream that would inflate past the output
// cap fails like an unreadable one.
import { EngineError, loadEngine } from "/tools/_engine?v=1";

/** Raised with the code "flateUnreadable" and "Flux compressé illisible." */
export class FlateError extends EngineError {}

const engine = await loadEngine("documents", FlateError);

/**
 * Decompresses `bytes`: zlib, else raw DEFLATE from byte 0, 1 or 2; the first
 * that yields output wins, and the part of a broken stream that came out is
 * kept. Empty input gives empty output.
 */
export async function inflate(bytes) {
  return engine.callBytes("orvane_documents_inflate", bytes);
}

/** zlib format (FlateDecode). `level` 0–9, default 6. */
export async function deflate(bytes, level = 6) {
  return engine.callBytes("orvane_documents_deflate", bytes, level);
}

/** Raw DEFLATE, no header (ZIP method 8). */
export async function deflateRaw(bytes, level = 6) {
  return engine.callBytes("orvane_documents_deflate_raw", bytes, level);
}
