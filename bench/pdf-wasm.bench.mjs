// The work of pdf_bench in the wasm build under node, on the same files, and
// its ratios to native and to qpdf: load and count 2,000 pages, merge 20 ×
// 200, split 1,000 (in one call, and with one call per page; and the files
// left unwritten), compose a 10,000-row table; then peak memory of an intact
// copy at three sizes, each in a node process of its own.
//   node --import tests/harness/register.mjs bench/pdf-wasm.bench.mjs DIR JSON NATIVE
// JSON is pdf_bench's output of the run just before; NATIVE is pdf_bench
// itself, run again (our engine only) before each further pass of the wasm
// work: these machines go through slower and faster spells of a minute or
// so, and each side's best over the alternating passes keeps one spell from
// deciding a ratio.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { assemble, loadPdf, split } from "/tools/_pdfkit?v=1";
import { buildPdf, drawTable, Page } from "/tools/_pdfpage?v=1";
import { figure, goal } from "./goal.mjs";

// A child of this script (--peak FILE): peak memory of one intact copy, printed as JSON.
if (process.argv[2] === "--peak") {
  const doc = await loadPdf(new Uint8Array(readFileSync(process.argv[3])));
  const { bytes } = await assemble(doc.pages.map((_, page) => ({ doc, page })));
  doc.free();
  console.log(JSON.stringify({ peakMiB: process.resourceUsage().maxRSS / 1024, out: bytes.length }));
  process.exit(0);
}
const [dir, jsonPath, nativeProgram] = process.argv.slice(2);
const PASSES = 3;

// Each benchmark's best round in pdf_bench's JSON files, in milliseconds ("name/who/…").
const native = {};
function readNative(path) {
  for (const b of JSON.parse(readFileSync(path, "utf8")).benchmarks) {
    const name = b.name.split("/").slice(0, 2).join("/");
    native[name] = Math.min(native[name] ?? Infinity, b.real_time);
  }
}
readNative(jsonPath);

// Best of `runs` once warm: V8 compiles wasm in two tiers, and its optimised
// code takes over function by function as they get hot (in the background:
// slow on a busy machine), so each work first runs untimed for at least
// 1.5 s and 3 times. `cold` keeps the first run's time.
const cold = {};
async function best(runs, name, work) {
  const warmUntil = performance.now() + 1500;
  for (let i = 0; i < 3 || performance.now() < warmUntil; i++) {
    const start = performance.now();
    await work();
    if (i === 0) cold[name] ??= performance.now() - start;
  }
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}
const read = (name) => new Uint8Array(readFileSync(join(dir, name)));

const wasm = {};
async function wasmPass() {
  const pass = {};
  pass.load_count_2000 = await best(5, "load_count_2000", async () => {
    const doc = await loadPdf(read("p2000.pdf"));
    if (doc.pageCount !== 2000) throw new Error("page count");
    doc.free();
  });
  pass.merge_20x200 = await best(3, "merge_20x200", async () => {
    const docs = [];
    for (let i = 0; i < 20; i++) docs.push(await loadPdf(read("p200.pdf")));
    const { bytes } = await assemble(docs.flatMap((doc) => doc.pages.map((_, page) => ({ doc, page }))));
    writeFileSync(join(dir, "merged-wasm.pdf"), bytes);
    for (const doc of docs) doc.free();
  });
  // Split in one engine call, and (for comparison in the same run) with one
  // assemble call per page, as before there was a split call.
  async function splitInto(out, files) {
    rmSync(out, { recursive: true, force: true });
    mkdirSync(out);
    const doc = await loadPdf(read("p1000.pdf"));
    const written = await files(doc);
    written.forEach((bytes, page) => writeFileSync(join(out, `page-${page + 1}.pdf`), bytes));
    doc.free();
  }
  pass.split_1000 = await best(3, "split_1000", () => splitInto(join(dir, "split-wasm"), async (doc) =>
    (await split(doc, doc.pages.map((_, page) => [page]))).map((f) => f.bytes)));
  pass.split_1000_per_page = await best(3, "split_1000_per_page", () => splitInto(join(dir, "split-wasm-per-page"),
    async (doc) => {
      const files = [];
      for (let page = 0; page < doc.pageCount; page++) files.push((await assemble([{ doc, page }])).bytes);
      return files;
    }));
  {
    const doc = await loadPdf(read("p1000.pdf"));
    const onePerPage = doc.pages.map((_, page) => [page]);
    pass.split_1000_unwritten = await best(3, "split_1000_unwritten", () => split(doc, onePerPage));
    doc.free();
  }
  pass.compose_table_10000_rows = await best(10, "compose_table_10000_rows", async () => {
    const pages = [new Page()];
    const rows = Array.from({ length: 10000 }, (_, i) => [
      `2026-01-${(i % 28) + 1}`, `Opération numéro ${i}`, `${(i * 7) % 1000},00 €`]);
    drawTable(pages, {
      columns: [{ label: "Date", w: 1 }, { label: "Libellé", w: 3 }, { label: "Montant", w: 1, align: "right" }],
      rows, newPage: () => new Page(),
    });
    await buildPdf(pages);
    tablePages = pages.length;
  });
  for (const [name, ms] of Object.entries(pass)) wasm[name] = Math.min(wasm[name] ?? Infinity, ms);
}
let tablePages = 0;
const nativeAgain = join(dir, "pdf-native-again.json");
for (let round = 0; round < PASSES; round++) {
  if (round > 0) {
    execFileSync(nativeProgram, ["--benchmark_filter=/orvane", `--benchmark_out=${nativeAgain}`, "--benchmark_out_format=json"],
      { stdio: "ignore" });
    readNative(nativeAgain);
  }
  await wasmPass();
}

// The native work each wasm work is compared with.
const nativeOf = (name) => name.replace(/_per_page$/, "");
console.log(`times in ms, best of ${PASSES} alternating passes: wasm under node (warm; first run), native, qpdf`);
for (const [name, ms] of Object.entries(wasm)) {
  const q = native[`${nativeOf(name)}/qpdf`];
  console.log(`${name.padEnd(26)} wasm ${ms.toFixed(1).padStart(8)} (${cold[name].toFixed(1).padStart(8)})` +
    `   native ${native[`${nativeOf(name)}/orvane`].toFixed(1).padStart(8)}` +
    (q ? `   qpdf ${q.toFixed(1).padStart(8)}` : name.startsWith("compose") ? `   (${tablePages} pages)` : ""));
}
const key = (name) => name.replaceAll("_", "-");
// Merging and splitting large files at least as fast as qpdf, natively; loading is followed.
for (const name of ["load_count_2000", "merge_20x200", "split_1000"]) {
  const ratio = native[`${name}/orvane`] / native[`${name}/qpdf`];
  if (name === "load_count_2000") figure(`pdf.${key(name)}-time-vs-qpdf`, ratio);
  else goal(`pdf.${key(name)}-time-vs-qpdf`, ratio, "<=", 1.0);
}
for (const name of Object.keys(wasm)) goal(`pdf.${key(name)}-time-wasm-vs-native`, wasm[name] / native[`${nativeOf(name)}/orvane`], "<=", 1.5);
for (const name of Object.keys(wasm)) {
  const q = native[`${nativeOf(name)}/qpdf`];
  if (q) figure(`pdf.${key(name)}-time-wasm-vs-qpdf`, wasm[name] / q);
}

console.log("peak memory of an intact copy (wasm under node, one process each)");
console.log(`${"pages".padStart(8)} ${"file MB".padStart(10)} ${"peak MiB".padStart(10)}`);
const script = fileURLToPath(import.meta.url);
for (const [pages, name] of [[1000, "p1000.pdf"], [2000, "p2000.pdf"], [4000, "p4000.pdf"]]) {
  const file = join(dir, name);
  const { peakMiB } = JSON.parse(execFileSync(process.execPath, [...process.execArgv, script, "--peak", file], {
    encoding: "utf8",
  }));
  console.log(`${String(pages).padStart(8)} ${(statSync(file).size / 1e6).toFixed(2).padStart(10)} ${peakMiB.toFixed(1).padStart(10)}`);
}
