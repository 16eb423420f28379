// The real orvane-server on a free loopback port, against a small site with
// a secret beside it and symlinks pointing out, checked with real HTTP clients.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startOrvaneServer } from "../../../tests/harness/orvane-server.mjs";

const fixture = fileURLToPath(new URL("./fixture-site/", import.meta.url));
const SECRET = "TOP-SECRET-OUTSIDE-THE-ROOT";

async function startServer(extraArgs = []) {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-server-"));
  const root = path.join(base, "site");
  fs.cpSync(fixture, root, { recursive: true });
  fs.writeFileSync(path.join(base, "secret.txt"), SECRET);
  fs.symlinkSync(base, path.join(root, "escape"));
  fs.symlinkSync(path.join(base, "secret.txt"), path.join(root, "leak.txt"));

  const { child, port, exited, log } = await startOrvaneServer(["--root", root, ...extraArgs]);
  return {
    child,
    port,
    exited,
    log,
    url: (p) => `http://127.0.0.1:${port}${p}`,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      await exited;
      fs.rmSync(base, { recursive: true, force: true });
    },
  };
}

// The path goes out exactly as written (fetch would normalise "/../").
function rawGet(port, target, { method = "GET", headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, path: target, method, headers, agent: false }, (res) => {
      let text = "";
      res.setEncoding("latin1");
      res.on("data", (c) => (text += c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
    });
    req.setTimeout(5000, () => req.destroy(new Error(`timeout on ${target}`)));
    req.on("error", reject);
    req.end(body);
  });
}

// Sends bytes on a fresh connection; resolves with everything received until the server closes.
function rawExchange(port, bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.end(bytes));
    let received = "";
    socket.setEncoding("latin1");
    socket.setTimeout(5000, () => socket.destroy(new Error("no close from the server")));
    socket.on("data", (d) => (received += d));
    socket.on("close", () => resolve(received));
    socket.on("error", reject);
  });
}

const PAGE_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'";
const REVALIDATE = "public, max-age=0, must-revalidate, stale-while-revalidate=604800";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.stop();
});

test("pages, modules and their header rules", async () => {
  const home = await fetch(server.url("/"));
  assert.equal(home.status, 200);
  assert.equal(home.headers.get("content-type"), "text/html; charset=utf-8");
  assert.equal(home.headers.get("content-security-policy"), PAGE_POLICY);
  assert.equal(home.headers.get("x-content-type-options"), "nosniff");
  assert.equal(home.headers.get("cache-control"), REVALIDATE);
  assert.match(await home.text(), /fixture home/);

  for (const address of ["/calcul-tva", "/calcul-tva/", "/calcul-tva/index.html", "/%63alcul-tva"]) {
    const r = await fetch(server.url(address));
    assert.equal(r.status, 200, address);
    assert.match(await r.text(), /fixture vat/, address);
  }

  const cases = [
    ["/tools/_ui?v=35", "text/javascript; charset=utf-8", REVALIDATE],
    ["/engines/tiny.wasm", "application/wasm", REVALIDATE],
    ["/icons/orvane.svg", "image/svg+xml", "public, max-age=31536000, immutable"],
    ["/vendor/lib/lib.mjs", "text/javascript; charset=utf-8", "public, max-age=31536000, immutable"],
    ["/sw", "text/javascript; charset=utf-8", "public, max-age=0, must-revalidate"],
  ];
  for (const [address, type, cache] of cases) {
    const r = await fetch(server.url(address));
    assert.equal(r.status, 200, address);
    assert.equal(r.headers.get("content-type"), type, address);
    assert.equal(r.headers.get("cache-control"), cache, address);
    await r.arrayBuffer();
  }
  // The service worker carries both policies (the browser enforces each).
  const sw = await fetch(server.url("/sw"));
  assert.equal(
    sw.headers.get("content-security-policy"),
    `${PAGE_POLICY}, default-src 'self'; script-src 'self'; connect-src 'self'; object-src 'none'`,
  );
  assert.match(await sw.text(), /addEventListener/);
});

test("revalidation answers 304 without a body; HEAD gives the length only", async () => {
  const first = await fetch(server.url("/tools/_ui?v=35"));
  const body = await first.text();
  const etag = first.headers.get("etag");
  const modified = first.headers.get("last-modified");
  assert.match(etag, /^"[0-9a-f-]+"$/);
  assert.ok(modified);

  const byTag = await rawGet(server.port, "/tools/_ui?v=36", { headers: { "If-None-Match": `"other", ${etag}` } });
  assert.equal(byTag.status, 304);
  assert.equal(byTag.body, "");
  assert.equal(byTag.headers.etag, etag);
  assert.equal(byTag.headers["cache-control"], REVALIDATE);
  assert.equal(byTag.headers["content-security-policy"], PAGE_POLICY);

  const byDate = await rawGet(server.port, "/tools/_ui", { headers: { "If-Modified-Since": modified } });
  assert.equal(byDate.status, 304);

  // A tag that differs wins over a date that would match.
  const stale = await rawGet(server.port, "/tools/_ui", {
    headers: { "If-None-Match": '"stale"', "If-Modified-Since": modified },
  });
  assert.equal(stale.status, 200);
  assert.equal(stale.body, body);

  const head = await rawGet(server.port, "/tools/_ui", { method: "HEAD" });
  assert.equal(head.status, 200);
  assert.equal(head.body, "");
  assert.equal(Number(head.headers["content-length"]), Buffer.byteLength(body));
  assert.equal(head.headers["content-type"], "text/javascript; charset=utf-8");
});

test("anything else gets the not-found page with status 404", async () => {
  for (const address of ["/nope", "/vendor/lib/missing.mjs", "/sw/", "/tools"]) {
    const r = await fetch(server.url(address));
    assert.equal(r.status, 404, address);
    assert.equal(r.headers.get("content-type"), "text/html; charset=utf-8", address);
    assert.equal(r.headers.get("content-security-policy"), PAGE_POLICY, address);
    // Never the long cache of the request's folder: the page may appear later.
    assert.equal(r.headers.get("cache-control"), REVALIDATE, address);
    assert.equal(r.headers.get("etag"), null, address);
    assert.match(await r.text(), /fixture not found/, address);
  }
});

test("nothing outside the root, hidden or escaped is ever served", async () => {
  const targets = [
    "/../secret.txt",
    "/%2e%2e/secret.txt",
    "/%2E%2E/%2e%2e/secret.txt",
    "/calcul-tva/../../secret.txt",
    "/..%2fsecret.txt",
    "/..%5csecret.txt",
    "/escape/secret.txt",
    "/leak.txt",
    "/index.html%00",
    "/_headers",
    "/%zz",
  ];
  for (const target of targets) {
    const r = await rawGet(server.port, target);
    assert.ok(r.status === 400 || r.status === 404, `${target}: ${r.status}`);
    assert.ok(!r.body.includes(SECRET), target);
    assert.ok(!r.body.includes("Content-Security-Policy"), target);
  }
  assert.equal((await rawGet(server.port, "/%2e%2e/secret.txt")).status, 400);
});

test("/api/ is reserved: JSON 404, no-store, never a file", async () => {
  for (const [target, method] of [
    ["/api/v1/leak.json", "GET"],
    ["/%61pi/v1/leak.json", "GET"],
    ["/api/v1/session", "POST"],
    ["/api", "GET"],
  ]) {
    const r = await rawGet(server.port, target, { method, headers: { "Content-Type": "application/json" }, body: "{}" });
    assert.equal(r.status, 404, target);
    assert.equal(r.headers["cache-control"], "no-store", target);
    assert.equal(r.headers["content-type"], "application/json", target);
    assert.deepEqual(JSON.parse(r.body), { error: "not_found" }, target);
  }
});

test("bad requests are answered and the server keeps serving", async () => {
  const post = await rawGet(server.port, "/calcul-tva", { method: "POST" });
  assert.equal(post.status, 405);
  assert.equal(post.headers.allow, "GET, HEAD");

  const withBody = await rawGet(server.port, "/", { method: "GET", headers: { "Content-Length": "5" }, body: "hello" });
  assert.equal(withBody.status, 413);

  const huge = await rawGet(server.port, "/", { headers: { "X-Big": "a".repeat(20_000) } });
  assert.equal(huge.status, 431);

  const manyHeaders = {};
  for (let i = 0; i < 2000; i += 1) manyHeaders[`x-h${i}`] = "v";
  assert.equal((await rawGet(server.port, "/", { headers: manyHeaders })).status, 431);

  for (const garbage of ["\x00\x01\x02\r\n\r\n", "GET / HTTP/9.9\r\n\r\n", "GET /\r\n\r\n", "GET / HTTP/1.1\r\nBad Header\r\n\r\n"]) {
    const reply = await rawExchange(server.port, garbage);
    assert.match(reply, /^HTTP\/1\.1 400 /, JSON.stringify(garbage));
  }
  // A client that stops mid-request is dropped without an answer.
  assert.equal(await rawExchange(server.port, "GET / HTTP/1.1\r\nHost: x\r\n"), "");

  const r = await fetch(server.url("/"));
  assert.equal(r.status, 200);
  await r.text();
});

test("the log has one line per request, without queries or secrets", async () => {
  const r = await fetch(server.url("/tools/_ui?v=35&token=SECRET-TOKEN-123"), {
    headers: { Authorization: "Bearer SECRET-BEARER-456" },
  });
  await r.text();
  const lines = server.log().trim().split("\n");
  assert.ok(lines.some((l) => / GET \/tools\/_ui 200 \d+ /.test(l)), server.log());
  assert.doesNotMatch(server.log(), /SECRET-TOKEN|SECRET-BEARER|v=35/);
  assert.ok(lines.every((l) => /^\d{4}-\d\d-\d\dT[\d:]+Z \S+ \S+ \d{3} \d+ [\d.]+ms$/.test(l)), server.log());
});

test("connections beyond the bound are closed at once; idle ones do not delay shutdown", async () => {
  const bounded = await startServer(["--max-connections", "2"]);
  const open = (port) =>
    new Promise((resolve, reject) => {
      const s = net.connect(port, "127.0.0.1", () => resolve(s));
      s.on("error", reject);
    });
  try {
    const a = await open(bounded.port);
    const b = await open(bounded.port);
    await new Promise((r) => setTimeout(r, 200));
    const c = await open(bounded.port);
    const closedAt = await new Promise((resolve) => {
      const t0 = Date.now();
      c.on("close", () => resolve(Date.now() - t0));
      c.on("error", () => {});
      c.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    });
    assert.ok(closedAt < 2000, `third connection closed after ${closedAt} ms`);
    a.destroy();
    await new Promise((r) => setTimeout(r, 200));
    const r = await rawGet(bounded.port, "/");
    assert.equal(r.status, 200);

    // b is still open and idle: SIGTERM closes it and ends well before the request timeout.
    const t0 = Date.now();
    bounded.child.kill("SIGTERM");
    const { code } = await bounded.exited;
    assert.equal(code, 0);
    assert.ok(Date.now() - t0 < 3000, `shutdown took ${Date.now() - t0} ms`);
    assert.match(bounded.log(), /orvane-server: stopped/);
    b.destroy();
  } finally {
    await bounded.stop();
  }
});

test("one address holding its maximum of slow connections leaves room for other callers", async () => {
  // 16 connections, 8 per address, the last 4 for addresses holding fewer than 2.
  const bounded = await startServer(["--max-connections", "16", "--max-connections-per-address", "8"]);
  // A connection from `localAddress` that sends an unfinished request head and waits.
  const hold = (localAddress) =>
    new Promise((resolve) => {
      const s = net.connect({ port: bounded.port, host: "127.0.0.1", localAddress }, () => s.write("GET / HTTP/1.1\r\nHost: x\r\n"));
      s.on("error", () => {});
      s.on("close", () => (s.closedEarly = true));
      setTimeout(() => resolve(s), 300);
    });
  const held = [];
  try {
    for (const address of ["127.0.0.2", "127.0.0.3"])
      for (let i = 0; i < 12; i++) held.push(Object.assign(await hold(address), { address }));
    const kept = (address) => held.filter((s) => s.address === address && !s.closedEarly).length;
    assert.deepEqual([kept("127.0.0.2"), kept("127.0.0.3")], [8, 4], "each address at its bound, then the kept room");
    // Other callers are served while those wait, one connection each.
    for (const localAddress of ["127.0.0.4", "127.0.0.5"]) {
      const r = await new Promise((resolve, reject) => {
        const req = http.get({ host: "127.0.0.1", port: bounded.port, path: "/", localAddress, agent: false }, (res) => (res.resume(), res.on("end", () => resolve(res))));
        req.setTimeout(3000, () => req.destroy(new Error(`no answer for ${localAddress}`)));
        req.on("error", reject);
      });
      assert.equal(r.statusCode, 200);
    }
  } finally {
    for (const s of held) s.destroy();
    await bounded.stop();
  }
});
