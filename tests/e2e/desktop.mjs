// What the shell tests share: a private user, the shell under WebKitWebDriver,
// real X input (the engine's own WebDriver input is not built into this
// WebKitGTK 6.0), second launches and the guard's socket.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { FIXTURE_SHELL, startDriver } from "./webdriver.mjs";

/** Starts the fixture shell for `user` (in user.work) and opens its session. */
export async function openShell(user, args = [], binary = FIXTURE_SHELL) {
  const driver = await startDriver({ env: user.env, cwd: user.work });
  try {
    const session = await driver.newSession(binary, args);
    await session.waitFor("return document.readyState === 'complete'");
    return {
      session,
      async close({ shellAlive = true } = {}) {
        if (shellAlive) await session.close().catch(() => {});
        await driver.stop();
        // The guard's socket goes away when the process ends.
        for (let i = 0; shellAlive && i < 100 && guardSocket(user) !== null; i++) await sleep(100);
      },
    };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}

/** The single-instance socket in the user's runtime directory, or null. */
export function guardSocket(user) {
  const name = readdirSync(user.runtime).find((file) => file.endsWith(".socket"));
  return name === undefined ? null : join(user.runtime, name);
}

/** A second launch of the program; returns its exit status and duration. */
export function launchAgain(user, args, { cwd = user.work, binary = FIXTURE_SHELL } = {}) {
  const start = Date.now();
  const result = spawnSync(binary, args, { env: user.env, cwd, timeout: 20000, encoding: "utf8" });
  return { status: result.status, stderr: result.stderr, ms: Date.now() - start };
}

function xdotool(...args) {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

/** X windows whose title is exactly `title`, visible ones only. */
export function windowsNamed(title) {
  try {
    return xdotool("search", "--onlyvisible", "--name", `^${title}$`).split("\n").filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

async function waitForWindow(title, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const found = windowsNamed(title);
    if (found.length > 0) return found.at(-1);
    if (Date.now() > end) throw new Error(`no window "${title}"`);
    await sleep(100);
  }
}

/** Focuses the shell's window, so that real key presses reach the page. */
export async function focusWindow() {
  xdotool("windowfocus", "--sync", await waitForWindow("Orvane"));
}

/**
 * The middle of the element matched by `css` (the `index`-th match), scrolled
 * into view first, in screen coordinates (the window sits at 0,0 on Xvfb).
 */
export async function centreOf(session, css, index = 0) {
  const point = await session.execute(`
    const el = document.querySelectorAll(arguments[0])[arguments[1]];
    if (!el) return null;
    el.scrollIntoView({ block: "nearest", inline: "nearest" });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, width: r.width, height: r.height };`, [css, index]);
  if (point === null) throw new Error(`no element ${css} [${index}]`);
  return point;
}

/** A real mouse click in the middle of an element. */
export async function click(session, css, index = 0) {
  const { x, y } = await centreOf(session, css, index);
  await focusWindow();
  xdotool("mousemove", "--sync", String(Math.round(x)), String(Math.round(y)),
    "sleep", "0.3", "mousedown", "1", "sleep", "0.1", "mouseup", "1", "sleep", "0.2");
}

/** A real drag with the main button from one point to another, in small steps. */
export async function drag(from, to, steps = 12) {
  await focusWindow();
  const args = ["mousemove", "--sync", String(Math.round(from.x)), String(Math.round(from.y)), "sleep", "0.2", "mousedown", "1"];
  for (let i = 1; i <= steps; i++) {
    const x = from.x + ((to.x - from.x) * i) / steps;
    const y = from.y + ((to.y - from.y) * i) / steps;
    args.push("sleep", "0.05", "mousemove", "--sync", String(Math.round(x)), String(Math.round(y)));
  }
  args.push("sleep", "0.2", "mouseup", "1", "sleep", "0.2");
  xdotool(...args);
}

/** Real key presses (xdotool names: "ctrl+k", "Escape", "Down" …) into the focused window. */
export async function key(...keys) {
  await focusWindow();
  xdotool("key", "--delay", "80", ...keys);
}

/** Real key presses typing ASCII text into the focused element. */
export function type(text) {
  xdotool("type", "--delay", "40", text);
}

/** Answers the save dialog: an optional path typed over the proposed name, then Enter. */
export async function answerSaveDialog(path) {
  const dialog = await waitForWindow("Enregistrer le fichier");
  await sleep(500); // the chooser fills its name field once shown
  xdotool("windowfocus", "--sync", dialog);
  if (path !== undefined) {
    xdotool("key", "ctrl+a");
    type(path);
  }
  xdotool("key", "Return");
}

export async function waitForFile(path, timeout = 10000) {
  const end = Date.now() + timeout;
  while (!existsSync(path)) {
    if (Date.now() > end) throw new Error(`${path} never appeared`);
    await sleep(100);
  }
}

/** The pid of the shell started for `user`, or null. */
export function shellProcess(user, binary = FIXTURE_SHELL) {
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
      const environ = readFileSync(`/proc/${pid}/environ`, "utf8");
      if (command[0] === binary && environ.includes(`XDG_RUNTIME_DIR=${user.runtime}\0`)) return Number(pid);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}
