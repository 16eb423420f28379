// The PDF engine's messages in the page's language: the dictionary the page
// loads (site/i18n/_pdfkit/<lang>.json, as /i18n-modules/<lang> defines it)
// translates each by code, with its parameters filled; a French page, or a
// code the dictionary lacks, shows the engine's own sentence.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { afterEach, test } from "node:test";

import { ENGINE_FRENCH } from "../../../tests/harness/engine-messages.mjs";
import { loadPdf, parseRanges, PdfError, splitInWorker } from "/tools/_pdfkit?v=1";

const dictionary = (lang) => JSON.parse(readFileSync(new URL(`../../../site/i18n/_pdfkit/${lang}.json`, import.meta.url), "utf8"));
const notPdf = new TextEncoder().encode("hello");
afterEach(() => delete globalThis.ORVANE_I18N_MODULE);

function raised(attempt) {
  try {
    attempt();
  } catch (error) {
    return error;
  }
  assert.fail("no error");
}

test("English and Arabic pages show the translation with its parameters filled", async () => {
  const cases = {
    en: ["This file is not a PDF.", "Range not understood: “0”.", "No valid page in this selection (the document has 5)."],
    ar: ["هذا الملف ليس ملف PDF.", "نطاق غير مفهوم: «0».", "لا توجد صفحة صالحة في هذا التحديد (عدد صفحات المستند 5)."],
  };
  for (const [lang, [notPdfText, invalid, none]] of Object.entries(cases)) {
    globalThis.ORVANE_I18N_MODULE = { _pdfkit: dictionary(lang) };
    await assert.rejects(loadPdf(notPdf), { name: "PdfError", code: "pdfNotPdf", message: notPdfText });
    assert.equal(raised(() => parseRanges("0", 5)).message, invalid);
    const error = raised(() => parseRanges("8, 9", 5));
    assert.ok(error instanceof PdfError);
    assert.deepEqual([error.code, error.params, error.message], ["pdfRangeNone", { total: 5 }, none]);
    // An error that comes back from a module worker is translated on the page.
    await assert.rejects(splitInWorker(notPdf, [[0]]), { name: "PdfError", code: "pdfNotPdf", message: notPdfText });
  }
});

test("a French page, and a code the dictionary lacks, keep the engine's sentence", async () => {
  const french = ENGINE_FRENCH._pdfkit;
  await assert.rejects(loadPdf(notPdf), { code: "pdfNotPdf", message: french.pdfNotPdf });
  assert.equal(raised(() => parseRanges("8, 9", 5)).message,
    "Aucune page valide dans cette sélection (le document en compte 5).");
  const { pdfNotPdf, ...rest } = dictionary("de");
  globalThis.ORVANE_I18N_MODULE = { _pdfkit: rest };
  await assert.rejects(loadPdf(notPdf), { code: "pdfNotPdf", message: french.pdfNotPdf });
  assert.equal(raised(() => parseRanges("", 5)).message, "Geben Sie mindestens eine Seite an.");
});
