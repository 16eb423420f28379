// Launch to painted home page, and proportional memory (PSS) of the program
// and all its processes, for the shell and for a minimal WebKitGTK window
// showing the same page from a custom scheme. Runs under Xvfb.
//   node bench/shell-startup.mjs SHELL REFERENCE SITE-DIRECTORY [RUNS]
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { figure, goal } from "./goal.mjs";

const [shell, reference, site, runs = "5"] = process.argv.slice(2);

function descendants(root) {
  const children = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch {
      // gone
    }
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

function pssKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
      if (match) total += Number(match[1]);
    } catch {
      // gone or not ours to read
    }
  }
  return total;
}

async function measure(command, args) {
  const home = mkdtempSync(join(tmpdir(), "orvane-bench-"));
  const env = { ...process.env, ORVANE_REPORT_PAINTED: "1", XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"), XDG_RUNTIME_DIR: home };
  const start = process.hrtime.bigint();
  const child = spawn(command, args, { env, stdio: ["ignore", "ignore", "pipe"] });
  const painted = await new Promise((resolve, reject) => {
    let text = "";
    child.stderr.on("data", (chunk) => {
      text += chunk;
      if (text.includes("orvane: painted")) resolve(Number(process.hrtime.bigint() - start) / 1e6);
    });
    child.on("exit", () => reject(new Error(`${command} exited: ${text}`)));
  });
  await sleep(1500); // settled
  const pss = pssKiB(descendants(child.pid));
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  return { painted, pss };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { shell: [], reference: [] };
await measure(shell, []); // warm the file cache once for both
await measure(reference, [site]);
for (let i = 0; i < Number(runs); i++) {
  results.shell.push(await measure(shell, []));
  results.reference.push(await measure(reference, [site]));
}
const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = { paintedMs: median(list.map((r) => r.painted)), pssMiB: median(list.map((r) => r.pss)) / 1024 };
}
console.log(JSON.stringify(summary));
console.log(`launch to painted: shell ${summary.shell.paintedMs.toFixed(0)} ms, reference ${summary.reference.paintedMs.toFixed(0)} ms, ratio ${(summary.shell.paintedMs / summary.reference.paintedMs).toFixed(2)}`);
// The shell's budgets: home page painted within 0.5 s of launch, all its processes under 250 MB.
goal("shell.launch-to-painted-ms", summary.shell.paintedMs, "<=", 500);
goal("shell.memory-mib", summary.shell.pssMiB, "<=", 250);
figure("shell.launch-to-painted-vs-minimal-webkit", summary.shell.paintedMs / summary.reference.paintedMs);
console.log(`PSS of all processes: shell ${summary.shell.pssMiB.toFixed(1)} MiB, reference ${summary.reference.pssMiB.toFixed(1)} MiB, ratio ${(summary.shell.pssMiB / summary.reference.pssMiB).toFixed(2)}`);
