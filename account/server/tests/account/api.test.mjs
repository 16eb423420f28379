// The account API of the real orvane-server on a loopback port, driven by a
// client that signs with node's Web Crypto (Ed25519), as the account page does.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startOrvaneServer } from "../../../../tests/harness/orvane-server.mjs";

const { subtle } = globalThis.crypto;
const fixture = fileURLToPath(new URL("../fixture-site/", import.meta.url));
const ORIGIN = "https://app.example";
const QUOTA = 8 * 2 ** 20;
const MAX_FILE = 3 * 2 ** 20;  // several of the server's stored pieces (1 MiB) and read buffers (64 KiB)

let server;
const secrets = new Set();  // everything that must never reach the log
const keep = (s) => (secrets.add(s), s);

before(async () => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-account-api-"));
  // ORVANE_TEST_DATABASE_URI runs the same tests on PostgreSQL (a fresh database).
  const store = process.env.ORVANE_TEST_DATABASE_URI ? ["--database", process.env.ORVANE_TEST_DATABASE_URI] : ["--data", path.join(base, "data")];
  const { port, log, child, exited } = await startOrvaneServer(["--root", fixture, ...store, "--allow-origin", ORIGIN,
    "--space-quota", String(QUOTA), "--max-file", String(MAX_FILE), "--auth-rate", "1000"]);
  server = { port, log, base, child, exited };
});

after(async () => {
  server.child.kill("SIGTERM");
  await server.exited;
  fs.rmSync(server.base, { recursive: true, force: true });
});

const url = (p) => `http://127.0.0.1:${server.port}${p}`;
async function call(method, p, { token, body, headers = {}, raw } = {}) {
  const h = { ...headers };
  if (token) h.authorization = `Bearer ${token}`;
  let payload = raw;
  if (body !== undefined) (payload = JSON.stringify(body), (h["content-type"] = "application/json"));
  const res = await fetch(url(p), { method, headers: h, body: payload, signal: AbortSignal.timeout(15_000) });
  const bytes = new Uint8Array(await res.arrayBuffer());
  let json = null;
  try { json = JSON.parse(new TextDecoder().decode(bytes)); } catch {}
  return { status: res.status, headers: res.headers, bytes, json };
}

const b64u = (bytes) => Buffer.from(bytes).toString("base64url");
const newId = (prefix) => `${prefix}_${b64u(crypto.randomBytes(12))}`;
async function keyPair() {
  const pair = await subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
  const publicJwk = await subtle.exportKey("jwk", pair.publicKey);
  return { ...pair, publicJwk, sign: async (text) => keep(b64u(await subtle.sign({ name: "Ed25519" }, pair.privateKey, new TextEncoder().encode(text)))) };
}
async function openSession(deviceId, device, challenge) {
  keep(challenge.value);
  const s = await call("POST", "/api/v1/auth/session", { body: { deviceId, challengeId: challenge.challengeId, signature: await device.sign(challenge.value) } });
  assert.equal(s.status, 200, JSON.stringify(s.json));
  assert.equal(s.json.expiresIn, 12 * 3600);
  return keep(s.json.token);
}
async function createAccount(displayName = "Atelier Secret Dupont") {
  keep(displayName);
  const device = await keyPair(), recovery = await keyPair();
  const deviceId = newId("dev");
  const reg = await call("POST", "/api/v1/auth/register", { body: { publicKeyJwk: device.publicJwk, recoveryPublicKeyJwk: recovery.publicJwk, deviceId, displayName } });
  assert.equal(reg.status, 200, JSON.stringify(reg.json));
  assert.equal(reg.json.deviceId, deviceId);
  const token = await openSession(deviceId, device, reg.json);
  const docs = await call("GET", "/api/v1/documents", { token });
  return { accountId: reg.json.accountId, deviceId, device, recovery, token, spaceId: docs.json.space.id };
}
function envelope(version, text = "x") {
  const e = { version, algorithm: "A256GCM", keyId: "key_AAAAAAAAAAAAAAAA", nonce: b64u(crypto.randomBytes(12)), ciphertext: b64u(Buffer.concat([Buffer.from(text), crypto.randomBytes(16)])) };
  keep(e.ciphertext);
  keep(e.nonce);
  return e;
}
function encryptedFile(size, fill = 1) {
  const bytes = new Uint8Array(size).fill(fill);
  bytes.set(new TextEncoder().encode("ORVNF001"), 0);
  return bytes;
}
async function newFileDocument(a) {
  const made = await call("POST", "/api/v1/documents", { token: a.token, body: { kind: "file", spaceId: a.spaceId, envelope: envelope(1, "meta") } });
  assert.equal(made.status, 200, JSON.stringify(made.json));
  return made.json.id;
}
const upload = (a, id, base, bytes) =>
  call("PUT", `/api/v1/files/${encodeURIComponent(id)}`, { token: a.token, raw: bytes, headers: { "content-type": "application/octet-stream", "x-orvane-base-file-revision": String(base) } });

// The bytes of every record the account holds, as the server stores them
// (the envelopes' JSON text): with the files, what its space counts.
async function recordBytes(a) {
  const size = (e) => Buffer.byteLength(JSON.stringify(e));
  const profile = (await call("GET", "/api/v1/issuer-profile", { token: a.token })).json;
  const { items: contacts } = (await call("GET", "/api/v1/contacts", { token: a.token })).json;
  const { items: documents } = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  const { items: trashed } = (await call("GET", `/api/v1/trash?spaceId=${encodeURIComponent(a.spaceId)}`, { token: a.token })).json;
  return (profile.exists ? size(profile.envelope) : 0) + [...contacts, ...documents, ...trashed].reduce((n, i) => n + size(i.envelope), 0);
}

// A minimal ustar reader.
function untar(bytes) {
  const files = new Map();
  for (let at = 0; at + 512 <= bytes.length; ) {
    const header = bytes.subarray(at, at + 512);
    if (header.every((b) => b === 0)) break;
    const name = new TextDecoder().decode(header.subarray(0, 100)).replace(/\0.*$/s, "");
    const size = parseInt(new TextDecoder().decode(header.subarray(124, 136)).replace(/\0.*$/s, "").trim(), 8);
    files.set(name, bytes.subarray(at + 512, at + 512 + size));
    at += 512 + Math.ceil(size / 512) * 512;
  }
  return files;
}
const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

test("a whole session: profile, customers, documents, versions, trash, export, recovery", async () => {
  const a = await createAccount();
  const other = await createAccount("Autre Compte Secret");
  let r = await call("GET", "/api/v1/issuer-profile", { token: a.token });
  assert.deepEqual([r.status, r.json.exists], [200, false]);
  assert.equal(r.headers.get("cache-control"), "no-store");
  const p1 = envelope(1, "profile");
  assert.deepEqual((await call("PUT", "/api/v1/issuer-profile", { token: a.token, body: { envelope: p1, baseVersion: 0 } })).json, { version: 1 });
  r = await call("GET", "/api/v1/issuer-profile", { token: a.token });
  assert.deepEqual(r.json, { exists: true, envelope: p1, version: 1 });
  assert.equal((await call("PUT", "/api/v1/issuer-profile", { token: a.token, body: { envelope: envelope(3), baseVersion: 1 } })).status, 400, "version must be base + 1");

  const c1 = envelope(1, "customer");
  assert.equal((await call("POST", "/api/v1/contacts", { token: a.token, body: { envelope: c1 } })).status, 200);
  assert.equal((await call("POST", "/api/v1/contacts", { token: a.token, body: { envelope: envelope(2) } })).status, 400);
  assert.deepEqual((await call("GET", "/api/v1/contacts", { token: a.token })).json, { items: [{ envelope: c1 }] });
  assert.deepEqual((await call("GET", "/api/v1/contacts", { token: other.token })).json, { items: [] });

  const id = await newFileDocument(a);
  const v1 = encryptedFile(1000, 1), v2 = encryptedFile(2000, 2);
  assert.equal((await upload(a, id, 0, v1)).status, 200);
  assert.equal((await upload(a, id, 0, v2)).status, 409, "stale base revision");
  assert.equal((await upload(a, id, 1, v2)).status, 200);
  assert.equal((await call("PUT", `/api/v1/documents/${id}`, { token: a.token, body: { envelope: envelope(2), baseVersion: 1 } })).status, 200);
  r = await call("GET", "/api/v1/documents", { token: a.token });
  assert.equal(r.json.space.status, "active");
  assert.deepEqual(r.json.space.capacity, { usedBytes: 3000 + await recordBytes(a), limitBytes: QUOTA });
  assert.deepEqual(r.json.items.map((d) => [d.id, d.kind, d.version, d.fileRevision, d.hasFile, d.activeSizeBytes]), [[id, "file", 2, 2, true, 2000]]);
  assert.deepEqual((await call("GET", `/api/v1/files/${id}`, { token: a.token })).bytes, v2);
  r = await call("GET", `/api/v1/documents/${id}/versions`, { token: a.token });
  assert.deepEqual(r.json, { items: [{ fileRevision: 2, encryptedSizeBytes: 2000 }, { fileRevision: 1, encryptedSizeBytes: 1000 }], currentFileRevision: 2 });
  assert.deepEqual((await call("GET", `/api/v1/documents/${id}/versions/1/file`, { token: a.token })).bytes, v1);
  assert.equal((await call("POST", `/api/v1/documents/${id}/versions/2/restore`, { token: a.token })).status, 409, "the current revision");
  assert.equal((await call("POST", `/api/v1/documents/${id}/versions/1/restore`, { token: a.token })).status, 200);
  assert.deepEqual((await call("GET", `/api/v1/files/${id}`, { token: a.token })).bytes, v1);

  const rule = (await call("POST", "/api/v1/documents", { token: a.token, body: { kind: "automation", envelope: envelope(1, "rule") } })).json.id;
  assert.equal((await upload(a, rule, 0, v1)).status, 400, "an automation has no file");
  assert.equal((await call("DELETE", `/api/v1/documents/${rule}/trash`, { token: a.token })).status, 200);
  r = await call("GET", `/api/v1/trash?spaceId=${encodeURIComponent(a.spaceId)}`, { token: a.token });
  assert.deepEqual(r.json.items.map((i) => i.id), [rule]);
  assert.equal((await call("GET", `/api/v1/trash?spaceId=${encodeURIComponent(a.spaceId)}`, { token: other.token })).status, 404);

  const otherDoc = await newFileDocument(other);
  assert.equal((await upload(other, otherDoc, 0, encryptedFile(500, 9))).status, 200);
  r = await call("GET", `/api/v1/spaces/${a.spaceId}/export`, { token: a.token, headers: { origin: ORIGIN } });
  assert.equal(r.status, 200);
  assert.equal(r.headers.get("content-disposition"), `attachment; filename="orvane-space-${a.spaceId}.tar"`);
  assert.equal(r.headers.get("access-control-allow-origin"), ORIGIN);
  assert.match(r.headers.get("access-control-expose-headers"), /Content-Disposition/);
  const files = untar(r.bytes);
  const manifest = JSON.parse(new TextDecoder().decode(files.get("manifest.json")));
  assert.equal(manifest.spaceId, a.spaceId);
  assert.deepEqual(manifest.items.map((i) => [i.id, i.kind, i.trashed, i.currentFileRevision]), [[id, "file", false, 1], [rule, "automation", true, 0]]);
  for (const item of manifest.items) {
    assert.equal(sha256(files.get(item.record.path)), item.record.sha256);
    for (const f of item.files) {
      assert.equal(files.get(f.path).length, f.sizeBytes);
      assert.equal(sha256(files.get(f.path)), f.sha256);
    }
  }
  assert.deepEqual(files.get(`files/${id}/1.orvnf`), v1);
  assert.deepEqual(files.get(`files/${id}/2.orvnf`), v2);
  assert.equal([...files.keys()].filter((n) => n.includes(otherDoc)).length, 0, "the other account's items stay out");
  assert.equal(files.size, 1 + 2 + 2);

  // Recovery on a new device: the proof signed by the recovery key, then a
  // session signed by the new device key.
  const fresh = await keyPair();
  const newDeviceId = newId("dev");
  const ch = (await call("POST", "/api/v1/auth/recovery/challenge", { body: { accountId: a.accountId } })).json;
  keep(ch.value);
  const proof = JSON.stringify(["orvane-recovery-v1", a.accountId, ch.challengeId, ch.value, newDeviceId, fresh.publicJwk.x]);
  r = await call("POST", "/api/v1/auth/recover", { body: { accountId: a.accountId, challengeId: ch.challengeId, signature: await a.recovery.sign(proof), deviceId: newDeviceId, publicKeyJwk: fresh.publicJwk } });
  assert.equal(r.status, 200, JSON.stringify(r.json));
  const recovered = await openSession(newDeviceId, fresh, r.json);
  assert.deepEqual((await call("GET", "/api/v1/issuer-profile", { token: recovered })).json.envelope, p1);

  // The log of the whole session holds no secret.
  const log = server.log();
  assert.match(log, /GET \/api\/v1\/issuer-profile 200/);
  for (const s of secrets) assert.ok(!log.includes(s), `the log holds a secret: ${s.slice(0, 12)}…`);
  assert.ok(!log.includes("spaceId="), "no query in the log");
});

test("after a recovery the lost device is retired: its token stops at once and its key signs in no more; signing out ends a token", async () => {
  const a = await createAccount(), other = await createAccount();
  // Recovery on a new device, as the page does it.
  const fresh = await keyPair();
  const newDeviceId = newId("dev");
  const ch = (await call("POST", "/api/v1/auth/recovery/challenge", { body: { accountId: a.accountId } })).json;
  const proof = JSON.stringify(["orvane-recovery-v1", a.accountId, ch.challengeId, ch.value, newDeviceId, fresh.publicJwk.x]);
  const recovered = (await call("POST", "/api/v1/auth/recover", { body: { accountId: a.accountId, challengeId: ch.challengeId, signature: await a.recovery.sign(proof), deviceId: newDeviceId, publicKeyJwk: fresh.publicJwk } })).json;
  const token = await openSession(newDeviceId, fresh, recovered);

  const listed = (await call("GET", "/api/v1/devices", { token })).json.items;
  assert.deepEqual(listed.map((d) => [d.id, d.current]), [[a.deviceId, false], [newDeviceId, true]]);
  assert.ok(listed.every((d) => Number.isInteger(d.createdAt)));
  // Another account's device, an unknown one and the caller's own are refused, and retire nothing.
  for (const [id, status] of [[other.deviceId, 404], [newId("dev"), 404], ["dev_bad", 404], [newDeviceId, 409]])
    assert.equal((await call("DELETE", `/api/v1/devices/${id}`, { token })).status, status, id);
  assert.equal((await call("GET", "/api/v1/documents", { token: other.token })).status, 200);
  assert.equal((await call("GET", "/api/v1/documents", { token: a.token })).status, 200, "the lost device still works");

  assert.equal((await call("DELETE", `/api/v1/devices/${a.deviceId}`, { token })).status, 200);
  assert.equal((await call("GET", "/api/v1/documents", { token: a.token })).status, 401, "its token stopped");
  const c = (await call("POST", "/api/v1/auth/challenge", { body: { deviceId: a.deviceId } })).json;
  const s = await call("POST", "/api/v1/auth/session", { body: { deviceId: a.deviceId, challengeId: c.challengeId, signature: await a.device.sign(c.value) } });
  assert.deepEqual([s.status, s.json.code], [401, "proof_refused"], "its key signs in no more");
  assert.equal((await call("DELETE", `/api/v1/devices/${a.deviceId}`, { token })).status, 404, "retired already");
  assert.deepEqual((await call("GET", "/api/v1/devices", { token })).json.items.map((d) => d.id), [newDeviceId]);

  // Signing out ends this token only.
  const second = await openSession(newDeviceId, fresh, (await call("POST", "/api/v1/auth/challenge", { body: { deviceId: newDeviceId } })).json);
  assert.equal((await call("DELETE", "/api/v1/session", { token })).status, 200);
  assert.equal((await call("GET", "/api/v1/documents", { token })).status, 401);
  assert.equal((await call("DELETE", "/api/v1/session", { token })).status, 401);
  assert.equal((await call("GET", "/api/v1/documents", { token: second })).status, 200);
});

test("the cross-account matrix: another account's identifiers are unknown ones", async () => {
  const a = await createAccount(), b = await createAccount();
  const id = await newFileDocument(a);
  assert.equal((await upload(a, id, 0, encryptedFile(100))).status, 200);
  const unknown = newId("doc");
  const routes = (doc, space) => [
    ["GET", `/api/v1/files/${doc}`], ["PUT", `/api/v1/files/${doc}`, encryptedFile(100)], ["PUT", `/api/v1/documents/${doc}`, { envelope: envelope(2), baseVersion: 1 }],
    ["GET", `/api/v1/documents/${doc}/versions`], ["GET", `/api/v1/documents/${doc}/versions/1/file`], ["POST", `/api/v1/documents/${doc}/versions/1/restore`],
    ["DELETE", `/api/v1/documents/${doc}/trash`], ["POST", `/api/v1/documents/${doc}/trash`], ["GET", `/api/v1/trash?spaceId=${space}`],
    ["GET", `/api/v1/spaces/${space}/export`], ["POST", "/api/v1/documents", { kind: "file", spaceId: space, envelope: envelope(1) }]];
  const foreign = routes(id, a.spaceId), absent = routes(unknown, newId("spc"));
  for (let i = 0; i < foreign.length; i++) {
    const send = async ([method, p, body]) =>
      body instanceof Uint8Array ? upload(b, p.split("/").pop(), 1, body) : call(method, p, { token: b.token, body });
    const [x, y] = [await send(foreign[i]), await send(absent[i])];
    assert.deepEqual([x.status, x.json], [y.status, y.json], `${foreign[i][0]} ${foreign[i][1]}`);
    assert.equal(x.status, 404, foreign[i][1]);
  }
  const docs = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  assert.deepEqual(docs.items.map((d) => [d.id, d.version, d.fileRevision]), [[id, 1, 1]], "nothing of a's changed");
});

test("parallel writers from one base: exactly one wins", async () => {
  const a = await createAccount();
  const id = await newFileDocument(a);
  const saves = await Promise.all(Array.from({ length: 10 }, (_, i) => call("PUT", "/api/v1/issuer-profile", { token: a.token, body: { envelope: envelope(1, `p${i}`), baseVersion: 0 } })));
  assert.deepEqual(saves.map((s) => s.status).sort(), [200, ...Array(9).fill(409)]);
  const uploads = await Promise.all(Array.from({ length: 6 }, (_, i) => upload(a, id, 0, encryptedFile(1000, i))));
  assert.deepEqual(uploads.map((s) => s.status).sort(), [200, ...Array(5).fill(409)]);
  const docs = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  assert.equal(docs.space.capacity.usedBytes, 1000 + await recordBytes(a));
  assert.equal(docs.items[0].fileRevision, 1);
  assert.equal(uploads.find((u) => u.status === 409).json.code, "conflict");
});

test("quota crossing is refused and counts nothing", async () => {
  const a = await createAccount();
  const id = await newFileDocument(a);
  let base = 0;
  for (let used = 0; used + MAX_FILE <= QUOTA; used += MAX_FILE) assert.equal((await upload(a, id, base++, encryptedFile(MAX_FILE))).status, 200);
  const before = (await call("GET", "/api/v1/documents", { token: a.token })).json.space.capacity.usedBytes;
  const over = await upload(a, id, base, encryptedFile(QUOTA - before + 1));
  assert.deepEqual([over.status, over.json.code], [413, "quota_exceeded"]);
  const fits = await upload(a, id, base, encryptedFile(QUOTA - before));
  assert.equal(fits.status, 200, "exactly up to the limit");
  const after = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  assert.equal(after.space.capacity.usedBytes, QUOTA);
  assert.equal(after.items[0].fileRevision, base + 1);
});

test("records count against the space's quota: the used figure is what is stored", async () => {
  const a = await createAccount();
  const used = async () => (await call("GET", "/api/v1/documents", { token: a.token })).json.space.capacity.usedBytes;
  const large = (version) => envelope(version, "r".repeat(45_000));  // about 60 KB of JSON
  assert.equal((await call("PUT", "/api/v1/issuer-profile", { token: a.token, body: { envelope: large(1), baseVersion: 0 } })).status, 200);
  const rule = (await call("POST", "/api/v1/documents", { token: a.token, body: { kind: "automation", envelope: envelope(1) } })).json.id;
  const id = await newFileDocument(a);
  assert.equal((await call("PUT", `/api/v1/documents/${id}`, { token: a.token, body: { envelope: large(2), baseVersion: 1 } })).status, 200);
  assert.equal(await used(), await recordBytes(a));
  // Customers until the space is full: each acknowledged one is counted, the
  // first that does not fit is refused and counts nothing.
  let refused = null;
  for (let n = 0; n < 200 && !refused; n++) {
    const r = await call("POST", "/api/v1/contacts", { token: a.token, body: { envelope: large(1) } });
    if (r.status !== 200) refused = r;
  }
  assert.deepEqual([refused?.status, refused?.json.code], [413, "quota_exceeded"]);
  const full = await used();
  assert.equal(full, await recordBytes(a));
  assert.ok(full <= QUOTA && full > QUOTA - 62_000, `${full} of ${QUOTA}`);
  for (const [method, p, body] of [["POST", "/api/v1/documents", { kind: "automation", envelope: large(1) }],
    ["POST", "/api/v1/documents", { kind: "file", spaceId: a.spaceId, envelope: large(1) }],
    // Grows by more than one customer's record, more than what is left.
    ["PUT", `/api/v1/documents/${rule}`, { envelope: envelope(2, "r".repeat(47_000)), baseVersion: 1 }]]) {
    const r = await call(method, p, { token: a.token, body });
    assert.deepEqual([r.status, r.json.code], [413, "quota_exceeded"], `${method} ${p}`);
  }
  assert.equal((await upload(a, id, 0, encryptedFile(QUOTA - full + 1))).json.code, "quota_exceeded");
  // A smaller record still replaces a larger one, and frees the difference.
  assert.equal((await call("PUT", "/api/v1/issuer-profile", { token: a.token, body: { envelope: envelope(2), baseVersion: 1 } })).status, 200);
  assert.equal(await used(), await recordBytes(a));
  assert.ok(await used() < full);
});

// Raw bytes on one connection; resolves with what came back when the server closes or after `ms`.
function exchange(bytes, ms = 3000) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, "127.0.0.1", () => socket.write(bytes));
    let received = "";
    const timer = setTimeout(() => (socket.destroy(), resolve({ received, closed: false })), ms);
    socket.setEncoding("latin1").on("data", (d) => (received += d));
    socket.on("close", () => (clearTimeout(timer), resolve({ received, closed: true })));
    socket.on("error", reject);
  });
}

test("oversized, lying and malformed bodies", async () => {
  const a = await createAccount();
  const id = await newFileDocument(a);
  const head = (target, extra) => `PUT ${target} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${a.token}\r\n${extra}\r\n`;
  // Without a live session an upload body is refused before it is read.
  let r = await exchange(`PUT /api/v1/files/${id} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${"A".repeat(43)}\r\nx-orvane-base-file-revision: 0\r\nContent-Length: 1000\r\n\r\n`);
  assert.match(r.received, /^HTTP\/1\.1 413/);
  assert.equal((await call("PUT", `/api/v1/files/${id}`, { token: "A".repeat(43), headers: { "x-orvane-base-file-revision": "0" } })).status, 401);
  // Declared beyond the limit: refused from the head, nothing read.
  r = await exchange(head(`/api/v1/files/${id}`, `x-orvane-base-file-revision: 0\r\nContent-Length: ${MAX_FILE + 1}\r\n`));
  assert.match(r.received, /^HTTP\/1\.1 413/);
  // Chunked, with no length given: cut when the limit is crossed while reading.
  const chunk = "A".repeat(70_000);
  r = await exchange(head("/api/v1/issuer-profile", "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n") + Array(80).fill(`${chunk.length.toString(16)}\r\n${chunk}\r\n`).join("") + "0\r\n\r\n");
  assert.match(r.received, /^HTTP\/1\.1 413/);
  // A length larger than what is sent: no answer is a success, the connection ends.
  r = await exchange(head("/api/v1/issuer-profile", "Content-Type: application/json\r\nContent-Length: 500\r\n") + JSON.stringify({ envelope: envelope(1), baseVersion: 0 }), 12_000);
  assert.doesNotMatch(r.received, /^HTTP\/1\.1 2/);
  // A length shorter than the body: the JSON is cut, refused.
  const full = JSON.stringify({ envelope: envelope(1), baseVersion: 0 });
  r = await exchange(head("/api/v1/issuer-profile", `Content-Type: application/json\r\nContent-Length: ${full.length - 10}\r\n`) + full);
  assert.match(r.received, /^HTTP\/1\.1 400/);
  assert.equal((await call("GET", "/api/v1/issuer-profile", { token: a.token })).json.exists, false, "nothing stored");
  // Files: under 40 bytes or another magic.
  assert.equal((await upload(a, id, 0, encryptedFile(39))).json.code, "invalid_file");
  const wrongMagic = encryptedFile(100);
  wrongMagic[7] = 0x32;
  assert.equal((await upload(a, id, 0, wrongMagic)).json.code, "invalid_file");
  assert.equal((await upload(a, id, 0, encryptedFile(40))).status, 200);
  for (const bad of ["", "{", "[]", JSON.stringify({ envelope: "text", baseVersion: 0 }), JSON.stringify({ envelope: envelope(1), baseVersion: -1 })])
    assert.equal((await call("PUT", "/api/v1/issuer-profile", { token: a.token, raw: bad, headers: { "content-type": "application/json" } })).status, 400, bad);
});

test("bodies nested tens of thousands deep are refused and the server keeps serving", async () => {
  const a = await createAccount();
  const deep = (depth) => "[".repeat(depth) + "]".repeat(depth);
  // About 140 KB, under the profile's limit; the register call needs no account at all.
  const cases = [
    ["PUT", "/api/v1/issuer-profile", `{"baseVersion":0,"envelope":{"x":${deep(66_000)}}}`],
    ["PUT", "/api/v1/issuer-profile", `{"baseVersion":0,"envelope":${JSON.stringify(envelope(1)).replace("}", `,"x":${deep(66_000)}}`)}}`],
    ["POST", "/api/v1/contacts", `{"envelope":{"x":${deep(30_000)}}}`],
    ["POST", "/api/v1/auth/register", `{"deviceId":"${newId("dev")}","publicKeyJwk":${deep(30_000)},"recoveryPublicKeyJwk":{}}`],
  ];
  for (const [method, p, raw] of cases) {
    const r = await call(method, p, { token: a.token, raw, headers: { "content-type": "application/json" } });
    assert.deepEqual([r.status, r.json?.code], [400, "invalid_request"], `${method} ${p}`);
  }
  assert.equal((await call("GET", "/api/v1/health")).status, 200);
  assert.equal((await call("GET", "/api/v1/issuer-profile", { token: a.token })).json.exists, false);
});

function randomFile(size) {
  const bytes = crypto.randomBytes(size);
  bytes.set(new TextEncoder().encode("ORVNF001"), 0);
  return new Uint8Array(bytes);
}

test("a large export and large files stream whole: the archive read back by tar matches its manifest", async () => {
  const a = await createAccount();
  const first = await newFileDocument(a), second = await newFileDocument(a);
  const sent = new Map([[`files/${first}/1.orvnf`, randomFile(MAX_FILE)], [`files/${first}/2.orvnf`, randomFile(2 ** 20 * 2.5 + 7)],
    [`files/${second}/1.orvnf`, randomFile(2 ** 20 + 3)]]);
  assert.equal((await upload(a, first, 0, sent.get(`files/${first}/1.orvnf`))).status, 200);
  assert.equal((await upload(a, first, 1, sent.get(`files/${first}/2.orvnf`))).status, 200);
  assert.equal((await upload(a, second, 0, sent.get(`files/${second}/1.orvnf`))).status, 200);
  const download = await call("GET", `/api/v1/documents/${first}/versions/1/file`, { token: a.token });
  assert.equal(download.headers.get("content-length"), String(MAX_FILE));
  assert.equal(sha256(download.bytes), sha256(sent.get(`files/${first}/1.orvnf`)));

  const r = await call("GET", `/api/v1/spaces/${a.spaceId}/export`, { token: a.token });
  assert.equal(r.status, 200);
  assert.equal(r.headers.get("content-length"), String(r.bytes.length), "the announced length is the archive's");
  const dir = fs.mkdtempSync(path.join(server.base, "export-"));
  fs.writeFileSync(path.join(dir, "space.tar"), r.bytes);
  execFileSync("tar", ["-xf", "space.tar"], { cwd: dir });
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, "manifest.json"), "utf8"));
  const listed = execFileSync("tar", ["-tf", "space.tar"], { cwd: dir, encoding: "utf8" }).trim().split("\n");
  const named = manifest.items.flatMap((i) => [i.record.path, ...i.files.map((f) => f.path)]);
  assert.deepEqual(listed, ["manifest.json", ...named]);
  for (const item of manifest.items) {
    for (const entry of [item.record, ...item.files]) {
      const bytes = fs.readFileSync(path.join(dir, entry.path));
      assert.equal(bytes.length, entry.sizeBytes, entry.path);
      assert.equal(sha256(bytes), entry.sha256, entry.path);
    }
  }
  for (const [name, bytes] of sent) assert.equal(sha256(fs.readFileSync(path.join(dir, name))), sha256(bytes), name);
});

// Sends an upload's head and the bytes given, then ends the connection as
// told: "close" (reset), "end" (half-close, waiting for an answer) or not at
// all; resolves with what came back.
function rawUpload(a, id, { declared, send, ending, base = 0, extra = "" }) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, "127.0.0.1", () => {
      socket.write(`PUT /api/v1/files/${id} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${a.token}\r\n` +
        `x-orvane-base-file-revision: ${base}\r\n${declared === undefined ? "" : `Content-Length: ${declared}\r\n`}${extra}\r\n`);
      socket.write(send, () => {
        if (ending === "close") setTimeout(() => (socket.destroy(), resolve("")), 200);
        if (ending === "end") socket.end();
      });
    });
    let received = "";
    socket.setEncoding("latin1").on("data", (d) => (received += d));
    socket.on("close", () => resolve(received));
    socket.on("error", reject);
  });
}

test("uploads cut off, lying about their length or over the limit while streaming store and count nothing", async () => {
  const a = await createAccount();
  const id = await newFileDocument(a);
  const nothingStored = async (why) => {
    await new Promise((resolve) => setTimeout(resolve, 300));
    const docs = (await call("GET", "/api/v1/documents", { token: a.token })).json;
    assert.deepEqual([docs.space.capacity.usedBytes, docs.items[0].fileRevision], [await recordBytes(a), 0], why);
    assert.deepEqual((await call("GET", `/api/v1/documents/${id}/versions`, { token: a.token })).json.items, [], why);
  };
  const body = randomFile(2 * 2 ** 20);
  // The client goes away halfway through the body.
  await rawUpload(a, id, { declared: body.length, send: body.subarray(0, 2 ** 20), ending: "close" });
  await nothingStored("cut off midway");
  // A declared length longer than what is sent, the client then half-closes.
  let answer = await rawUpload(a, id, { declared: body.length, send: body.subarray(0, 300_000), ending: "end" });
  assert.doesNotMatch(answer, /^HTTP\/1\.1 2/);
  await nothingStored("shorter than declared");
  // Chunked with no length: cut when the limit is crossed while reading.
  const piece = body.subarray(0, 2 ** 20);
  const chunks = Buffer.concat([...Array(4)].flatMap(() => [Buffer.from(`${piece.length.toString(16)}\r\n`), piece, Buffer.from("\r\n")]));
  answer = await rawUpload(a, id, { send: Buffer.concat([chunks, Buffer.from("0\r\n\r\n")]), extra: "Transfer-Encoding: chunked\r\n" });
  assert.match(answer, /^HTTP\/1\.1 413/);
  await nothingStored("over the limit, chunked");
  // A declared length shorter than what is sent: exactly the declared bytes
  // are the body, and what follows is not a request.
  answer = await rawUpload(a, id, { declared: 5000, send: body.subarray(0, 9000) });
  assert.match(answer, /^HTTP\/1\.1 200[^]*HTTP\/1\.1 400/);
  assert.equal(sha256((await call("GET", `/api/v1/files/${id}`, { token: a.token })).bytes), sha256(body.subarray(0, 5000)));
  // A chunked upload within the limit is stored whole.
  const small = Buffer.concat([Buffer.from(`${piece.length.toString(16)}\r\n`), piece, Buffer.from("\r\n0\r\n\r\n")]);
  answer = await rawUpload(a, id, { base: 1, send: small, extra: "Transfer-Encoding: chunked\r\nConnection: close\r\n" });
  assert.match(answer, /^HTTP\/1\.1 200/);
  assert.equal(sha256((await call("GET", `/api/v1/files/${id}`, { token: a.token })).bytes), sha256(piece));
  const docs = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  assert.equal(docs.space.capacity.usedBytes, 5000 + piece.length + await recordBytes(a));
});

// The bytes the server holds in upload spools: its open files without a name.
function spooledBytes() {
  const fds = `/proc/${server.child.pid}/fd`;
  let total = 0;
  for (const fd of fs.readdirSync(fds)) {
    try {
      if (fs.readlinkSync(`${fds}/${fd}`).endsWith(" (deleted)")) total += fs.statSync(`${fds}/${fd}`).size;
    } catch {}  // closed meanwhile
  }
  return total;
}

test("an upload larger than the room left is refused from its head; stalled uploads together hold at most that room", async () => {
  const a = await createAccount();
  const id = await newFileDocument(a);
  for (const base of [0, 1]) assert.equal((await upload(a, id, base, encryptedFile(MAX_FILE))).status, 200);
  const used = (await call("GET", "/api/v1/documents", { token: a.token })).json.space.capacity.usedBytes;
  const room = QUOTA - used;
  const head = (length) => `PUT /api/v1/files/${id} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${a.token}\r\n` +
    `x-orvane-base-file-revision: 2\r\nContent-Length: ${length}\r\n\r\n`;
  // Announced one byte over the room: the answer comes with no body sent.
  const r = await exchange(head(room + 1), 3000);
  assert.match(r.received, /^HTTP\/1\.1 413[^]*"code":"quota_exceeded"/);
  // Six uploads within the room, each stalled one byte before its end.
  const stalled = [];
  for (let i = 0; i < 6; i++) {
    const socket = net.connect(server.port, "127.0.0.1", () => socket.write(head(room)) && socket.write(encryptedFile(room - 1)));
    socket.on("error", () => {});
    stalled.push(socket);
  }
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const held = spooledBytes();
  for (const socket of stalled) socket.destroy();
  assert.ok(held > 0 && held <= room, `${held} bytes spooled for a room of ${room}`);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const after = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  assert.deepEqual([after.space.capacity.usedBytes, after.items[0].fileRevision], [used, 2], "nothing stored");
});

test("hostile identifiers in paths are unknown ones", async () => {
  const a = await createAccount();
  for (const target of [
    "/api/v1/files/..%2F..%2Fetc%2Fpasswd", "/api/v1/files/../../etc/passwd", "/api/v1/files/doc_AAAAAAAAAAAAAAA%00",
    "/api/v1/files/%22doc_AAAAAAAAAAAAAAA", "/api/v1/files/doc_AAAAAAAAAAAA'AAA", "/api/v1/documents/%2e%2e/versions",
    "/api/v1/spaces/..%2F/export", "/api/v1/trash?spaceId=%27%20OR%201%3D1", "/api/v1/files/%zz",
  ]) {
    const r = await exchange(`GET ${target} HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ${a.token}\r\nConnection: close\r\n\r\n`);
    assert.match(r.received, /^HTTP\/1\.1 404/, target);
    assert.match(r.received, /"code":"not_found"/, target);
  }
  if (!process.env.ORVANE_TEST_DATABASE_URI) {
    const files = fs.readdirSync(path.join(server.base, "data"));
    assert.deepEqual(files.filter((f) => !f.startsWith("account.sqlite3")), [], "no file named from a request");
  }
});

test("CORS: the allowed origin only", async () => {
  let r = await call("OPTIONS", "/api/v1/files/doc_AAAAAAAAAAAAAAAA", { headers: { origin: ORIGIN, "access-control-request-method": "PUT" } });
  assert.equal(r.status, 204);
  assert.equal(r.headers.get("access-control-allow-origin"), ORIGIN);
  assert.match(r.headers.get("access-control-allow-headers"), /authorization/);
  r = await call("GET", "/api/v1/health", { headers: { origin: "https://elsewhere.example" } });
  assert.equal(r.status, 200);
  assert.equal(r.headers.get("access-control-allow-origin"), null);
});
