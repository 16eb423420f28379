// _privacy: what the privacy and developer tools share — the text engine
// (/engines/text-dev) with its error kind, random bytes from the platform's
// cryptographic source, and files hashed piece by piece so that a file of any
// size is read in bounded memory (a large one in a worker: this module is
// also that worker's jobs module).
import { EngineError, loadEngine, runInWorker } from "/tools/_engine?v=1";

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
// the page hold a few pieces, never the whole file. Measured in
// bench/README.md ("Privacy tools").
export const HASH_CHUNK = 1024 * 1024;
// Pieces being read, or waiting for the worker's digest, at any time.
const PIECES_AHEAD = 4;
// From this size a file is digested in a worker while the page reads it: the
// two then run at once (on the page's thread alone, reading adds about a
// third to the digest's time). Below it, a worker's start costs more than
// it saves.
export const HASH_IN_WORKER_FROM = 16 * HASH_CHUNK;
const JOBS = "/tools/_privacy?v=1";

/**
 * The lower-case hexadecimal digest of a Blob (a file), read in pieces of
 * HASH_CHUNK bytes; `onProgress(done, total)` after each piece digested.
 */
export function hashBlob(engine, blob, algorithm, onProgress) {
  return blob.size >= HASH_IN_WORKER_FROM ? hashInWorker(blob, algorithm, onProgress) : hashInPage(engine, blob, algorithm, onProgress);
}

// The next pieces are read while one is digested. Between pieces the page gets
// a turn of its event loop, so that it repaints and answers even when the
// reads are ahead of the digest.
async function hashInPage(engine, blob, algorithm, onProgress) {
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

// The page reads the pieces and moves them to the worker's `hashPieces` job
// over a port of their own; the job acknowledges each one digested, and the
// page stops reading while PIECES_AHEAD are unacknowledged.
async function hashInWorker(blob, algorithm, onProgress) {
  const { port1: pieces, port2: workerEnd } = new MessageChannel();
  const stop = new AbortController();
  let acknowledged = 0;
  let wake = () => {};
  pieces.onmessage = (event) => {
    acknowledged = event.data;
    wake();
  };
  const digest = runInWorker(JOBS, "hashPieces", { algorithm, total: blob.size, pieces: workerEnd }, {
    ErrorKind: PrivacyError,
    transfer: [workerEnd],
    onProgress,
    signal: stop.signal,
  });
  let jobEnded = false;
  const ended = digest.then(
    () => (jobEnded = true),
    () => (jobEnded = true),
  );
  try {
    let sent = 0;
    for (let at = 0; at < blob.size && !jobEnded; at += HASH_CHUNK) {
      const piece = new Uint8Array(await blob.slice(at, at + HASH_CHUNK).arrayBuffer());
      while (sent - acknowledged >= PIECES_AHEAD && !jobEnded) await Promise.race([new Promise((resolve) => (wake = resolve)), ended]);
      pieces.postMessage(piece, [piece.buffer]);
      sent += 1;
    }
    pieces.postMessage(null);
    return await digest;
  } catch (error) {
    stop.abort(error);
    await ended;
    throw error;
  } finally {
    pieces.close();
  }
}

export const jobs = {
  // The digest of the pieces arriving on `pieces` until a null, each one
  // acknowledged with the count digested so far; the page sends no more than
  // PIECES_AHEAD unacknowledged, so that `arrived` stays that short.
  async hashPieces({ algorithm, total, pieces }, progress) {
    const engine = await textEngine();
    const arrived = [];
    let wake = () => {};
    pieces.onmessage = (event) => {
      arrived.push(event.data);
      wake();
    };
    const { handle } = engine.callJson("orvane_textdev_hash_begin", algorithm);
    try {
      let count = 0;
      let done = 0;
      for (;;) {
        if (arrived.length === 0) await new Promise((resolve) => (wake = resolve));
        const piece = arrived.shift();
        if (piece === null) break;
        engine.callBytes("orvane_textdev_hash_update", handle, piece);
        done += piece.length;
        pieces.postMessage(++count);
        progress(done, total);
      }
      return { result: engine.callText("orvane_textdev_hash_finish", handle) };
    } catch (error) {
      engine.callBytes("orvane_textdev_hash_release", handle);
      throw error;
    } finally {
      pieces.close();
    }
  },
};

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
