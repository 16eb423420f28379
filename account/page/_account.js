// _account: the core of the encrypted account space, shared by the account
// page and by the tools' read-only access (_workspace). Encodings,
// identifiers, the local state store, device keys, the wrapped workspace key,
// record envelopes, the recovery kit and code, encrypted files. No DOM, no
// network: everything here can be checked outside any page.
//
// At rest the device keys are key objects that cannot be exported: the
// signing key and the wrapping key derived from it are stored as
// non-extractable CryptoKeys (IndexedDB keeps them by structured clone). The
// private key's `d` exists only while a key pair is being made (creation,
// recovery) or while a state written as clear JWKs is migrated once.

const subtle = globalThis.crypto.subtle;
const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder("utf-8", { fatal: true });

// ---- errors -----------------------------------------------------------------

// The core's messages in French; the page shows them in its language
// (site/i18n/_account/<lang>.json).
export const FR = /* libellés */ {
  "failed": "Opération impossible", "badRecovery": "Kit ou code de récupération invalide.",
  "badLocalEnvelope": "Enveloppe de clé locale invalide.", "badPrivateKey": "Clé privée locale invalide.",
  "keyNeedsRecovery": "La clé de l'espace n'est pas disponible sur cet appareil. Ouvrez-le avec le kit et le code de récupération."
};

/** A failure meant for the user: `key` names its label, `message` is the French text. */
export class AccountError extends Error {
  constructor(key, message) {
    super(message);
    this.name = "AccountError";
    this.key = key;
  }
}

const failure = (key) => () => new AccountError(key, FR[key]);
const FAILED = failure("failed");
export const BAD_RECOVERY = failure("badRecovery");
const BAD_LOCAL_ENVELOPE = failure("badLocalEnvelope");
const BAD_PRIVATE_KEY = failure("badPrivateKey");
/** A known account whose workspace key this device cannot open: only the kit and code can. */
export const KEY_NEEDS_RECOVERY = failure("keyNeedsRecovery");

// ---- encodings and identifiers ---------------------------------------------

const B64URL = /^[A-Za-z0-9_-]*={0,2}$/;

export function toBase64url(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let binary = "";
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** Base64url, padding optional; throws on anything else. */
export function fromBase64url(text) {
  if (typeof text !== "string" || !B64URL.test(text)) throw FAILED();
  const bare = text.replace(/=+$/, "");
  const padding = text.length - bare.length;
  if (bare.length % 4 === 1 || (padding > 0 && (bare.length + padding) % 4 !== 0)) throw FAILED();
  const binary = atob(bare.replace(/-/g, "+").replace(/_/g, "/") + "=".repeat((4 - (bare.length % 4)) % 4));
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  // One text per value: unused trailing bits must be zero ("Zh" is not "Zg").
  if (toBase64url(bytes) !== bare) throw FAILED();
  return bytes;
}

const randomBytes = (n) => globalThis.crypto.getRandomValues(new Uint8Array(n));

/** "dev_…" or "key_…": a prefix and 12 random bytes in Base64url. */
export const newIdentifier = (prefix) => `${prefix}_${toBase64url(randomBytes(12))}`;

// ---- the local state store ----------------------------------------------------

const DATABASE = "orvane-account-v1";
const STORE = "state";
const CURRENT = "metadata";
const LEGACY = "account";
// Live objects never written: the workspace key and the public verification key.
const LIVE_FIELDS = ["workspaceKey", "publicKey"];

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function openDatabase(factory, readOnly) {
  return new Promise((resolve, reject) => {
    const open = factory.open(DATABASE, 1);
    open.onupgradeneeded = () => {
      // A reader does not create the database: aborting leaves nothing behind.
      if (readOnly) open.transaction.abort();
      else if (!open.result.objectStoreNames.contains(STORE)) open.result.createObjectStore(STORE);
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
    open.onblocked = () => reject(new Error("blocked"));
  });
}

/**
 * The state store: IndexedDB when the engine has it and it opens, otherwise
 * a copy in memory for the page's lifetime (`persistent` says which).
 * `readOnly`: a missing database is not created (it reads as the memory copy).
 */
export async function openStateStore({ factory = globalThis.indexedDB, readOnly = false } = {}) {
  let db = null;
  if (factory) {
    try {
      db = await openDatabase(factory, readOnly);
    } catch {
      db = null;
    }
  }
  if (db === null) return memoryStore();
  const run = (mode, work) =>
    new Promise((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      const result = work(tx.objectStore(STORE));
      tx.oncomplete = () => resolve(result);
      tx.onerror = tx.onabort = () => reject(tx.error ?? FAILED());
    });
  return {
    persistent: true,
    async read() {
      const tx = db.transaction(STORE, "readonly");
      const store = tx.objectStore(STORE);
      const [legacy, current] = await Promise.all([request(store.get(LEGACY)), request(store.get(CURRENT))]);
      return merge(legacy, current);
    },
    write(state) {
      const record = storable(state);
      // The legacy record goes in the same transaction: its fields were merged
      // into the state on reading, and a field deleted since (a token, the
      // recovery code) must not come back through the merge.
      return run("readwrite", (store) => {
        store.put(record, CURRENT);
        store.delete(LEGACY);
      });
    },
    erase() {
      return run("readwrite", (store) => {
        store.delete(CURRENT);
        store.delete(LEGACY);
      });
    },
    close() {
      db.close();
    },
  };
}

function memoryStore() {
  let record = null;
  return {
    persistent: false,
    async read() {
      return merge(null, record);
    },
    async write(state) {
      record = storable(state);
    },
    async erase() {
      record = null;
    },
    close() {},
  };
}

const isRecord = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

function merge(legacy, current) {
  return { ...(isRecord(legacy) ? legacy : {}), ...(isRecord(current) ? current : {}) };
}

function storable(state) {
  const record = { ...state };
  for (const field of LIVE_FIELDS) delete record[field];
  for (const [field, value] of Object.entries(record)) if (value === undefined) delete record[field];
  return record;
}

// ---- device keys and the wrapping key ----------------------------------------

const ED25519 = { name: "Ed25519" };
const AES = { name: "AES-GCM", length: 256 };
const WRAP_LABEL = "orvane-device-wrap-v2";

/** A fresh device key pair: the signing key as an object, its JWKs while `d` is in hand. */
export async function generateDeviceKeys() {
  const pair = await subtle.generateKey(ED25519, true, ["sign", "verify"]);
  const privateKeyJwk = await subtle.exportKey("jwk", pair.privateKey);
  const publicJwk = await subtle.exportKey("jwk", pair.publicKey);
  return { privateKeyJwk, publicJwk, privateKey: await importSigningKey(privateKeyJwk) };
}

export function importSigningKey(jwk) {
  return subtle.importKey("jwk", jwk, ED25519, false, ["sign"]);
}

export const deviceContext = (accountId, deviceId) => `${accountId}\u0000${deviceId}`;

/** HMAC-SHA-256(d, "orvane-device-wrap-v2" NUL context) as a non-extractable AES-256-GCM key. */
export async function deriveWrappingKey(privateKeyJwk, context) {
  if (!isRecord(privateKeyJwk) || typeof privateKeyJwk.d !== "string") throw BAD_PRIVATE_KEY();
  let d;
  try {
    d = fromBase64url(privateKeyJwk.d);
  } catch {
    throw BAD_PRIVATE_KEY();
  }
  if (d.length !== 32) throw BAD_PRIVATE_KEY();
  const hmacKey = await subtle.importKey("raw", d, { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
  const bits = await subtle.sign("HMAC", hmacKey, utf8.encode(`${WRAP_LABEL}\u0000${context}`));
  return subtle.importKey("raw", bits, AES, false, ["encrypt", "decrypt"]);
}

async function seal(key, bytes) {
  const nonce = randomBytes(12);
  const sealed = await subtle.encrypt({ name: "AES-GCM", iv: nonce, tagLength: 128 }, key, bytes);
  return { nonce, ciphertext: new Uint8Array(sealed) };
}

async function open(key, nonce, ciphertext) {
  try {
    return new Uint8Array(await subtle.decrypt({ name: "AES-GCM", iv: nonce, tagLength: 128 }, key, ciphertext));
  } catch {
    throw FAILED();
  }
}

/** Wraps the workspace key's JWK under the wrapping key (local format, version 2). */
export async function wrapWorkspaceKey(wrappingKey, workspaceKeyJwk) {
  const { nonce, ciphertext } = await seal(wrappingKey, utf8.encode(JSON.stringify(workspaceKeyJwk)));
  return { version: 2, algorithm: "A256GCM", nonce: toBase64url(nonce), ciphertext: toBase64url(ciphertext) };
}

/** The workspace key as a non-extractable AES-GCM key; throws when the envelope does not open. */
export async function unwrapWorkspaceKey(wrappingKey, wrapped) {
  if (!isRecord(wrapped) || wrapped.version !== 2 || wrapped.algorithm !== "A256GCM") throw BAD_LOCAL_ENVELOPE();
  const clear = await open(wrappingKey, fromBase64url(wrapped.nonce), fromBase64url(wrapped.ciphertext));
  return importWorkspaceKey(JSON.parse(fromUtf8.decode(clear)));
}

export function importWorkspaceKey(jwk) {
  return subtle.importKey("jwk", jwk, AES, false, ["encrypt", "decrypt"]);
}

/** A new workspace key: the extractable one (to wrap and to put in the kit) and its JWK. */
export async function generateWorkspaceKey() {
  const key = await subtle.generateKey(AES, true, ["encrypt", "decrypt"]);
  return subtle.exportKey("jwk", key);
}

/**
 * The wrapping key of a state: the stored key object, or (a state written
 * before key objects) the one derived from its clear private JWK.
 */
export async function wrappingKeyOf(state) {
  if (state.wrappingKey) return state.wrappingKey;
  if (!state.privateKeyJwk) throw BAD_PRIVATE_KEY();
  return deriveWrappingKey(state.privateKeyJwk, deviceContext(state.accountId, state.deviceId));
}

/**
 * A state as read, with its device keys as key objects. A state written the
 * old way (clear `privateKeyJwk`) is converted once: `migrated` is true and
 * the caller that may write saves it, after which `d` is gone from the store.
 */
export async function withDeviceKeys(stored) {
  const state = { ...stored };
  let migrated = false;
  if (state.privateKeyJwk) {
    if (!state.privateKey) state.privateKey = await importSigningKey(state.privateKeyJwk);
    if (!state.wrappingKey && state.accountId && state.deviceId) {
      state.wrappingKey = await deriveWrappingKey(state.privateKeyJwk, deviceContext(state.accountId, state.deviceId));
    }
    delete state.privateKeyJwk;
    migrated = true;
  }
  if (state.publicJwk) state.publicKey = await subtle.importKey("jwk", state.publicJwk, ED25519, true, ["verify"]);
  return { state, migrated };
}

export async function signText(privateKey, text) {
  return toBase64url(await subtle.sign(ED25519, privateKey, utf8.encode(text)));
}

/** Whether the state holds a token that has not expired at `now`. */
export const hasSession = (state, now = Date.now()) =>
  typeof state.token === "string" && state.token !== "" && Number(state.tokenExpiresAt) > now;

// ---- record envelopes ---------------------------------------------------------

export async function encryptRecord(workspaceKey, keyId, version, record) {
  const { nonce, ciphertext } = await seal(workspaceKey, utf8.encode(JSON.stringify(record)));
  return { version, algorithm: "A256GCM", keyId, nonce: toBase64url(nonce), ciphertext: toBase64url(ciphertext) };
}

export async function decryptRecord(workspaceKey, envelope) {
  if (!isRecord(envelope) || envelope.algorithm !== "A256GCM") throw FAILED();
  const clear = await open(workspaceKey, fromBase64url(envelope.nonce), fromBase64url(envelope.ciphertext));
  try {
    return JSON.parse(fromUtf8.decode(clear));
  } catch {
    throw FAILED();
  }
}

// ---- recovery kit, code and proof ------------------------------------------------

export const KIT_LIMIT = 64 * 1024;
const CODE = /^[A-Za-z0-9_-]{43}$/;

/** The kit (an object) and its code, from the bundle's parts. */
export async function makeRecoveryKit({ accountId, keyId, recoveryPrivateKeyJwk, workspaceKeyJwk }) {
  const bundle = { format: "orvane-recovery-bundle-v1", accountId, keyId, recoveryPrivateKeyJwk, workspaceKeyJwk };
  const secret = randomBytes(32);
  const key = await subtle.importKey("raw", secret, AES, false, ["encrypt"]);
  const { nonce, ciphertext } = await seal(key, utf8.encode(JSON.stringify(bundle)));
  const kit = { format: "orvane-recovery-kit-v1", algorithm: "A256GCM", nonce: toBase64url(nonce), ciphertext: toBase64url(ciphertext) };
  return { kit, code: toBase64url(secret) };
}

/** The kit file's text: JSON indented by two spaces. */
export const kitText = (kit) => JSON.stringify(kit, null, 2);
export const kitFileName = (accountId) => `orvane-recovery-${accountId}.json`;

/**
 * The recovery bundle from a kit (its file bytes, or an already parsed
 * object) and a code as typed. Every refusal is the same "Kit ou code de
 * récupération invalide.", and the code is checked before any decryption.
 */
export async function openRecoveryKit(kitInput, codeInput) {
  let kit = kitInput;
  if (kitInput instanceof Uint8Array || kitInput instanceof ArrayBuffer) {
    const bytes = kitInput instanceof Uint8Array ? kitInput : new Uint8Array(kitInput);
    if (bytes.length > KIT_LIMIT) throw BAD_RECOVERY();
    try {
      kit = JSON.parse(fromUtf8.decode(bytes));
    } catch {
      throw BAD_RECOVERY();
    }
  }
  if (!isRecord(kit) || kit.format !== "orvane-recovery-kit-v1" || kit.algorithm !== "A256GCM") throw BAD_RECOVERY();
  const code = typeof codeInput === "string" ? codeInput.trim() : "";
  if (!CODE.test(code)) throw BAD_RECOVERY();
  let bundle;
  try {
    const secret = fromBase64url(code);
    if (secret.length !== 32) throw BAD_RECOVERY();
    const key = await subtle.importKey("raw", secret, AES, false, ["decrypt"]);
    bundle = JSON.parse(fromUtf8.decode(await open(key, fromBase64url(kit.nonce), fromBase64url(kit.ciphertext))));
  } catch {
    throw BAD_RECOVERY();
  }
  if (!isRecord(bundle) || bundle.format !== "orvane-recovery-bundle-v1" || !bundle.accountId || !bundle.keyId) {
    throw BAD_RECOVERY();
  }
  return bundle;
}

/** The text the recovery key signs to add a new device. */
export const recoveryProofText = ({ accountId, challengeId, value, deviceId, x }) =>
  JSON.stringify(["orvane-recovery-v1", accountId, challengeId, value, deviceId, x]);

// ---- encrypted files ------------------------------------------------------------------

const MAGIC = utf8.encode("ORVNF001");
const SHORTEST_FILE = 8 + 12 + 16 + 4;

/** The payload of a file: magic, nonce, AES-GCM of (metadata length, metadata, bytes). */
export async function encryptFile(workspaceKey, bytes, metadata) {
  const meta = utf8.encode(JSON.stringify(metadata));
  const block = new Uint8Array(4 + meta.length + bytes.length);
  new DataView(block.buffer).setUint32(0, meta.length);
  block.set(meta, 4);
  block.set(bytes, 4 + meta.length);
  const { nonce, ciphertext } = await seal(workspaceKey, block);
  const payload = new Uint8Array(8 + 12 + ciphertext.length);
  payload.set(MAGIC, 0);
  payload.set(nonce, 8);
  payload.set(ciphertext, 20);
  return payload;
}

/** The metadata for a file chosen now. */
export const fileMetadata = (file, now = Date.now()) => ({
  name: String(file.name ?? ""),
  type: file.type || "application/octet-stream",
  size: Number(file.size) || 0,
  savedAt: now,
});

/** { metadata, bytes } of a payload; "Opération impossible" for anything else. */
export async function decryptFile(workspaceKey, payload) {
  const bytes = payload instanceof Uint8Array ? payload : new Uint8Array(payload);
  if (bytes.length < SHORTEST_FILE || MAGIC.some((b, i) => bytes[i] !== b)) throw FAILED();
  const block = await open(workspaceKey, bytes.subarray(8, 20), bytes.subarray(20));
  const length = new DataView(block.buffer, block.byteOffset, block.byteLength).getUint32(0);
  if (length > block.length - 4) throw FAILED();
  let metadata;
  try {
    metadata = JSON.parse(fromUtf8.decode(block.subarray(4, 4 + length)));
  } catch {
    throw FAILED();
  }
  if (!isRecord(metadata)) throw FAILED();
  return { metadata, bytes: block.subarray(4 + length) };
}
