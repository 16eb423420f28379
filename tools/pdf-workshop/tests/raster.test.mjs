// The raster layer under node with the real pdf.js and Tesseract: its
// geometry; redaction checked irreversible by pdftotext, qpdf, pdftoppm and
// exiftool; flattened forms and text additions read back from poppler's
// render; OCR word accuracy beside the tesseract command line on the same
// images; the searchable copy's layer found by pdftotext -bbox where the
// OCR engine saw each word; cancellation.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

import {
  ajouterDocument, construireCaviardage, construireEdite, extraireTexteOcr, nouveauPlan, traiter,
} from "/tools/_atelier-pdf?v=1";
import {
  MAX_SURFACE_PIXELS, additionLayout, ocrPdf, rasteriserPdf, renderScale, surfaceSize, zoneRect,
} from "/tools/_pdf-raster?v=1";
import {
  OCR_TEXTS, SECRET_METADATA, SECRET_WORDS, SECRET_ZONE, knownText, makeFixtures,
} from "../../../tests/fixtures/ocr/make.mjs";
import { nodeRuntime } from "./raster-runtime.mjs";

const root = fileURLToPath(new URL("../../../", import.meta.url));
const dir = mkdtempSync(join(tmpdir(), "orvane-raster-"));
makeFixtures(dir);
const fixture = (name) => readFileSync(join(dir, name));
const run = (cmd, args, options = {}) => execFileSync(cmd, args, { encoding: "utf8", maxBuffer: 1 << 26, ...options });

async function save(blob, name) {
  const path = join(dir, name);
  writeFileSync(path, new Uint8Array(await blob.arrayBuffer()));
  return path;
}

// Grey pixels of a page rendered by poppler (at 72 dpi one pixel a point): { width, height, at(x, y) }.
function popplerGrey(path, dpi = 72) {
  const pgm = execFileSync("pdftoppm", ["-gray", "-r", String(dpi), "-singlefile", path], { maxBuffer: 1 << 26 });
  const header = pgm.subarray(0, 40).toString("latin1").match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const data = pgm.subarray(header[0].length);
  return { width, height, at: (x, y) => data[y * width + x] };
}

// The columns holding dark pixels in a band of rows: [first, last].
function inkColumns(grey, top, bottom) {
  let first = Infinity;
  let last = -1;
  for (let y = top; y < bottom; y++) {
    for (let x = 0; x < grey.width; x++) {
      if (grey.at(x, y) < 128) {
        first = Math.min(first, x);
        last = Math.max(last, x);
      }
    }
  }
  return [first, last];
}

const tesseractText = (path, lang) => run("tesseract", [path, "-", "-l", lang], { stdio: ["ignore", "pipe", "ignore"] });

// Share of the known words found among the recognised ones (as multisets,
// NFC, punctuation at either end dropped).
function wordAccuracy(known, recognised) {
  const words = (text) => text.normalize("NFC").split(/\s+/).map((w) => w.replace(/^[\p{P}]+|[\p{P}]+$/gu, "")).filter(Boolean);
  const pool = new Map();
  for (const w of words(recognised)) pool.set(w, (pool.get(w) ?? 0) + 1);
  const expected = words(known);
  let found = 0;
  for (const w of expected) {
    if ((pool.get(w) ?? 0) > 0) {
      found++;
      pool.set(w, pool.get(w) - 1);
    }
  }
  return found / expected.length;
}

async function planOf(bytes, name = "doc.pdf") {
  return ajouterDocument(nouveauPlan(), bytes, name);
}

test("render scale and surfaces stay within sixteen million pixels", () => {
  assert.equal(renderScale(595.28, 841.89, 2), 2);
  assert.equal(renderScale(595.28, 841.89, 0.5), 1); // never below 1 on a page that fits
  for (const [w, h] of [[2383.94, 3370.39], [14400, 14400]]) { // A0, the largest page a PDF may have
    const scale = renderScale(w, h, 2);
    const { width, height } = surfaceSize(w, h, scale);
    assert.ok(width * height <= MAX_SURFACE_PIXELS, `${w} × ${h}: ${width} × ${height}`);
    assert.ok(width * height > 0.99 * MAX_SURFACE_PIXELS, "lowered no more than needed");
  }
  assert.ok(renderScale(2383.94, 3370.39, 2) > 1);
});

test("zones become whole pixels on the surface, or are dropped", () => {
  const surface = { width: 1000, height: 2000 };
  const cases = [
    [{ x: 90, y: 90, w: 50, h: 50, unit: "pct" }, { x: 900, y: 1800, w: 100, h: 200 }], // clipped to the last tenth
    [{ x: 10.2, y: 20, width: 30, height: 40.1 }, { x: 20, y: 40, w: 61, h: 81 }], // points at scale 2, rounded outwards
    [{ x: 0, y: 0, w: 0, h: 10 }, null],
    [{ x: 0, y: 0, w: -5, h: 10 }, null],
    [{ x: Number.NaN, y: 0, w: 5, h: 10 }, null],
    [{ x: 600, y: 0, w: 10, h: 10 }, null], // right of the page
  ];
  for (const [zone, rect] of cases) assert.deepEqual(zoneRect(zone, surface, 2), rect, JSON.stringify(zone));
});

test("text additions: right to left when Arabic or Hebrew, sizes clamped, bad ones skipped", () => {
  const surface = { width: 1000, height: 1000 };
  const arabic = additionLayout({ text: "موافق 2027", x: 90, y: 10, size: 200 }, surface, 2);
  assert.equal(arabic.rtl, true);
  assert.equal(arabic.x, 900);
  assert.equal(arabic.size, 288); // 144 at most, times the scale
  const latin = additionLayout({ text: "a\nb", x: 36, y: 72, unit: "pt", color: "red" }, surface, 2);
  assert.deepEqual([latin.rtl, latin.x, latin.y, latin.size, latin.color, latin.lines], [false, 72, 144, 24, "#111111", ["a", "b"]]);
  assert.equal(additionLayout({ text: "x\n".repeat(30), x: 0, y: 0 }, surface, 1).lines.length, 20);
  assert.equal(additionLayout({ text: "   ", x: 0, y: 0 }, surface, 1), null);
  assert.equal(additionLayout({ text: "x", x: "left", y: 0 }, surface, 1), null);
});

test("zone redaction is irreversible: no text, no bytes, black pixels, no metadata of the source", async () => {
  const plan = await planOf(fixture("secret.pdf"), "secret.pdf");
  traiter(plan, "caviardage", { mode: "zone", confirmed: true, zones: [SECRET_ZONE] });
  const progress = [];
  const result = await construireCaviardage(plan, { titre: "secret-caviarde", runtime: nodeRuntime(), onProgress: (...p) => progress.push(p) });
  assert.deepEqual([result.mode, result.zones, result.pages, result.flattened], ["zone", 1, 1, true]);
  assert.deepEqual(progress, [[1, 1]]);
  const path = await save(result.blob, "redacted.pdf");
  assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors/);
  assert.equal(run("pdftotext", [path, "-"]).trim(), ""); // pictures only
  const qdf = join(dir, "redacted-qdf.pdf");
  run("qpdf", ["--qdf", "--object-streams=disable", path, qdf]);
  const bytes = readFileSync(qdf).toString("latin1");
  for (const secret of [...SECRET_WORDS, ...SECRET_METADATA, "DejaVu"]) assert.ok(!bytes.includes(secret), secret);
  // At the render's own resolution (scale 2: 144 dpi) every pixel of the zone is black, but for
  // its outermost row and column, which poppler resamples (the picture is 1,191 pixels for 595.28 points).
  const grey = popplerGrey(path, 144);
  for (let y = 2 * SECRET_ZONE.y + 1; y < 2 * (SECRET_ZONE.y + SECRET_ZONE.h) - 1; y++) {
    for (let x = 2 * SECRET_ZONE.x + 1; x < 2 * (SECRET_ZONE.x + SECRET_ZONE.w) - 1; x++) assert.ok(grey.at(x, y) < 40, `pixel ${x},${y}: ${grey.at(x, y)}`);
  }
  const metadata = run("exiftool", ["-a", "-G1", path]);
  for (const secret of SECRET_METADATA) assert.doesNotMatch(metadata, new RegExp(secret));
  assert.match(metadata, /Producer\s+: Orvane/);
  // What the zone did not cover still reads; what it covered does not.
  const page = join(dir, "redacted-page");
  run("pdftoppm", ["-r", "150", "-png", "-singlefile", path, page]);
  const seen = tesseractText(`${page}.png`, "eng");
  assert.match(seen, /Public paragraph stays visible/);
  assert.doesNotMatch(seen, /Dupont|CONFIDENTIEL|4521/);
});

test("zones on pages the document does not have are refused", async () => {
  const plan = await planOf(fixture("secret.pdf"));
  traiter(plan, "caviardage", { mode: "zone", confirmed: true, zones: [{ ...SECRET_ZONE, page: 7 }] });
  await assert.rejects(construireCaviardage(plan, { runtime: nodeRuntime() }), { code: "atelierNoValidZone" });
  // The raster layer itself: a zone off page 7 of a one-page file, and one whose rectangle misses the page.
  for (const zones of [[{ ...SECRET_ZONE, page: 7 }], [{ page: 1, x: 2000, y: 0, w: 10, h: 10 }]]) {
    await assert.rejects(rasteriserPdf(fixture("secret.pdf"), { zones }, nodeRuntime()), { code: "atelierNoValidZone" });
  }
});

test("a flattened form keeps the values it shows, its filled ones included", async () => {
  const plan = await planOf(readFileSync(join(root, "tests/fixtures/pdf-forms/forms.pdf")), "forms.pdf");
  traiter(plan, "formulaires", { values: { "0:Name": "Zoltan Kovacs" } });
  traiter(plan, "edition", { items: [{ type: "text", page: 1, x: 60, y: 90, unit: "pct", size: 18, text: "Approved" }] });
  const result = await construireEdite(plan, { titre: "forms-modifie", runtime: nodeRuntime() });
  const path = await save(result.blob, "forms-flat.pdf");
  assert.equal(run("pdftotext", [path, "-"]).trim(), "");
  assert.match(run("qpdf", ["--json", "--json-key=acroform", path]), /"fields": \[\]/);
  const page = join(dir, "forms-flat-page");
  run("pdftoppm", ["-r", "150", "-png", "-singlefile", path, page]);
  const seen = tesseractText(`${page}.png`, "eng");
  assert.match(seen, /Zoltan Kovacs/);
  assert.match(seen, /Approved/);
});

test("text additions: Latin starts at its x, Arabic ends at its x", async () => {
  const plan = await planOf(fixture("secret.pdf"));
  traiter(plan, "edition", {
    items: [
      { type: "text", page: 1, x: 10, y: 50, unit: "pct", size: 20, text: "Approved" },
      { type: "text", page: 1, x: 90, y: 60, unit: "pct", size: 20, text: "تمت الموافقة" },
    ],
  });
  const path = await save((await construireEdite(plan, { runtime: nodeRuntime() })).blob, "edited.pdf");
  const grey = popplerGrey(path);
  const latin = inkColumns(grey, Math.round(0.5 * grey.height), Math.round(0.5 * grey.height) + 24);
  const arabic = inkColumns(grey, Math.round(0.6 * grey.height), Math.round(0.6 * grey.height) + 30);
  assert.ok(Math.abs(latin[0] - 0.1 * grey.width) <= 3, `Latin starts at ${latin[0]}`);
  assert.ok(Math.abs(arabic[1] - 0.9 * grey.width) <= 3, `Arabic ends at ${arabic[1]}`);
  assert.ok(arabic[0] < 0.9 * grey.width - 60, "Arabic runs leftwards from its x");
  const page = join(dir, "edited-page");
  run("pdftoppm", ["-r", "200", "-png", "-singlefile", path, page]);
  assert.match(tesseractText(`${page}.png`, "ara"), /الموافقة/);
});

test("flattened pages are JPEG pictures at the quality chosen", async () => {
  for (const quality of [92, 65]) {
    const plan = await planOf(fixture("secret.pdf"));
    traiter(plan, "edition", { items: [{ type: "text", page: 1, x: 10, y: 10, text: "Vu" }], quality });
    const path = await save((await construireEdite(plan, { runtime: nodeRuntime() })).blob, `quality-${quality}.pdf`);
    assert.match(run("pdfimages", ["-list", path]), /\n\s+1\s+0 image\s+1190\s+1684\s+rgb\s+3\s+8\s+jpeg/);
    run("pdfimages", ["-j", path, join(dir, `quality-${quality}`)]);
    assert.equal(run("/usr/bin/identify", ["-format", "%Q", join(dir, `quality-${quality}-000.jpg`)]), String(quality));
  }
});

test("OCR reads French, English and Arabic pages about as well as the tesseract command line", async (t) => {
  for (const lang of OCR_TEXTS) {
    const images = [];
    const recognised = [];
    const messages = [];
    const result = await ocrPdf(fixture(`${lang}.pdf`), { lang, onProgress: (m) => messages.push(m) },
      nodeRuntime({ onImage: (png) => images.push(png), onRecognised: (data) => recognised.push(data) }));
    const known = knownText(lang).join("\n");
    const ours = wordAccuracy(known, result.text);
    const image = join(dir, `${lang}-rendered.png`);
    writeFileSync(image, images[0]);
    const cli = wordAccuracy(known, tesseractText(image, lang));
    t.diagnostic(`${lang}: word accuracy ${ours.toFixed(3)}, tesseract command line ${cli.toFixed(3)}, ratio ${(ours / cli).toFixed(3)}`);
    assert.ok(ours >= 0.9, `${lang}: ${ours}`);
    assert.ok(ours >= 0.95 * cli, `${lang}: ${ours} against ${cli}`);
    assert.deepEqual(messages.at(-1), { status: "page-complete", progress: 1, page: 1, pages: 1 });
    assert.ok(messages.some((m) => m.status === "recognizing text" && m.page === 1));
    assert.ok(result.confidence > 50);

    const path = await save(result.searchablePdf, `${lang}-searchable.pdf`);
    assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors/);
    const layer = run("pdftotext", [path, "-"]);
    if (lang === "ara") {
      // Arabic is outside the standard fonts' set: the text keeps it, the layer holds none of it.
      assert.match(result.text, /المجلس/);
      assert.deepEqual(result.unsupportedPages, [1]);
      assert.doesNotMatch(layer, /\p{Script=Arabic}/u);
      continue;
    }
    assert.deepEqual(result.unsupportedPages, []);
    assert.equal(result.searchablePages, 1);
    assert.ok(wordAccuracy(known, layer) >= 0.9);
    // Each word of the layer lies where the OCR engine saw it (the render is at 2.25 pixels a point).
    const scale = 2.25;
    const seen = recognised[0].blocks.flatMap((b) => b.paragraphs.flatMap((p) => p.lines.flatMap((l) => l.words)));
    const boxes = [...run("pdftotext", ["-bbox", path, "-"]).matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)]
      .map((m) => ({ box: m.slice(1, 5).map(Number), text: m[5] }));
    let compared = 0;
    for (const word of seen) {
      const escaped = word.text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
      const distance = (b) => Math.abs(b.box[0] - word.bbox.x0 / scale) + Math.abs(b.box[3] - word.bbox.y1 / scale);
      const found = boxes.filter((b) => b.text === escaped).sort((a, b) => distance(a) - distance(b))[0];
      if (!found) continue;
      compared++;
      const [x0, , x1, y1] = found.box;
      assert.ok(Math.abs(x0 - word.bbox.x0 / scale) <= 3, `${word.text}: left ${x0} against ${word.bbox.x0 / scale}`);
      assert.ok(Math.abs(x1 - word.bbox.x1 / scale) <= 3, `${word.text}: right ${x1} against ${word.bbox.x1 / scale}`);
      assert.ok(Math.abs(y1 - word.bbox.y1 / scale) <= 4, `${word.text}: bottom ${y1} against ${word.bbox.y1 / scale}`);
    }
    assert.ok(compared >= 0.8 * seen.length, `${compared} of ${seen.length} words compared`);
  }
});

test("the searchable copy keeps the document's own pages and their vector text", async () => {
  const plan = await planOf(fixture("secret.pdf"), "secret.pdf");
  const result = await extraireTexteOcr(plan, { lang: "eng", titre: "secret", runtime: nodeRuntime() });
  assert.equal(result.ocrStatus, "ocr");
  assert.ok(result.words >= 8 && result.characters > 40);
  assert.match(await result.blob.text(), /^--- Page 1 ---\n\nRapport annuel/);
  const path = await save(result.searchablePdf, "secret-searchable.pdf");
  // No picture was added: the page is the original, its text drawn as before, with the layer over it.
  assert.equal(run("pdfimages", ["-list", path]).trim().split("\n").length, 2); // the header lines only
  const fonts = run("pdffonts", [path]);
  assert.match(fonts, /DejaVu/);
  assert.match(fonts, /Helvetica/);
  const qdf = join(dir, "secret-searchable-qdf.pdf");
  run("qpdf", ["--qdf", "--object-streams=disable", path, qdf]);
  const content = readFileSync(qdf, "latin1");
  assert.match(content, /BT \/Focr 1 Tf 3 Tr 0 g\n\/Focr [\d.]+ Tf [\d.]+ Tz 1 0 0 1 [\d.]+ [\d.]+ Tm \(Rapport\) Tj/);
  assert.match(run("pdftotext", [path, "-"]), /Rapport annuel/);
  assert.match(run("exiftool", ["-Subject", path]), /PDF avec calque texte créé localement par OCR/);
});

test("cancelling stops flattening and OCR between pages", async () => {
  const two = await planOf(fixture("eng.pdf"));
  await ajouterDocument(two, fixture("fra.pdf"), "fra.pdf");
  const controller = new AbortController();
  traiter(two, "caviardage", { mode: "zone", confirmed: true, zones: [{ page: 2, x: 0, y: 0, w: 10, h: 10 }] });
  const pages = [];
  await assert.rejects(
    construireCaviardage(two, { runtime: nodeRuntime(), signal: controller.signal, onProgress: (page) => (pages.push(page), controller.abort()) }),
    { code: "atelierCancelled" },
  );
  assert.deepEqual(pages, [1]);
  const ocr = new AbortController();
  const done = [];
  await assert.rejects(
    extraireTexteOcr(two, {
      lang: "eng", runtime: nodeRuntime(), signal: ocr.signal,
      onProgress: (m) => m.status === "page-complete" && (done.push(m.page), ocr.abort()),
    }),
    { code: "atelierCancelled" },
  );
  assert.deepEqual(done, [1]);
  await assert.rejects(ocrPdf(fixture("eng.pdf"), { lang: "klingon" }, nodeRuntime()), { code: "atelierOcrLanguage" });
});
