// word-count and text-case: their text rules and their pages, on a happy-dom
// page with the real modules and the real UI kit.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installPage } from "../../../site/frame/tests/ui-dom.mjs";

function toolPage(module, locale, dictionary) {
  installPage({
    html: `<!doctype html><html data-locale="${locale}"><body data-fam="bureautique"><div id="tool" data-impl="${module}" data-locale="${locale}"></div></body></html>`,
  });
  globalThis.ORVANE_I18N_MODULE = dictionary;
}

function type(text) {
  const area = document.querySelector("#tool textarea");
  area.value = text;
  area.dispatchEvent(new Event("input", { bubbles: true }));
}

const figures = () => [...document.querySelectorAll("#tool .stat .v")].map((v) => v.textContent);

toolPage("word-count", "fr");
const { countText } = await import("/tools/word-count?v=fr");
toolPage("text-case", "fr");
const { CASES } = await import("/tools/text-case?v=fr");

test("word count: UTF-16 characters, emoji and combining accents, French spacing before punctuation", () => {
  const family = "👨‍👩‍👧"; // three emoji joined by two zero-width joiners: 8 UTF-16 units
  const cases = [
    ["", { words: 0, characters: 0, noSpaces: 0, sentences: 0, paragraphs: 0, minutes: 0 }],
    ["  \n\t ", { words: 0, characters: 5, noSpaces: 0, sentences: 0, paragraphs: 0, minutes: 0 }],
    ["😀 👍🏽", { words: 2, characters: 7, noSpaces: 6, sentences: 1, paragraphs: 1, minutes: 1 }],
    [family, { words: 1, characters: 8, noSpaces: 8, sentences: 1, paragraphs: 1, minutes: 1 }],
    // "été" written with combining acute accents: 5 units, one word.
    ["e\u0301te\u0301 ici", { words: 2, characters: 9, noSpaces: 8, sentences: 1, paragraphs: 1, minutes: 1 }],
    ["Bonjour ! « Oui » ; d'accord ?", { words: 3, characters: 30, noSpaces: 23, sentences: 2, paragraphs: 1, minutes: 1 }],
    ["Fin. Vraiment ?! Bon… et 3.5 kg...", { words: 6, characters: 34, noSpaces: 28, sentences: 4, paragraphs: 1, minutes: 1 }],
    ["Un.\n\n\n  \nDeux\r\n\r\nTrois\nsuite", { words: 4, characters: 28, noSpaces: 17, sentences: 1, paragraphs: 3, minutes: 1 }],
    ["a\u00a0b\u202fc", { words: 3, characters: 5, noSpaces: 3, sentences: 1, paragraphs: 1, minutes: 1 }],
    ["...", { words: 0, characters: 3, noSpaces: 3, sentences: 0, paragraphs: 0, minutes: 0 }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(countText(text), expected, JSON.stringify(text));
});

test("word count: reading time rounds words ÷ 200, at least one minute", () => {
  const words = (n) => Array(n).fill("mot").join(" ");
  assert.deepEqual([1, 299, 300, 500, 1000].map((n) => countText(words(n)).minutes), [1, 1, 2, 3, 5]);
});

// Its cost stays linear: bench/text-dev.bench.mjs (a quadratic rule would hang here).
test("word count: long runs of punctuation or blanks count right", () => {
  const result = countText(".".repeat(500_000) + "x" + " \n".repeat(200_000) + "!".repeat(200_000));
  assert.equal(result.words, 1);
});

test("word count page: live figures and a dash without words", async () => {
  toolPage("word-count", "fr");
  await import("/tools/word-count?v=fr-page");
  const labels = [...document.querySelectorAll("#tool .stat .l")].map((l) => l.textContent);
  assert.deepEqual(labels, ["mots", "caractères", "sans espaces", "phrases", "paragraphes", "temps de lecture"]);
  assert.deepEqual(figures(), ["0", "0", "0", "0", "0", "—"]);
  type(Array(1500).fill("mot").join(" "));
  assert.deepEqual(figures(), ["1\u202f500", "5\u202f999", "4\u202f500", "1", "1", "8 min"]);
  type("");
  assert.deepEqual(figures(), ["0", "0", "0", "0", "0", "—"]);
});

test("case rules: French upper and lower case, title words, sentence starts", () => {
  const cases = [
    ["upper", "déjà l'été, straße", "DÉJÀ L'ÉTÉ, STRASSE"],
    ["lower", "ÉCOLE ÇA ΟΔΟΣ", "école ça οδος"],
    ["title", "jean-pierre dupont", "Jean-pierre Dupont"],
    ["title", "L'ÉTÉ À PARIS", "L'été À Paris"],
    ["title", "au 3e étage, 1er mai", "Au 3e Étage, 1er Mai"],
    ["title", "e\u0301te\u0301 ǆemal 𐐨x", "E\u0301te\u0301 ǅemal 𐐀x"],
    ["title", "aujourd’hui (demain)", "Aujourd’hui (Demain)"],
    ["sentence", "  BONJOUR. ÇA VA ? oui… « D'ACCORD » !ET APRÈS", "  Bonjour. Ça va ? Oui… « D'accord » !et après"],
    ["sentence", "fin.\n\nnouveau paragraphe.  ¿qué tal? ¡bien!", "Fin.\n\nNouveau paragraphe.  ¿Qué tal? ¡Bien!"],
    ["sentence", "2 pommes. 3.5 kg", "2 pommes. 3.5 kg"],
    ["sentence", "", ""],
  ];
  for (const [name, input, expected] of cases) assert.equal(CASES[name](input), expected, `${name}: ${input}`);
});

test("case page: the chosen case applies on input and on choice; the result has its copy button", async () => {
  toolPage("text-case", "fr");
  await import("/tools/text-case?v=fr-page");
  const buttons = [...document.querySelectorAll("#tool .choices button")];
  assert.deepEqual(buttons.map((b) => b.textContent), ["MAJUSCULES", "minuscules", "Casse De Titre", "Casse de phrase"]);
  const result = document.querySelector("#tool .case-result");
  type("le RENARD. il court");
  assert.equal(result.value, "LE RENARD. IL COURT");
  buttons[3].click();
  assert.equal(result.value, "Le renard. Il court");
  assert.deepEqual(buttons.map((b) => b.getAttribute("aria-pressed")), ["false", "false", "false", "true"]);
  type("nouveau texte");
  assert.equal(result.value, "Nouveau texte");
  assert.ok([...document.querySelectorAll("#tool button")].some((b) => b.textContent === "Copier le résultat"));
});
