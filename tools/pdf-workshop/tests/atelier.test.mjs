// _atelier-pdf against the real wasm build, each download checked by an
// outside tool: qpdf --check, pdfinfo (pages, rotations), pdftotext
// (numbers, watermark, page order), pdftk (forms), exiftool (metadata),
// pdfimages (pictures), unzip (archives).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

import {
  AtelierError, ajouterDocument, construire, construireAvecCompression, construireCaviardage, decouper, extraireImages,
  extraireTexte, garder, inspecterFormulaires, nouveauPlan, pivoter, resume, retirer, traiter,
} from "/tools/_atelier-pdf?v=1";

const root = fileURLToPath(new URL("../../../", import.meta.url));
const dir = mkdtempSync(join(tmpdir(), "orvane-atelier-"));
execFileSync("sh", [join(root, "tests/fixtures/pdf/make.sh"), dir]);
const fixture = (name) => readFileSync(join(dir, name));
// ImageMagick by its Debian path (a stand-in "convert" may come first on PATH).
const MAGICK = "/usr/bin/convert";
const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8", maxBuffer: 1 << 26 });

async function save(blob, name) {
  const path = join(dir, name);
  writeFileSync(path, new Uint8Array(await blob.arrayBuffer()));
  return path;
}

function qpdfCheck(path) {
  assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors/);
}

// Each page's text as pdftotext reads it.
function pageTexts(path) {
  return run("pdftotext", ["-layout", path, "-"]).split("\f").slice(0, -1).map((t) => t.replace(/\s+/g, " ").trim());
}

function rotations(path) {
  const info = run("pdfinfo", ["-f", "1", "-l", "999", path]);
  return [...info.matchAll(/^Page +\d+ rot: +(\d+)/gm)].map((m) => Number(m[1]));
}

// A file of `count` pages "Page N", written by Ghostscript.
function gsPages(count, name) {
  const ps = join(dir, `${name}.ps`);
  let program = "/Helvetica findfont 14 scalefont setfont\n";
  for (let i = 1; i <= count; i++) program += `72 720 moveto (Page ${i}) show showpage\n`;
  writeFileSync(ps, program);
  const path = join(dir, `${name}.pdf`);
  execFileSync("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path, ps]);
  return readFileSync(path);
}

async function planOf(...files) {
  const plan = nouveauPlan();
  for (const [bytes, name] of files) await ajouterDocument(plan, bytes, name);
  return plan;
}

const codeOf = async (attempt) => {
  try {
    await attempt();
  } catch (error) {
    assert.ok(error instanceof AtelierError, String(error));
    return error.code;
  }
  assert.fail("no error");
};

test("plan operations keep bookkeeping only, refuse what would empty the plan, and summarise", async () => {
  const plan = await planOf([fixture("gs.pdf"), "gs.pdf"], [fixture("rotated.pdf"), "rotated.pdf"]);
  assert.equal(plan.pages.length, 6);
  garder(plan, [5, 0, 0, 2, 9, 1.5, -1]);
  assert.deepEqual(plan.pages.map((p) => [p.src, p.page]), [[1, 2], [0, 0], [0, 2]]);
  pivoter(plan, [0, 1], 450); // rounded to 90 and brought into 0–359
  pivoter(plan, [0], -90);
  assert.deepEqual(plan.pages.map((p) => p.rot), [0, 90, 0]);
  assert.equal(await codeOf(() => retirer(plan, [0, 1, 2])), "atelierRemoveAll");
  assert.equal(plan.pages.length, 3); // unchanged
  assert.equal(await codeOf(() => garder(plan, [7])), "atelierKeepNone");
  assert.equal(await codeOf(() => traiter(plan, "tampon", {})), "atelierTreatmentUnknown");
  traiter(plan, "numerotation", {});
  assert.deepEqual(resume(plan), {
    documents: 2, pagesEntrantes: 6, pagesSortantes: 3, retirees: 3, pivotees: 1, reordonnees: true,
    traitements: ["numerotation"], poidsEntrant: fixture("gs.pdf").length + fixture("rotated.pdf").length,
  });
  traiter(plan, "numerotation", null);
  assert.deepEqual(resume(plan).traitements, []);
  assert.equal(await codeOf(() => ajouterDocument(plan, new TextEncoder().encode("hello"), "x.pdf")), "pdfNotPdf");
});

test("an export builds each page once from the sources with its rotation, numbers, watermark and signature", async () => {
  const plan = await planOf([fixture("gs.pdf"), "gs.pdf"], [fixture("rotated.pdf"), "rotated.pdf"]);
  retirer(plan, [1]);
  garder(plan, [4, 0, 1, 2, 3]); // rotated.pdf's third page (Rotate 180) first
  pivoter(plan, [0, 1], 90);
  traiter(plan, "numerotation", { format: "pnsn", pageLabel: "Seite", ofLabel: "von", position: "hd" });
  traiter(plan, "filigrane", { text: "ENTWURF", layout: "horiz", pages: [1] });
  traiter(plan, "signature", { name: "Erika Muster", mode: "proof" });
  traiter(plan, "metadonnees", { Title: "Zusammenstellung", Author: "Erika" });
  const out = construire(plan, { titre: "mappe" });
  const path = await save(out.blob, "export.pdf");
  qpdfCheck(path);
  assert.deepEqual(rotations(path), [270, 90, 0, 0, 90]);
  const texts = pageTexts(path);
  assert.equal(texts.length, 5);
  assert.match(texts[0], /Seite 1 von 5/);
  assert.match(texts[1], /Seite 2 von 5/);
  assert.match(texts[1], /ENTWURF/);
  assert.doesNotMatch(texts[0] + texts[2], /ENTWURF/);
  assert.match(texts[4], /Signature : Erika Muster.*Preuve locale/);
  assert.deepEqual(out.avertissements, []);
  assert.equal(out.resume.pagesSortantes, 5);
  const info = run("pdfinfo", [path]);
  assert.match(info, /Title: +Zusammenstellung/);
  assert.match(info, /Author: +Erika/);
  assert.equal(await codeOf(() => { traiter(plan, "compression", { quality: 60 }); construire(plan); }), "atelierCompressionSeparate");
});

test("treatments that name pages follow them through removals and reorders, or the export is refused", async () => {
  const plan = await planOf([gsPages(4, "four"), "four.pdf"]);
  traiter(plan, "filigrane", { text: "NUR HIER", pages: [2] }); // "Page 3"
  traiter(plan, "signature", { name: "Ana", pages: [3] }); // "Page 4"
  retirer(plan, [0]); // the named pages are now plan indexes 1 and 2
  garder(plan, [2, 0, 1]); // Page 4, Page 2, Page 3
  assert.deepEqual(plan.traitements.filigrane.pages, [2]);
  assert.deepEqual(plan.traitements.signature.pages, [0]);
  const texts = pageTexts(await save(construire(plan).blob, "follow.pdf")).map((t) => t.replace(/\s/g, ""));
  assert.deepEqual(texts.map((t) => t.match(/Page\d/)[0]), ["Page4", "Page2", "Page3"]);
  assert.match(texts[2], /NURHIER/);
  assert.doesNotMatch(texts[0] + texts[1], /NURHIER/); // the index 2 of the original plan is Page 2 here
  assert.match(texts[0], /Signature:Ana/);
  retirer(plan, [2]);
  assert.equal(await codeOf(() => construire(plan)), "atelierWatermarkPagesGone");
});

test("forms are filled with each widget's own on-state, checked by pdftk", async () => {
  const forms = readFileSync(join(root, "tests/fixtures/pdf-forms/forms.pdf"));
  const plan = await planOf([forms, "forms.pdf"]);
  const fields = Object.fromEntries(inspecterFormulaires(plan).map((f) => [f.name, f]));
  assert.deepEqual(fields.Zustimmung.onStates, ["Ja"]);
  assert.deepEqual(fields.Newsletter.onStates, ["Choice1"]);
  assert.deepEqual(fields.Versand.onStates, ["Post", "Mail"]);
  traiter(plan, "formulaires", { values: { "0:Zustimmung": true, "0:Versand": "Post", "0:Name": "Max Muster", "0:Land": "Spanien" } });
  const path = await save(construire(plan, { titre: "antrag" }).blob, "filled.pdf");
  qpdfCheck(path);
  const dumped = {};
  for (const block of run("pdftk", [path, "dump_data_fields_utf8"]).split("---")) {
    const name = block.match(/FieldName: (.*)/)?.[1];
    if (name) dumped[name] = block.match(/FieldValue: (.*)/)?.[1] ?? "";
  }
  // A fixed /Yes would leave "Ja" unchecked; Newsletter was not touched and keeps what LibreOffice wrote.
  assert.deepEqual(dumped, { Name: "Max Muster", Zustimmung: "Ja", Newsletter: "Yes", Versand: "Post", Land: "Spanien" });
  assert.match(readFileSync(path, "latin1"), /\/NeedAppearances true/);
});

test("edited metadata leaves no old title or author in the information entries or the XMP packet", async () => {
  const source = join(dir, "tagged.pdf");
  execFileSync("exiftool", ["-q", "-Title=Ancien titre", "-Author=Ancien auteur", "-o", source, join(dir, "gs.pdf")]);
  assert.match(run("exiftool", ["-PDF:all", "-XMP:all", source]), /Ancien titre/);
  const plan = await planOf([readFileSync(source), "tagged.pdf"]);
  const kept = run("exiftool", ["-PDF:all", "-XMP:all", await save(construire(plan).blob, "kept.pdf")]);
  assert.match(kept, /Author +: Ancien auteur/); // a single source's own entries are carried over
  traiter(plan, "metadonnees", { Title: "Nouveau titre", Author: "Nouvel auteur", Keywords: "un, deux" });
  const path = await save(construire(plan).blob, "retitled.pdf");
  qpdfCheck(path);
  const edited = run("exiftool", ["-PDF:all", "-XMP:all", path]);
  assert.doesNotMatch(edited, /Ancien/);
  assert.match(edited, /^Title +: Nouveau titre$/m);
  assert.match(edited, /^Creator +: Nouvel auteur$/m); // the XMP dc:creator
  assert.match(edited, /^Author +: Nouvel auteur$/m);
});

test("split: 25 pages by 10 give three files in a ZIP; more than 400 groups are refused before any build", async () => {
  const plan = await planOf([gsPages(25, "long"), "long.pdf"]);
  const groups = [[0, 10], [10, 20], [20, 25]].map(([a, b]) => ({
    label: `${a + 1}-${b}`, pages: Array.from({ length: b - a }, (_, i) => a + i),
  }));
  const progress = [];
  const out = await decouper(plan, { groups, titre: "long", onProgress: (done, total) => progress.push([done, total]) });
  assert.equal(out.archive, true);
  assert.deepEqual(out.files.map((f) => f.name), ["long-1-10.pdf", "long-11-20.pdf", "long-21-25.pdf"]);
  assert.deepEqual(progress, [[1, 3], [2, 3], [3, 3]]);
  const zip = await save(out.blob, "long.zip");
  assert.match(run("unzip", ["-t", zip]), /No errors detected/);
  const last = await save(out.files[2].blob, "last.pdf");
  qpdfCheck(last);
  assert.deepEqual(pageTexts(last), ["Page 21", "Page 22", "Page 23", "Page 24", "Page 25"]);
  const one = await decouper(plan, { groups: [{ label: "a", pages: [3] }], titre: "x", worker: false });
  assert.equal(one.archive, false);
  assert.equal(one.blob.type, "application/pdf");
  const many = Array.from({ length: 401 }, (_, i) => ({ pages: [i % 25] }));
  assert.equal(await codeOf(() => decouper(plan, { groups: many })), "atelierGroupsTooMany");
  assert.equal(await codeOf(() => decouper(plan, { groups: [{ label: "vide", pages: [99] }] })), "atelierGroupEmpty");
  // Cancelled from its progress: the worker is ended and the export refused.
  const controller = new AbortController();
  const cancelled = await codeOf(() => decouper(plan, { groups, signal: controller.signal, onProgress: () => controller.abort() }));
  assert.equal(cancelled, "atelierCancelled");
});

test("compression re-encodes the JPEG pictures through the recoder and keeps only smaller ones", async () => {
  const jpeg = join(dir, "photo.jpg");
  execFileSync(MAGICK, ["-size", "1200x800", "plasma:fractal", "-quality", "97", jpeg]);
  const source = join(dir, "photo.pdf");
  execFileSync("img2pdf", ["-o", source, jpeg, jpeg]);
  const plan = await planOf([readFileSync(source), "photo.pdf"]);
  traiter(plan, "compression", { quality: 60, maxDim: 600 });
  traiter(plan, "numerotation", {});
  // The platform's canvas is replaced by ImageMagick: decode, scale, re-encode.
  const recoder = async (bytes, { quality, maxDim }) => {
    const out = execFileSync(MAGICK, ["jpg:-", "-resize", `${maxDim}x${maxDim}>`, "-quality", String(Math.round(quality * 100)), "jpg:-"], { input: bytes });
    const [width, height] = execFileSync("/usr/bin/identify", ["-format", "%w %h", "jpg:-"], { input: out, encoding: "utf8" }).split(" ").map(Number);
    return { bytes: new Uint8Array(out), width, height };
  };
  const progress = [];
  const out = await construireAvecCompression(plan, { recoder, onProgress: (d, t) => progress.push([d, t]) });
  const path = await save(out.blob, "compressed.pdf");
  qpdfCheck(path);
  assert.deepEqual(out.compression, { images: 2, optimized: 2, streams: 0, kept: 0 }); // img2pdf wrote two objects
  assert.deepEqual(progress, [[1, 2], [2, 2]]);
  assert.ok(out.blob.size < readFileSync(source).length / 2);
  const list = run("pdfimages", ["-list", path]).split("\n").slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
  assert.deepEqual(list.map((c) => [c[3], c[4], c[5], c[8]]), [["600", "400", "rgb", "jpeg"], ["600", "400", "rgb", "jpeg"]]);
  assert.match(pageTexts(path)[1], /2/);
  // Without a canvas (node), the pictures stay and the file is still built.
  const plain = await construireAvecCompression(plan, {});
  assert.equal(plain.compression.optimized, 0);
});

test("text extraction with page headings, paragraphs and counts; images by object as PNG", async () => {
  const plan = await planOf([fixture("gs.pdf"), "gs.pdf"], [fixture("gsimages.pdf"), "img.pdf"]);
  const text = await extraireTexte(plan, { separator: "titre" });
  assert.ok(text.text.startsWith("— Page 1 —\n"));
  assert.equal(text.pages, 4);
  assert.equal(text.emptyPages, 1);
  assert.equal(text.ocrStatus, "ocrPartial");
  assert.equal(text.words, text.text.split(/\s+/).length);
  assert.equal(text.characters, text.text.length);
  assert.equal(await text.blob.text(), text.text);
  const joined = await extraireTexte(plan, { pages: [0], formatting: "paragraphes", worker: false });
  assert.doesNotMatch(joined.text, /\n/);
  assert.equal(await codeOf(() => extraireTexte(plan, { pages: [42] })), "atelierSelectPage");
  const images = await extraireImages(plan, { titre: "bilder" });
  assert.equal(images.files, 4);
  assert.equal(images.archive, true);
  const zip = await save(images.blob, "bilder.zip");
  assert.match(run("unzip", ["-t", zip]), /No errors detected/);
  assert.match(run("unzip", ["-l", zip]), /bilder-p004-01-64x32\.png/);
  const none = await extraireImages(plan, { pages: [0] });
  assert.equal(none.blob, null);
});

test("whole-page redaction writes black pages of the viewer sizes in the plan's order", async () => {
  const plan = await planOf([fixture("rotated.pdf"), "rotated.pdf"]);
  garder(plan, [1, 0]);
  traiter(plan, "caviardage", { mode: "full", confirmed: false });
  assert.equal(await codeOf(() => construireCaviardage(plan)), "atelierRedactUnconfirmed");
  traiter(plan, "caviardage", { mode: "full", confirmed: true });
  const out = await construireCaviardage(plan);
  const path = await save(out.blob, "black.pdf");
  qpdfCheck(path);
  assert.equal(run("pdftotext", [path, "-"]).trim(), "");
  const sizes = [...run("pdfinfo", ["-f", "1", "-l", "2", path]).matchAll(/size: +([\d.]+) x ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  const src = plan.sources[0].pages;
  assert.deepEqual(sizes, [[src[1].w, src[1].h], [src[0].w, src[0].h]]);
  assert.doesNotMatch(readFileSync(path, "latin1"), /Helvetica|Times|Courier|\(Page/);
});

test("errors read in the page's language: the workshop's by its dictionary, the PDF engine's by _pdfkit's", async () => {
  const dictionary = (module, lang) => JSON.parse(readFileSync(join(root, `site/i18n/${module}/${lang}.json`), "utf8"));
  globalThis.ORVANE_I18N_MODULE = { "_atelier-pdf": dictionary("_atelier-pdf", "ar"), _pdfkit: dictionary("_pdfkit", "ar") };
  try {
    const plan = await planOf([fixture("gs.pdf"), "gs.pdf"]);
    assert.throws(() => retirer(plan, [0, 1, 2]), { name: "AtelierError", code: "atelierRemoveAll", message: "لا يمكن حذف كل الصفحات." });
    await assert.rejects(ajouterDocument(plan, new TextEncoder().encode("hello"), "x"), { code: "pdfNotPdf", message: "هذا الملف ليس ملف PDF." });
    await assert.rejects(decouper(plan, { groups: [{ label: "z", pages: [7] }] }), { message: "المجموعة «z» لا تحتوي على أي صفحة صالحة." });
    await assert.rejects(extraireTexte(plan, { pages: [9] }), { code: "atelierSelectPage", message: "يجب اختيار صفحة واحدة على الأقل." });
  } finally {
    delete globalThis.ORVANE_I18N_MODULE;
  }
});
