// bill-split on a French page, in a DOM, against the real wasm engine; the
// detailed lines read in French and English.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installToolPage, type } from "./page.mjs";

installToolPage("fr", "bill-split");
const { FR, lireLignes } = await import("/tools/bill-split?v=1");

const host = document.getElementById("tool");
const $ = (selector) => host.querySelector(selector);
const fields = Object.fromEntries(["mode", "addition", "personnes", "lignes", "pourboire", "arrondi"].map((name) => [name, $(`[name=${name}]`)]));
// Intl writes a no-break space before "€" and a narrow one between thousands.
const plain = (text) => text.replace(/[\u00a0\u202f]/g, " ");
const leadText = () => plain($(".result-lead, .fin-invite").textContent);
const figures = () => [...host.querySelectorAll(".stat .v")].map((node) => plain(node.textContent));
const calculation = () => plain($(".out").textContent);
const check = (on) => {
  fields.arrondi.checked = on;
  fields.arrondi.dispatchEvent(new window.Event("change", { bubbles: true }));
};

test("equal shares: the tip on the bill, the share to the cent, then rounded up with what it collects", () => {
  assert.equal(fields.addition.value, "87,50");
  assert.equal(fields.pourboire.value, "");
  // An empty tip counts as 0 %.
  assert.equal(leadText(), "Chacune des 4 personnes paie 21,88 €.");
  assert.match(calculation(), /= 87,50 € ÷ 4 = 21,88 € \(21,875\)$/m);
  type(fields.pourboire, "10");
  assert.equal(leadText(), "Chacune des 4 personnes paie 24,06 €.");
  assert.deepEqual(figures(), ["24,06 €", "8,75 €", "96,25 €", "96,25 €", "0,00 €"]);
  assert.equal(
    calculation(),
    [
      "Pourboire = addition × taux = 87,50 € × 10,0 % = 8,75 €",
      "Total à régler = addition + pourboire = 87,50 € + 8,75 € = 96,25 €",
      "Part de chacun = total ÷ personnes = 96,25 € ÷ 4 = 24,06 € (24,0625)",
      "Aucun arrondi appliqué.",
    ].join("\n"),
  );
  check(true);
  assert.equal(leadText(), "Chacune des 4 personnes paie 25,00 €.");
  // The tip stays that of the bill; the rounding's extra is shown beside it.
  assert.deepEqual(figures(), ["25,00 €", "8,75 €", "96,25 €", "100,00 €", "3,75 €"]);
  assert.match(calculation(), /Arrondi à l'euro supérieur : 25,00 € par personne, soit 100,00 € collectés et 3,75 € de plus que le total — ce supplément s'ajoute au pourboire\.$/);
  // One person, and a count typed as 0 or 2,4, are read as at least one whole person.
  for (const [typed, sentence] of [["1", "La personne paie 97,00 €."], ["0", "La personne paie 97,00 €."], ["2,4", "Chacune des 2 personnes paie 49,00 €."]]) {
    type(fields.personnes, typed);
    assert.equal(leadText(), sentence, typed);
  }
  check(false);
  type(fields.personnes, "4");
  type(fields.pourboire, "");
});

test("by consumption: the lines' sum and average, and rounded shares whose sum above the total is shown", () => {
  type(fields.mode, "detail");
  assert.equal(fields.lignes.placeholder, FR.linesPlaceholder);
  type(fields.lignes, "Sofia 24,50\nMarc 18\nLéa 32,90");
  assert.equal(leadText(), "Addition de 75,40 € partagée entre 3 personnes, pourboire compris : 75,40 € au total.");
  assert.deepEqual(figures(), ["75,40 €", "0,00 €", "25,13 €", "75,40 €", "0,00 €"]);

  type(fields.pourboire, "10");
  check(true);
  // 26,95 → 27, 19,80 → 20, 36,19 → 37: 84,00 € collected for 82,94 €.
  assert.deepEqual(figures(), ["82,94 €", "7,54 €", "25,13 €", "84,00 €", "1,06 €"]);
  assert.equal(
    calculation(),
    [
      "Chacun paie sa consommation, majorée du pourboire au prorata :",
      "  part = consommation × (1 + 10,0 %)",
      "",
      "Sofia : 24,50 € consommés → 27,00 € à payer",
      "Marc : 18,00 € consommés → 20,00 € à payer",
      "Léa : 32,90 € consommés → 37,00 € à payer",
      "",
      "Somme des consommations : 75,40 €",
      "Pourboire : 7,54 €",
      "Total : 82,94 €",
      "Parts arrondies à l'euro supérieur : 84,00 € collectés, soit 1,06 € de plus que le total — ce supplément s'ajoute au pourboire.",
    ].join("\n"),
  );
  check(false);
  type(fields.pourboire, "");
  type(fields.lignes, "45 €");
  assert.equal(leadText(), "Addition de 45,00 € partagée entre 1 personne, pourboire compris : 45,00 € au total.");
  assert.match(calculation(), /^Sans nom : 45,00 € consommés → 45,00 € à payer$/m);
  type(fields.mode, "egal");
});

test("incomplete or invalid input shows a sentence in place of the result", () => {
  const cases = [
    ["egal", "addition", "", "Saisissez le montant de l'addition."],
    ["egal", "addition", "-5", "Saisissez le montant de l'addition."],
    ["egal", "addition", "2e12", FR.tooLarge],
    ["egal", "addition", "1.234", "«\u00a01.234\u00a0» se lit de deux façons"],
    ["egal", "personnes", "", FR.peopleMissing],
    ["egal", "personnes", "5000", "Saisissez au plus 1000 personnes."],
    ["egal", "pourboire", "150", FR.tipUnreadable],
    ["detail", "lignes", "", "Indiquez une personne et son montant par ligne."],
    ["detail", "lignes", "du pain\nun café", "Indiquez une personne et son montant par ligne."],
    ["detail", "lignes", "Marc 1.234", "«\u00a01.234\u00a0» se lit de deux façons"],
  ];
  for (const [mode, name, text, sentence] of cases) {
    type(fields.mode, mode);
    const before = fields[name].value;
    type(fields[name], text);
    assert.ok(plain($(".fin-invite")?.textContent ?? "").startsWith(plain(sentence)), `${name}=${text}: ${leadText()}`);
    assert.equal($(".result-lead"), null);
    type(fields[name], before);
  }
});

test("detailed lines: name, separators, the amount in the page's language, the currency word", () => {
  const T = (key) => FR[key];
  const cases = [
    ["fr", "Sofia 24,50", [["Sofia", 24.5]]],
    ["fr", "  Léa : 32,90 euros ", [["Léa", 32.9]]],
    ["fr", "Marc 1 250,50 EUR\n\nPaul:12€", [["Marc", 1250.5], ["Paul", 12]]],
    ["fr", "45 €\n-5", [["Sans nom", 45], ["Sans nom", -5]]],
    ["fr", "R2D2 12\nun café", [["R2D2", 12]]],
    ["en", "Sofia 24.50\nMarc 1,250.50\nLéa 32,90", [["Sofia", 24.5], ["Marc", 1250.5], ["Léa", 32.9]]],
  ];
  for (const [locale, text, expected] of cases) {
    const { personnes } = lireLignes(text, T, locale);
    assert.deepEqual(personnes.map(({ nom, montant }) => [nom, montant]), expected, `${locale}: ${text}`);
  }
  // Beyond a thousand people, a sentence rather than a longer wait.
  assert.equal(lireLignes(Array(1001).fill("A 1").join("\n"), T, "fr").invite.code, "tooMany");
});
