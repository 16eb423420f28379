// The PDF corpus of tests/fixtures/pdf (Ghostscript, qpdf, cairo, img2pdf,
// LibreOffice) through the wasm build: page counts, sizes and rotations
// against pdfinfo, words against pdftotext, assemblies against qpdf --check,
// and the LibreOffice document's form fields, page labels, bookmarks and
// links compared with qpdf --json before and after an assembly.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import {
  assemble, assembleInWorker, imagesInWorker, loadPdf, openBuild, PStr, split, splitInWorker, stdFont,
} from "/tools/_pdfkit?v=1";

const dir = mkdtempSync(join(tmpdir(), "orvane-pdf-corpus-"));
execFileSync("sh", [fileURLToPath(new URL("../../../tests/fixtures/pdf/make.sh", import.meta.url)), dir]);
const file = (name) => join(dir, name);
const read = (name) => new Uint8Array(readFileSync(file(name)));
const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });

let written = 0;
function save(bytes) {
  const path = file(`out-${++written}.pdf`);
  writeFileSync(path, bytes);
  return path;
}
function qpdfCheck(path) {
  assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors found/);
}
const qpdfJson = (path, ...keys) => JSON.parse(run("qpdf", ["--json", ...keys.map((k) => `--json-key=${k}`), path]));
// Words as multisets. A space before punctuation is dropped: where a producer
// ends a text block between a word and its full stop (LibreOffice after a
// link), the extraction puts a space at the junction as it does between
// words written one block each.
const words = (text) => text.replace(/\s+([.,;:!?])/g, "$1").split(/\s+/).filter(Boolean).sort();

test("page counts, sizes, rotations and words match poppler", async () => {
  // Damaged files are compared with the file they were made from.
  const cases = {
    "gs.pdf": "gs.pdf", "objstm.pdf": "objstm.pdf", "linear.pdf": "linear.pdf", "rotated.pdf": "rotated.pdf",
    "twice.pdf": "twice.pdf", "cairo.pdf": "cairo.pdf", "image.pdf": "image.pdf", "libreoffice.pdf": "libreoffice.pdf",
    "labelled.pdf": "labelled.pdf", "junk500.pdf": "gs.pdf", "notable.pdf": "qdf.pdf", "badstartxref.pdf": "qdf.pdf",
  };
  for (const [name, reference] of Object.entries(cases)) {
    const doc = await loadPdf(read(name));
    const info = run("pdfinfo", ["-f", "1", "-l", "1000", file(reference)]);
    assert.equal(doc.pageCount, Number(/Pages: +(\d+)/.exec(info)[1]), name);
    for (const [, page, w, h] of info.matchAll(/Page +(\d+) size: ([\d.]+) x ([\d.]+) pts/g)) {
      const size = doc.pages[page - 1];
      assert.ok(Math.abs(size.rawW - w) < 0.01 && Math.abs(size.rawH - h) < 0.01, `${name} page ${page}`);
    }
    for (const [, page, rot] of info.matchAll(/Page +(\d+) rot: +(\d+)/g)) assert.equal(doc.pages[page - 1].rot, Number(rot));
    for (let i = 0; i < doc.pageCount; i++) {
      const theirs = run("pdftotext", ["-q", "-f", `${i + 1}`, "-l", `${i + 1}`, file(reference), "-"]);
      assert.deepEqual(words(doc.text(i)), words(theirs), `${name} page ${i + 1}`);
    }
    if (name === "notable.pdf" || name === "badstartxref.pdf") assert.ok(doc.recovered, name);
    doc.free();
  }
});

test("merged, intact and reduced assemblies pass qpdf --check", async () => {
  const docs = await Promise.all(["gs.pdf", "objstm.pdf", "cairo.pdf", "image.pdf", "libreoffice.pdf"].map((n) => loadPdf(read(n))));
  const all = docs.flatMap((doc) => doc.pages.map((_, page) => ({ doc, page })));
  for (const plan of [all, all.slice(0, 3), [all[2], all[0]]]) {
    const { bytes } = await assemble(plan, { Title: "Essai à l'été" });
    const path = save(bytes);
    qpdfCheck(path);
    assert.match(run("pdfinfo", [path]), new RegExp(`Pages: +${plan.length}\\n`));
  }
  for (const doc of docs) doc.free();
});

// What qpdf --json says of the structure that must survive a copy.
const outline = (o) => ({ title: o.title, page: o.destpageposfrom1, kids: o.kids.map(outline) });
function structure(path) {
  const j = qpdfJson(path, "acroform", "pagelabels", "outlines");
  return {
    fields: j.acroform.fields.map((f) => ({
      name: f.fullname, type: f.fieldtype, radio: f.isradiobutton, checkbox: f.ischeckbox, grouped: f.parent !== null,
      page: f.pageposfrom1, value: f.value,
    })),
    labels: j.pagelabels,
    outlines: j.outlines.map(outline),
  };
}

// What qpdf --json says of each page (its label and bookmarks), and where
// its links lead: the page (from 1) of an internal link, "?" when that is
// not a page of the file, "uri" for a web address.
function pagesWithLinks(path) {
  const j = qpdfJson(path, "pages", "qpdf");
  const value = (ref) => j.qpdf[1][`obj:${ref}`]?.value;
  const pageOf = new Map(j.pages.map((p) => [p.object, p.pageposfrom1]));
  const target = (link) => {
    const dest = link["/Dest"] ?? link["/A"]?.["/D"];
    if (dest) return pageOf.get(value(dest)?.[0] ?? dest[0]) ?? "?";
    return link["/A"]?.["/URI"] ? "uri" : "?";
  };
  return j.pages.map((p) => {
    const annots = value(p.object)["/Annots"] ?? [];
    const links = (Array.isArray(annots) ? annots : value(annots)).map((a) => value(a) ?? a).filter((a) => a["/Subtype"] === "/Link");
    return { page: p.pageposfrom1, label: p.label, outlines: p.outlines.map((o) => o.title), links: links.map(target) };
  });
}

test("an intact copy of LibreOffice's file keeps its form fields, page labels and bookmarks", async () => {
  const source = file("labelled.pdf");
  const before = structure(source);
  // The fixture has what this test is about: a radio group of two and a checkbox.
  assert.deepEqual(before.fields.map((f) => [f.name, f.radio, f.checkbox, f.grouped]),
    [["choix", true, false, true], ["choix", true, false, true], ["accord", false, true, false]]);
  assert.equal(before.labels.length, 2);
  assert.deepEqual(before.outlines.map((o) => o.title), ["Introduction", "Chapitre deux", "Chapitre trois"]);

  const doc = await loadPdf(read("labelled.pdf"));
  const { bytes, report } = await assemble(doc.pages.map((_, page) => ({ doc, page })));
  const path = save(bytes);
  qpdfCheck(path);
  assert.deepEqual(structure(path), before);
  assert.ok(report.repris.includes("champs de formulaire") && report.repris.includes("numérotation apparente des pages"));
  assert.equal(report.signetsConserves, report.signets);
  // The same job in the module worker gives the same structure.
  const inWorker = await assembleInWorker([read("labelled.pdf")], doc.pages.map((_, page) => ({ file: 0, page })));
  assert.deepEqual(structure(save(inWorker.bytes)), before);
  // On an English page the report names the same entries in English, also when the worker made it.
  globalThis.ORVANE_I18N_MODULE = {
    _pdfkit: JSON.parse(readFileSync(new URL("../../../site/i18n/_pdfkit/en.json", import.meta.url), "utf8")),
  };
  try {
    const { report: english } = await assemble(doc.pages.map((_, page) => ({ doc, page })));
    assert.deepEqual(english.repris.length, report.repris.length);
    assert.ok(english.repris.includes("form fields") && english.repris.includes("page labels"), String(english.repris));
    const inWorkerEnglish = await assembleInWorker([read("labelled.pdf")], doc.pages.map((_, page) => ({ file: 0, page })));
    assert.deepEqual(inWorkerEnglish.report.repris, english.repris);
  } finally {
    delete globalThis.ORVANE_I18N_MODULE;
  }
  doc.free();
});

test("a reduced copy reports what it dropped, and keeps only the links whose page it keeps", async () => {
  // LibreOffice's pages: 1 links to page 2 and to a web address, 3 links to page 2.
  const source = pagesWithLinks(file("labelled.pdf"));
  assert.deepEqual(source.map((p) => p.links), [[2, "uri"], [], [2]]);
  const doc = await loadPdf(read("labelled.pdf"));
  const { bytes, report } = await assemble([{ doc, page: 0 }, { doc, page: 2 }]);
  const path = save(bytes);
  qpdfCheck(path);
  assert.ok(report.perdus.includes("champs de formulaire"));
  assert.ok(report.perdus.includes("numérotation apparente des pages"));
  assert.deepEqual(report.signetsPerdus, ["Chapitre deux"]);
  assert.deepEqual(qpdfJson(path, "outlines").outlines.map(outline),
    [{ title: "Introduction", page: 1, kids: [{ title: "Contexte", page: 1, kids: [] }] }, { title: "Chapitre trois", page: 2, kids: [] }]);
  // The links to page 2 are gone with it (not written with a null page), the web link stays.
  assert.deepEqual(pagesWithLinks(path), [
    { page: 1, label: null, outlines: ["Introduction", "Contexte"], links: ["uri"] },
    { page: 2, label: null, outlines: ["Chapitre trois"], links: [] },
  ]);
  const linkObjects = Object.values(qpdfJson(path, "qpdf").qpdf[1]).filter((o) => o.value?.["/Subtype"] === "/Link");
  assert.equal(linkObjects.length, 1);
  // Kept pages in another order: both links to page 2 lead to its copy, now page 1.
  const kept = await assemble([{ doc, page: 1 }, { doc, page: 2 }, { doc, page: 0 }]);
  const keptPath = save(kept.bytes);
  qpdfCheck(keptPath);
  assert.deepEqual(pagesWithLinks(keptPath).map((p) => [p.outlines, p.links]),
    [[["Chapitre deux"], []], [["Chapitre trois"], [1]], [["Introduction", "Contexte"], [1, "uri"]]]);
  doc.free();
});

test("splitting in one call gives the files of one assembly per group, also in the worker", async () => {
  // A file's bytes with its identifier (random in each file) blanked.
  const withoutId = (bytes) => new TextDecoder("latin1").decode(bytes).replace(/\/ID \[<[0-9a-f]{32}> <[0-9a-f]{32}>\]/, "/ID");
  const doc = await loadPdf(read("labelled.pdf"));
  for (const groups of [[[0], [1], [2]], [[2, 0], [1]]]) {
    const files = await split(doc, groups, { Title: "Partie" });
    assert.equal(files.length, groups.length);
    for (const [g, pages] of groups.entries()) {
      const one = await assemble(pages.map((page) => ({ doc, page })), { Title: "Partie" });
      assert.equal(withoutId(files[g].bytes), withoutId(one.bytes), `group ${g}`);
      assert.deepEqual(files[g].report, one.report);
      qpdfCheck(save(files[g].bytes));
    }
    const inWorker = await splitInWorker(read("labelled.pdf"), groups, { Title: "Partie" });
    assert.deepEqual(inWorker.map((f) => withoutId(f.bytes)), files.map((f) => withoutId(f.bytes)));
  }
  // A page past the end, a page index that is no count, an empty group.
  for (const groups of [[[0], [3]], [[0], [-1]], [[1.5]], [[0], []]]) {
    await assert.rejects(split(doc, groups), { name: "PdfError" }, JSON.stringify(groups));
  }
  doc.free();
});

// A binary PPM (P6) or PBM (P4) of pdfimages as RGB bytes.
function pnm(bytes) {
  const header = /^(P[46])\s+(\d+)\s+(\d+)\s(?:(\d+)\s)?/.exec(new TextDecoder("latin1").decode(bytes.subarray(0, 40)));
  const [all, kind, w, h] = header;
  const data = bytes.subarray(all.length);
  const rgb = new Uint8Array(w * h * 3);
  const rowBytes = Math.ceil(w / 8);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (kind === "P6") rgb.set(data.subarray(3 * i, 3 * i + 3), 3 * i);
      else rgb.fill((data[y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1 ? 0 : 255, 3 * i, 3 * i + 3); // 1 is black
    }
  }
  return { width: Number(w), height: Number(h), rgb };
}

test("the pixels of grey, indexed and RGB images equal pdfimages'", async () => {
  for (const name of ["gsimages.pdf", "image.pdf"]) {
    const doc = await loadPdf(read(name));
    const ours = doc.images(0);
    // pdfimages lists soft masks too (the page's images leave them out), in
    // drawing order: images are matched by object number.
    const listed = run("pdfimages", ["-list", file(name)]).split("\n").slice(2).filter(Boolean).map((l) => l.trim().split(/\s+/));
    const fileOf = new Map(listed.map((cols, i) => [cols[2] === "image" ? Number(cols[10]) : -1, i]));
    assert.equal(ours.length, listed.filter((cols) => cols[2] === "image").length, name);
    run("pdfimages", [file(name), file(`${name}-ref`)]);
    const files = readdirSync(dir).filter((f) => f.startsWith(`${name}-ref-`)).sort();
    ours.forEach((image) => {
      const ref = pnm(new Uint8Array(readFileSync(join(dir, files[fileOf.get(image.refNum)]))));
      assert.ok(image.rgba, `${name} ${image.name}`);
      assert.deepEqual([image.width, image.height], [ref.width, ref.height]);
      const rgb = new Uint8Array(ref.rgb.length);
      for (let i = 0; i < image.width * image.height; i++) rgb.set(image.rgba.subarray(4 * i, 4 * i + 3), 3 * i);
      assert.deepEqual(rgb, ref.rgb, `${name} ${image.name}`);
      assert.ok(image.rgba.every((v, i) => i % 4 !== 3 || v === 255));
    });
    doc.free();
  }
  // Through the module worker, the same pixels.
  const [viaWorker] = await imagesInWorker(read("gsimages.pdf"), [0]);
  const doc = await loadPdf(read("gsimages.pdf"));
  assert.deepEqual(viaWorker.map((i) => i.rgba), doc.images(0).map((i) => i.rgba));
  doc.free();
});

test("an open build draws over its pages before assembling them", async () => {
  const doc = await loadPdf(read("gs.pdf"));
  const build = openBuild([{ doc, page: 2 }, { doc, page: 0 }]);
  build.overlay(1, "q BT /OrvF 12 Tf 20 20 Td (Tampon ajoute) Tj ET Q", { Font: { OrvF: stdFont("Helvetica") },
    ExtGState: { OrvG: { Type: "ExtGState", ca: 0.5, Note: new PStr("été") } } });
  const { bytes } = build.assemble({}, [1, 0]);
  assert.throws(() => build.overlay(0, ""), { name: "PdfError" });
  const path = save(bytes);
  qpdfCheck(path);
  const text = run("pdftotext", ["-q", "-f", "1", "-l", "1", path, "-"]);
  assert.match(text, /Bonjour le monde/);
  assert.match(text, /Tampon ajoute/);
  assert.match(run("pdftotext", ["-q", "-f", "2", "-l", "2", path, "-"]), /Troisieme page/);
  openBuild([{ doc, page: 0 }]).free();
  doc.free();
});
