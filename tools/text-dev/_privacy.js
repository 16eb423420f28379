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

// Pieces of a file handed to the engine one at a time, with the next few
// already being read: reading overlaps the digest (the file reader works off
// the page's thread), and the engine's heap and the page hold a few pieces,
// never the whole file. Measured in bench/README.md ("Privacy tools").
export const HASH_CHUNK = 1024 * 1024;
const PIECES_AHEAD = 4;

/**
 * The lower-case hexadecimal digest of a Blob (a file), read in pieces of
 * HASH_CHUNK bytes; `onProgress(done, total)` after each piece. Between pieces
 * the page gets a turn of its event loop, so that it repaints and answers
 * even when the reads are ahead of the digest.
 */
export async function hashBlob(engine, blob, algorithm, onProgress) {
  const { handle } = engine.callJson("orvane_textdev_hash_begin", algorithm);
  const turns = new EventLoopTurns();
  const reads = [];
  let readFrom = 0;
  const readAhead = () => {
    for (; reads.length < PIECES_AHEAD && readFrom < blob.size; readFrom += HASH_CHUNK) {
      const read = blob.slice(readFrom, readFrom + HASH_CHUNK).arrayBuffer();
      read.catch(() => {}); // a failure is raised when its piece's turn comes; the later reads' are dropped
      reads.push(read);
    }
  };
  try {
    readAhead();
    for (let done = 0; reads.length > 0; ) {
      const piece = new Uint8Array(await reads.shift());
      readAhead();
      engine.callBytes("orvane_textdev_hash_update", handle, piece);
      done += piece.length;
      onProgress?.(done, blob.size);
      await turns.next();
    }
    return engine.callText("orvane_textdev_hash_finish", handle);
  } catch (error) {
    engine.callBytes("orvane_textdev_hash_release", handle);
    throw error;
  } finally {
    turns.close();
  }
}

// Turns of the event loop, each one task (a message to itself): a timer would
// wait at least a millisecond, an awaited promise that is already settled
// lets nothing else run. Closed at the end, or its port keeps node running.
class EventLoopTurns {
  #channel = new MessageChannel();
  #waiting = [];
  constructor() {
    this.#channel.port1.onmessage = () => this.#waiting.shift()?.();
  }
  next() {
    return new Promise((resolve) => {
      this.#waiting.push(resolve);
      this.#channel.port2.postMessage(null);
    });
  }
  close() {
    this.#channel.port1.close();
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
