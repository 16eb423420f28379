// The mail merge of 5,000 records to one PDF and to a ZIP of PDFs, and a
// 2,000-box organisation chart's layout, SVG and PDF: the wasm build under
// node against the native engine (orvane-cli data), time and peak memory of
// each job measured in a process of its own (peak resident memory; for wasm,
// less that of a node process that loaded the engine and did nothing).
//   node --import tests/harness/register.mjs bench/mail-merge.bench.mjs
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { figure, goal } from "./goal.mjs";

const RECORDS = 5000;
const BOXES = 2000;

function template() {
  const body = "Sauf erreur de notre part, la facture {{Facture}} d’un montant de {{Montant}}, échue le {{Date}}, reste impayée à ce jour. ";
  return `Relance : facture impayée\n{{Société}}\nÀ l’attention de {{Nom}}\n\n${body.repeat(4)}\n\nPOUR RÉGULARISER\n- par virement\n- par chèque\n\n${body.repeat(3)}\nSalutations distinguées.`;
}

function table() {
  const rows = ["Nom;Société;Facture;Montant;Date"];
  // Every tenth name repeats, so that the archive's names are de-duplicated.
  for (let i = 0; i < RECORDS; i++) rows.push(`Client ${i % 10 === 0 ? 0 : i};Société ${i};F-${i};${(i * 3.7).toFixed(2)} €;15/01/2026`);
  return rows.join("\n");
}

function outline() {
  const lines = [];
  let depth = 0;
  for (let i = 0; i < BOXES; i++) {
    depth = i === 0 ? 0 : Math.max(1, Math.min(depth + ((i * 7919) % 3) - 1, 7));
    lines.push("  ".repeat(depth) + `Poste ${i} | rôle ${i}`);
  }
  return lines.join("\n");
}

// A job run in this process (the child): prints its time in ms and its peak memory in MiB.
async function job(name, dir) {
  const { loadEngine } = await import("/tools/_engine?v=1");
  const { generate, MergeError } = await import("/tools/mail-merge?v=1");
  const { FR, chartPdf, drawChart } = await import("/tools/org-chart?v=1");
  const { readFileSync } = await import("node:fs");
  const engine = await loadEngine("data", MergeError);
  const T = (key) => FR[key] ?? key;
  const read = (file) => readFileSync(join(dir, file), "utf8");
  const work = () => {
    if (name === "idle") return;
    if (name === "pdf1" || name === "pdfzip") {
      generate(engine, read("letter.txt"), { text: read("table.csv"), table: null }, name, "Nom", T, { now: 0, id: "0".repeat(32) });
    } else if (name === "org-svg") {
      drawChart(engine, read("outline.txt"), {}, T);
    } else {
      chartPdf(engine, read("outline.txt"), {}, T, 0, "0".repeat(32));
    }
  };
  // The first run includes the compilation of the engine's code by the
  // JavaScript engine; the best of three after it is the steady cost.
  let start = performance.now();
  work();
  const first = performance.now() - start;
  let ms = Infinity;
  for (let i = 0; i < 3; i++) {
    start = performance.now();
    work();
    ms = Math.min(ms, performance.now() - start);
  }
  console.log(JSON.stringify({ ms, first, mib: process.resourceUsage().maxRSS / 1024 }));
}

function wasm(name, dir) {
  const out = execFileSync(process.execPath, [...process.execArgv, fileURLToPath(import.meta.url), "--job", name, dir], { encoding: "utf8" });
  return JSON.parse(out.trim().split("\n").pop());
}

// orvane-cli under /usr/bin/time: elapsed seconds and peak resident KiB.
function native(args) {
  const cli = join(process.env.ORVANE_BUILD_DIR ?? "build", "bin", "orvane-cli");
  const run = spawnSync("/usr/bin/time", ["-f", "%e %M", cli, "data", ...args], { encoding: "utf8", env: { ...process.env, SOURCE_DATE_EPOCH: "0" } });
  if (run.status !== 0) throw new Error(`orvane-cli data ${args[0]}: ${run.stderr}`);
  const [seconds, kib] = run.stderr.trim().split("\n").pop().split(" ").map(Number);
  return { ms: seconds * 1000, mib: kib / 1024 };
}

async function main() {
  const dir = mkdtempSync(join(tmpdir(), "orvane-letters-"));
  try {
    writeFileSync(join(dir, "letter.txt"), template());
    writeFileSync(join(dir, "table.csv"), table());
    writeFileSync(join(dir, "outline.txt"), outline());
    const at = (file) => join(dir, file);
    const cases = [
      ["pdf1", ["mail-merge", at("letter.txt"), at("table.csv"), "-o", at("out.pdf")]],
      ["pdfzip", ["mail-merge", at("letter.txt"), at("table.csv"), "-o", at("out.zip"), "--name-column", "Nom"]],
      ["org-svg", ["org", at("outline.txt"), "-o", at("org.svg")]],
      ["org-pdf", ["org", at("outline.txt"), "-o", at("org.pdf")]],
    ];
    const idle = wasm("idle", dir).mib;
    for (const [name, args] of cases) {
      const w = wasm(name, dir);
      w.mib -= idle;
      const n = native(args);
      const area = name.startsWith("org") ? `org.${BOXES}-${name.slice(4)}` : `merge.${name}-${RECORDS}`;
      figure(`${area}-wasm-first-ms`, w.first);
      figure(`${area}-wasm-ms`, w.ms);
      figure(`${area}-native-ms`, n.ms);
      figure(`${area}-wasm-peak-mib`, w.mib);
      figure(`${area}-native-peak-mib`, n.mib);
      // The native figure includes the process's start and the reading of the files (a few ms).
      goal(`${area}-time-wasm-vs-native`, w.ms / n.ms, "<=", 1.5);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === "--job") await job(process.argv[3], process.argv[4]);
else await main();
