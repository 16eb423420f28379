// _privacy: what the privacy and developer tools share — the text engine
// (/engines/text-dev) with its error kind, random bytes from the platform's
// cryptographic source, and files hashed piece by piece so that a file of any
// size is read in bounded memory.
import { EngineError, loadEngine } from "/tools/_engine?v=1";

/** The text engine's error kind: its messages are translated in this module's dictionary section. */
export class PrivacyError extends EngineError {
  static labels = "_privacy";
}

export function textEngine() {
  return loadEngine("text-dev", PrivacyError);
}

// crypto.getRandomValues fills at most 65,536 bytes a call.
const RANDOM_CHUNK = 65536;

/** `count` bytes from the platform's cryptographic random source. */
export function randomBytes(count) {
  const bytes = new Uint8Array(count);
  for (let at = 0; at < count; at += RANDOM_CHUNK) crypto.getRandomValues(bytes.subarray(at, Math.min(count, at + RANDOM_CHUNK)));
  return bytes;
}

// Pieces of a file handed to the engine one at a time: the engine's heap and
// the page hold one piece, never the whole file.
export const HASH_CHUNK = 4 * 1024 * 1024;

/**
 * The lower-case hexadecimal digest of a Blob (a file), read in pieces of
 * HASH_CHUNK bytes; `onProgress(done, total)` after each piece.
 */
export async function hashBlob(engine, blob, algorithm, onProgress) {
  const { handle } = engine.callJson("orvane_textdev_hash_begin", algorithm);
  try {
    for (let at = 0; at < blob.size; at += HASH_CHUNK) {
      const piece = new Uint8Array(await blob.slice(at, at + HASH_CHUNK).arrayBuffer());
      engine.callBytes("orvane_textdev_hash_update", handle, piece);
      onProgress?.(Math.min(blob.size, at + HASH_CHUNK), blob.size);
    }
    return engine.callText("orvane_textdev_hash_finish", handle);
  } catch (error) {
    engine.callBytes("orvane_textdev_hash_release", handle);
    throw error;
  }
}

/** The digest of bytes already in memory (a text's UTF-8). */
export function hashBytes(engine, bytes, algorithm) {
  const { handle } = engine.callJson("orvane_textdev_hash_begin", algorithm);
  engine.callBytes("orvane_textdev_hash_update", handle, bytes);
  return engine.callText("orvane_textdev_hash_finish", handle);
}

export function hexToBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}
