// The account server when its storage fails under it, each case bounded and
// on loopback: PostgreSQL stopped and started again during a load, a data
// directory on a small file system that fills up (both back ends), and the
// SQLite file locked by another process. In every case a call answers within
// its deadline (a success, or 503 / 507 saying nothing was kept), nothing
// acknowledged is lost, and the used figure stays what is stored.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startOrvaneServer } from "../../../../tests/harness/orvane-server.mjs";
import { client, encryptedFile, envelope, newDevice, sign } from "../../bench/client.mjs";
import { startPostgresCluster } from "./postgres-cluster.mjs";

const fixture = fileURLToPath(new URL("../fixture-site/", import.meta.url));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");
const recordSize = (e) => Buffer.byteLength(JSON.stringify(e));
// SQLite's own check of a database file from another process; `pid`: seen
// in that process's mount namespace (SQLite resolves /proc/PID/root away).
const integrity = (file, pid) => {
  const check = ["python3", "-c", "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])", file];
  const inside = pid ? ["nsenter", "-t", String(pid), ...(process.getuid() === 0 ? [] : ["-U", "--preserve-credentials"]), "-m", ...check] : check;
  return execFileSync(inside[0], inside.slice(1), { encoding: "utf8" }).trim();
};

// PostgreSQL must run in CI (CI=true); elsewhere a machine without it skips, saying why.
async function postgresOrSkip(t) {
  try {
    return await startPostgresCluster();
  } catch (error) {
    if (process.env.CI === "true") throw error;
    t.skip(`PostgreSQL did not start (with CI=true this fails): ${error.message}`);
    return null;
  }
}

// The server on a fresh store, and a client whose calls each give their status, answer and duration.
async function serve(store, extra = [], options = {}) {
  const server = await startOrvaneServer(["--root", fixture, ...store, "--auth-rate", "100000", ...extra], options);
  const http = client(server.port, 64);
  const call = async (...args) => {
    const t0 = performance.now();
    const r = await http.call(...args).catch((e) => ({ status: e.code ?? e.message, json: null }));
    return { ...r, ms: performance.now() - t0 };
  };
  const stop = async () => {
    http.close();
    server.child.kill("SIGTERM");
    await server.exited;
  };
  return { server, call, stop };
}

async function signUp(call) {
  const { deviceId, privateKey, registration } = newDevice();
  const reg = await call("POST", "/api/v1/auth/register", { body: registration });
  assert.equal(reg.status, 200, JSON.stringify(reg.json));
  const s = await call("POST", "/api/v1/auth/session", { body: { deviceId, challengeId: reg.json.challengeId, signature: sign(privateKey, reg.json.value) } });
  const token = s.json.token;
  const docs = await call("GET", "/api/v1/documents", { token });
  return { token, spaceId: docs.json.space.id };
}

// What the account holds: its customers' envelopes and its used figure.
async function holdings(call, a) {
  const contacts = (await call("GET", "/api/v1/contacts", { token: a.token })).json.items.map((i) => i.envelope);
  const docs = (await call("GET", "/api/v1/documents", { token: a.token })).json;
  return { contacts, docs, used: docs.space.capacity.usedBytes };
}

test("PostgreSQL stopped and started again during a load: 503 meanwhile without hanging, nothing acknowledged lost, the pool reconnects", async (t) => {
  const cluster = await postgresOrSkip(t);
  if (!cluster) return;
  const { call, stop } = await serve(["--database", cluster.uri], ["--workers", "4"]);
  try {
    const accounts = await Promise.all(Array.from({ length: 8 }, () => signUp(call)));
    const answers = [];  // { status, ms, at }
    let phase = "before", stopAt = Infinity;
    const acked = accounts.map(() => []);
    const worker = async (a, i) => {
      while (performance.now() < stopAt) {
        const e = envelope(1);
        const w = await call("POST", "/api/v1/contacts", { token: a.token, body: { envelope: e } });
        answers.push({ ...w, phase });
        if (w.status === 200) acked[i].push(e.nonce);
        const r = await call("GET", "/api/v1/documents", { token: a.token });
        answers.push({ ...r, phase });
        if (w.status !== 200 || r.status !== 200) await sleep(50);
      }
    };
    const load = Promise.all(accounts.map(worker));
    await sleep(1500);
    phase = "outage";
    cluster.pause();
    await sleep(2000);
    cluster.resume();
    phase = "after";
    await sleep(3000);
    stopAt = performance.now();
    await load;

    const statuses = new Set(answers.map((a) => a.status));
    assert.deepEqual([...statuses].filter((s) => s !== 200 && s !== 503), [], "every call answered 200 or 503");
    assert.ok(answers.some((a) => a.phase === "outage" && a.status === 503), "the outage was answered 503");
    const slowest = Math.max(...answers.map((a) => a.ms));
    assert.ok(slowest < 10_000, `the slowest call took ${slowest.toFixed(0)} ms`);
    const after = answers.filter((a) => a.phase === "after");
    assert.ok(after.slice(-16).every((a) => a.status === 200), "the load goes on once the pool has reconnected");
    for (const [i, a] of accounts.entries()) {
      const stored = new Set((await holdings(call, a)).contacts.map((e) => e.nonce));
      for (const nonce of acked[i]) assert.ok(stored.has(nonce), "an acknowledged customer was lost");
    }
    t.diagnostic(`${answers.length} calls, ${answers.filter((a) => a.status === 503).length} answered 503, slowest ${slowest.toFixed(0)} ms`);
  } finally {
    await stop();
    cluster.stop();
  }
});

// A command prefix that runs the server with `dir` on a tmpfs of `bytes`, in
// a mount namespace of its own (a user namespace too when not root), or the
// reason this machine cannot.
function smallFilesystem(dir, bytes) {
  const namespace = process.getuid() === 0 ? ["unshare", "--mount", "--propagation", "private"] : ["unshare", "--user", "--map-root-user", "--mount"];
  const prefix = [...namespace, "sh", "-c", `mount -t tmpfs -o size=${bytes} orvane-small "$0" && exec "$@"`, dir];
  try {
    execFileSync(prefix[0], [...prefix.slice(1), "true"], { stdio: "pipe" });
    return { prefix };
  } catch (error) {
    return { reason: `cannot mount a tmpfs in a mount namespace here: ${String(error.stderr || error.message).trim()}` };
  }
}

for (const backEnd of ["sqlite", "postgresql"]) {
  test(`a small file system that fills up (${backEnd}): refused with a clear error, nothing half-stored, the used figure unchanged, the server answering`, async (t) => {
    const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-account-full-"));
    const small = path.join(base, "small");
    fs.mkdirSync(small);
    const fsys = smallFilesystem(small, 2.5 * 2 ** 20);
    if (fsys.reason) {
      fs.rmSync(base, { recursive: true, force: true });
      return t.skip(fsys.reason);
    }
    // SQLite keeps its file and the upload spools there; on PostgreSQL the spools are there (TMPDIR).
    const cluster = backEnd === "postgresql" ? await postgresOrSkip(t) : null;
    if (backEnd === "postgresql" && !cluster) return;
    const store = cluster ? ["--database", cluster.uri] : ["--data", path.join(small, "data")];
    const { server, call, stop } = await serve(store, ["--max-file", String(4 * 2 ** 20)], { prefix: fsys.prefix, env: { ...process.env, TMPDIR: small } });
    try {
      const a = await signUp(call);
      const doc = (await call("POST", "/api/v1/documents", { token: a.token, body: { kind: "file", spaceId: a.spaceId, envelope: envelope(1) } })).json.id;
      const first = encryptedFile(2 ** 20);
      const put = (bytes, base) => call("PUT", `/api/v1/files/${doc}`, { token: a.token, raw: bytes, headers: { "x-orvane-base-file-revision": String(base) } });
      assert.equal((await put(first, 0)).status, 200);
      const before = await holdings(call, a);

      const refused = await put(encryptedFile(3 * 2 ** 20), 1);
      assert.deepEqual([refused.status, refused.json?.code], [507, "storage_full"]);
      assert.match(refused.json.error, /stockage du serveur est plein/);
      const now = await holdings(call, a);
      assert.equal(now.used, before.used, "the used figure is unchanged");
      assert.equal(now.docs.items[0].fileRevision, 1);
      assert.deepEqual((await call("GET", `/api/v1/documents/${doc}/versions`, { token: a.token })).json.items.map((v) => v.fileRevision), [1]);
      const downloaded = [];
      await call("GET", `/api/v1/files/${doc}`, { token: a.token, sink: (c) => downloaded.push(c) });
      assert.equal(sha256(Buffer.concat(downloaded)), sha256(first), "the stored revision is whole");

      if (!cluster) {
        // Records too, until the file system is full: each is stored whole or refused.
        const acked = [];
        let last = null;
        for (let n = 0; n < 2000 && (last = await call("POST", "/api/v1/contacts", { token: a.token, body: { envelope: envelope(1) } })).status === 200; n++)
          acked.push(last);
        assert.deepEqual([last.status, last.json?.code], [507, "storage_full"], "records refused once the disk is full");
        const { contacts, used } = await holdings(call, a);
        assert.equal(contacts.length, acked.length);
        assert.equal(used, before.used + contacts.reduce((n, e) => n + recordSize(e), 0), "the used figure is what is stored");
        assert.equal(integrity(path.join(small, "data", "account.sqlite3"), server.child.pid), "ok");
      }
      assert.equal((await call("GET", "/api/v1/health")).status, 200, "the server still answers");
    } finally {
      await stop();
      cluster?.stop();
      fs.rmSync(base, { recursive: true, force: true });
    }
  });
}

// Another process holds the SQLite file's write lock for `seconds`; resolves once it has it.
function lockSqlite(file, seconds) {
  const holder = spawn("python3", ["-c", "import sqlite3,sys,time\n" +
    "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\nc.execute('BEGIN EXCLUSIVE')\nprint('locked', flush=True)\n" +
    "time.sleep(float(sys.argv[2]))\nc.execute('COMMIT')", file, String(seconds)], { stdio: ["ignore", "pipe", "inherit"] });
  const released = new Promise((resolve) => holder.once("exit", resolve));
  return new Promise((resolve, reject) => {
    holder.stdout.once("data", () => resolve({ released }));
    holder.once("error", reject);
  });
}

test("the SQLite file locked by another process: calls wait within their deadline or answer 503, and nothing is corrupted", async () => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-account-locked-"));
  const file = path.join(base, "data", "account.sqlite3");
  const { call, stop } = await serve(["--data", path.join(base, "data")]);
  try {
    const a = await signUp(call);
    const acked = [];
    const write = async () => {
      const e = envelope(1);
      const r = await call("POST", "/api/v1/contacts", { token: a.token, body: { envelope: e } });
      if (r.status === 200) acked.push(e.nonce);
      return r;
    };

    // Locked for less than the wait: the writes wait and go through; reads are not held.
    let lock = await lockSqlite(file, 2.5);
    const [read, ...short] = await Promise.all([call("GET", "/api/v1/documents", { token: a.token }), ...Array.from({ length: 6 }, write)]);
    await lock.released;
    assert.equal(read.status, 200);
    assert.ok(read.ms < 2000, `a read waited ${read.ms.toFixed(0)} ms behind the lock`);
    assert.deepEqual(short.map((r) => r.status), Array(6).fill(200));

    // Locked for longer: the writes answer 503 within their deadline, saying nothing was kept.
    lock = await lockSqlite(file, 12);
    const long = await Promise.all(Array.from({ length: 3 }, write));
    for (const r of long) {
      assert.deepEqual([r.status, r.json?.code], [503, "unavailable"]);
      assert.ok(r.ms < 11_500, `answered after ${r.ms.toFixed(0)} ms`);
    }
    await lock.released;
    assert.equal((await write()).status, 200, "writes go through again once the lock is released");

    const { contacts, used } = await holdings(call, a);
    assert.deepEqual(contacts.map((e) => e.nonce).sort(), [...acked].sort(), "exactly the acknowledged writes");
    assert.equal(used, contacts.reduce((n, e) => n + recordSize(e), 0));
    assert.equal(integrity(file), "ok");
  } finally {
    await stop();
    fs.rmSync(base, { recursive: true, force: true });
  }
});
