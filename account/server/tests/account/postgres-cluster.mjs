// A private PostgreSQL cluster on a free loopback port in a temporary folder,
// run as the "postgres" user when this process is root (PostgreSQL refuses to
// run as root). For the API tests and the load run.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

// Resolves to { uri, stop() } once the cluster accepts connections. Tests
// run it without fsync; `durable` keeps it (the load run, as SQLite's FULL).
export async function startPostgresCluster({ durable = false } = {}) {
  const bin = ["18", "17", "16", "15", "14", "13"].map((v) => `/usr/lib/postgresql/${v}/bin`).find((d) => fs.existsSync(`${d}/initdb`));
  if (!bin) throw new Error("PostgreSQL server programs are not installed (Debian package postgresql)");
  const asRoot = process.getuid() === 0;
  const run = (program, args) =>
    asRoot ? execFileSync("runuser", ["-u", "postgres", "--", program, ...args], { stdio: "ignore" }) : execFileSync(program, args, { stdio: "ignore" });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-pg-"));
  if (asRoot) execFileSync("chown", ["postgres", dir]);
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const { port: p } = probe.address();
      probe.close(() => resolve(p));
    });
  });
  run(`${bin}/initdb`, ["-D", `${dir}/data`, "-U", "postgres", "-A", "trust", "--no-sync"]);
  const start = () => run(`${bin}/pg_ctl`, ["-D", `${dir}/data`, "-o", `-p ${port} -k ${dir} -c listen_addresses=127.0.0.1${durable ? "" : " -c fsync=off"}`, "-l", `${dir}/server.log`, "-w", "start"]);
  start();
  return {
    uri: `postgresql://postgres@127.0.0.1:${port}/postgres`,
    // An outage: the server stopped (its connections cut), then started again on the same data.
    pause: () => run(`${bin}/pg_ctl`, ["-D", `${dir}/data`, "-m", "fast", "-w", "stop"]),
    resume: start,
    stop() {
      try {
        run(`${bin}/pg_ctl`, ["-D", `${dir}/data`, "-m", "immediate", "-w", "stop"]);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    },
  };
}
