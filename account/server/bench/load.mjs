// A bounded load run of the account API on loopback (not part of the tests):
//   node account/server/bench/load.mjs [--clients 200] [--seconds 60] [--postgres] [--threads N] [--workers N] [--program PATH]
// --postgres starts a private PostgreSQL cluster (fsync on) for the run, as the
// tests do, instead of the SQLite file. Each client signs up and in, then
// loops over reads, profile saves, 1 MiB uploads and new sign-ins until the
// time is up. Prints the machine's load, requests, errors (status, or the
// client's error code), throughput and latency percentiles per kind.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { client, encryptedFile, envelope, newDevice, parseArgs, sign, startServer } from "./client.mjs";
import { startPostgresCluster } from "../tests/account/postgres-cluster.mjs";

const args = parseArgs(process.argv.slice(2));
const clients = Number(args.clients ?? 200), seconds = Number(args.seconds ?? 60);
const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-load-"));
const cluster = "postgres" in args ? await startPostgresCluster({ durable: true }) : null;
const store = cluster ? ["--database", cluster.uri] : ["--data", path.join(base, "data")];
const threads = [...(args.threads ? ["--threads", args.threads] : []), ...(args.workers ? ["--workers", args.workers] : [])];
const { child, port } = await startServer(args.program, [...store, ...threads, "--auth-rate", "1000000", "--space-quota", String(2 ** 40),
  "--max-file", String(2 * 2 ** 20), "--max-connections", String(clients + 50)]);
const http = client(port, clients);
const file = encryptedFile(2 ** 20);
const stats = new Map();
const errors = new Map();  // kind → [status …]
async function timed(kind, fn) {
  const t = performance.now();
  const r = await fn().catch((e) => ({ status: e.code ?? e.message }));
  const list = stats.get(kind) ?? stats.set(kind, []).get(kind);
  list.push(performance.now() - t);
  if (r.status !== 200) (errors.get(kind) ?? errors.set(kind, []).get(kind)).push(r.status);
  return r;
}
async function signIn(call, deviceId, privateKey) {
  const c = await timed("challenge", () => call("POST", "/api/v1/auth/challenge", { body: { deviceId } }));
  if (c.status !== 200) return null;  // counted as an error; the next calls too
  return (await timed("session", () => call("POST", "/api/v1/auth/session", { body: { deviceId, challengeId: c.json.challengeId, signature: sign(privateKey, c.json.value) } }))).json?.token;
}
// Each client calls from a loopback address of its own, as separate callers
// do: the server bounds connections per address.
async function run(end, n) {
  const from = `127.0.${Math.floor(n / 250)}.${2 + (n % 250)}`;
  const call = (method, p, options = {}) => http.call(method, p, { ...options, from });
  const { deviceId, privateKey, registration } = newDevice();
  await timed("register", () => call("POST", "/api/v1/auth/register", { body: registration }));
  let token = await signIn(call, deviceId, privateKey);
  const docs = await timed("read", () => call("GET", "/api/v1/documents", { token }));
  const doc = (await timed("create", () => call("POST", "/api/v1/documents", { token, body: { kind: "file", spaceId: docs.json?.space?.id, envelope: envelope(1) } }))).json.id;
  let profile = 0, revision = 0;
  for (let n = 0; performance.now() < end; n++) {
    const step = n % 10;
    if (step === 0) token = await signIn(call, deviceId, privateKey);
    else if (step === 3) {
      if ((await timed("profile-save", () => call("PUT", "/api/v1/issuer-profile", { token, body: { envelope: envelope(profile + 1), baseVersion: profile } }))).status === 200) profile += 1;
    } else if (step === 6) {
      if ((await timed("upload-1MiB", () => call("PUT", `/api/v1/files/${doc}`, { token, raw: file, headers: { "x-orvane-base-file-revision": String(revision) } }))).status === 200) revision += 1;
    } else await timed("read", () => call("GET", step % 2 ? "/api/v1/documents" : "/api/v1/issuer-profile", { token }));
  }
}
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");
console.log(`load average before: ${load()}`);
const start = performance.now();
await Promise.all(Array.from({ length: clients }, (_, n) => run(start + seconds * 1000, n)));
const elapsed = (performance.now() - start) / 1000;
const pct = (list, p) => list.sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * p))].toFixed(1);
let total = 0, failed = 0;
console.log(`${clients} clients, ${elapsed.toFixed(1)} s, back end ${cluster ? "postgresql" : "sqlite"}, load average after: ${load()}`);
for (const [kind, list] of stats) {
  total += list.length;
  failed += errors.get(kind)?.length ?? 0;
  console.log(`${kind.padEnd(13)} ${String(list.length).padStart(7)} requests  p50 ${pct(list, 0.5).padStart(7)} ms  p99 ${pct(list, 0.99).padStart(7)} ms  max ${pct(list, 1).padStart(7)} ms` +
    (errors.has(kind) ? `  errors ${errors.get(kind).length} (statuses ${[...new Set(errors.get(kind))].join(", ")})` : ""));
}
console.log(`total ${total} requests, ${(total / elapsed).toFixed(0)} per second, ${failed} errors`);
http.close();
child.kill("SIGTERM");
await new Promise((resolve) => child.once("exit", resolve));
cluster?.stop();
fs.rmSync(base, { recursive: true, force: true });
