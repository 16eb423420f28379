// Maps the site addresses that pages and modules request (/tools/_ui?v=…,
// /engines/finance.mjs) to the files that serve them during tests: module
// sources in the repository, engines in the wasm build, anything else in the
// built site. Shared by the node resolution hook and the test web server.
import { existsSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const WASM_DIR = process.env.ORVANE_WASM_DIR ?? join(REPO, "build-wasm");
export const BUILD_DIR = process.env.ORVANE_BUILD_DIR ?? join(REPO, "build");

// Directories whose .js files are published as /tools/<name> (as the site builder does).
function moduleDirectories() {
  const dirs = [join(REPO, "site/frame"), join(REPO, "account/page")];
  const tools = join(REPO, "tools");
  for (const entry of readdirSync(tools, { withFileTypes: true })) {
    if (entry.isDirectory()) dirs.push(join(tools, entry.name));
  }
  return dirs;
}

let modules = null; // module name → source file
function moduleSources() {
  if (modules === null) {
    modules = new Map();
    for (const dir of moduleDirectories()) {
      if (!existsSync(dir)) continue;
      for (const file of readdirSync(dir)) {
        if (!file.endsWith(".js")) continue;
        const name = file.slice(0, -".js".length);
        if (modules.has(name)) throw new Error(`module ${name} is defined twice: ${modules.get(name)} and ${join(dir, file)}`);
        modules.set(name, join(dir, file));
      }
    }
  }
  return modules;
}

/** The file serving a site path (without query), or null. */
export function fileForAddress(path) {
  const tool = /^\/tools\/([A-Za-z0-9_-]+)$/.exec(path);
  if (tool) return moduleSources().get(tool[1]) ?? null;
  const engine = /^\/engines\/([a-z0-9-]+\.(?:mjs|wasm))$/.exec(path);
  if (engine) return join(WASM_DIR, "engines", engine[1]);
  if (path.split("/").includes("..")) return null;
  const built = join(BUILD_DIR, "site", path);
  return existsSync(built) ? built : null;
}
