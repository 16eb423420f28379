// The text tools' pages on a French happy-dom page with the real modules, the
// real kit and the real wasm build: what shows, what recomputes on input.
// (No Worker in node: the tester matches on the page's thread here; the
// worker and its time limit are checked in the real shell, tests/e2e.)
import assert from "node:assert/strict";
import { test } from "node:test";

import { installPage, settle } from "../../../site/frame/tests/ui-dom.mjs";

async function openTool(module) {
  installPage({
    html: `<!doctype html><html data-locale="fr"><body data-fam="bureautique"><div id="tool" data-impl="${module}" data-locale="fr"></div></body></html>`,
  });
  await import(`/tools/${module}?v=page-${module}`);
  await until(() => true);
}

// Waits for the module's asynchronous update (the engine loads once).
async function until(condition) {
  for (let i = 0; i < 200; i += 1) {
    await settle();
    if (condition()) return;
  }
  throw new Error("the page did not update");
}

function setValue(css, value) {
  const field = document.querySelector(css);
  field.value = value;
  field.dispatchEvent(new Event("input", { bubbles: true }));
}
const texts = (css) => [...document.querySelectorAll(css)].map((node) => node.textContent);

test("text comparison: the example pair, the word changes, identical texts, the limit", async () => {
  await openTool("text-diff");
  await until(() => document.querySelector(".diff-summary") !== null);
  assert.equal(document.querySelector(".diff-summary").textContent, "2 lignes ajoutées, 1 ligne supprimée.");
  assert.deepEqual(texts("#tool .text-removed"), ["quinze"]);
  assert.deepEqual(texts("#tool .text-added"), ["trente"]);
  assert.deepEqual(texts("#tool .stat .v"), ["2", "1", "4"]);
  setValue(".diff-modified", document.querySelector(".diff-original").value);
  await until(() => document.querySelector(".diff-summary").textContent === "Les deux textes sont identiques.");
  assert.deepEqual(texts("#tool .stat .v"), ["0", "0", "5"]);
  setValue(".diff-modified", "x\n".repeat(3001));
  await until(() => document.querySelector(".diff-limit") !== null);
  assert.equal(document.querySelector(".diff-limit").textContent,
    "Comparaison limitée à 3\u202f000 lignes par côté. Découpez vos textes pour comparer des documents plus longs.");
});

test("regex tester: matches, empty matches, flags, groups, the analysed length", async () => {
  await openTool("regex-test");
  await until(() => document.querySelectorAll(".regex-line").length === 2);
  assert.deepEqual(texts(".regex-line"), ["1. « 12/03/2026 » à la position 11", "2. « 11/04/2026 » à la position 35"]);
  assert.deepEqual(texts(".regex-phrases li").slice(0, 5),
    ["début d'un groupe capturé", "un chiffre", "répété exactement 2 fois", "fin du groupe", "le texte « / »"]);
  const cases = [
    { pattern: "a*", options: "", text: "bbb", lines: ["1. « (vide) » à la position 0", "2. « (vide) » à la position 1", "3. « (vide) » à la position 2", "4. « (vide) » à la position 3"] },
    { pattern: "(?<jour>\\d{2})/(\\d{2})", options: "g", text: "Facture du 12/03/2026", groups: ["Groupes : 1 = 12  ·  2 = 03", "Nommés : jour = 12"] },
    { pattern: "(a)|(b)", options: "", text: "b", groups: ["Groupes : 1 = (non capturé)  ·  2 = b"] },
    { pattern: "é", options: "gg i x", text: "É é", active: "Options actives : toutes les occurrences, sans distinction de casse." },
  ];
  for (const c of cases) {
    setValue(".regex-options", c.options);
    setValue(".regex-text", c.text);
    setValue(".regex-pattern", c.pattern);
    await until(() => document.querySelector(".regex-phrases") !== null && document.querySelector(".regex-list") !== null);
    if (c.lines) assert.deepEqual(texts(".regex-line"), c.lines, c.pattern);
    if (c.groups) assert.deepEqual(texts(".regex-groups").slice(0, c.groups.length), c.groups, c.pattern);
    if (c.active) {
      assert.equal(document.querySelector(".regex-active").textContent, c.active);
      assert.equal(texts(".regex-line").length, 2, "the option i alone still finds every occurrence");
    }
  }
  setValue(".regex-pattern", "a(");
  await until(() => document.querySelector(".regex-invalid") !== null);
  assert.match(document.querySelector(".regex-invalid").textContent, /^Motif invalide : /);
  assert.equal(document.querySelector(".regex-phrases"), null);
  setValue(".regex-pattern", "x");
  setValue(".regex-text", "x".repeat(300_000));
  await until(() => document.querySelector(".regex-list") !== null);
  assert.deepEqual(texts("#tool .stat .v"), ["5\u202f000", "200\u202f000"]);
  assert.equal(document.querySelectorAll(".regex-highlight mark").length, 500);
  assert.equal(document.querySelectorAll(".regex-line").length, 60);
});

test("invisible characters: removed, kept typographic space, look-alikes, the option notes", async () => {
  await openTool("invisible-chars");
  setValue(".invisible-input", "Bon\u200bjour\u202e\u202f;");
  await until(() => document.querySelector(".invisible-output").value !== "");
  assert.equal(document.querySelector(".invisible-output").value, "Bonjour\u202f;");
  assert.equal(document.querySelector(".invisible-summary").textContent, "2 caractère(s) parasite(s) dans ce texte.");
  assert.deepEqual(texts("#tool .stat .v"), ["11", "9", "2", "1"]);
  assert.deepEqual(texts(".invisible-row").map((row) => row.split(" — ").slice(0, 2).join(" — ")),
    ["U+200B — Caractère invisible", "U+202E — Marque de direction", "U+202F — Espace typographique"]);
  assert.deepEqual(texts(".invisible-token"), ["U+200B", "U+202E", "U+202F"]);
  const typographic = document.querySelectorAll(".text-option input")[3];
  typographic.checked = true;
  typographic.dispatchEvent(new Event("change", { bubbles: true }));
  await until(() => document.querySelector(".invisible-output").value === "Bonjour ;");
  setValue(".invisible-input", "Le p\u0430iement à Москва");
  await until(() => document.querySelector(".invisible-output").value === "Le paiement à Москва");
  assert.equal(document.querySelector(".invisible-summary").textContent, "0 caractère(s) parasite(s) et 1 lettre(s) trompeuse(s) dans ce texte.");
  assert.match(texts(".text-option .hint")[0], /U\+200D/);
  setValue(".invisible-input", "Propre\u202f!");
  await until(() => document.querySelector(".invisible-summary") === null);
  assert.equal(document.querySelector(".invisible-report .result-lead").textContent, "Aucun caractère parasite. Ce texte est propre.");
});

test("JSON formatter page: kept literals, duplicates, the error's place", async () => {
  await openTool("json-format");
  setValue(".json-input", '{"a": 12345678901234567890, "a": 1e400}');
  await until(() => document.querySelector(".json-output").value !== "");
  assert.equal(document.querySelector(".json-output").value, '{\n  "a": 12345678901234567890,\n  "a": 1e400\n}');
  assert.equal(document.querySelector(".json-ok").textContent, "JSON valide");
  assert.match(document.querySelector(".json-duplicates").textContent, /« a » ligne 1, colonne 29/);
  document.querySelector('button[data-choice="compact"]').click();
  await until(() => document.querySelector(".json-output").value === '{"a":12345678901234567890,"a":1e400}');
  setValue(".json-input", '{"a": [1,]}');
  await until(() => document.querySelector(".json-error") !== null);
  assert.equal(document.querySelector(".json-error").textContent, "JSON invalide — ligne 1, colonne 10 : Virgule en trop avant « ] ».");
  assert.equal(document.querySelector(".json-output").value, "");
});

test("CSS minifier page: the demonstration sheet and its figures", async () => {
  await openTool("css-minify");
  await until(() => document.querySelector(".css-output").value !== "");
  assert.equal(document.querySelector(".css-output").value,
    ".carte{background:#fff;border-radius:12px;padding:.75rem 1.25rem;box-shadow:0 2px 8px rgba(0,0,0,.15)}.carte:hover{box-shadow:0 4px 16px rgba(0,0,0,.25)}");
  const figures = texts("#tool .stat .v");
  assert.match(figures[0], /^0,2 Ko$/);
  assert.equal(figures[3], "1");
});

test("duplicates and sorting: the edge cases of each option", async () => {
  const { dedupe } = await import("/tools/dedupe-lines?v=rules");
  assert.deepEqual(dedupe("A\na \nb"), { lines: 3, kept: ["A", "b"], removed: 1 });
  assert.deepEqual(dedupe("A\na \nb", { ignoreCase: false }).kept, ["A", "a", "b"]);
  assert.deepEqual(dedupe("b \nb\n\n  \nÉté\nété", { trimEdges: false, sort: true }).kept, ["b", "b ", "Été"]);
  const { sortLines } = await import("/tools/sort-lines?v=rules");
  const text = "éclair\n\nfable\n10 x\neau\n2 y\nZèbre\n-3 z\n2 a";
  const cases = [
    ["ascending", ["-3 z", "10 x", "2 a", "2 y", "eau", "éclair", "fable", "Zèbre"]],
    ["descending", ["Zèbre", "fable", "éclair", "eau", "2 y", "2 a", "10 x", "-3 z"]],
    ["numeric", ["-3 z", "éclair", "fable", "eau", "Zèbre", "2 y", "2 a", "10 x"]],
    ["byLength", ["eau", "2 y", "2 a", "10 x", "-3 z", "fable", "Zèbre", "éclair"]],
    ["reverse", ["2 a", "-3 z", "Zèbre", "2 y", "eau", "10 x", "fable", "éclair"]],
  ];
  for (const [order, expected] of cases) assert.deepEqual(sortLines(text, order), expected, order);
  assert.deepEqual(sortLines("1,5 b\n1.25 a", "numeric"), ["1.25 a", "1,5 b"]);
});
