// vat-calc on a French page, in a DOM, against the real wasm engine.
import assert from "node:assert/strict";
import { test } from "node:test";

import { ENGINE_FRENCH } from "../../../tests/harness/engine-messages.mjs";
import { installToolPage, type } from "./page.mjs";

installToolPage("fr", "vat-calc");
const { FR } = await import("/tools/vat-calc?v=1");

const host = document.getElementById("tool");
const $ = (selector) => host.querySelector(selector);
const fields = { mode: $("select[name=mode]"), montant: $("input[name=montant]"), taux: $("input[name=taux]"), preset: $("select[name=preset]") };
const figures = () => [...host.querySelectorAll(".stat .v")].map((node) => node.textContent);
// French groups thousands with a narrow no-break space.
const nb = (text) => text.replace(/(\d) (\d)/g, "$1\u202f$2");

test("the form opens on 1000 excluding tax at 20 %, computed", () => {
  for (const [name, node] of Object.entries(fields)) assert.ok(node, name);
  assert.equal(fields.preset.value, "countryFR:0");
  assert.equal($(".result-lead").textContent, nb("1 000,00 HT + 200,00 de TVA à 20 % = 1 200,00 TTC."));
  assert.deepEqual(figures(), [nb("1 000,00"), "200,00", nb("1 200,00")]);
  assert.equal($(".out").textContent, nb("TTC = HT × (1 + taux) = 1 000,00 × 1,2 = 1 200,00\nTVA = TTC − HT = 1 200,00 − 1 000,00 = 200,00"));
  assert.equal($(".warning"), null);
  assert.equal(host.querySelector("label").textContent, FR.mode);
});

test("removing VAT recomputes on input and warns with the wrong subtraction", () => {
  type(fields.mode, "retirer");
  type(fields.montant, "1 200");
  assert.equal($("label[for=" + fields.montant.id + "]").textContent, FR.amountIncl);
  assert.deepEqual(figures(), [nb("1 000,00"), "200,00", nb("1 200,00")]);
  assert.equal($(".result-lead").textContent, nb("Sur 1 200,00 TTC, la TVA à 20 % représente 200,00 : le montant hors taxe est de 1 000,00."));
  const warning = $(".warning").textContent;
  assert.match(warning, new RegExp(nb("1 200,00 × \\(1 − 20 %\\) = 960,00, soit 40,00 de moins que le vrai HT \\(1 000,00\\)")));
  assert.match(warning, /TVA gonflée à 240,00 au lieu de 200,00/);
});

test("a preset writes its rate into the free field, and a typed rate then prevails", () => {
  type(fields.preset, "countryFR:2");
  assert.equal(fields.taux.value, "5,5");
  // 1200 ÷ 1.055 = 1137.4407…
  assert.deepEqual(figures(), [nb("1 137,44"), "62,56", nb("1 200,00")]);
  assert.match($(".warning").textContent, new RegExp(nb("1 200,00 × \\(1 − 5,5 %\\) = 1 134,00")));

  type(fields.taux, "7");
  assert.equal(fields.preset.value, "");
  assert.deepEqual(figures(), [nb("1 121,50"), "78,50", nb("1 200,00")]);
  // Every preset option names its country's group and its rate.
  const groups = [...fields.preset.querySelectorAll("optgroup")].map((group) => [group.label, group.querySelectorAll("option").length]);
  assert.deepEqual(groups, [["France", 4], ["Belgique", 3], ["Luxembourg", 3], ["Suisse", 2], ["Maroc", 3], ["Canada", 1]]);
  assert.equal(fields.preset.querySelector("option[value='countryCH:0']").textContent, "Suisse, taux normal : 8,1 %");
});

test("incomplete or invalid input replaces the result with a sentence, never an error", () => {
  const cases = [
    [fields.montant, "", "amountMissing"],
    [fields.montant, "douze", "amountUnreadable"],
    [fields.montant, "2e12", "amountTooLarge"],
    [fields.taux, "", "rateMissing"],
    [fields.taux, "150", "rateOutOfRange"],
  ];
  for (const [input, value, code] of cases) {
    type(fields.montant, "100");
    type(fields.taux, "20");
    type(input, value);
    const sentence = $(".vat-invite");
    assert.ok(sentence, code);
    assert.equal(sentence.dataset.code, code);
    assert.equal(sentence.textContent, FR[code] ?? ENGINE_FRENCH["vat-calc"][code]);
    assert.equal($(".stat"), null);
  }
  type(fields.taux, "0");
  type(fields.montant, "50");
  // A rate of 0: the subtraction happens to be right, so there is no warning.
  assert.deepEqual(figures(), ["50,00", "0,00", "50,00"]);
  assert.equal($(".warning"), null);
  assert.equal(host.querySelector("[data-filet]"), null);
});

test("the result block holds only what it shows: never the word null, with or without the warning", () => {
  const result = $(".vat-result");
  const shownBlocks = () => [...result.childNodes].map((node) => (node.nodeType === 1 ? node.className : `text: ${node.textContent}`));
  type(fields.taux, "20");
  type(fields.montant, "1000");
  type(fields.mode, "ajouter");
  assert.deepEqual(shownBlocks(), ["result-lead", "stat", "out"]);
  type(fields.mode, "retirer");
  assert.deepEqual(shownBlocks(), ["result-lead", "stat", "out", "warning"]);
  // A result of 0 shows its figures.
  type(fields.montant, "0");
  assert.deepEqual(figures(), ["0,00", "0,00", "0,00"]);
  for (const mode of ["ajouter", "retirer"]) {
    type(fields.mode, mode);
    assert.doesNotMatch(result.textContent, /null|undefined|NaN/, mode);
  }
});

test("an amount that reads two ways asks which one was meant; a grouped one is read", () => {
  type(fields.mode, "ajouter");
  type(fields.taux, "20");
  type(fields.montant, "1.234");
  const sentence = $(".vat-invite");
  assert.equal(sentence.dataset.code, "numberAmbiguous");
  assert.equal(sentence.textContent, "« 1.234 » se lit de deux façons : écrivez 1234 ou 1,234.");
  assert.equal($(".stat"), null);
  type(fields.montant, "1.234,50");
  assert.deepEqual(figures(), [nb("1 234,50"), "246,90", nb("1 481,40")]);
  type(fields.taux, "5.5");
  assert.equal(figures()[1], "67,90", "a rate typed with a point is 5.5 %");
});
