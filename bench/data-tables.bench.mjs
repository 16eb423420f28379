// The data tools on tables, natively (orvane-cli data …, process start and
// file reading included) and in the wasm build under node (the pages' engine
// calls), as ratios in one run:
// - keyed comparison of two 200,000-row × 20-column CSV files;
// - a pivot of a 500,000-row workbook, beside python3-pandas' pivot_table on
//   the same rows (read_csv of the CSV export, then the pivot);
// - a bar chart of 5,000 categories × 5 series;
// - CSV to JSON of a 50 MB file: time and peak memory (measured first, while
//   the engine's heap holds nothing else).
//   node --import tests/harness/register.mjs bench/data-tables.bench.mjs ORVANE-CLI
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { loadEngine } from "/tools/_engine?v=1";
import { writeXlsx } from "/tools/_ooxml?v=1";
import { tableFrame } from "/tools/_tables?v=1";
import { figure, goal } from "./goal.mjs";

const [cli] = process.argv.slice(2);
const dir = mkdtempSync(join(tmpdir(), "orvane-data-bench-"));
// The engine's memory, caught as the loader instantiates the module (it never
// shrinks, so its size after a call is the peak so far).
let memory = null;
const { Instance } = WebAssembly;
WebAssembly.Instance = function (...args) {
  const instance = new Instance(...args);
  memory = Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory);
  return instance;
};
const engine = await loadEngine("data");

const seconds = (run) => {
  const start = performance.now();
  run();
  return (performance.now() - start) / 1000;
};
// Native time and peak memory of one command line, through GNU time (status 1
// is a comparison that found differences: the work still ran to its end).
function native(args) {
  let run;
  const time = seconds(() => (run = spawnSync("/usr/bin/time", ["-f", "%M", cli, ...args], { stdio: ["ignore", "ignore", "pipe"], maxBuffer: 1 << 26 })));
  if (run.status !== 0 && run.status !== 1) throw new Error(`${args.join(" ")}: ${run.stderr}`);
  return { time, peakMiB: Number(run.stderr.toString().trim().split("\n").pop()) / 1024 };
}
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

try {
  // ---- CSV to JSON of a 50 MB file ------------------------------------------------
  {
    const next = random(4);
    const lines = ["id;nom;code;montant;actif;note"];
    let size = 0;
    for (let r = 0; size < 50 * 2 ** 20; r++) {
      const line = `${r};Nom ${r};0${Math.floor(next() * 1e4)};${(next() * 1e5).toFixed(2).replace(".", ",")};${next() > 0.5 ? "vrai" : "faux"};"texte; avec ""guillemets"""`;
      size += line.length + 1;
      lines.push(line);
    }
    const text = lines.join("\n");
    writeFileSync(join(dir, "big.csv"), text);
    const nativeRun = native(["data", "csv-to-json", join(dir, "big.csv")]);
    const request = tableFrame({ direction: "c2j", sep: "auto", header: true, typed: true }, new TextEncoder().encode(text));
    const wasmTime = seconds(() => new TextDecoder().decode(engine.callFrame("orvane_data_convert", request).rest()));
    const heap = memory?.buffer.byteLength ?? NaN;
    figure("data.csv-to-json-50mb-native-seconds", nativeRun.time);
    figure("data.csv-to-json-50mb-native-peak-mib", nativeRun.peakMiB);
    figure("data.csv-to-json-50mb-wasm-seconds", wasmTime);
    figure("data.csv-to-json-50mb-wasm-heap-mib", heap / 2 ** 20);
    figure("data.csv-to-json-50mb-node-peak-mib", process.resourceUsage().maxRSS / 1024);
    goal("data.csv-to-json-50mb-time-wasm-vs-native", wasmTime / nativeRun.time, "<=", 1.5);
  }

  // ---- keyed comparison, 200,000 × 20 ------------------------------------------
  {
    const next = random(1);
    const header = Array.from({ length: 20 }, (_, i) => `c${i}`).join(";");
    const rows = [];
    for (let r = 0; r < 200000; r++) rows.push([`K${r}`, ...Array.from({ length: 19 }, () => (next() * 1e4).toFixed(2))]);
    const a = [header, ...rows.map((r) => r.join(";"))].join("\n");
    for (let i = 0; i < 2000; i++) rows[Math.floor(next() * rows.length)][1 + Math.floor(next() * 19)] = "changed";
    rows.reverse();
    const b = [header, ...rows.map((r) => r.join(";"))].join("\n");
    writeFileSync(join(dir, "a.csv"), a);
    writeFileSync(join(dir, "b.csv"), b);
    const nativeTime = native(["data", "diff", join(dir, "a.csv"), join(dir, "b.csv"), "--key", "c0"]).time;
    const frame = tableFrame({ nameA: "a.csv", nameB: "b.csv", mode: "key", key: 0 }, new TextEncoder().encode(a), new TextEncoder().encode(b));
    let answer;
    const wasmTime = seconds(() => (answer = engine.callJson("orvane_data_compare", frame)));
    figure("data.compare-200k-native-seconds", nativeTime);
    figure("data.compare-200k-wasm-seconds", wasmTime);
    figure("data.compare-200k-changed-cells", answer.counts.diffs);
    goal("data.compare-200k-time-wasm-vs-native", wasmTime / nativeTime, "<=", 1.5);
  }

  // ---- pivot of a 500,000-row workbook, beside pandas --------------------------
  {
    const next = random(2);
    const regions = ["Nord", "Sud", "Est", "Ouest", "Centre", "Île-de-France"];
    const rows = [["region", "annee", "montant"]];
    for (let r = 0; r < 500000; r++) rows.push([regions[Math.floor(next() * 6)], 2020 + Math.floor(next() * 6), Math.round(next() * 1e6) / 100]);
    writeFileSync(join(dir, "p.xlsx"), await writeXlsx({ title: "p", sheets: [{ name: "Data", rows }] }));
    const csv = rows.map((r) => r.join(";")).join("\n");
    writeFileSync(join(dir, "p.csv"), csv);
    const args = ["--rows", "region", "--columns", "annee", "--values", "montant", "--agg", "sum"];
    const onWorkbook = native(["data", "pivot", join(dir, "p.xlsx"), ...args]);
    const onCsv = native(["data", "pivot", join(dir, "p.csv"), ...args]);
    const pandasProgram = `import sys, time
import pandas as pd
start = time.perf_counter()
df = pd.read_csv(sys.argv[1], sep=";")
pd.pivot_table(df, index="region", columns="annee", values="montant", aggfunc="sum", margins=True)
print(time.perf_counter() - start)`;
    const pandas = Number(execFileSync("/usr/bin/python3", ["-c", pandasProgram, join(dir, "p.csv")]).toString());
    const bytes = readFileSync(join(dir, "p.xlsx"));
    const frame = tableFrame({ name: "p.xlsx", rowField: 0, colField: 1, valueField: 2, op: "sum" }, bytes);
    const wasmTime = seconds(() => engine.callJson("orvane_data_pivot", frame));
    figure("data.pivot-500k-workbook-native-seconds", onWorkbook.time);
    figure("data.pivot-500k-workbook-wasm-seconds", wasmTime);
    figure("data.pivot-500k-csv-native-seconds", onCsv.time);
    figure("data.pivot-500k-csv-pandas-seconds", pandas);
    figure("data.pivot-500k-csv-time-vs-pandas", onCsv.time / pandas);
    goal("data.pivot-500k-workbook-time-wasm-vs-native", wasmTime / onWorkbook.time, "<=", 1.5);
  }

  // ---- a chart of 5,000 categories × 5 series ----------------------------------
  {
    const next = random(3);
    const lines = ["k;a;b;c;d;e"];
    for (let r = 0; r < 5000; r++) lines.push([`C${r}`, ...Array.from({ length: 5 }, () => Math.round(next() * 1000))].join(";"));
    const text = lines.join("\n");
    writeFileSync(join(dir, "c.csv"), text);
    const nativeRun = native(["data", "chart", join(dir, "c.csv"), "--kind", "bar", "-o", join(dir, "c.svg")]);
    let svg = 0;
    const wasmTime = seconds(() => (svg = engine.callJson("orvane_data_chart", JSON.stringify({ text, kind: "bar", width: 2400, height: 1600 })).svg.length));
    figure("data.chart-5000x5-native-seconds", nativeRun.time);
    figure("data.chart-5000x5-wasm-seconds", wasmTime);
    figure("data.chart-5000x5-svg-mib", svg / 2 ** 20);
    goal("data.chart-5000x5-time-wasm-vs-native", wasmTime / nativeRun.time, "<=", 1.5);
  }

} finally {
  rmSync(dir, { recursive: true, force: true });
}
