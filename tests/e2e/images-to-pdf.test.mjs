// The images-to-pdf page in the real shell (build/bin/orvane-desktop), in
// French, English and Arabic: pictures picked (with a PDF and an unreadable
// HEIC among them), reordered with the list's buttons, the document made and
// its download read back by poppler (pdfinfo, pdfimages, pdftoppm) and qpdf.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { openShell } from "./desktop.mjs";
import { keepDownloads, offeredDownload } from "./downloads.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const FIXTURES = join(REPO, "tests/fixtures/images");
let work;
let shell;
let session;

before(async () => {
  work = mkdtempSync(join(tmpdir(), "orvane-images-to-pdf-"));
  shell = await openShell(privateUser(), [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

/** Opens the page, its downloads kept in the page. */
async function open(path) {
  await session.navigate(APP + path);
  await session.waitFor("return document.querySelector('#tool .drop-zone input[type=file]') !== null");
  await keepDownloads(session);
}

/** Chooses files in the page's picker, as the file dialog would: [name, type, bytes]. */
async function pick(files) {
  const given = files.map(([name, type, bytes]) => ({ name, type, base64: Buffer.from(bytes).toString("base64") }));
  await session.execute(`
    const picked = new DataTransfer();
    for (const { name, type, base64 } of arguments[0]) {
      picked.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type }));
    }
    const input = document.querySelector("#tool .drop-zone input[type=file]");
    input.files = picked.files;
    input.dispatchEvent(new Event("change"));`, [given]);
}

const fixture = (name) => [name, "image/jpeg", readFileSync(join(FIXTURES, name))];
const names = () => session.execute("return [...document.querySelectorAll('#tool .images-list .images-name')].map((n) => n.textContent)");
const texts = (css) => session.execute("return [...document.querySelectorAll(arguments[0])].map((n) => n.textContent)", [css]);

async function press(label) {
  await session.execute(`
    const target = [...document.querySelectorAll("#tool button")].find((b) => b.getAttribute("aria-label") === arguments[0] || b.textContent === arguments[0]);
    target.click();`, [label]);
}

async function choose(labelText, value) {
  await session.execute(`
    const field = [...document.querySelectorAll("#tool .field")].find((f) => f.querySelector("label").textContent === arguments[0]);
    const select = field.querySelector("select");
    select.value = arguments[1];
    select.dispatchEvent(new Event("change"));`, [labelText, value]);
}

/** Makes the document and returns the PDF offered, { name, path }, checked by qpdf. */
async function create(label, file) {
  await press(label);
  await session.waitFor("return window.__offered.length > 0 || document.querySelector('#tool .images-result .err')", { timeout: 90000 });
  const { name, bytes } = await offeredDownload(session);
  const path = join(work, file);
  writeFileSync(path, bytes);
  assert.match(execFileSync("qpdf", ["--check", path], { encoding: "utf8" }), /No syntax or stream encoding errors/);
  return { name, path };
}

const pageSizes = (path) =>
  [...execFileSync("pdfinfo", ["-f", "1", "-l", "99", path], { encoding: "utf8" }).matchAll(/size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => `${m[1]}x${m[2]}`);
const pictures = (path) =>
  execFileSync("pdfimages", ["-list", path], { encoding: "utf8" }).split("\n").slice(2).filter(Boolean)
    .map((line) => line.trim().split(/\s+/)).map((r) => `${r[3]}x${r[4]} ${r[8]}`);

/** The grey level (0–255) at a point of page `page` rendered by pdftoppm at 72 dpi (one pixel per point). */
function greyAt(path, page, points) {
  const out = join(work, "render");
  execFileSync("pdftoppm", ["-f", String(page), "-l", String(page), "-r", "72", "-gray", "-singlefile", path, out]);
  return points.map(([x, y]) => Number(execFileSync("convert", [out + ".pgm", "-format", `%[fx:int(255*p{${x},${y}})]`, "info:"], { encoding: "utf8" })));
}

test("French: a PDF and a HEIC among the photos, reordered, scan mode: upright, straightened, fitted pages", async () => {
  await open("/images-en-pdf");
  await pick([
    ["contrat.pdf", "application/pdf", Buffer.from("%PDF-1.4\n")],
    fixture("tilt2.jpg"),
    ["IMG_0001.heic", "image/heic", Buffer.from("not a picture the browser decodes")],
    fixture("photo-4000x3000.jpg"),
    fixture("rotated6.jpg"),
  ]);
  assert.deepEqual(await texts("#tool .images-notice"), ["1 fichier ignoré : ce n'est pas une image."]);
  assert.deepEqual((await names()).map((n) => n.replace(/ — .*/, "")), ["1. tilt2.jpg", "2. IMG_0001.heic", "3. photo-4000x3000.jpg", "4. rotated6.jpg"]);
  // The phone photo goes first: three moves up, then tilt2 goes last.
  for (let i = 0; i < 3; i += 1) await press("Monter rotated6.jpg");
  await press("Descendre tilt2.jpg");
  await press("Descendre tilt2.jpg");
  assert.deepEqual((await names()).map((n) => n.replace(/ — .*/, "")), ["1. rotated6.jpg", "2. IMG_0001.heic", "3. photo-4000x3000.jpg", "4. tilt2.jpg"]);
  await choose("Sortie OCR", "none");

  const { name, path } = await create("Créer le PDF", "fr.pdf");
  assert.equal(name, "document.pdf");
  const report = await texts("#tool .images-result p");
  assert.match(report[0], /^PDF créé : 3 pages, [\d.]+ (Ko|Mo)\.$/);
  assert.match(report[1], /^1 image n'a pas pu être lue par votre navigateur .* : IMG_0001\.heic\./);

  // Landscape pages for the two wide pictures (automatic orientation), portrait for the page.
  assert.deepEqual(pageSizes(path), ["841.89x595.28", "841.89x595.28", "595.28x841.89"]);
  // The 12-megapixel photo brought to 2600 × 1950; the 2° tilt turned back into its bounding box.
  assert.deepEqual(pictures(path), ["600x400 jpeg", "2600x1950 jpeg", "1364x1843 jpeg"]);

  // The phone photo comes out upright: its black block at the top left, the top right white.
  // Its 600 × 400 picture fills the height inside the 36-point margin of the landscape page.
  const scale = Math.min((841.89 - 72) / 600, (595.28 - 72) / 400);
  const [left, top] = [(841.89 - 600 * scale) / 2, (595.28 - 400 * scale) / 2];
  const at = (x, y) => [Math.round(left + x * scale), Math.round(top + y * scale)];
  const [blackBlock, topRight, bottomLeft] = greyAt(path, 1, [at(100, 50), at(500, 50), at(100, 350)]);
  assert.ok(blackBlock < 60, `black block at the top left: ${blackBlock}`);
  assert.ok(topRight > 200, `white at the top right: ${topRight}`);
  assert.ok(bottomLeft > 200, `white at the bottom left: ${bottomLeft}`);
});

test("English: original mode without margins keeps the pictures as they are, in the chosen order", async () => {
  await open("/en/image-to-pdf");
  await pick([fixture("page.jpg"), fixture("tilt02.jpg")]);
  assert.deepEqual(await texts("#tool .images-notice"), [""]);
  await press("Move tilt02.jpg up");
  assert.deepEqual((await names()).map((n) => n.replace(/ — .*/, "")), ["1. tilt02.jpg", "2. page.jpg"]);
  await choose("Document clean-up", "original");
  await choose("Margins", "0");
  await choose("OCR output", "none");
  const { path } = await create("Create the PDF", "en.pdf");
  assert.match((await texts("#tool .images-result p"))[0], /^PDF created: 2 pages, [\d.]+ (KB|MB|kB)\.$/);
  assert.deepEqual(pageSizes(path), ["595.28x841.89", "595.28x841.89"]);
  assert.deepEqual(pictures(path), ["1248x1760 jpeg", "1240x1754 jpeg"]);
});

test("Arabic: the list, the notice and the report in Arabic, and the document read back", async () => {
  await open("/ar/tahwil-alsuwar-ila-pdf");
  await pick([fixture("shadow.jpg"), ["notes.txt", "text/plain", Buffer.from("texte")]]);
  assert.deepEqual(await texts("#tool .images-notice"), ["تم تجاهل 1 ملف: ليس صورة."]);
  assert.equal(await session.execute("return document.documentElement.dir"), "rtl");
  await choose("مخرجات التعرف الضوئي", "none");
  const { path } = await create("إنشاء ملف PDF", "ar.pdf");
  assert.match((await texts("#tool .images-result p"))[0], /^تم إنشاء ملف PDF: 1 صفحة، /);
  assert.deepEqual(pageSizes(path), ["595.28x841.89"]);
  // Shadow removal whitened the darkened left edge of the page.
  const [leftEdge] = greyAt(path, 1, [[60, 780]]);
  assert.ok(leftEdge > 230, `left edge after shadow removal: ${leftEdge}`);
});

test("French OCR: the page's text laid over its own picture, found by pdftotext, and the text offered", async () => {
  await open("/images-en-pdf");
  await pick([fixture("tilt2.jpg")]);
  // The defaults: scan mode, searchable PDF, French.
  const { name, path } = await create("Créer le PDF", "ocr.pdf");
  const report = await texts("#tool .images-result p");
  assert.equal(name, "document-recherchable.pdf", report.join(" | "));
  assert.match(report[0], /^PDF créé : 1 page, /);
  assert.ok(report.includes("Le PDF contient maintenant une couche texte recherchable."), report.join(" | "));
  // The picture is the one prepared (straightened), not a second rendering.
  assert.deepEqual(pictures(path), ["1364x1843 jpeg"]);
  const text = execFileSync("pdftotext", [path, "-"], { encoding: "utf8" });
  for (const word of ["Facture", "chaudière", "Paiement", "confiance"]) assert.ok(text.includes(word), `${word} in ${text}`);
  // The same text is shown for copying.
  const shown = await texts("#tool .images-result .out");
  assert.match(shown[0], /^--- Page 1 ---\n\n.*Facture/s);
});

