// The documents engine shared by its base modules, past a trap and through
// the worker runner, against the real wasm build. Its own file: the trap
// replaces the instance for everything else in the process.
import assert from "node:assert/strict";
import { test } from "node:test";

import { loadEngine, runInWorker } from "/tools/_engine?v=1";
import { OoxmlError, readZip, writeZip, xmlEsc, xmlTokens } from "/tools/_ooxml?v=1";
import { loadPdf, parseRanges, PdfError } from "/tools/_pdfkit?v=1";
import { buildPdf, Page } from "/tools/_pdfpage?v=1";

const PDF_JOBS = "/tools/_pdf-jobs?v=1";

test("after a trap every base module carries on with a fresh instance, and what it held before is dead", async () => {
  const doc = await loadPdf(await buildPdf([new Page().text(40, 40, "Avant")]));
  const tokens = xmlTokens("<a><b/><c/></a>".repeat(5000));
  tokens.next(); // a stream left open in the engine
  const engine = await loadEngine("documents", PdfError);
  // An out-of-bounds read, as a bug in an engine would do.
  assert.throws(() => engine.callText("orvane_documents_crc32", 0x7ffffff0, 64), { name: "PdfError", code: "internal" });

  assert.deepEqual(parseRanges("2-3", 4), [1, 2]);
  assert.match(xmlEsc("a<b"), /&lt;/);
  const files = await readZip(await writeZip([{ name: "a.txt", data: "b" }]));
  assert.equal(new TextDecoder().decode(files.get("a.txt")), "b");
  for (let i = 0; i < 4095; i++) tokens.next(); // the first batch was read before the trap
  assert.throws(() => tokens.next(), { name: "OoxmlError", code: "dead-handle" });
  assert.throws(() => doc.text(0), { name: "PdfError", code: "dead-handle" });
  doc.free();
  const again = await loadPdf(await buildPdf([new Page().text(40, 40, "Après")]));
  assert.equal(again.text(0), "Après");
  again.free();
});

test("the worker runner copies inputs in, raises the job's error as the caller's kind, and runs only /tools/ jobs", async () => {
  const file = await buildPdf([new Page().text(40, 40, "Copie")]);
  const length = file.length;
  const [images] = await runInWorker(PDF_JOBS, "images", { files: [file] }, { ErrorKind: PdfError });
  assert.deepEqual(images, []);
  assert.equal(file.length, length); // still the caller's, not transferred

  await assert.rejects(runInWorker(PDF_JOBS, "images", { files: [new Uint8Array(3)] }, { ErrorKind: OoxmlError }), {
    name: "OoxmlError",
    message: "Ce fichier n'est pas un PDF.",
  });
  await assert.rejects(runInWorker(PDF_JOBS, "toString", {}, { ErrorKind: PdfError }), { name: "PdfError", code: "internal" });
  for (const elsewhere of ["https://elsewhere.example/_jobs.js", "/fixtures/jobs.js", "/tools/../engines/x"]) {
    await assert.rejects(runInWorker(elsewhere, "images", {}), TypeError);
  }
});
