// The shell's --self-test in the real engine: the policy is enforced (inline
// script without nonce, cross-origin fetch, eval), modules, wasm and a module
// worker load (also the documents engine and the PDF worker), nonces are
// fresh per load, and web data persists.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { DESKTOP_SHELL, FIXTURE_SHELL, privateUser } from "./webdriver.mjs";

function selfTest(binary, pages, user = privateUser()) {
  const result = spawnSync(binary, ["--self-test", ...pages], { env: user.env, encoding: "utf8", timeout: 120000 });
  // Only our own lines: other daemons may write to the same stream.
  const lines = result.stdout.split("\n").filter((line) => line.startsWith('{"page":')).map((line) => JSON.parse(line));
  return { status: result.status, lines, stderr: result.stderr };
}

test("default pages of the fixture build pass: home (hashed inline script, style nonce) and an engine page", () => {
  const { status, lines, stderr } = selfTest(FIXTURE_SHELL, []);
  assert.deepEqual(lines.map((line) => [line.page, line.passed, line.violations, line.errors]),
    [["/", true, [], []], ["/engine", true, [], []]], stderr);
  assert.deepEqual(lines[1].checks, { "application origin": true, "engine in the page": true, "engine in a module worker": true });
  assert.equal(Object.values(lines[0].checks).every((v) => v === true) && Object.keys(lines[0].checks).length, 3);
  assert.equal(status, 0);
});

test("the documents engine and the PDF module worker compose and assemble in the shell", () => {
  const { status, lines, stderr } = selfTest(FIXTURE_SHELL, ["/pdf/"]);
  assert.deepEqual(lines.map((line) => [line.page, line.violations, line.errors]), [["/pdf/", [], []]], stderr);
  assert.deepEqual(lines[0].checks, {
    "application origin": true,
    "composed in the page and in the worker, assembled in the worker": true,
    "the worker's refusal raised as PdfError": true,
  });
  assert.equal(status, 0);
});

test("the policy stops what it forbids, and the self-test reports it", () => {
  const { status, lines } = selfTest(FIXTURE_SHELL, ["/policy/", "/"]);
  assert.equal(lines.length, 2);
  const [policy, home] = lines;
  assert.equal(policy.passed, false);
  assert.deepEqual(policy.violations.sort(), [
    "connect-src https://elsewhere.example/collect",
    "script-src eval",
    "script-src-elem inline",
    "style-src-elem inline",
  ]);
  assert.deepEqual(policy.checks, {
    "application origin": true,
    "style element without the nonce refused": true,
    "inline script without nonce blocked": true,
    "eval refused": true,
    "cross-origin fetch refused": true,
    "page nonce equals header nonce": true,
    "two loads get different nonces": true,
    "script-src keeps wasm-unsafe-eval": true,
  });
  assert.equal(home.passed, true);
  assert.equal(status, 1, "one failed page fails the run");
});

test("IndexedDB with a CryptoKey and local storage survive a restart, in a private data directory", () => {
  const user = privateUser();
  const first = selfTest(FIXTURE_SHELL, ["/storage/"], user);
  assert.deepEqual(first.lines[0].checks, { "application origin": true, "stored": true }, first.stderr);
  assert.equal(statSync(join(user.data, "orvane")).mode & 0o777, 0o700);
  const second = selfTest(FIXTURE_SHELL, ["/storage/"], user);
  assert.deepEqual(second.lines[0].checks,
    { "application origin": true, "restored after a restart": true, "CryptoKey restored and usable": true });
  assert.equal(second.status, 0);
});

test("the product build starts and serves its home page even before the site exists", () => {
  const { status, lines } = selfTest(DESKTOP_SHELL, ["/", "/page-absente"]);
  assert.deepEqual(lines.map((line) => [line.page, line.passed]), [["/", true], ["/page-absente", true]]);
  assert.equal(status, 0);
});
