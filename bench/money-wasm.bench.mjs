// The work of money_bench in the wasm build under node, on the same request
// bytes (bench/money/, written by money_bench), as ratios to native; then a
// keystroke's whole work outside the DOM for the appraisal page (20 flows
// read, computed and presented) and the aged balance (5,000 receivables of
// 500 customers read, computed and presented), against a 16 ms frame.
//   node --import tests/harness/register.mjs bench/money-wasm.bench.mjs DIR JSON
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { formats, financeEngine } from "/tools/_finance?v=1";
import * as aging from "/tools/aging-balance?v=1";
import * as npvIrr from "/tools/npv-irr?v=1";
import { figure, goal } from "./goal.mjs";

const [dir, jsonPath] = process.argv.slice(2);
const native = Object.fromEntries(JSON.parse(readFileSync(jsonPath, "utf8")).benchmarks.map((b) => [b.name, b.real_time]));
const finance = await financeEngine();
const format = formats("fr-FR");

// Best of the timed runs once warm (V8 tiers wasm up in the background).
function best(runs, work) {
  const warmUntil = performance.now() + 1000;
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
for (const [name, call, file] of [["npv-20", "orvane_finance_appraisal", "npv-20.json"], ["npv-20-several", "orvane_finance_appraisal", "npv-20-several.json"],
  ["aging-5000", "orvane_finance_aging", "aging-5000.json"]]) {
  const wasm = best(20, () => finance.callBytes(call, read(file)));
  figure(`money.${name}-wasm-ms`, wasm);
  figure(`money.${name}-native-ms`, native[name]);
  figure(`money.${name}-time-wasm-vs-native`, wasm / native[name]);
}

// A keystroke on the appraisal page: the fields' texts read, the engine called, the texts and table made.
const T = (module) => (key) => module.FR[key];
const project = JSON.parse(readFileSync(join(dir, "npv-20-several.json"), "utf8"));
const saisie = { investissement: "10000", taux: "8", periodes: "20", ...Object.fromEntries(project.flux.slice(1).map((flow, k) => ["flux" + (k + 1), String(flow)])) };
const keystroke = best(50, () => {
  const read = npvIrr.lire(saisie, T(npvIrr));
  const r = npvIrr.calculer(finance, read.demande);
  const context = { T: T(npvIrr), format, currency: "EUR", unit: "an", typed: {} };
  npvIrr.noteRecord(r, read.demande, npvIrr.presenter(r, read.demande, context), context);
});
goal("money.npv-20-keystroke-vs-16ms-frame", keystroke / 16, "<=", 1);

// A keystroke on the aged balance of 5,000 receivables: the rows read as typed text, computed, presented.
const receivables = JSON.parse(readFileSync(join(dir, "aging-5000.json"), "utf8"));
const rows = receivables.creances.map(({ client, montant, echeance }, i) => ({ client, reference: "F-" + i, montant: format.nf(montant, 2), echeance }));
const settings = { arrete: receivables.arrete, pas: "30", ...Object.fromEntries(receivables.provisions.map((rate, b) => ["provision" + b, String(rate)])) };
const balance = best(20, () => {
  const read = aging.lire(settings, rows, T(aging));
  aging.presenter(aging.calculer(finance, read.demande), read.demande, read.kept, { T: T(aging), format, currency: "EUR", tag: "fr-FR" });
});
figure("money.aging-5000-keystroke-ms", balance);
goal("money.aging-5000-keystroke-vs-16ms-frame", balance / 16, "<=", 1);
