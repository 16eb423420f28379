// Writes vectors.json: the shared test vectors of the account formats, made
// with node's Web Crypto from fixed keys and nonces (run again only when the
// formats change: `node account/server/tests/account/make-vectors.mjs`).
import crypto from "node:crypto";
import fs from "node:fs";

const { subtle } = crypto.webcrypto;
const b64u = (bytes) => Buffer.from(bytes).toString("base64url");
const hex = (bytes) => Buffer.from(bytes).toString("hex");
const fixed = (n, start) => Uint8Array.from({ length: n }, (_, i) => (start + i * 7) & 0xff);

function ed25519FromSeed(seed) {
  const der = Buffer.concat([Buffer.from("302e020100300506032b657004220420", "hex"), Buffer.from(seed)]);
  const key = crypto.createPrivateKey({ key: der, format: "der", type: "pkcs8" });
  const jwk = key.export({ format: "jwk" });
  return { privateJwk: jwk, publicJwk: { kty: "OKP", crv: "Ed25519", x: jwk.x } };
}
async function sign(privateJwk, text) {
  const key = await subtle.importKey("jwk", privateJwk, { name: "Ed25519" }, false, ["sign"]);
  return new Uint8Array(await subtle.sign({ name: "Ed25519" }, key, new TextEncoder().encode(text)));
}
const id = (prefix, start) => `${prefix}_${b64u(fixed(12, start))}`;

const workspaceKey = fixed(32, 11);
const aes = await subtle.importKey("raw", workspaceKey, { name: "AES-GCM" }, false, ["encrypt"]);
const seal = async (nonce, bytes) => new Uint8Array(await subtle.encrypt({ name: "AES-GCM", iv: nonce, tagLength: 128 }, aes, bytes));

// Envelopes
const keyId = id("key", 3);
const record = { company: "Atelier Exemple", city: "Lyon", logo: "", logoWidth: 0, logoHeight: 0 };
const nonce = fixed(12, 90);
const envelope = { version: 3, algorithm: "A256GCM", keyId, nonce: b64u(nonce), ciphertext: b64u(await seal(nonce, new TextEncoder().encode(JSON.stringify(record)))) };
const invalidEnvelopes = [
  ["version zero", { ...envelope, version: 0 }],
  ["version as text", { ...envelope, version: "3" }],
  ["version fractional", { ...envelope, version: 1.5 }],
  ["other algorithm", { ...envelope, algorithm: "A128GCM" }],
  ["key identifier with another prefix", { ...envelope, keyId: id("dev", 3) }],
  ["nonce of 11 bytes", { ...envelope, nonce: b64u(fixed(11, 1)) }],
  ["nonce with padding characters out of place", { ...envelope, nonce: "AAAA=AAAAAAAAAAA" }],
  ["ciphertext shorter than the tag", { ...envelope, ciphertext: b64u(fixed(15, 1)) }],
  ["ciphertext in standard Base64", { ...envelope, ciphertext: envelope.ciphertext.slice(0, 20) + "+/" + envelope.ciphertext.slice(22) }],
  ["extra member", { ...envelope, name: "contrat.pdf" }],
  ["missing nonce", (({ nonce: _n, ...rest }) => rest)(envelope)],
].map(([reason, value]) => ({ reason, envelope: value }));

// Encrypted files: magic, nonce, AES-GCM of (N, metadata, bytes)
const magic = new TextEncoder().encode("ORVNF001");
async function encryptedFile(metadata, body, lengthOverride) {
  const meta = new TextEncoder().encode(JSON.stringify(metadata));
  const block = new Uint8Array(4 + meta.length + body.length);
  new DataView(block.buffer).setUint32(0, lengthOverride ?? meta.length);
  block.set(meta, 4);
  block.set(body, 4 + meta.length);
  const n = fixed(12, 200);
  const ct = await seal(n, block);
  return Uint8Array.from([...magic, ...n, ...ct]);
}
const metadata = { name: "contrat.pdf", type: "application/pdf", size: 5, savedAt: 1765800000000 };
const good = await encryptedFile(metadata, new TextEncoder().encode("%PDF-"));
const meta = new TextEncoder().encode(JSON.stringify(metadata));
const badLength = await encryptedFile(metadata, new TextEncoder().encode("%PDF-"), meta.length + 5 + 1);
const shortest = await encryptedFile({}, new Uint8Array(0));  // 8 + 12 + 16 + 4 + 2: a real file of 42 bytes
const files = [
  { reason: "a file with its metadata", hex: hex(good), headerValid: true, decrypts: true, metadata, bodyText: "%PDF-" },
  { reason: "40 bytes: magic, nonce, tag and an empty length field", hex: hex(Uint8Array.from([...magic, ...fixed(12, 200), ...fixed(20, 5)])), headerValid: true, decrypts: false },
  { reason: "39 bytes", hex: hex(good.slice(0, 39)), headerValid: false, decrypts: false },
  { reason: "another magic", hex: hex(Uint8Array.from([...new TextEncoder().encode("ORVNF002"), ...good.slice(8)])), headerValid: false, decrypts: false },
  { reason: "metadata length beyond the clear block", hex: hex(badLength), headerValid: true, decrypts: false },
  { reason: "a changed ciphertext byte", hex: hex(Uint8Array.from(good, (b, i) => (i === 30 ? b ^ 1 : b))), headerValid: true, decrypts: false },
  { reason: "empty metadata object, no body", hex: hex(shortest), headerValid: true, decrypts: true, metadata: {}, bodyText: "" },
];

// Keys, the session proof and the recovery proof
const device = ed25519FromSeed(fixed(32, 1));
const newDevice = ed25519FromSeed(fixed(32, 2));
const recovery = ed25519FromSeed(fixed(32, 5));
const accountId = id("acc", 40), challengeId = id("chl", 50), deviceId = id("dev", 60), newDeviceId = id("dev", 70);
const challengeValue = b64u(fixed(32, 80));
const proofText = JSON.stringify(["orvane-recovery-v1", accountId, challengeId, challengeValue, newDeviceId, newDevice.publicJwk.x]);
const recoverySignature = b64u(await sign(recovery.privateJwk, proofText));
// The workspace key wrapped for a device (local only): HMAC-SHA-256 of
// "orvane-device-wrap-v2" NUL accountId NUL deviceId under the private key's
// d, used as an AES-256-GCM key over the workspace key's JWK.
const workspaceKeyJwk = { kty: "oct", k: b64u(workspaceKey), alg: "A256GCM", ext: true, key_ops: ["encrypt", "decrypt"] };
async function sealUnder(rawKey, nonceBytes, text) {
  const key = await subtle.importKey("raw", rawKey, { name: "AES-GCM" }, false, ["encrypt"]);
  return b64u(await subtle.encrypt({ name: "AES-GCM", iv: nonceBytes, tagLength: 128 }, key, new TextEncoder().encode(text)));
}
const wrapContext = `${accountId}\u0000${deviceId}`;
const hmacKey = await subtle.importKey("raw", Buffer.from(device.privateJwk.d, "base64url"), { name: "HMAC", hash: "SHA-256" }, false, ["sign"]);
const wrappingKey = new Uint8Array(await subtle.sign("HMAC", hmacKey, new TextEncoder().encode(`orvane-device-wrap-v2\u0000${wrapContext}`)));
const wrapNonce = fixed(12, 120);
const wrappedKey = {
  devicePrivateKeyJwk: device.privateJwk, accountId, deviceId, wrappingKeyHex: hex(wrappingKey), workspaceKeyJwk,
  wrapped: { version: 2, algorithm: "A256GCM", nonce: b64u(wrapNonce), ciphertext: await sealUnder(wrappingKey, wrapNonce, JSON.stringify(workspaceKeyJwk)) },
};
// The recovery kit and its code (the 32-byte secret in Base64url).
const secret = fixed(32, 150);
const kitNonce = fixed(12, 140);
const bundle = { format: "orvane-recovery-bundle-v1", accountId, keyId, recoveryPrivateKeyJwk: recovery.privateJwk, workspaceKeyJwk };
const kit = { format: "orvane-recovery-kit-v1", algorithm: "A256GCM", nonce: b64u(kitNonce), ciphertext: await sealUnder(secret, kitNonce, JSON.stringify(bundle)) };
const otherBundle = (change) => sealUnder(secret, kitNonce, JSON.stringify({ ...bundle, ...change }));
const recoveryKit = {
  kit, code: b64u(secret), bundle,
  refused: [
    { reason: "bundle of another format", kit: { ...kit, ciphertext: await otherBundle({ format: "orvane-recovery-bundle-v2" }) }, code: b64u(secret) },
    { reason: "bundle without keyId", kit: { ...kit, ciphertext: await otherBundle({ keyId: "" }) }, code: b64u(secret) },
    { reason: "kit of another format", kit: { ...kit, format: "orvane-recovery-kit-v2" }, code: b64u(secret) },
    { reason: "kit of another algorithm", kit: { ...kit, algorithm: "A128GCM" }, code: b64u(secret) },
    { reason: "code of 42 characters", kit, code: b64u(secret).slice(0, 42) },
    { reason: "code of 44 characters", kit, code: b64u(secret) + "A" },
    { reason: "code with a plus sign", kit, code: "+" + b64u(secret).slice(1) },
    { reason: "another code", kit, code: b64u(fixed(32, 151)) },
  ],
};
const altered = ["orvane-recovery-v2", accountId, challengeId, challengeValue, newDeviceId, newDevice.publicJwk.x];

const vectors = {
  comment: "Shared vectors of the account formats; made by make-vectors.mjs with Web Crypto.",
  base64url: [
    { hex: "", text: "" },
    { hex: "66", text: "Zg" },
    { hex: "666f", text: "Zm8" },
    { hex: "666f6f", text: "Zm9v" },
    { hex: "fbff", text: "-_8" },
    { hex: "fbff", text: "-_8=", padded: true },
    { hex: "66", text: "Zg==", padded: true },
    { hex: hex(fixed(32, 80)), text: challengeValue },
  ],
  base64urlInvalid: ["Z", "Zh", "Zg=", "Zg===", "Z=g=", "+/8", "Zm9v\n", "Zm 9", "Zm9v%"],
  identifiers: {
    valid: [
      { prefix: "dev", text: deviceId },
      { prefix: "key", text: keyId },
      { prefix: "acc", text: "acc_AAAAAAAAAAAAAAAA" },
      { prefix: "doc", text: "doc_-_-_-_-_-_-_-_-_" },
    ],
    invalid: [
      { prefix: "dev", text: "dev_AAAAAAAAAAAAAAA", reason: "15 characters" },
      { prefix: "dev", text: "dev_AAAAAAAAAAAAAAAAA", reason: "17 characters" },
      { prefix: "dev", text: keyId, reason: "another prefix" },
      { prefix: "dev", text: "dev-AAAAAAAAAAAAAAAA", reason: "no underscore" },
      { prefix: "doc", text: "doc_AAAAAAAAAAAAAA+/", reason: "standard Base64" },
      { prefix: "doc", text: "doc_../AAAAAAAAAAAAA", reason: "a path" },
      { prefix: "doc", text: "doc_AAAAAAAAAAAAAAA\u0000", reason: "a NUL" },
      { prefix: "doc", text: "doc_AAAAAAAAAAAAAAA\"", reason: "a quote" },
      { prefix: "doc", text: "DOC_AAAAAAAAAAAAAAAA", reason: "capital prefix" },
    ],
  },
  workspaceKeyHex: hex(workspaceKey),
  envelopes: { valid: [{ envelope, record }], invalid: invalidEnvelopes },
  files,
  session: { publicKeyJwk: device.publicJwk, value: challengeValue, signature: b64u(await sign(device.privateJwk, challengeValue)), deviceId },
  wrappedKey,
  recoveryKit,
  recovery: {
    accountId, challengeId, value: challengeValue, deviceId: newDeviceId, x: newDevice.publicJwk.x,
    text: proofText,
    recoveryPublicKeyJwk: recovery.publicJwk,
    signature: recoverySignature,
    refused: [
      { reason: "signed by the new device key instead of the recovery key", text: proofText, signature: b64u(await sign(newDevice.privateJwk, proofText)) },
      { reason: "a field altered after signing", text: JSON.stringify(altered), signature: recoverySignature },
      { reason: "a flipped signature bit", text: proofText, signature: b64u(Uint8Array.from(Buffer.from(recoverySignature, "base64url"), (b, i) => (i === 10 ? b ^ 4 : b))) },
    ],
  },
};
fs.writeFileSync(new URL("./vectors.json", import.meta.url), JSON.stringify(vectors, null, 2) + "\n");
