// The work of finance_bench in the wasm build under node, on the same request
// bytes (bench/finance/, written by finance_bench), and its ratios to native:
// a 1,200-period schedule, the rate solver over 1,200 flows, the CSV of
// 100,000 rows, the table PDF of 5,000 rows and a 1,000-step note.
//   node --import tests/harness/register.mjs bench/finance-wasm.bench.mjs DIR JSON
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { loadEngine } from "/tools/_engine?v=1";
import { figure, goal } from "./goal.mjs";

const [dir, jsonPath] = process.argv.slice(2);
const native = Object.fromEntries(JSON.parse(readFileSync(jsonPath, "utf8")).benchmarks.map((b) => [b.name, b.real_time]));
const finance = await loadEngine("finance");
const paperwork = await loadEngine("paperwork");

// Best of the timed runs once warm (V8 tiers wasm up in the background).
function best(runs, work) {
  const warmUntil = performance.now() + 1500;
  for (let i = 0; i < 3 || performance.now() < warmUntil; i++) work();
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const read = (name) => new Uint8Array(readFileSync(join(dir, name)));
const WORK = [
  ["schedule-1200", 20, () => finance.callBytes("orvane_finance_schedule", read("schedule-1200.json"))],
  ["solver-1200", 20, () => finance.callBytes("orvane_finance_apr", read("apr-1200.json"))],
  ["csv-100k", 5, () => finance.callBytes("orvane_finance_table_csv", read("csv-100k.json"))],
  ["table-pdf-5000", 5, () => finance.callBytes("orvane_finance_table_pdf", read("pdf-5000.json"))],
  ["note-1000", 5, () => paperwork.callBytes("orvane_paperwork_note", read("note-1000.bin"))],
];
// The table PDF is held to the PDF engine's rule (wasm within 1.5× of
// native); the other ratios are followed: the small calls are dominated by
// the boundary's fixed cost and by numbers written as JavaScript writes them.
for (const [name, runs, work] of WORK) {
  const wasm = best(runs, work);
  figure(`finance.${name}-wasm-ms`, wasm);
  figure(`finance.${name}-native-ms`, native[name]);
  if (name === "table-pdf-5000") goal(`finance.${name}-time-wasm-vs-native`, wasm / native[name], "<=", 1.5);
  else figure(`finance.${name}-time-wasm-vs-native`, wasm / native[name]);
}
