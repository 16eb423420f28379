// The images-to-pdf module without a browser's decoder: what a choice keeps
// and says, the list and its reordering on a page, the report's sentences.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installToolPage } from "../../finance/tests/page.mjs";

const window = installToolPage("fr", "images-to-pdf");
const { offerFiles } = await import("/tools/_ui?v=1");
const { FR, fitSize, moveItem, outcome, pickNotice, sortPicked } = await import("/tools/images-to-pdf?v=1");
const T = (key) => FR[key];

const picture = (name, size = 2048) => new window.File([new Uint8Array(size)], name, { type: "image/jpeg" });
const pdf = new window.File([new Uint8Array(10)], "contrat.pdf", { type: "application/pdf" });

test("a choice keeps its pictures in order, counts the other files, and warns only above 40 pictures", () => {
  const mixed = sortPicked([pdf, picture("a.jpg"), picture("b.jpg"), picture("c.jpg")]);
  assert.deepEqual(mixed.images.map((f) => f.name), ["a.jpg", "b.jpg", "c.jpg"]);
  assert.equal(pickNotice(T, mixed), "1 fichier ignoré : ce n'est pas une image.");
  assert.equal(pickNotice(T, sortPicked([pdf, pdf])), "2 fichiers ignorés : ce ne sont pas des images.");
  const forty = Array.from({ length: 40 }, (_, i) => picture(i + ".jpg"));
  assert.equal(pickNotice(T, sortPicked(forty)), null);
  const fifty = sortPicked(Array.from({ length: 50 }, (_, i) => picture(i + ".jpg")));
  assert.equal(fifty.images.length, 50);
  assert.match(pickNotice(T, fifty), /^50 images : la génération peut prendre du temps/);
});

test("moving keeps every item and does nothing past either end", () => {
  const list = ["a", "b", "c"];
  assert.deepEqual(moveItem(list, 1, -1), ["b", "a", "c"]);
  assert.deepEqual(moveItem(list, 1, 1), ["a", "c", "b"]);
  assert.deepEqual(moveItem(list, 0, -1), list);
  assert.deepEqual(moveItem(list, 2, 1), list);
  assert.deepEqual(list, ["a", "b", "c"]); // the caller's list is left alone
});

test("pictures are brought within 2600 pixels a side and never enlarged", () => {
  assert.deepEqual(fitSize(4000, 3000), { width: 2600, height: 1950 });
  assert.deepEqual(fitSize(3000, 4000), { width: 1950, height: 2600 });
  assert.deepEqual(fitSize(800, 600), { width: 800, height: 600 });
  assert.deepEqual(fitSize(10000, 1), { width: 2600, height: 1 });
});

test("the report and the downloads follow the OCR output and what it recognised", () => {
  const page = (textOperations = 0, unsupported = false) => ({ width: 595.28, height: 841.89, textOperations, unsupported });
  const made = (pages, ocr, skipped = []) => ({ blob: { size: 2048 }, pages, skipped, ocr });
  const texts = [{ text: "Facture\n" }, { text: "Total" }];
  const cases = [
    // [what, made, output, pdfName, textName, ocrLine]
    ["no OCR", made([page()], null), "none", "document.pdf", null, null],
    ["a text layer laid", made([page(3), page(0)], { texts }), "searchable", "document-recherchable.pdf", null, "Le PDF contient maintenant une couche texte recherchable."],
    ["searchable but nothing recognised", made([page(0)], { texts: [{ text: "" }] }), "searchable", "document.pdf", "document-ocr.txt", "OCR terminé localement."],
    ["text only", made([page(3), page(1)], { texts }), "text", null, "document-ocr.txt", "OCR terminé localement."],
    ["the OCR failed", made([page()], { error: new Error("modèle absent") }), "text", "document.pdf", null, null],
  ];
  for (const [what, given, output, pdfName, textName, ocrLine] of cases) {
    const shown = outcome(T, given, output);
    assert.equal(shown.pdfName, pdfName, what);
    assert.equal(shown.textName, textName, what);
    assert.equal(shown.ocrLine, ocrLine, what);
  }
  const recognised = outcome(T, made([page(3), page(2, true)], { texts }), "searchable");
  assert.equal(recognised.text, "--- Page 1 ---\n\nFacture\n\n--- Page 2 ---\n\nTotal");
  assert.equal(recognised.unsupported, true);

  const failed = outcome(T, made([page()], { error: new Error("modèle absent") }, ["IMG_2.heic"]), "searchable");
  assert.deepEqual(failed.lines.slice(0, 2), ["PDF créé : 1 page, 2.0 Ko.", "OCR local en cours… modèle absent"]);
  assert.match(failed.lines[2], /^1 image n'a pas pu être lue .* : IMG_2\.heic\./);
  assert.equal(outcome(T, made([page(), page()], { error: {} }), "none").lines[1], "OCR local en cours… échec");
  const plural = outcome(T, made([page(), page(), page()], null, ["a.heic", "b.heic"]), "none").lines;
  assert.equal(plural[0], "PDF créé : 3 pages, 2.0 Ko.");
  assert.match(plural[1], /^2 images n'ont pas pu être lues .* : a\.heic, b\.heic\./);
});

test("the page lists the chosen pictures with buttons named after them, and reorders them", async () => {
  const tool = window.document.getElementById("tool");
  const create = [...tool.querySelectorAll("button")].find((b) => b.textContent === "Créer le PDF");
  assert.equal(create.disabled, true);

  // Files opened from the desktop reach the page's picker as a choice would.
  assert.equal(offerFiles([picture("recto.jpg"), picture("verso.jpg"), picture("annexe.jpg")]), true);
  await new Promise((resolve) => setTimeout(resolve, 0));
  const rows = () => [...tool.querySelectorAll(".images-list li")];
  const names = () => rows().map((li) => li.querySelector(".images-name").textContent);
  assert.deepEqual(names(), ["1. recto.jpg — 2.0 Ko", "2. verso.jpg — 2.0 Ko", "3. annexe.jpg — 2.0 Ko"]);
  assert.equal(create.disabled, false);

  const buttons = (index) => [...rows()[index].querySelectorAll("button")];
  assert.deepEqual(buttons(0).map((b) => b.getAttribute("aria-label")), ["Monter recto.jpg", "Descendre recto.jpg", "Retirer recto.jpg"]);
  assert.equal(buttons(0)[0].disabled, true); // the first cannot move up
  assert.equal(buttons(2)[1].disabled, true); // the last cannot move down

  buttons(2)[0].click(); // annexe up
  assert.deepEqual(names(), ["1. recto.jpg — 2.0 Ko", "2. annexe.jpg — 2.0 Ko", "3. verso.jpg — 2.0 Ko"]);
  buttons(0)[2].click(); // remove recto
  assert.deepEqual(names(), ["1. annexe.jpg — 2.0 Ko", "2. verso.jpg — 2.0 Ko"]);
  buttons(0)[2].click();
  buttons(0)[2].click();
  assert.equal(rows().length, 0);
  assert.equal(tool.querySelector(".images-empty").hidden, false);
  assert.equal(create.disabled, true);
});
