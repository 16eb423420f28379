// The images-to-pdf module without a browser's decoder: what a choice keeps
// and says, the list and its reordering on a page, the report's sentences.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installToolPage } from "../../finance/tests/page.mjs";

const window = installToolPage("fr", "images-to-pdf");
const { offerFiles } = await import("/tools/_ui?v=1");
const { FR, fitSize, moveItem, pickNotice, reportLines, sortPicked } = await import("/tools/images-to-pdf?v=1");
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

test("the report counts pages and names the skipped pictures, in the singular and the plural", () => {
  assert.deepEqual(reportLines(T, { pages: 1, size: 2048, skipped: [] }), ["PDF créé : 1 page, 2.0 Ko."]);
  const [created, skipped] = reportLines(T, { pages: 3, size: 500, skipped: ["IMG_1.heic", "IMG_2.heic"] });
  assert.equal(created, "PDF créé : 3 pages, 500 o.");
  assert.match(skipped, /^2 images n'ont pas pu être lues .* : IMG_1\.heic, IMG_2\.heic\./);
  assert.match(reportLines(T, { pages: 2, size: 1, skipped: ["x.heic"] })[1], /^1 image n'a pas pu être lue .* : x\.heic\./);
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
  assert.equal(rows()[0].textContent, "Aucune image choisie pour l'instant.");
  assert.equal(create.disabled, true);
});
