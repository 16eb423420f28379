// The administrative documents in the wasm build under node, on the requests
// letters_bench wrote (bench/letters/): the preview round trip of a keystroke
// (the page's state to the engine, the document and its text back, as
// _admin's composeDocument does) for a 60-row table, a 20 KB paragraph and a
// 5,000-character unbroken word, each against a 16 ms frame; and the PDF of
// the 600-instalment schedule, as a ratio to native.
//   node --import tests/harness/register.mjs bench/letters-wasm.bench.mjs DIR JSON
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { adminEngine, composeDocument, renderDocumentPdf } from "/tools/_admin?v=1";
import { figure, goal } from "./goal.mjs";

const [dir, jsonPath] = process.argv.slice(2);
const native = Object.fromEntries(JSON.parse(readFileSync(jsonPath, "utf8")).benchmarks.map((b) => [b.name, b.real_time]));
const engine = await adminEngine();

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

const read = (name) => JSON.parse(readFileSync(join(dir, name), "utf8"));
for (const name of ["table-60", "paragraph-20k", "word-5000"]) {
  const request = read(`${name}.json`);
  const ms = best(20, () => composeDocument(engine, request.tool, request.state, { words: request.words, today: request.today, locale: "fr" }));
  goal(`letters.preview-${name}-keystroke-ms`, ms, "<=", 16);
  figure(`letters.preview-${name}-time-wasm-vs-native`, ms / native[`preview-${name}`]);
}
const pdf = read("pdf-600.json");
const wasm = best(10, () => renderDocumentPdf(engine, pdf, { now: new Date(pdf.now * 1000), id: pdf.id }));
figure("letters.pdf-600-wasm-ms", wasm);
figure("letters.pdf-600-native-ms", native["pdf-600"]);
goal("letters.pdf-600-time-wasm-vs-native", wasm / native["pdf-600"], "<=", 1.5);
