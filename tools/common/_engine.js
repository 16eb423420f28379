// The boundary between the pages and the domains' WebAssembly engines: the
// loader and its calls, the binary frames, the handles of engine objects and
// the module-worker runner. The C++ side is tools/common's wasm_boundary.h.
//
//   const engine = await loadEngine("documents", PdfError);
//   const info = engine.callJson("orvane_pdf_info", bytes, { password: "" });
//
// Arguments: a Uint8Array, typed array or ArrayBuffer goes in as bytes, a
// string as UTF-8, a plain object or array as JSON text, each as (pointer,
// length); a number goes in as it is (a count, a level), a Handle as its
// number. Every call returns one result record { data, length, isError } that
// is copied out and freed here; an error record is raised as the caller's
// error kind with its code, params and French message.
//
// An argument that cannot be encoded (a BigInt, a detached buffer, a circular
// object) is the caller's error, code "bad-argument"; the engine is not
// touched. A trap (unreachable, out of bounds) ends that instance: the next
// call, from any module holding an Engine of the domain, runs on a fresh one,
// and the handles of the trapped instance are dead.

import { fill, message as kitMessage, tr } from "/tools/_ui?v=1";

// The page's own failures (a trap, a freed or dead handle, a worker that
// died) read as the kit's generic failure, the safety net's sentence.
const internalFailure = () => kitMessage("processingError");

// The version query this module was loaded with; engines and workers are
// requested with the same one, so a new build never meets a stale one in a cache.
const VERSION = new URL(import.meta.url).searchParams.get("v") ?? "";
const IN_NODE = typeof process !== "undefined" && process.versions?.node !== undefined;

/**
 * The base of every engine's error kind (PdfError, OoxmlError …). `message`
 * arrives as the engine's French sentence. A kind whose static `labels` names
 * a module (the one the engine's message table names) shows it in the page's
 * language: the translation of `code` in that module's dictionary section,
 * its {names} filled from `params`; French pages, and codes the dictionary
 * lacks, keep the engine's sentence. An internal failure reads as the kit's
 * generic failure, in the page's language.
 */
export class EngineError extends Error {
  static labels = null;

  constructor(message, { code = "internal", params = {} } = {}) {
    super(message);
    this.name = new.target.name;
    this.code = code;
    this.params = params;
    if (code === "internal") {
      this.message = internalFailure();
    } else if (new.target.labels !== null) {
      const T = tr(new.target.labels);
      if (Object.hasOwn(T, code) && typeof T[code] === "string") this.message = fill(T[code], params);
    }
  }
}

const runtimes = new Map(); // domain → Promise of its Runtime

/**
 * The engine of `domain`, whose errors are raised as `ErrorKind` (a subclass
 * of EngineError). The module is compiled once per page or worker and shared
 * by every caller; keeping the returned Engine is safe, since each call runs
 * on the domain's live instance.
 */
export async function loadEngine(domain, ErrorKind = EngineError) {
  if (!/^[a-z0-9-]+$/.test(domain)) throw new TypeError(`unknown engine ${domain}`);
  if (!runtimes.has(domain)) {
    const pending = Runtime.load(domain);
    runtimes.set(domain, pending);
    pending.catch(() => runtimes.delete(domain));
  }
  const runtime = await runtimes.get(domain);
  runtime.live(); // the first instance starts here, so that a broken build fails the load
  return new Engine(runtime, ErrorKind);
}

// A domain's compiled module and its live instance. Instances are created
// synchronously from the compiled module, so that the call after a trap can
// run on a fresh one at once.
class Runtime {
  #factory;
  #compiled;
  #instance = null;

  static async load(domain) {
    const { default: factory } = await import(`/engines/${domain}.mjs?v=${VERSION}`);
    let compiled;
    if (IN_NODE) {
      // Node runs the same web build, from the file.
      const { readFile } = await import("node:fs/promises");
      compiled = await WebAssembly.compile(await readFile(new URL(import.meta.resolve(`/engines/${domain}.wasm`))));
    } else {
      const address = `/engines/${domain}.wasm?v=${VERSION}`;
      compiled = await WebAssembly.compileStreaming(fetch(address)).catch(async () =>
        WebAssembly.compile(await (await fetch(address)).arrayBuffer()));
    }
    return new Runtime(domain, factory, compiled);
  }

  constructor(domain, factory, compiled) {
    this.domain = domain;
    this.#factory = factory;
    this.#compiled = compiled;
  }

  /** The instance calls run on: the current one, or a fresh one after a trap. */
  live() {
    const instance = this.#instance;
    if (instance !== null && !instance.trapped) return instance;
    this.#instance = this.#spawn();
    return this.#instance;
  }

  #spawn() {
    const compiled = this.#compiled;
    const module = {
      instantiateWasm(imports, receive) {
        const instance = new WebAssembly.Instance(compiled, imports);
        receive(instance, compiled);
        return instance.exports;
      },
    };
    // With a synchronous instantiation the runtime is ready when the factory returns.
    this.#factory(module).catch(() => {});
    if (module.calledRun !== true) throw new Error(`the ${this.domain} engine did not start`);
    return new Instance(module);
  }
}

// Small arguments are copied into this much of the heap, reserved once per
// instance, instead of a block allocated and freed for each: calls are never
// re-entrant, so one area serves every call.
const SCRATCH_BYTES = 64 * 1024;

// One instantiation of an engine; `trapped` once a call trapped in it.
class Instance {
  trapped = false;
  #exports = new Map(); // name → function, looked up once
  constructor(module) {
    this.module = module;
    this.scratch = module._malloc(SCRATCH_BYTES);
    if (this.scratch === 0) throw new Error("no memory for the arguments");
  }

  /** The export `name` (without its underscore), or undefined. */
  export(name) {
    let fn = this.#exports.get(name);
    if (fn === undefined) {
      fn = this.module["_" + name];
      if (typeof fn !== "function") return undefined;
      this.#exports.set(name, fn);
    }
    return fn;
  }

  /** Frees a handle with `freeName` unless the instance is gone. */
  release(freeName, number) {
    if (this.trapped) return;
    try {
      this.module._orvane_result_free(this.export(freeName)(number));
    } catch {
      this.trapped = true;
    }
  }
}

class Engine {
  #runtime;
  #ErrorKind;

  constructor(runtime, ErrorKind) {
    this.#runtime = runtime;
    this.#ErrorKind = ErrorKind;
  }

  /** The error kind of this engine's callers. */
  get ErrorKind() {
    return this.#ErrorKind;
  }

  /** Calls `name` and returns its result as a new Uint8Array. */
  callBytes(name, ...args) {
    return this.#call(name, args, copyOf);
  }

  /** Calls `name` and returns its result as text. */
  callText(name, ...args) {
    return this.#call(name, args, textOf);
  }

  /** Calls `name` and returns its result parsed as JSON. */
  callJson(name, ...args) {
    return this.#call(name, args, jsonOf);
  }

  /** Calls `name` and returns a FrameReader over a copy of its result. */
  callFrame(name, ...args) {
    return new FrameReader(this.callBytes(name, ...args));
  }

  // The instance the next call runs on (read by Handle when it is made).
  static instanceOf(engine) {
    return engine.#instance();
  }

  #instance() {
    try {
      return this.#runtime.live();
    } catch (error) {
      throw this.#failure("internal", error);
    }
  }

  #call(name, args, read) {
    const instance = this.#instance();
    const module = instance.module;
    const fn = instance.export(name);
    if (fn === undefined) throw new TypeError(`${this.#runtime.domain} engine has no function ${name}`);
    const allocations = [];
    let flat;
    try {
      flat = this.#encode(instance, args, allocations);
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) throw this.#trapped(instance, error);
      for (const pointer of allocations) module._free(pointer);
      if (error instanceof EngineError) throw error;
      throw this.#failure("bad-argument", error);
    }
    let result;
    try {
      result = fn(...flat);
    } catch (error) {
      throw this.#trapped(instance, error);
    }
    for (const pointer of allocations) module._free(pointer);
    try {
      // Read the heap only now: growth during the call replaces its buffer.
      const words = module.HEAPU32;
      const data = words[result >>> 2];
      const end = data + words[(result >>> 2) + 1];
      if (words[(result >>> 2) + 2] !== 0) throw this.#errorOf(module, data, end);
      return read(module.HEAPU8, data, end);
    } finally {
      module._orvane_result_free(result);
    }
  }

  // The arguments as the export takes them; bytes and text copied into the
  // heap: into the scratch area while they fit, else into blocks of their own.
  #encode(instance, args, allocations) {
    const module = instance.module;
    const flat = [];
    let scratchUsed = 0;
    for (const arg of args) {
      if (typeof arg === "number") {
        flat.push(arg);
        continue;
      }
      if (arg instanceof Handle) {
        flat.push(arg.numberIn(instance));
        continue;
      }
      if (typeof arg === "bigint" || typeof arg === "symbol" || typeof arg === "function") {
        throw new TypeError(`a ${typeof arg} cannot cross to the engine`);
      }
      // Text is encoded straight into the heap: at most 3 bytes per UTF-16 unit.
      const text = typeof arg === "string" ? arg : null;
      const bytes = text === null ? toBytes(arg) : null;
      const capacity = text === null ? bytes.length : text.length * 3;
      let pointer = 0;
      if (capacity !== 0 && scratchUsed + capacity <= SCRATCH_BYTES) {
        pointer = instance.scratch + scratchUsed;
        scratchUsed += (capacity + 7) & ~7;
      } else if (capacity !== 0) {
        pointer = module._malloc(capacity);
        if (pointer === 0) throw this.#outOfMemory(module);
        allocations.push(pointer);
      }
      let length = capacity;
      if (text !== null) {
        length = textEncoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + capacity)).written;
      } else if (capacity !== 0) {
        module.HEAPU8.set(bytes, pointer);
      }
      flat.push(pointer, length);
    }
    return flat;
  }

  // The error of an error record's JSON.
  #errorOf(module, data, end) {
    const { code, message, params } = jsonOf(module.HEAPU8, data, end);
    return new this.#ErrorKind(message, { code, params: params ?? {} });
  }

  // The engine's out-of-memory error, from the record it keeps for this case.
  #outOfMemory(module) {
    const record = module._orvane_out_of_memory() >>> 2;
    const data = module.HEAPU32[record];
    return this.#errorOf(module, data, data + module.HEAPU32[record + 1]);
  }

  // A trap leaves the instance unusable: the next call gets a fresh one.
  #trapped(instance, error) {
    instance.trapped = true;
    return this.#failure("internal", error);
  }

  #failure(code, error) {
    return new this.#ErrorKind(internalFailure(), { code, params: { cause: String(error?.message ?? error) } });
  }
}

const textEncoder = new TextEncoder();
const textDecoder = new TextDecoder();

// How a result record's bytes (heap[start, end)) are read out: copied, as text, as JSON.
const copyOf = (heap, start, end) => heap.slice(start, end);
const textOf = (heap, start, end) => textDecoder.decode(heap.subarray(start, end));
const jsonOf = (heap, start, end) => JSON.parse(textDecoder.decode(heap.subarray(start, end)));

function toBytes(arg) {
  if (arg instanceof ArrayBuffer) return new Uint8Array(arg); // throws on a detached buffer
  if (ArrayBuffer.isView(arg)) {
    // A view of a detached buffer reads as empty: refuse it rather than send nothing.
    if (arg.byteLength === 0 && isDetached(arg.buffer)) throw new TypeError("detached buffer");
    return arg instanceof Uint8Array ? arg : new Uint8Array(arg.buffer, arg.byteOffset, arg.byteLength);
  }
  if (arg === null || arg === undefined) return new Uint8Array(0);
  const json = JSON.stringify(arg); // throws on a BigInt or a cycle
  if (json === undefined) throw new TypeError("value without a JSON form");
  return textEncoder.encode(json);
}

function isDetached(buffer) {
  if (typeof buffer.detached === "boolean") return buffer.detached;
  try {
    new Uint8Array(buffer, 0, 0);
    return false;
  } catch {
    return true;
  }
}

// ---------------------------------------------------------------------------
// Handles

// A handle forgotten without free() is freed when it is collected.
const forgotten = new FinalizationRegistry(({ instance, freeName, number }) => instance.release(freeName, number));

/**
 * An engine object held by number (a loaded document, an open build, an XML
 * stream). `free()` releases it; freeing twice is harmless, and a handle that
 * is collected unfreed is released then. A handle lives in the instance that
 * made it: after a trap it is dead, and using it raises an error instead of
 * reaching the fresh instance. Subclasses pass the number the engine returned
 * and the name of the export that frees it.
 */
export class Handle {
  #instance;
  #number;
  #freeName;
  #ErrorKind;

  constructor(engine, number, freeName) {
    this.#instance = Engine.instanceOf(engine);
    this.#number = Number(number);
    this.#freeName = freeName;
    this.#ErrorKind = engine.ErrorKind;
    forgotten.register(this, { instance: this.#instance, freeName, number: this.#number }, this);
  }

  /** The number to put in a JSON argument; raises when freed or dead. */
  get handle() {
    if (this.#number === 0) {
      throw new this.#ErrorKind(internalFailure(), { code: "freed-handle", params: { kind: this.constructor.name } });
    }
    if (this.#instance.trapped) {
      throw new this.#ErrorKind(internalFailure(), { code: "dead-handle", params: { kind: this.constructor.name } });
    }
    return this.#number;
  }

  // The number, when `instance` is the one that made the handle.
  numberIn(instance) {
    const number = this.handle;
    if (instance !== this.#instance) {
      throw new this.#ErrorKind(internalFailure(), { code: "dead-handle", params: { kind: this.constructor.name } });
    }
    return number;
  }

  /** False once freed, spent or dead. */
  get live() {
    return this.#number !== 0 && !this.#instance.trapped;
  }

  /**
   * The number for a call that consumes the object (the engine releases it
   * itself): the handle is spent afterwards.
   */
  spend() {
    const number = this.handle;
    this.#forget();
    return number;
  }

  free() {
    if (this.#number === 0) return;
    const number = this.#number;
    this.#forget();
    this.#instance.release(this.#freeName, number);
  }

  #forget() {
    this.#number = 0;
    forgotten.unregister(this);
  }
}

// ---------------------------------------------------------------------------
// Frames

/**
 * Writes the one binary frame format of the boundary: fields in order,
 * numbers little-endian: u8, u32, f64, counted bytes or text (u32 length, then
 * the bytes), raw bytes (no length). The buffer grows as needed.
 */
export class FrameWriter {
  #bytes;
  #view;
  #at = 0;

  /** `expected`: the bytes it will probably hold. */
  constructor(expected = 4096) {
    this.#bytes = new Uint8Array(Math.max(expected, 64));
    this.#view = new DataView(this.#bytes.buffer);
  }

  #room(n) {
    if (this.#at + n <= this.#bytes.length) return;
    const grown = new Uint8Array(Math.max(2 * this.#bytes.length, this.#at + n));
    grown.set(this.#bytes.subarray(0, this.#at));
    this.#bytes = grown;
    this.#view = new DataView(grown.buffer);
  }

  /** A byte; a flag (true) is 1. */
  u8(v) {
    this.#room(1);
    this.#bytes[this.#at++] = v ? Number(v) : 0;
    return this;
  }

  u32(v) {
    if (!Number.isInteger(v) || v < 0 || v > 0xffffffff) throw new RangeError(`${v} does not fit a u32 field`);
    this.#room(4);
    this.#view.setUint32(this.#at, v, true);
    this.#at += 4;
    return this;
  }

  f64(v) {
    this.#room(8);
    this.#view.setFloat64(this.#at, Number(v), true);
    this.#at += 8;
    return this;
  }

  /** u32 length, then the bytes. */
  bytes(b) {
    this.u32(b.length);
    return this.raw(b);
  }

  raw(b) {
    this.#room(b.length);
    this.#bytes.set(b, this.#at);
    this.#at += b.length;
    return this;
  }

  /** u32 length, then the text as UTF-8 (a lone surrogate as U+FFFD). */
  text(v) {
    const s = String(v);
    this.#room(4 + 3 * s.length);
    const bytes = this.#bytes;
    const start = this.#at + 4;
    // UTF-8 written here (cheaper than a view and an encoder call for every
    // short text); from the first surrogate on, the encoder does the rest.
    let at = start;
    let i = 0;
    for (; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c < 0x80) {
        bytes[at++] = c;
      } else if (c < 0x800) {
        bytes[at++] = 0xc0 | (c >> 6);
        bytes[at++] = 0x80 | (c & 0x3f);
      } else if (c < 0xd800 || c > 0xdfff) {
        bytes[at++] = 0xe0 | (c >> 12);
        bytes[at++] = 0x80 | ((c >> 6) & 0x3f);
        bytes[at++] = 0x80 | (c & 0x3f);
      } else {
        break;
      }
    }
    if (i < s.length) at += textEncoder.encodeInto(s.slice(i), bytes.subarray(at)).written;
    this.#view.setUint32(this.#at, at - start, true);
    this.#at = at;
    return this;
  }

  get length() {
    return this.#at;
  }

  /** The frame written so far (a view of the writer's buffer). */
  finish() {
    return this.#bytes.subarray(0, this.#at);
  }
}

/** Reads a frame field by field; a read past the end raises a RangeError. */
export class FrameReader {
  #bytes;
  #view;
  #at = 0;

  constructor(bytes) {
    this.#bytes = bytes;
    this.#view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  #take(n) {
    if (n > this.#bytes.length - this.#at) throw new RangeError("malformed engine frame");
    const at = this.#at;
    this.#at += n;
    return at;
  }

  u8() {
    return this.#bytes[this.#take(1)];
  }

  u32() {
    return this.#view.getUint32(this.#take(4), true);
  }

  f64() {
    return this.#view.getFloat64(this.#take(8), true);
  }

  /** Counted bytes, as a view of the frame. */
  bytes() {
    return this.raw(this.u32());
  }

  /** Counted UTF-8 text. */
  text() {
    return textDecoder.decode(this.bytes());
  }

  raw(n) {
    const at = this.#take(n);
    return this.#bytes.subarray(at, at + n);
  }

  /** What is left, as a view of the frame. */
  rest() {
    return this.raw(this.#bytes.length - this.#at);
  }

  get done() {
    return this.#at === this.#bytes.length;
  }
}

// ---------------------------------------------------------------------------
// Identifiers

const HEX = Array.from({ length: 256 }, (_, b) => b.toString(16).padStart(2, "0"));

/**
 * `count` random bytes, drawn 65,536 at a time (getRandomValues' limit per
 * call): engines read no random source, the page draws for them.
 */
export function randomBytes(count) {
  const bytes = new Uint8Array(count);
  for (let at = 0; at < count; at += 65536) crypto.getRandomValues(bytes.subarray(at, Math.min(at + 65536, count)));
  return bytes;
}

/** 16 random bytes as 32 lowercase hex digits: a new file's identifier. */
export function randomId() {
  let id = "";
  for (const b of randomBytes(16)) id += HEX[b];
  return id;
}

// ---------------------------------------------------------------------------
// Workers

const JOBS_ADDRESS = /^\/tools\/_[a-z0-9-]+(\?v=[A-Za-z0-9._-]*)?$/;

/**
 * Runs `job` of the jobs module at `jobs` (a site address such as
 * "/tools/_pdf-jobs?v=1", whose export `jobs` maps names to functions taking
 * `args` and a `progress(done, total)` callback and returning
 * { result, transfer }) in a module worker started for it and ended
 * afterwards, so that the engine memory it used is returned. `args` is copied
 * into the worker (except what `transfer` lists); the result is transferred
 * out. The job's error is raised as `ErrorKind`. `onProgress(done, total)`
 * receives the job's progress; aborting `signal` ends the worker at once and
 * rejects with the signal's reason.
 */
export async function runInWorker(jobs, job, args, { ErrorKind = EngineError, transfer = [], onProgress, signal } = {}) {
  if (!JOBS_ADDRESS.test(jobs)) throw new TypeError(`not a jobs module: ${jobs}`);
  signal?.throwIfAborted();
  const address = import.meta.resolve(`/tools/_engine-worker?v=${VERSION}`);
  const worker = IN_NODE
    ? new (await import("node:worker_threads")).Worker(new URL(address))
    : new Worker(address, { type: "module" });
  const listen = (type, fn) =>
    IN_NODE ? worker.on(type, fn) : worker.addEventListener(type, (event) => fn(type === "message" ? event.data : event));
  let abort;
  try {
    const reply = await new Promise((resolve, reject) => {
      listen("message", (message) => (message.progress ? onProgress?.(...message.progress) : resolve(message)));
      listen("error", (cause) =>
        reject(new ErrorKind(internalFailure(), { code: "internal", params: { cause: String(cause?.message ?? cause) } })),
      );
      abort = () => reject(signal.reason);
      signal?.addEventListener("abort", abort, { once: true });
      worker.postMessage({ jobs, job, args }, transfer);
    });
    if (reply.error) throw new ErrorKind(reply.error.message, { code: reply.error.code, params: reply.error.params ?? {} });
    return reply.result;
  } finally {
    signal?.removeEventListener("abort", abort);
    await worker.terminate();
  }
}
