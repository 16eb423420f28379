// npv-irr on a French page, in a DOM, against the real wasm engine: the worked
// project, a single sign change whose rate lies outside the scanned range,
// several rates, and no rate at all.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installToolPage, type } from "./page.mjs";

installToolPage("fr", "npv-irr");
const { FR, noteRecord, presenter } = await import("/tools/npv-irr?v=1");
const { formats } = await import("/tools/_finance?v=1");
const { financeEngine } = await import("/tools/_finance?v=1");
const { composerNote } = await import("/tools/_note?v=1");

const host = document.getElementById("tool");
const $ = (selector) => host.querySelector(selector);
const plain = (text) => text.replace(/[\u00a0\u202f]/g, " ").replace(/\u2212/g, "-");
const field = (name) => $(`[name=${name}]`);
const shown = () => plain(host.querySelector(".fin-result").textContent);
const summary = () => Object.fromEntries([...host.querySelectorAll(".fin-kv dt")].map((dt) => [plain(dt.textContent), plain(dt.nextElementSibling.textContent)]));
const flows = (investment, ...values) => {
  type(field("periodes"), String(values.length));
  type(field("investissement"), String(investment));
  values.forEach((value, k) => type(field("flux" + (k + 1)), String(value)));
};

test("the worked project: value destroyed at 8 %, one rate of 7.714 %, discounted payback never reached", () => {
  assert.match(shown(), /^Valeur actuelle nette de -63,62 € au taux de 8,000 % : le projet détruit de la valeur/);
  assert.match(shown(), /Le taux de rentabilité interne est de 7,714 %\./);
  const s = summary();
  assert.equal(s["Indice de profitabilité"], "0,9936");
  assert.equal(s["Délai de récupération simple"], "3,33 ans");
  assert.equal(s["Délai de récupération actualisé"], "jamais atteint");
  assert.ok(shown().includes(FR.cautionUnique));
  // Flow fields beyond the count are hidden; the table has a row per period and the totals.
  assert.equal([...host.querySelectorAll("[name^=flux]")].filter((input) => !input.closest(".field").hidden).length, 4);
  assert.equal(host.querySelectorAll(".fin-table tbody tr").length, 5);
});

test("one sign change always has its rate, even beyond +1 000 % or near −100 %", () => {
  for (const [flow, rate] of [[1600, "1 500,000 %"], [5, "-95,000 %"]]) {
    flows(100, flow);
    assert.match(shown(), new RegExp(`Le taux de rentabilité interne est de ${rate}\\.`), String(flow));
    assert.ok(shown().includes(FR.cautionUnique), String(flow));
  }
});

test("several rates are all listed; none is said as it is", () => {
  flows(100, 230, -132);
  assert.ok(shown().includes("Cette séquence de flux présente 2 taux de rentabilité interne : 10,00 % et 20,00 %."));
  assert.match(shown(), /Attention : cette séquence change de signe 2 fois et présente 2 taux/);
  // Two sign changes and no root in the range: "none between −90 % and +1 000 %", not "none at all".
  flows(100, 150, -100);
  assert.equal(summary()["Taux de rentabilité interne"], "aucun entre -90 % et +1 000 %");
  assert.ok(shown().includes(plain(FR.cautionNone)));
  // A single sign: no rate at any discount rate.
  flows(0, 3000, 3000);
  assert.equal(summary()["Taux de rentabilité interne"], "aucun");
  assert.ok(shown().includes(FR.cautionNoChange));
  assert.equal(summary()["Indice de profitabilité"], "—");
  type(field("taux"), "-100");
  assert.equal(shown(), FR.invalid);
  type(field("taux"), "8");
});

test("the note names the search on the whole range for a single sign change, and 'non unique' for several", async () => {
  const engine = await financeEngine();
  const T = (key) => FR[key];
  const format = formats("fr-FR");
  const context = { T, format, currency: "EUR", unit: "an", typed: {} };
  const record = (flux) => {
    const demande = { flux, taux: 8 };
    const r = engine.callJson("orvane_finance_appraisal", demande);
    return noteRecord(r, demande, presenter(r, demande, context), context);
  };
  const single = record([-100, 1600]).etapes.find((step) => step.libelle === FR.stepIrr);
  assert.match(single.expression, /tout l'intervalle ouvert au-delà de −100 %/);
  assert.equal(plain(single.resultat), "1 500,000 %");
  assert.equal(record([-100, 230, -132]).etapes.find((step) => step.libelle === FR.stepIrr).resultat, FR.notUnique);
  // The paperwork engine composes the note of each kind of record.
  for (const flux of [[-100, 1600], [-100, 230, -132], [0, 10, 10]]) {
    const note = await composerNote(record(flux), { locale: "fr", now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
    assert.equal(String.fromCharCode(...note.bytes.slice(0, 5)), "%PDF-", String(flux));
    assert.deepEqual(note.unprintable, [], String(flux));
  }
});
