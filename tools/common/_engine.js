// Loads a domain's WebAssembly engine once per page (or worker) and calls it.
//
//   const engine = await loadEngine("documents", PdfError);
//   const info = engine.callJson("orvane_pdf_info", bytes, { password: "" });
//
// Arguments: a Uint8Array or ArrayBuffer goes in as bytes, a string as UTF-8,
// a plain object or array as JSON text, each as (pointer, length); a number
// goes in as it is (a handle, a count). Every call returns one result record
// { data, length, isError } that is copied out and freed here; an error record
// is raised as the caller's error kind with its code, params and French message.

// The version query this module was loaded with; engines are requested with
// the same one, so a new build never meets a stale engine in a cache.
const VERSION = new URL(import.meta.url).searchParams.get("v") ?? "";
const IN_NODE = typeof process !== "undefined" && process.versions?.node !== undefined;

const INTERNAL_FAILURE = "Le traitement a échoué. Vos données n'ont pas quitté cet appareil.";

/** The base of every engine's error kind (PdfError, OoxmlError …). */
export class EngineError extends Error {
  constructor(message, { code = "internal", params = {} } = {}) {
    super(message);
    this.name = new.target.name;
    this.code = code;
    this.params = params;
  }
}

const instances = new Map(); // domain → Promise of the emscripten module
const broken = new WeakSet(); // modules that trapped

async function instantiate(domain) {
  const address = `/engines/${domain}.mjs?v=${VERSION}`;
  const { default: factory } = await import(address);
  const options = {};
  if (IN_NODE) {
    // Node runs the same web build: it gets the binary instead of fetching it.
    const { readFile } = await import("node:fs/promises");
    options.wasmBinary = await readFile(new URL(import.meta.resolve(`/engines/${domain}.wasm`)));
  } else {
    options.locateFile = (file) => `/engines/${file}?v=${VERSION}`;
  }
  return factory(options);
}

/**
 * The engine of `domain`, whose errors are raised as `ErrorKind` (a subclass
 * of EngineError). The module is instantiated once and shared by every caller.
 */
export async function loadEngine(domain, ErrorKind = EngineError) {
  if (!/^[a-z0-9-]+$/.test(domain)) throw new TypeError(`unknown engine ${domain}`);
  if (!instances.has(domain)) {
    const pending = instantiate(domain);
    instances.set(domain, pending);
    pending.catch(() => instances.delete(domain));
  }
  return new Engine(domain, await instances.get(domain), ErrorKind);
}

class Engine {
  #domain;
  #module;
  #ErrorKind;

  constructor(domain, module, ErrorKind) {
    this.#domain = domain;
    this.#module = module;
    this.#ErrorKind = ErrorKind;
  }

  /** Calls `name` and returns its result as a new Uint8Array. */
  callBytes(name, ...args) {
    return this.#call(name, args, (view) => view.slice());
  }

  /** Calls `name` and returns its result as text. */
  callText(name, ...args) {
    return this.#call(name, args, (view) => textDecoder.decode(view));
  }

  /** Calls `name` and returns its result parsed as JSON. */
  callJson(name, ...args) {
    return this.#call(name, args, (view) => JSON.parse(textDecoder.decode(view)));
  }

  #call(name, args, read) {
    const module = this.#module;
    const fn = module[`_${name}`];
    if (typeof fn !== "function") throw new TypeError(`${this.#domain} engine has no function ${name}`);
    const allocations = [];
    let result = 0;
    try {
      const flat = [];
      if (broken.has(module)) throw new Error("engine stopped after an earlier failure");
      for (const arg of args) {
        if (typeof arg === "number") {
          flat.push(arg);
          continue;
        }
        // Text is encoded straight into the heap: at most 3 bytes per UTF-16 unit.
        const text = typeof arg === "string" ? arg : null;
        const bytes = text === null ? toBytes(arg) : null;
        const capacity = text === null ? bytes.length : text.length * 3;
        const pointer = capacity === 0 ? 0 : module._malloc(capacity);
        if (capacity !== 0 && pointer === 0) throw this.#outOfMemory();
        if (pointer !== 0) allocations.push(pointer);
        let length = capacity;
        if (text !== null) {
          length = textEncoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + capacity)).written;
        } else if (capacity !== 0) {
          module.HEAPU8.set(bytes, pointer);
        }
        flat.push(pointer, length);
      }
      result = fn(...flat);
    } catch (error) {
      for (const pointer of allocations) module._free(pointer);
      if (error instanceof EngineError) throw error;
      // A trap (out of bounds, unreachable) leaves the instance unusable: its
      // callers get this error from now on, and the next loadEngine starts a
      // fresh instance.
      broken.add(module);
      instances.delete(this.#domain);
      throw new this.#ErrorKind(INTERNAL_FAILURE, { code: "internal", params: { cause: String(error?.message ?? error) } });
    }
    for (const pointer of allocations) module._free(pointer);
    try {
      // Read the heap only now: growth during the call replaces its buffer.
      const words = module.HEAPU32;
      const data = words[result >>> 2];
      const length = words[(result >>> 2) + 1];
      const isError = words[(result >>> 2) + 2] !== 0;
      const view = module.HEAPU8.subarray(data, data + length);
      if (isError) {
        const { code, message, params } = JSON.parse(textDecoder.decode(view));
        throw new this.#ErrorKind(message, { code, params: params ?? {} });
      }
      return read(view);
    } finally {
      module._orvane_result_free(result);
    }
  }

  #outOfMemory() {
    return new this.#ErrorKind(
      "Mémoire insuffisante pour ce traitement : essayez avec un fichier plus petit.",
      { code: "out-of-memory" },
    );
  }
}

const textEncoder = new TextEncoder();
const textDecoder = new TextDecoder();

function toBytes(arg) {
  if (arg instanceof Uint8Array) return arg;
  if (arg instanceof ArrayBuffer) return new Uint8Array(arg);
  if (ArrayBuffer.isView(arg)) return new Uint8Array(arg.buffer, arg.byteOffset, arg.byteLength);
  if (arg === null || arg === undefined) return new Uint8Array(0);
  return textEncoder.encode(JSON.stringify(arg));
}
