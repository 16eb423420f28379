// The server killed with SIGKILL during uploads and profile saves restarts
// with every acknowledged write intact and the quota equal to the bytes kept.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startOrvaneServer } from "../../../../tests/harness/orvane-server.mjs";

const { subtle } = globalThis.crypto;
const fixture = fileURLToPath(new URL("../fixture-site/", import.meta.url));

async function start(dataDir) {
  const { child, exited, port } = await startOrvaneServer(["--root", fixture, "--data", dataDir, "--auth-rate", "1000"]);
  return { child, exited, port };
}

async function call(port, method, p, { token, body, raw, headers = {} } = {}) {
  const h = { ...headers };
  if (token) h.authorization = `Bearer ${token}`;
  if (body !== undefined) h["content-type"] = "application/json";
  const res = await fetch(`http://127.0.0.1:${port}${p}`, { method, headers: h, body: body !== undefined ? JSON.stringify(body) : raw, signal: AbortSignal.timeout(15_000) });
  const bytes = new Uint8Array(await res.arrayBuffer());
  let json = null;
  try { json = JSON.parse(new TextDecoder().decode(bytes)); } catch {}
  return { status: res.status, bytes, json };
}

const b64u = (b) => Buffer.from(b).toString("base64url");
const envelope = (version) => ({ version, algorithm: "A256GCM", keyId: "key_AAAAAAAAAAAAAAAA", nonce: b64u(crypto.randomBytes(12)), ciphertext: b64u(crypto.randomBytes(40)) });

test("SIGKILL during writes loses no acknowledged write and counts no orphan bytes", async () => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-account-kill-"));
  const dataDir = path.join(base, "data");
  let server = await start(dataDir);
  try {
    const pair = await subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
    const recovery = await subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
    const deviceId = `dev_${b64u(crypto.randomBytes(12))}`;
    const reg = await call(server.port, "POST", "/api/v1/auth/register", { body: { publicKeyJwk: await subtle.exportKey("jwk", pair.publicKey), recoveryPublicKeyJwk: await subtle.exportKey("jwk", recovery.publicKey), deviceId, displayName: "" } });
    const signature = b64u(await subtle.sign({ name: "Ed25519" }, pair.privateKey, new TextEncoder().encode(reg.json.value)));
    const token = (await call(server.port, "POST", "/api/v1/auth/session", { body: { deviceId, challengeId: reg.json.challengeId, signature } })).json.token;
    const spaceId = (await call(server.port, "GET", "/api/v1/documents", { token })).json.space.id;
    const docs = [];
    for (let i = 0; i < 4; i++) docs.push((await call(server.port, "POST", "/api/v1/documents", { token, body: { kind: "file", spaceId, envelope: envelope(1) } })).json.id);

    // Four writers upload revision after revision, one saves the profile over
    // and over; the server is killed while they run.
    const acknowledged = new Map(docs.map((d) => [d, []]));  // doc → [{revision, sha}]
    let profileVersion = 0, profileEnvelope = null;
    let stop = false;
    const uploader = async (doc) => {
      let revision = 0;
      for (let n = 0; n < 200 && !stop; n++) {
        const bytes = new Uint8Array(20_000 + n * 37);
        crypto.randomFillSync(bytes);
        bytes.set(new TextEncoder().encode("ORVNF001"), 0);
        try {
          const r = await call(server.port, "PUT", `/api/v1/files/${doc}`, { token, raw: bytes, headers: { "x-orvane-base-file-revision": String(revision) } });
          if (r.status !== 200) break;
          revision += 1;
          acknowledged.get(doc).push({ revision, sha: crypto.createHash("sha256").update(bytes).digest("hex"), size: bytes.length });
        } catch {
          break;  // the server is gone
        }
      }
    };
    const saver = async () => {
      for (let n = 0; n < 400 && !stop; n++) {
        const e = envelope(profileVersion + 1);
        try {
          const r = await call(server.port, "PUT", "/api/v1/issuer-profile", { token, body: { envelope: e, baseVersion: profileVersion } });
          if (r.status !== 200) break;
          profileVersion += 1;
          profileEnvelope = e;
        } catch {
          break;
        }
      }
    };
    const writers = [...docs.map(uploader), saver()];
    await new Promise((resolve) => setTimeout(resolve, 1500));
    server.child.kill("SIGKILL");
    await server.exited;
    stop = true;
    await Promise.all(writers);
    const total = [...acknowledged.values()].reduce((n, list) => n + list.length, 0);
    assert.ok(total > 0 && profileVersion > 0, "writes were acknowledged before the kill");

    server = await start(dataDir);
    const profile = (await call(server.port, "GET", "/api/v1/issuer-profile", { token })).json;
    // The last acknowledged save is there; one more may have committed just
    // before its answer was lost, never less.
    assert.ok(profile.version === profileVersion || profile.version === profileVersion + 1, `profile ${profile.version} vs ${profileVersion}`);
    if (profile.version === profileVersion) assert.deepEqual(profile.envelope, profileEnvelope);
    let stored = 0;
    for (const doc of docs) {
      const versions = (await call(server.port, "GET", `/api/v1/documents/${doc}/versions`, { token })).json;
      const acked = acknowledged.get(doc);
      assert.ok(versions.items.length >= acked.length && versions.items.length <= acked.length + 1, doc);
      for (const { revision, sha } of acked) {
        const file = await call(server.port, "GET", `/api/v1/documents/${doc}/versions/${revision}/file`, { token });
        assert.equal(file.status, 200);
        assert.equal(crypto.createHash("sha256").update(file.bytes).digest("hex"), sha, `${doc} revision ${revision}`);
      }
      stored += versions.items.reduce((n, v) => n + v.encryptedSizeBytes, 0);
    }
    // The records count too: the document records and the profile found.
    const listed = (await call(server.port, "GET", "/api/v1/documents", { token })).json;
    stored += [profile.envelope, ...listed.items.map((d) => d.envelope)].reduce((n, e) => n + Buffer.byteLength(JSON.stringify(e)), 0);
    assert.equal(listed.space.capacity.usedBytes, stored, "the quota counts exactly the stored revisions and records");
  } finally {
    if (server.child.exitCode === null && server.child.signalCode === null) server.child.kill("SIGKILL");
    await server.exited;
    fs.rmSync(base, { recursive: true, force: true });
  }
});
