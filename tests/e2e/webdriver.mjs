// A small W3C WebDriver client over fetch, for WebKitWebDriver driving the
// real shell (the desktop program started with --automation).
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export const REPO = new URL("../..", import.meta.url).pathname;
/** The shell over the test pages of shell/tests/site. */
export const FIXTURE_SHELL = process.env.ORVANE_SHELL_FIXTURE ?? join(REPO, "build/tests/orvane-desktop-fixture");
export const DESKTOP_SHELL = process.env.ORVANE_DESKTOP ?? join(REPO, "build/bin/orvane-desktop");

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * A private user for one test: runtime, data, cache and config directories,
 * and the working directory the shell starts in.
 */
export function privateUser() {
  const root = mkdtempSync(join(tmpdir(), "orvane-e2e-"));
  const dirs = {};
  for (const name of ["runtime", "data", "cache", "config", "work", "downloads"]) {
    dirs[name] = join(root, name);
    mkdirSync(dirs[name], { mode: 0o700 });
  }
  const env = {
    ...process.env,
    XDG_RUNTIME_DIR: dirs.runtime,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DOWNLOAD_DIR: dirs.downloads,
    // These machines have no graphics card: Mesa's software GL crashes now and
    // then under the engine's GPU painting threads, which ends the page's
    // process mid-test. Painting on the CPU keeps the tests to our own faults.
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1",
  };
  return { root, ...dirs, env };
}

/** Starts WebKitWebDriver; the browsers it launches inherit `env` and `cwd`. */
export async function startDriver({ env = process.env, cwd = process.cwd() } = {}) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`], { env, cwd, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  child.stderr.on("data", (chunk) => (log += chunk));
  const url = `http://127.0.0.1:${port}`;
  for (let attempt = 0; ; attempt++) {
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) break;
    } catch {
      // not listening yet
    }
    if (attempt > 100 || child.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${log}`);
    await sleep(100);
  }
  return {
    url,
    async newSession(binary, args = []) {
      const capabilities = { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } } };
      const value = await command(url, "POST", "/session", { capabilities });
      return new Session(url, value.sessionId);
    },
    async stop() {
      child.kill("SIGTERM");
      if (child.exitCode === null) await new Promise((resolve) => child.once("exit", resolve));
      child.stderr.destroy(); // the browsers it started may still hold the pipe
    },
  };
}

async function command(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const json = text ? JSON.parse(text) : {};
  if (!response.ok || json.value?.error) {
    throw new Error(`WebDriver ${method} ${path}: ${json.value?.error ?? response.status} ${json.value?.message ?? text}`);
  }
  return json.value;
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }
  command(method, path, body) {
    return command(this.base, method, `/session/${this.id}${path}`, body);
  }
  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  url() {
    return this.command("GET", "/url");
  }
  title() {
    return this.command("GET", "/title");
  }
  /** Runs `script` (a function body) in the page; `await` works in it. */
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script: `return (async () => { ${script} })();`, args });
  }
  async find(css) {
    const value = await this.command("POST", "/element", { using: "css selector", value: css });
    return value[ELEMENT];
  }
  async click(css) {
    return this.command("POST", `/element/${await this.find(css)}/click`, {});
  }
  async type(css, text) {
    return this.command("POST", `/element/${await this.find(css)}/value`, { text });
  }
  async text(css) {
    return this.command("GET", `/element/${await this.find(css)}/text`);
  }
  /**
   * Polls `script` until it returns a truthy value. A script that meets a
   * navigation (the page unloads under it) is run again in the next page.
   */
  async waitFor(script, { timeout = 15000, args = [] } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      let value;
      try {
        value = await this.execute(script, args);
      } catch (error) {
        if (!/no such frame|unload/.test(error.message) || Date.now() > end) throw error;
      }
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
      await sleep(100);
    }
  }
  close() {
    return command(this.base, "DELETE", `/session/${this.id}`);
  }
}
