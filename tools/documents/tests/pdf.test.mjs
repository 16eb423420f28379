// The PDF engine through the wasm build: loading, text, assembly checked by
// qpdf, and the small helpers the pages call.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import {
  assemble, baseName, bytesOf, concatBytes, deflate, fitsWinAnsi, inflate, loadPdf, parseRanges, PdfError, textWidth,
  winAnsiBytes,
} from "/tools/_pdfkit?v=1";

// A file of `texts.length` pages with a correct table, written here.
function makePdf(texts, { rotate = 0 } = {}) {
  const objects = [];
  const kids = texts.map((_, i) => `${3 + 2 * i} 0 R`).join(" ");
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = `<< /Type /Pages /Kids [${kids}] /Count ${texts.length} /MediaBox [0 0 400 500] /Rotate ${rotate} >>`;
  const font = 3 + 2 * texts.length;
  texts.forEach((text, i) => {
    const content = `BT /F1 12 Tf 72 400 Td (${text}) Tj ET`;
    objects[3 + 2 * i] = `<< /Type /Page /Parent 2 0 R /Contents ${4 + 2 * i} 0 R /Resources << /Font << /F1 ${font} 0 R >> >> >>`;
    objects[4 + 2 * i] = `<< /Length ${content.length} >>\nstream\n${content}\nendstream`;
  });
  objects[font] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  let out = "%PDF-1.7\n";
  const offsets = [];
  for (let n = 1; n < objects.length; n++) {
    offsets[n] = out.length;
    out += `${n} 0 obj\n${objects[n]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let n = 1; n < objects.length; n++) out += `${String(offsets[n]).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(out);
}

const dir = mkdtempSync(join(tmpdir(), "orvane-pdf-"));
function qpdfCheck(bytes) {
  const path = join(dir, "out.pdf");
  writeFileSync(path, bytes);
  return execFileSync("qpdf", ["--check", path], { encoding: "utf8" });
}

test("loads a file, measures its pages and reads their text", async () => {
  const doc = await loadPdf(makePdf(["Alpha", "Beta"], { rotate: 90 }));
  assert.equal(doc.pageCount, 2);
  assert.deepEqual(doc.pages[0], { w: 500, h: 400, rawW: 400, rawH: 500, rot: 90, box: [0, 0, 400, 500] });
  assert.equal(doc.text(1), "Beta");
  assert.equal(doc.recovered, false);
  doc.free();
  assert.throws(() => doc.text(0), PdfError);
});

test("assembles pages of two documents into a file qpdf accepts", async () => {
  const a = await loadPdf(makePdf(["A1", "A2", "A3"]));
  const b = await loadPdf(makePdf(["B1"]));
  const { bytes, report } = await assemble(
    [{ doc: b, page: 0 }, { doc: a, page: 2 }, { doc: a, page: 0 }], { Title: "Fusion" });
  assert.match(qpdfCheck(bytes), /No syntax or stream encoding errors found/);
  const out = await loadPdf(bytes);
  assert.deepEqual([0, 1, 2].map((i) => out.text(i)), ["B1", "A3", "A1"]);
  assert.equal(report, null);
  for (const d of [a, b, out]) d.free();
});

test("refuses what is not a PDF with the French sentence", async () => {
  await assert.rejects(loadPdf(new TextEncoder().encode("hello")), {
    name: "PdfError", message: "Ce fichier n'est pas un PDF." });
  const noTree = new TextEncoder().encode("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n");
  await assert.rejects(loadPdf(noTree), {
    message: "PDF illisible ou endommagé : l'arborescence des pages est introuvable." });
});

test("page selections, names and WinAnsi text", () => {
  assert.deepEqual(parseRanges("3-1, 2, 9", 5), [0, 1, 2]);
  assert.deepEqual(parseRanges("-", 5), [0, 1, 2, 3, 4]);
  assert.throws(() => parseRanges("0", 5), { message: "Plage incomprise : « 0 »." });
  assert.throws(() => parseRanges("8, 9", 5),
    { message: "Aucune page valide dans cette sélection (le document en compte 5)." });
  assert.equal(baseName("rapport final.v2.pdf"), "rapport final.v2");
  assert.equal(baseName("a:b"), "a_b");
  assert.equal(baseName(undefined), "document");
  assert.equal(textWidth("é", 10), textWidth("e", 10));
  assert.equal(textWidth("W", 10, true), 9.44);
  assert.equal(fitsWinAnsi("Œuvre 20 €"), true);
  assert.equal(fitsWinAnsi("жук"), false);
  assert.deepEqual([...winAnsiBytes("€ж")], [0x80, 0x3f]);
});

test("bytes of text, joined pieces and FlateDecode streams", async () => {
  assert.deepEqual([...bytesOf("aé€")], [0x61, 0xe9, 0xac]);
  assert.deepEqual([...concatBytes([bytesOf("ab"), new Uint8Array(0), bytesOf("c")])], [0x61, 0x62, 0x63]);
  const text = bytesOf("flux ".repeat(100));
  const packed = await deflate(text);
  assert.equal(packed[0], 0x78); // zlib header
  assert.deepEqual(await inflate(packed), text);
});
