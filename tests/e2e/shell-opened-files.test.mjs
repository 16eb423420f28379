// Single instance and the opened-files event, in the real shell under Xvfb.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { join } from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { guardSocket, launchAgain, openShell, shellProcess, windowsNamed } from "./desktop.mjs";
import { privateUser } from "./webdriver.mjs";

const events = (session) => session.execute("return window.__events");

test("start-up files reach no late listener; a second launch hands over exactly one event", async () => {
  const user = privateUser();
  for (const name of ["a.pdf", "b.pdf", "rel.pdf"]) writeFileSync(join(user.work, name), "%PDF-1.7\n");
  mkdirSync(join(user.work, "folder"));
  const other = join(user.root, "other");
  mkdirSync(other);
  writeFileSync(join(other, "only-here.pdf"), "x");

  const shell = await openShell(user, ["a.pdf"]);
  try {
    const { session } = shell;
    // The start-up event went out while the home page was loading: no
    // listener, registered by a module, saw it. (The home page's bootstrap
    // took a.pdf from the shell's start-up list and went to the PDF tool
    // stand-in, whose module records the events as the home page's does;
    // the PDFs below reach its picker in place.)
    await sleep(1000);
    assert.deepEqual(await events(session), []);
    const windowsBefore = windowsNamed("Orvane").length;

    const a = join(user.work, "a.pdf");
    const b = join(user.work, "b.pdf");
    const second = launchAgain(user, ["--flag", b, "missing.pdf", join(user.work, "folder"), "", "rel.pdf",
      "only-here.pdf", a, "b.pdf"], { cwd: other });
    assert.equal(second.status, 0, second.stderr);
    // Relative paths are tested against the running process's directory and
    // travel exactly as given.
    await session.waitFor("return window.__events.length > 0");
    await sleep(700);
    assert.deepEqual(await events(session), [[b, "rel.pdf", a, "b.pdf"]]);
    assert.equal(windowsNamed("Orvane").length, windowsBefore, "the second launch opened no window");

    // Nothing kept: the second process still exits 0, and no event is emitted.
    assert.equal(launchAgain(user, ["missing.pdf", "-v", join(user.work, "folder")], { cwd: other }).status, 0);
    assert.equal(launchAgain(user, []).status, 0);

    // A malformed hand-over is ignored; the guard keeps answering.
    await new Promise((resolve, reject) => {
      const socket = connect(guardSocket(user), () => socket.end("orvane-hand-over 9\nsecret-path.pdf"));
      socket.on("close", resolve);
      socket.on("error", reject);
    });
    await sleep(500);
    assert.deepEqual(await events(session), [[b, "rel.pdf", a, "b.pdf"]]);
    assert.equal(launchAgain(user, ["x", "rel.pdf"]).status, 0);
    await session.waitFor("return window.__events.length === 2");
    assert.deepEqual((await events(session))[1], ["rel.pdf"]);
  } finally {
    await shell.close();
  }
});

test("a guard left by a killed process does not block the next launch", async () => {
  const user = privateUser();
  const first = await openShell(user);
  const socket = guardSocket(user);
  assert.notEqual(socket, null);
  // Find the shell among the driver's children and kill it hard.
  const pid = shellProcess(user);
  assert.notEqual(pid, null);
  process.kill(pid, "SIGKILL");
  await first.close({ shellAlive: false });
  assert.equal(guardSocket(user), socket, "the dead process left its socket");
  const second = await openShell(user);
  try {
    assert.equal(await second.session.title(), "Accueil (fixture)");
  } finally {
    await second.close();
  }
});
