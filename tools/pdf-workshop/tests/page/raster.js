// The raster layer in a browser page with its default runtime (pdf.js and
// Tesseract from /vendor): a composed page flattened with a zone, then
// recognised, its searchable copy read back by the workshop engine.
import { buildPdf, Page } from "/tools/_pdfpage?v=1";
import { ajouterDocument, extraireTexte, nouveauPlan } from "/tools/_atelier-pdf?v=1";
import { ocrPdf, rasteriserPdf } from "/tools/_pdf-raster?v=1";

async function checks() {
  const pdf = await buildPdf([new Page().text(72, 100, "Bonjour le monde", { size: 28 }).text(72, 300, "Secret 4521", { size: 28 })], { title: "Essai" });
  const flat = await rasteriserPdf(pdf, { zones: [{ page: 1, x: 60, y: 260, w: 300, h: 60 }] });
  const ocr = await ocrPdf(pdf, { lang: "fra" });
  const plan = nouveauPlan();
  await ajouterDocument(plan, new Uint8Array(await ocr.searchablePdf.arrayBuffer()), "recherchable.pdf");
  const layer = await extraireTexte(plan, { worker: false });
  return {
    flattened: [flat.pages, flat.zones, flat.flattened, flat.blob.type],
    recognised: ocr.text.replace(/\s+/g, " ").trim(),
    searchablePages: ocr.searchablePages,
    layer: layer.text.replace(/\s+/g, " ").trim(),
  };
}

checks().then(
  (result) => (document.getElementById("result").textContent = JSON.stringify({ result })),
  (error) => (document.getElementById("result").textContent = JSON.stringify({ failed: `${error.name}: ${error.message}` })),
);
