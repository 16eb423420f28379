// An independent check of the shared vectors with node's Web Crypto: the
// same file the server's C++ tests read and the account page's code checks.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";

const { subtle } = globalThis.crypto;
const v = JSON.parse(fs.readFileSync(new URL("./vectors.json", import.meta.url), "utf8"));
const fromHex = (h) => Uint8Array.from(Buffer.from(h, "hex"));

// Strict Base64url: padding only to complete a group, canonical last bits.
function decodeStrict(text) {
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(text)) return null;
  if (text.includes("=") && text.length % 4 !== 0) return null;
  const bare = text.replace(/=+$/, "");
  if (bare.length % 4 === 1) return null;
  const bytes = Buffer.from(bare, "base64url");
  return bytes.toString("base64url") === bare ? Uint8Array.from(bytes) : null;
}
const isIdentifier = (text, prefix) => new RegExp(`^${prefix}_[A-Za-z0-9_-]{16}$`).test(text);

test("Base64url and identifiers", () => {
  for (const c of v.base64url) {
    assert.deepEqual(decodeStrict(c.text), fromHex(c.hex), c.text);
    if (!c.padded) assert.equal(Buffer.from(c.hex, "hex").toString("base64url"), c.text);
  }
  for (const c of v.base64urlInvalid) assert.equal(decodeStrict(c), null, JSON.stringify(c));
  for (const c of v.identifiers.valid) assert.ok(isIdentifier(c.text, c.prefix), c.text);
  for (const c of v.identifiers.invalid) assert.ok(!isIdentifier(c.text, c.prefix), c.reason);
});

async function workspaceKey() {
  return subtle.importKey("raw", fromHex(v.workspaceKeyHex), { name: "AES-GCM" }, false, ["decrypt"]);
}

test("envelopes: the valid one decrypts to its record; each invalid one breaks a rule", async () => {
  const key = await workspaceKey();
  const { envelope, record } = v.envelopes.valid[0];
  const clear = await subtle.decrypt({ name: "AES-GCM", iv: decodeStrict(envelope.nonce) }, key, decodeStrict(envelope.ciphertext));
  assert.deepEqual(JSON.parse(new TextDecoder().decode(clear)), record);
  const ok = (e) =>
    Object.keys(e).length === 5 && Number.isSafeInteger(e.version) && e.version >= 1 && e.algorithm === "A256GCM" &&
    typeof e.keyId === "string" && isIdentifier(e.keyId, "key") && typeof e.nonce === "string" && decodeStrict(e.nonce)?.length === 12 &&
    typeof e.ciphertext === "string" && (decodeStrict(e.ciphertext)?.length ?? 0) >= 16;
  assert.ok(ok(envelope));
  for (const c of v.envelopes.invalid) assert.ok(!ok(c.envelope), c.reason);
});

test("encrypted files: header, decryption and the metadata length", async () => {
  const key = await workspaceKey();
  for (const c of v.files) {
    const bytes = fromHex(c.hex);
    const headerValid = bytes.length >= 40 && new TextDecoder().decode(bytes.slice(0, 8)) === "ORVNF001";
    assert.equal(headerValid, c.headerValid, c.reason);
    let opened = null;
    if (headerValid) {
      try {
        const block = new Uint8Array(await subtle.decrypt({ name: "AES-GCM", iv: bytes.slice(8, 20) }, key, bytes.slice(20)));
        const n = new DataView(block.buffer).getUint32(0);
        if (n <= block.length - 4) opened = { metadata: JSON.parse(new TextDecoder().decode(block.slice(4, 4 + n))), body: new TextDecoder().decode(block.slice(4 + n)) };
      } catch {
        opened = null;
      }
    }
    assert.equal(opened !== null, c.decrypts, c.reason);
    if (opened) {
      assert.deepEqual(opened.metadata, c.metadata, c.reason);
      assert.equal(opened.body, c.bodyText, c.reason);
    }
  }
  assert.equal(fromHex(v.files.find((f) => f.reason === "39 bytes").hex).length, 39);
});

test("session and recovery proofs", async () => {
  const verify = async (jwk, text, signature) =>
    subtle.verify({ name: "Ed25519" }, await subtle.importKey("jwk", jwk, { name: "Ed25519" }, false, ["verify"]), decodeStrict(signature), new TextEncoder().encode(text));
  const s = v.session;
  assert.ok(await verify(s.publicKeyJwk, s.value, s.signature));
  const r = v.recovery;
  assert.equal(r.text, JSON.stringify(["orvane-recovery-v1", r.accountId, r.challengeId, r.value, r.deviceId, r.x]));
  assert.ok(await verify(r.recoveryPublicKeyJwk, r.text, r.signature));
  for (const c of r.refused) assert.equal(await verify(r.recoveryPublicKeyJwk, c.text, c.signature), false, c.reason);
});

test("the wrapped workspace key and the recovery kit open with the vectors' device key, context and code", async () => {
  const w = v.wrappedKey;
  const hmac = await subtle.importKey("raw", decodeStrict(w.devicePrivateKeyJwk.d), { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
  const derived = new Uint8Array(await subtle.sign("HMAC", hmac, new TextEncoder().encode(`orvane-device-wrap-v2\0${w.accountId}\0${w.deviceId}`)));
  assert.equal(Buffer.from(derived).toString("hex"), w.wrappingKeyHex);
  const open = async (raw, { nonce, ciphertext }) => {
    const key = await subtle.importKey("raw", raw, { name: "AES-GCM" }, false, ["decrypt"]);
    return JSON.parse(new TextDecoder().decode(await subtle.decrypt({ name: "AES-GCM", iv: decodeStrict(nonce) }, key, decodeStrict(ciphertext))));
  };
  const jwk = await open(derived, w.wrapped);
  assert.deepEqual(jwk, w.workspaceKeyJwk);
  assert.equal(Buffer.from(jwk.k, "base64url").toString("hex"), v.workspaceKeyHex);
  const bundle = await open(decodeStrict(v.recoveryKit.code), v.recoveryKit.kit);
  assert.deepEqual(bundle, v.recoveryKit.bundle);
  assert.equal(v.recoveryKit.code.length, 43);
  // The bundle's recovery key is the one whose public half signs the recovery proof.
  const { d: _d, ...publicJwk } = bundle.recoveryPrivateKeyJwk;
  assert.equal(publicJwk.x, v.recovery.recoveryPublicKeyJwk.x);
});
