// vat-calc on an Arabic page: Arabic labels from the dictionary, figures in
// Latin digits with the ar-MA separators.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { installToolPage, type } from "./page.mjs";

installToolPage("ar", "vat-calc");
await import("/tools/vat-calc?v=1");
const AR = JSON.parse(readFileSync(new URL("../../../site/i18n/vat-calc/ar.json", import.meta.url), "utf8"));

const host = document.getElementById("tool");
const $ = (selector) => host.querySelector(selector);

test("an Arabic page computes on input with Arabic labels and Latin digits", () => {
  type($("select[name=mode]"), "retirer");
  type($("input[name=montant]"), "١٢٠٠٠"); // typed with Arabic-Indic digits
  const figures = [...host.querySelectorAll(".stat .v")].map((node) => node.textContent);
  assert.deepEqual(figures, ["10.000,00", "2.000,00", "12.000,00"]);
  const labels = [...host.querySelectorAll(".stat .l")].map((node) => node.textContent);
  assert.deepEqual(labels, [AR.excl, AR.vat, AR.incl]);
  const phrase = $(".result-lead").textContent;
  assert.ok(phrase.startsWith("من أصل 12.000,00 مع جميع الرسوم"), phrase);
  assert.doesNotMatch(host.textContent, /[\u0660-\u0669\u06f0-\u06f9]/);
  assert.match($(".warning").textContent, /12\.000,00 × \(1 − 20 %\) = 9\.600,00/);
  assert.equal($("select[name=preset] optgroup").label, "فرنسا");
  assert.equal($("select[name=preset] option[value='countryMA:1']").textContent, "المغرب، السعر الوسيط: 14 %");
});

test("an Arabic page shows the Arabic sentence for incomplete input and for the engine's refusal", () => {
  type($("input[name=taux]"), "");
  assert.equal($(".vat-invite").textContent, AR.rateMissing);
  type($("input[name=taux]"), "150");
  assert.equal($(".vat-invite").dataset.code, "rateOutOfRange");
  assert.equal($(".vat-invite").textContent, AR.rateOutOfRange);
});
