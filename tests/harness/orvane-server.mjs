// Starts the real orvane-server of the build on a free loopback port, for the
// tests of the server itself and of the web deployment.
import { spawn } from "node:child_process";
import { join } from "node:path";

import { BUILD_DIR } from "./addresses.mjs";

export const SERVER_PROGRAM = join(BUILD_DIR, "bin", "orvane-server");

/**
 * Runs the server with `args` (the port is chosen by the system) and resolves
 * once it has printed its address: { child, origin, port, exited, log() }.
 * `exited` resolves to { code, signal }; `log()` is what it wrote on stderr.
 * `prefix` is a command that runs the server (in its own mount namespace…),
 * `env` its environment.
 */
export async function startOrvaneServer(args, { timeoutMs = 15_000, prefix = [], env } = {}) {
  const command = [...prefix, SERVER_PROGRAM, "--port", "0", ...args];
  const child = spawn(command[0], command.slice(1), { stdio: ["ignore", "pipe", "pipe"], env: env ?? process.env });
  let log = "";
  child.stderr.setEncoding("utf8").on("data", (d) => (log += d));
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const origin = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`no address line: ${log}`)), timeoutMs);
    child.stdout.setEncoding("utf8").on("data", (d) => {
      out += d;
      const m = out.match(/^orvane-server: listening on (http:\/\/127\.0\.0\.1:\d+)\/$/m);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`server exited (${code}): ${log}`));
    });
  });
  return { child, origin, port: Number(new URL(origin).port), exited, log: () => log };
}
