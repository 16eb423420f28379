// What a page checks of the PDF module worker, in Chromium (pdf-worker.js)
// and in the desktop shell's WebKit (shell/tests/site/fixtures/pdf.js):
// composes a page here and one in the worker, assembles both in the worker,
// reads the result back here, and has the worker refuse a non-PDF.
import { assembleInWorker, loadPdf } from "/tools/_pdfkit?v=1";
import { buildPdf, buildPdfInWorker, Page } from "/tools/_pdfpage?v=1";

export const EXPECTED = {
  pages: 2,
  text: ["Bonjour du worker", "Bonjour du navigateur"],
  kept: true,
  error: ["PdfError", "Ce fichier n'est pas un PDF."],
};

export async function runPdfWorkerChecks() {
  const pages = [new Page().text(40, 40, "Bonjour du navigateur")];
  const here = await buildPdf(pages, { title: "Essai" });
  const there = await buildPdfInWorker([new Page().text(40, 40, "Bonjour du worker")], { title: "Essai" });
  const merged = await assembleInWorker([here, there], [{ file: 1, page: 0 }, { file: 0, page: 0 }]);
  const doc = await loadPdf(merged.bytes);
  const result = { pages: doc.pageCount, text: [doc.text(0), doc.text(1)], kept: here.length > 0 };
  doc.free();
  try {
    await assembleInWorker([new TextEncoder().encode("pas un PDF")], [{ file: 0, page: 0 }]);
  } catch (e) {
    result.error = [e.name, e.message];
  }
  return result;
}
