// A bounded load run of the account API on loopback (not part of the tests):
//   node account/server/bench/load.mjs [--clients 200] [--seconds 60] [--database postgresql://…]
// Each client signs in, then loops over reads, profile saves, 1 MiB uploads
// and new sign-ins until the time is up. Prints requests, errors, throughput
// and latency percentiles per kind.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const clients = Number(args.clients ?? 200), seconds = Number(args.seconds ?? 60);
const program = path.resolve(args.program ?? "build/bin/orvane-server");
const site = path.resolve("account/server/tests/fixture-site");
const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-load-"));
const store = args.database ? ["--database", args.database] : ["--data", path.join(base, "data")];
const child = spawn(program, ["--root", site, "--port", "0", ...store, "--auth-rate", "1000000", "--space-quota", String(2 ** 40),
  "--max-file", String(2 * 2 ** 20), "--max-connections", String(clients + 50)], { stdio: ["ignore", "pipe", "ignore"] });
const port = await new Promise((resolve, reject) => {
  let out = "";
  child.stdout.setEncoding("utf8").on("data", (d) => {
    out += d;
    const m = out.match(/:(\d+)\/$/m);
    if (m) resolve(Number(m[1]));
  });
  child.once("exit", () => reject(new Error("server exited")));
});
const agent = new http.Agent({ keepAlive: true, maxSockets: clients });
function call(method, p, { token, body, raw, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const h = { ...headers };
    if (token) h.authorization = `Bearer ${token}`;
    const payload = body !== undefined ? Buffer.from(JSON.stringify(body)) : raw;
    if (body !== undefined) h["content-type"] = "application/json";
    if (payload) h["content-length"] = payload.length;
    const req = http.request({ host: "127.0.0.1", port, path: p, method, headers: h, agent }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => {
        const text = Buffer.concat(chunks);
        let json = null;
        try { json = JSON.parse(text); } catch {}
        resolve({ status: res.statusCode, json });
      });
    });
    req.setTimeout(30_000, () => req.destroy(new Error("timeout")));
    req.on("error", reject);
    req.end(payload);
  });
}
const b64u = (b) => Buffer.from(b).toString("base64url");
const envelope = (version) => ({ version, algorithm: "A256GCM", keyId: "key_AAAAAAAAAAAAAAAA", nonce: b64u(crypto.randomBytes(12)), ciphertext: b64u(crypto.randomBytes(2000)) });
const file = Buffer.concat([Buffer.from("ORVNF001"), crypto.randomBytes(2 ** 20 - 8)]);
const stats = new Map();
let errors = 0;
async function timed(kind, fn, ok = 200) {
  const t = performance.now();
  const r = await fn().catch(() => ({ status: 0 }));
  const list = stats.get(kind) ?? stats.set(kind, []).get(kind);
  list.push(performance.now() - t);
  if (r.status !== ok) errors += 1;
  return r;
}
async function signIn(deviceId, privateKey) {
  const c = await timed("challenge", () => call("POST", "/api/v1/auth/challenge", { body: { deviceId } }));
  const signature = b64u(crypto.sign(null, Buffer.from(c.json.value), privateKey));
  return (await timed("session", () => call("POST", "/api/v1/auth/session", { body: { deviceId, challengeId: c.json.challengeId, signature } }))).json.token;
}
async function client(end) {
  const { publicKey, privateKey } = crypto.generateKeyPairSync("ed25519");
  const recovery = crypto.generateKeyPairSync("ed25519").publicKey;
  const deviceId = `dev_${b64u(crypto.randomBytes(12))}`;
  const jwk = (k) => ({ kty: "OKP", crv: "Ed25519", x: k.export({ format: "jwk" }).x });
  await timed("register", () => call("POST", "/api/v1/auth/register", { body: { publicKeyJwk: jwk(publicKey), recoveryPublicKeyJwk: jwk(recovery), deviceId, displayName: "" } }));
  let token = await signIn(deviceId, privateKey);
  const docs = await timed("read", () => call("GET", "/api/v1/documents", { token }));
  const doc = (await timed("create", () => call("POST", "/api/v1/documents", { token, body: { kind: "file", spaceId: docs.json.space.id, envelope: envelope(1) } }))).json.id;
  let profile = 0, revision = 0;
  for (let n = 0; performance.now() < end; n++) {
    const step = n % 10;
    if (step === 0) token = await signIn(deviceId, privateKey);
    else if (step === 3) {
      if ((await timed("profile-save", () => call("PUT", "/api/v1/issuer-profile", { token, body: { envelope: envelope(profile + 1), baseVersion: profile } }))).status === 200) profile += 1;
    } else if (step === 6) {
      if ((await timed("upload-1MiB", () => call("PUT", `/api/v1/files/${doc}`, { token, raw: file, headers: { "x-orvane-base-file-revision": String(revision) } }))).status === 200) revision += 1;
    } else await timed("read", () => call("GET", step % 2 ? "/api/v1/documents" : "/api/v1/issuer-profile", { token }));
  }
}
const start = performance.now();
await Promise.all(Array.from({ length: clients }, () => client(start + seconds * 1000)));
const elapsed = (performance.now() - start) / 1000;
const pct = (list, p) => list.sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * p))].toFixed(1);
let total = 0;
console.log(`${clients} clients, ${elapsed.toFixed(1)} s, back end ${args.database ? "postgresql" : "sqlite"}`);
for (const [kind, list] of stats) {
  total += list.length;
  console.log(`${kind.padEnd(13)} ${String(list.length).padStart(7)} requests  p50 ${pct(list, 0.5)} ms  p99 ${pct(list, 0.99)} ms`);
}
console.log(`total ${total} requests, ${(total / elapsed).toFixed(0)} per second, ${errors} errors`);
child.kill("SIGTERM");
agent.destroy();
fs.rmSync(base, { recursive: true, force: true });
