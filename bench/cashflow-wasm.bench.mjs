// The 50-line cash-flow plan in the wasm build under node, on the request of
// cashflow_bench (bench/cashflow/plan-50.json): the engine's plan and
// workbook as ratios to native, and a keystroke's work as the page does it
// (reading the 50 lines' texts, the plan, the table's texts) against a 16 ms
// frame. The table's layout in the shell is not included.
//   node --import tests/harness/register.mjs bench/cashflow-wasm.bench.mjs REQUEST JSON
import { readFileSync } from "node:fs";

import { financeEngine, formats } from "/tools/_finance?v=1";
import { FR, calculer, lire, presenter } from "/tools/cashflow-plan?v=1";
import { figure, goal } from "./goal.mjs";

const [requestPath, jsonPath] = process.argv.slice(2);
const native = Object.fromEntries(JSON.parse(readFileSync(jsonPath, "utf8")).benchmarks.map((b) => [b.name, b.real_time]));
const engine = await financeEngine();
const requestBytes = new Uint8Array(readFileSync(requestPath));
const request = JSON.parse(new TextDecoder().decode(requestBytes));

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

// What the page reads on a keystroke: the settings and the lines as the fields hold them.
const text = (value) => String(value).replace(".", ",");
const saisie = {
  premierMois: "0", annee: "2027", solde: text(request.solde), delaiClients: String(request.delaiClients), delaiFournisseurs: String(request.delaiFournisseurs),
  tva: text(request.tva), declaration: request.declaration, decouvert: text(request.decouvert),
  pretMontant: text(request.pret.montant), pretTaux: text(request.pret.taux), pretDuree: String(request.pret.duree),
  recurrentes: request.recurrentes.map((line) => ({ ...line, montant: text(line.montant), croissance: text(line.croissance), debut: String(line.debut) })),
  ponctuelles: request.ponctuelles.map((line) => ({ ...line, montant: text(line.montant), mois: String(line.mois) })),
};
const T = (key) => FR[key];
const format = { ...formats("fr-FR"), tag: "fr-FR" };
const keystroke = () => {
  const read = lire(saisie, T, "fr");
  return presenter(calculer(engine, read.demande), read.debut, T, format);
};
if (keystroke().rows.length !== 8) throw new Error("the plan's table is not the page's");

const plan = best(50, () => engine.callBytes("orvane_finance_cashflow", requestBytes));
const workbook = best(20, () => engine.callBytes("orvane_finance_cashflow_xlsx", requestBytes));
const key = best(50, keystroke);
figure("cashflow.plan-50-wasm-ms", plan);
figure("cashflow.plan-50-native-ms", native["plan-50"]);
figure("cashflow.workbook-50-wasm-ms", workbook);
figure("cashflow.workbook-50-native-ms", native["workbook-50"]);
figure("cashflow.keystroke-50-ms", key);
// The plan call is small: the boundary's fixed cost and numbers written as JavaScript writes them dominate it.
figure("cashflow.plan-50-time-wasm-vs-native", plan / native["plan-50"]);
goal("cashflow.workbook-50-time-wasm-vs-native", workbook / native["workbook-50"], "<=", 1.5);
goal("cashflow.keystroke-50-vs-frame", key / 16, "<=", 1);
