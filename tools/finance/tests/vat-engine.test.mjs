// The finance engine's VAT call through _engine.js, against the real wasm
// build: the same table of cases as the native tests, so both builds agree.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { loadEngine } from "/tools/_engine?v=1";
import { FinanceError, INPUT_CODES } from "/tools/vat-calc?v=1";
import { ENGINE_FRENCH } from "../../../tests/harness/engine-messages.mjs";

const CASES = JSON.parse(readFileSync(new URL("../engine/tests/vat-cases.json", import.meta.url), "utf8"));
const engine = await loadEngine("finance", FinanceError);
const call = (request) => engine.callText("orvane_finance_vat", typeof request === "string" ? request : JSON.stringify(request));

test("the shared cases give the same answer, to the character, as natively", () => {
  for (const { name, request, answer } of CASES.results) {
    // JSON.stringify writes numbers as JavaScript does: the engine's text must match it exactly.
    assert.equal(call(request), JSON.stringify(answer), name);
  }
});

test("incomplete or invalid input raises the finance error kind with its code and French sentence", () => {
  for (const { request, code } of CASES.errors) {
    assert.throws(
      () => call(request),
      (error) => {
        assert.ok(error instanceof FinanceError, JSON.stringify(request));
        assert.equal(error.code, code, JSON.stringify(request));
        // Outside a page there is no dictionary: the message is the engine's French sentence.
        assert.equal(error.message, ENGINE_FRENCH["vat-calc"][code]);
        return true;
      },
    );
  }
  // Every sentence the page may show for an input code is one the engine can raise.
  const raised = new Set(CASES.errors.map(({ code }) => code));
  for (const code of INPUT_CODES) assert.ok(raised.has(code), code);
});

test("the wasm arithmetic is the page's JavaScript arithmetic, bit for bit", () => {
  const cents = (v) => Math.round((v + Number.EPSILON) * 100) / 100;
  // Through JSON, as the engine's answer travels (−0 is written 0).
  const same = (actual, expected, message) => assert.deepEqual(actual, JSON.parse(JSON.stringify(expected)), message);
  const amounts = [0.01, 0.045, 1, 9.99, 19.99, 33.33, 99.995, 1000, 1234.56, 87654.321, 1e9 + 0.005, -42.42];
  const rates = [0, 2.1, 2.6, 5, 5.5, 6, 7.7, 8, 8.1, 10, 12, 14, 17, 19.6, 20, 21, 33.333, 100];
  for (const montant of amounts) {
    for (const taux of rates) {
      const t = taux / 100;
      const added = JSON.parse(call({ mode: "ajouter", montant, taux }));
      const ttc = montant * (1 + t);
      same(added.exact, { ht: montant, tva: ttc - montant, ttc }, `${montant} + ${taux} %`);
      same(added.affiche, { ht: cents(montant), tva: cents(cents(ttc) - cents(montant)), ttc: cents(ttc) });

      const removed = JSON.parse(call({ mode: "retirer", montant, taux }));
      const ht = montant / (1 + t);
      const wrong = montant * (1 - t);
      same(removed.exact, { ht, tva: montant - ht, ttc: montant }, `${montant} − ${taux} %`);
      same(removed.raccourci.exact, { ht: wrong, tva: montant - wrong, ecart: ht - wrong });
      same(removed.raccourci.affiche, {
        ht: cents(wrong),
        tva: cents(cents(montant) - cents(wrong)),
        ecart: cents(cents(ht) - cents(wrong)),
      });
    }
  }
});
