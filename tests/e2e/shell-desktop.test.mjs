// The shell as a desktop citizen, in the real program under Xvfb: input,
// downloads through the save dialog, links, new windows,
// permissions, fresh nonces per load, and a page whose process crashes.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { answerSaveDialog, click, openShell, type, waitForFile, windowsNamed } from "./desktop.mjs";
import { FIXTURE_SHELL, privateUser } from "./webdriver.mjs";

test("WebDriver: a click and typed text in a page", async () => {
  const shell = await openShell(privateUser());
  try {
    const { session } = shell;
    await session.navigate("orvane://app/form/");
    await click(session, "#name");
    // ASCII only: xdotool types other characters by remapping a key, which races.
    type("Zoe <b>gras</b>");
    await click(session, "#greet");
    await session.waitFor("return document.getElementById('greeting').textContent !== ''");
    assert.equal(await session.text("#greeting"), "Bonjour, Zoe <b>gras</b> !");
    assert.equal(await session.execute("return document.querySelectorAll('b').length"), 0);
  } finally {
    await shell.close();
  }
});

test("downloads go through the save dialog: proposed name in the download folder, or where the user says", async () => {
  const user = privateUser();
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  // The in-process dialog (the test session has no working file-chooser portal).
  user.env.GDK_DEBUG = "no-portals";
  const shell = await openShell(user);
  try {
    const { session } = shell;
    await session.navigate("orvane://app/download/");
    await session.execute("document.getElementById('save').click()");
    await answerSaveDialog();
    await waitForFile(join(user.downloads, "note.txt"));
    await sleep(300);
    assert.equal(readFileSync(join(user.downloads, "note.txt"), "utf8"), "contenu généré\n");

    const chosen = join(user.root, "ailleurs", "mon fichier.txt");
    mkdirSync(join(user.root, "ailleurs"));
    await session.execute("document.getElementById('save').click()");
    await answerSaveDialog(chosen);
    await waitForFile(chosen);
    await sleep(300);
    assert.equal(readFileSync(chosen, "utf8"), "contenu généré\n");
    assert.equal(await session.url(), "orvane://app/download/", "the page stayed");
  } finally {
    await shell.close();
  }
});

test("links: other origins go to the system browser, new windows load in the one window, files never become the page", async () => {
  const user = privateUser();
  // A stand-in for the system's browser, registered as the https handler.
  const opened = join(user.root, "browser-opened");
  mkdirSync(join(user.data, "applications"), { recursive: true });
  writeFileSync(join(user.data, "applications", "fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=/bin/sh -c 'echo "$1" >> ${opened}' sh %u\nMimeType=x-scheme-handler/https;\n`);
  writeFileSync(join(user.config, "mimeapps.list"), "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n");
  const shell = await openShell(user);
  try {
    const { session } = shell;
    await session.navigate("orvane://app/links/");
    await click(session, "#external");
    await waitForFile(opened);
    await sleep(300);
    assert.equal(readFileSync(opened, "utf8"), "https://elsewhere.example/page\n");
    assert.equal(await session.url(), "orvane://app/links/");

    await session.execute("document.getElementById('file').click()");
    await session.execute("location.href = 'file:///etc/hostname'");
    await session.execute("location.href = 'https://elsewhere.example/scripted'");
    await sleep(700);
    assert.equal(await session.url(), "orvane://app/links/");
    assert.equal(readFileSync(opened, "utf8"), "https://elsewhere.example/page\n", "only clicked links go out");

    await click(session, "#new-window");
    await session.waitFor("return location.pathname === '/form/'");
    assert.equal(windowsNamed("Orvane").length, 1);
    await session.execute("window.open('/links/')");
    await session.waitFor("return location.pathname === '/links/'");
    assert.equal(windowsNamed("Orvane").length, 1);
  } finally {
    await shell.close();
  }
});

test("permissions other than the microphone are refused", async () => {
  const shell = await openShell(privateUser());
  try {
    const answers = await shell.session.execute(`
      const geolocation = await new Promise((resolve) =>
        navigator.geolocation.getCurrentPosition(() => resolve("granted"), (error) => resolve(error.code)));
      return { notification: await Notification.requestPermission(), geolocation };`);
    assert.deepEqual(answers, { notification: "denied", geolocation: 1 });
  } finally {
    await shell.close();
  }
});

test("two loads of a page carry different style nonces, unknown paths show the home page", async () => {
  const shell = await openShell(privateUser());
  try {
    const { session } = shell;
    const nonces = [];
    for (let i = 0; i < 2; i++) {
      await session.navigate("orvane://app/policy/");
      nonces.push(await session.execute("return document.querySelector('style').nonce"));
    }
    assert.match(nonces[0], /^[A-Za-z0-9+/]{22}==$/);
    assert.notEqual(nonces[0], nonces[1]);
    await session.navigate("orvane://app/nulle-part/ici?x=1");
    assert.equal(await session.title(), "Accueil (fixture)");
    await session.navigate("orvane://app/%66orm");
    assert.equal(await session.title(), "Formulaire (fixture)");
  } finally {
    await shell.close();
  }
});

/** The page's processes among the descendants of `ancestor` (the sandbox starts them through bwrap). */
function pageProcesses(ancestor) {
  const parents = new Map(); // pid → [parent pid, command]
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // pid (comm) state ppid …: the command may hold spaces, so read from its closing parenthesis.
      const [, comm, rest] = /^\d+ \((.*)\) (.*)$/s.exec(readFileSync(`/proc/${entry}/stat`, "utf8"));
      parents.set(Number(entry), [Number(rest.split(" ")[1]), comm]);
    } catch {
      // the process has gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let up = pid, depth = 0; up > 1 && depth < 16; up = parents.get(up)?.[0] ?? 0, depth++) {
      if (up === ancestor) return true;
    }
    return false;
  };
  return [...parents].filter(([pid, [, comm]]) => comm.startsWith("WebKitWebProces") && descends(pid)).map(([pid]) => pid);
}

test("a page whose process crashes is loaded again in a new one, and the window stays", async () => {
  const user = privateUser();
  const shell = spawn(FIXTURE_SHELL, [], { env: user.env, cwd: user.work, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  shell.stderr.on("data", (chunk) => (log += chunk));
  const settle = async (check) => {
    for (let wait = 0; wait < 100 && !check(); wait++) await sleep(100);
    return check();
  };
  try {
    assert.ok(await settle(() => pageProcesses(shell.pid).length > 0), "the page runs in a process of its own");
    await sleep(500); // the page has loaded
    const [crashed] = pageProcesses(shell.pid);
    process.kill(crashed, "SIGKILL");
    assert.ok(await settle(() => log.includes("the page's process crashed; loading the page again")), log);
    assert.ok(await settle(() => pageProcesses(shell.pid).some((pid) => pid !== crashed)), "a new page process");
    assert.equal(shell.exitCode, null, "the window stays");
  } finally {
    shell.kill();
    shell.stderr.destroy();
  }
});
