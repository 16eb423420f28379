// The page composer through the wasm build: line breaking and page flow as
// the pages call them, and the files it writes against qpdf and pdftotext.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { loadPdf, winAnsiBytes } from "/tools/_pdfkit?v=1";
import {
  A4, buildPdf, buildPdfInWorker, drawTable, flowText, mm, Page, rgb, splitLines, textWidth,
} from "/tools/_pdfpage?v=1";

const dir = mkdtempSync(join(tmpdir(), "orvane-pdfpage-"));
let written = 0;
function save(bytes) {
  const path = join(dir, `out-${++written}.pdf`);
  writeFileSync(path, bytes);
  return path;
}
const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8" });
const qpdfObjects = (path) => JSON.parse(run("qpdf", ["--json", "--json-key=qpdf", path])).qpdf[1];

test("line breaking keeps amounts whole and counts blank lines", () => {
  const amount = "Total 200\u00a0000,00\u00a0€ dû";
  assert.deepEqual(splitLines(amount, 30).lines, ["Total", "200\u00a0000,00\u00a0€", "dû"]);
  assert.deepEqual(splitLines("\n\nA", 100).lines, ["", "", "A"]);
  assert.equal(new Page().measure(100, "\n\nA"), 3 * 10 * 1.42);
  const page = new Page([200, 100]);
  const lead = 10 * 1.42;
  assert.equal(page.wrap(10, 20, textWidth("aa bb", 10), "aa bb cc"), 20 + lead + lead);
  assert.deepEqual(page.ops.map((op) => op[3]), ["aa bb", "cc"]);
  assert.deepEqual(rgb("#f80"), [1, 136 / 255, 0]);
  assert.deepEqual(rgb("zz"), [0, 0, 0]);
  assert.equal(mm(10), 28.346456693);
});

// The texts drawn in a file, page by page, in the order drawn: { font, bytes }
// with the string's bytes unescaped (WinAnsi), read from qpdf's uncompressed
// copy (which writes some strings in hexadecimal).
function drawnTexts(path) {
  const qdf = join(dir, `qdf-${++written}.pdf`);
  execFileSync("qpdf", ["--qdf", "--object-streams=disable", path, qdf]);
  const file = readFileSync(qdf, "latin1");
  return file.split(/%% Contents for page \d+/).slice(1).map((page) =>
    [...page.matchAll(/BT \/(F\d) \S+ Tf\n1 0 0 1 \S+ \S+ Tm\n(?:\(((?:\\[0-7]{3}|\\.|[^\\)])*)\)|<([0-9a-f]*)>) Tj ET/g)]
      .map(([, font, literal, hex]) => ({
        font,
        bytes: literal !== undefined
          ? literal.replace(/\\([0-7]{3}|.)/g, (_, e) => (e.length === 3 ? String.fromCharCode(parseInt(e, 8)) : e))
          : hex.replace(/../g, (pair) => String.fromCharCode(parseInt(pair, 16))),
      })));
}

test("a table's cells, laid out in one call, break as each text alone and reach the file in order", async () => {
  const cells = ["a\nb\n", "", null, "long ".repeat(20), "😀 x\u00a0y", "tab\there  and\r\nthere", "€ é œ ж (x)\\", 42];
  const rows = Array.from({ length: 120 }, (_, r) => [cells[r % 8], cells[(r * 3 + 1) % 8], cells[(r * 5 + 2) % 8]]);
  const pages = [new Page()];
  const columns = [{ label: "A", w: 1 }, { label: "B", w: 2 }, { label: "C", w: 1, align: "right" }];
  drawTable(pages, { columns, rows, x: 40, width: 400, size: 9, newPage: () => new Page() });
  assert.ok(pages.length > 1);
  const widths = [100, 200, 100].map((w) => w - 12);
  const expected = rows.flatMap((row) => widths.flatMap((width, i) =>
    splitLines(row[i] === null ? "" : String(row[i]), width, { size: 9 }).lines.filter((line) => line !== "")));
  assert.ok(expected.includes("😀 x\u00a0y") && expected.includes("there") && expected.includes("b"));
  const latin1 = (bytes) => String.fromCharCode(...bytes);
  const drawn = drawnTexts(save(await buildPdf(pages)));
  assert.equal(drawn.length, pages.length);
  // Each page starts with the header's bold labels, then the cells in regular.
  for (const page of drawn) assert.deepEqual(page.slice(0, 3).map((t) => [t.font, t.bytes]), [["F2", "A"], ["F2", "B"], ["F2", "C"]]);
  const cellTexts = drawn.flatMap((page) => page.slice(3));
  assert.ok(cellTexts.every((t) => t.font === "F1"));
  assert.deepEqual(cellTexts.map((t) => t.bytes), expected.map((line) => latin1(winAnsiBytes(line))));
});

test("a paragraph whose first lines would be left at the foot moves whole", () => {
  const pages = [new Page()];
  const ctx = {
    pages, page: pages[0], x: 40, width: 20, bottom: 100, y: 100 - 14.2,
    nouvellePage: () => {
      pages.push(new Page());
      return 50;
    },
  };
  const end = flowText(ctx, "un deux trois");
  assert.equal(pages.length, 2);
  assert.equal(pages[0].ops.length, 0);
  assert.equal(end.page, pages[1]);
  assert.equal(pages[1].ops.length, 3);
  assert.ok(Math.abs(end.y - (50 + 3 * 14.2)) < 1e-9);
  // One line needs one leading only.
  const one = [new Page()];
  flowText({ ...ctx, pages: one, page: one[0], y: 100 - 14.2 }, "seul");
  assert.equal(one.length, 1);
});

test("a long table repeats its header on every page and the file reads back", async () => {
  const pages = [new Page()];
  pages[0].text(40, 30, "Relevé été", { size: 14, bold: true });
  const rows = Array.from({ length: 200 }, (_, i) => [`Ligne ${i}`, i % 7 === 0 ? "long ".repeat(30) : null, `${i},00\u00a0€`]);
  const starts = [];
  const end = drawTable(pages, {
    columns: [{ label: "Libellé", w: 2 }, { label: "Note", w: 3 }, { label: "Montant", align: "right" }],
    rows, y: 60, bottom: 780,
    newPage: () => new Page(),
    onNewPage: (page) => {
      starts.push(page);
      return 80;
    },
  });
  assert.ok(pages.length > 3);
  assert.deepEqual(starts, pages.slice(1));
  for (const page of pages.slice(1)) {
    const header = page.ops.find((op) => op[0] === "text");
    assert.deepEqual([header[2], header[3]], [80 + 6 + 1, "Libellé"]);
  }
  assert.equal(end.page, pages.at(-1));
  const bytes = await buildPdf(pages, { title: "Relevé" });
  const path = save(bytes);
  assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors found/);
  const info = run("pdfinfo", [path]);
  assert.match(info, new RegExp(`Pages: +${pages.length}\\n`));
  assert.match(info, /Title: +Relevé\n/);
  const last = run("pdftotext", ["-q", "-f", `${pages.length}`, "-l", `${pages.length}`, path, "-"]);
  assert.match(last, /Ligne 199/);
  const doc = await loadPdf(bytes);
  assert.deepEqual(doc.pages[0].box, [0, 0, ...A4]);
  assert.match(doc.text(0), /Relevé été/);
  doc.free();
  // The same document composed in the module worker.
  const fromWorker = await buildPdfInWorker(pages, { title: "Relevé" });
  assert.equal(run("pdftotext", ["-q", save(fromWorker), "-"]), run("pdftotext", ["-q", path, "-"]));
});

test("pictures, shapes, attachments and PDF/A-3 metadata reach the file", async () => {
  // A real JPEG, written by Ghostscript.
  const jpegPath = join(dir, "pic.jpg");
  execFileSync("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=jpeg", "-g8x4", "-o", jpegPath,
    "-c", "1 0 0 setrgbcolor 0 0 4 4 rectfill showpage"]);
  const jpeg = new Uint8Array(readFileSync(jpegPath));
  const withPicture = new Page().imageJpeg(jpeg, 8, 4, 40, 40, 80, 40).rect(10, 10, 50, 20, { fill: "#f00", stroke: "00ff00" })
    .line(0, 0, 10, 10, { dash: 3 }).path([[0, 0], [5, 5], [9, 1]]).roundRect(20, 20, 60, 30, 8, { stroke: "#333" });
  const plain = new Page(A4).text(10, 10, "x".repeat(760));
  const bytes = await buildPdf([withPicture, plain], {
    title: "Facture <1>", author: "Émile", pdfa3: true, lang: "de-DE",
    facturx: { file: "factur-x.xml", profile: "EN 16931" },
    attachments: [{ name: "factur-x.xml", data: "<Invoice/>", mime: "text/xml", relationship: "Alternative" },
      { name: "données.bin", data: new Uint8Array([0, 1, 2]) }],
  });
  const path = save(bytes);
  assert.match(run("qpdf", ["--check", path]), /No syntax or stream encoding errors found/);
  assert.match(run("qpdf", ["--list-attachments", path]), /données\.bin[^]*factur-x\.xml/);
  assert.equal(run("qpdf", ["--show-attachment=factur-x.xml", path]), "<Invoice/>");
  const objects = Object.values(qpdfObjects(path));
  const pages = objects.filter((o) => o.value?.["/Type"] === "/Page").map((o) => o.value);
  assert.deepEqual(pages.map((p) => p["/Resources"]["/ProcSet"]), [["/PDF", "/Text", "/ImageC"], ["/PDF", "/Text"]]);
  assert.ok(pages[0]["/Resources"]["/XObject"]["/Im1"] && !pages[1]["/Resources"]["/XObject"]);
  const image = objects.find((o) => o.stream?.dict["/Subtype"] === "/Image").stream.dict;
  assert.deepEqual([image["/Width"], image["/Height"], image["/Filter"]], [8, 4, "/DCTDecode"]);
  // pdfimages gets the JPEG back byte for byte (never re-encoded).
  run("pdfimages", ["-j", path, join(dir, "img")]);
  assert.deepEqual(new Uint8Array(readFileSync(join(dir, "img-000.jpg"))), jpeg);
  const catalog = objects.find((o) => o.value?.["/Type"] === "/Catalog").value;
  assert.equal(catalog["/PageMode"], "/UseAttachments");
  // The name tree's keys sorted and all in UTF-16 (one needs it), the AF list in the order given.
  const tree = objects.find((o) => o.value?.["/EmbeddedFiles"])?.value["/EmbeddedFiles"]["/Names"]
    ?? catalog["/Names"]["/EmbeddedFiles"]["/Names"];
  assert.deepEqual(tree.filter((_, i) => i % 2 === 0), ["u:données.bin", "u:factur-x.xml"]);
  assert.deepEqual(catalog["/AF"], [tree[3], tree[1]]);
  assert.equal(catalog["/Lang"], "u:de-DE");
  const xmp = run("qpdf", ["--show-object=" + catalog["/Metadata"], "--filtered-stream-data", path]);
  assert.match(xmp, /<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Facture &lt;1&gt;<\/rdf:li>/);
  assert.match(xmp, /<fx:ConformanceLevel>EN 16931<\/fx:ConformanceLevel>/);
});

test("content of 800 bytes is stored plain, 801 compressed", async () => {
  // "q", colour, font, matrix, string, "Q" around a text of n characters.
  const sized = (n) => {
    const page = new Page([100, 100]);
    page.text(0, 0, "x".repeat(n));
    return page;
  };
  const base = "q\n0.114 0.153 0.200 rg\nBT /F1 10 Tf\n1 0 0 1 0 91.800 Tm\n() Tj ET\nQ".length;
  const bytes = await buildPdf([sized(800 - base), sized(801 - base)]);
  const contents = Object.values(qpdfObjects(save(bytes)))
    .filter((o) => o.stream && !o.stream.dict["/Type"] && !o.stream.dict["/Subtype"]).map((o) => o.stream.dict);
  assert.deepEqual(contents.map((d) => [d["/Length"] > 0, d["/Filter"] ?? null]), [[true, null], [true, "/FlateDecode"]]);
  assert.equal(contents[0]["/Length"], 800);
});
