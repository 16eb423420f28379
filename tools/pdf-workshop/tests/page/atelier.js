// The workshop in a browser page: a file with a JPEG picture made here on a
// canvas, compressed through the page's canvas, split and read in the
// workshop's module worker (with its progress), and a cancelled job.
import { buildPdf, Page } from "/tools/_pdfpage?v=1";
import { ajouterDocument, construireAvecCompression, decouper, extraireTexte, nouveauPlan, traiter } from "/tools/_atelier-pdf?v=1";

async function photo(width, height) {
  const canvas = Object.assign(document.createElement("canvas"), { width, height });
  const context = canvas.getContext("2d");
  // Noise and gradients: a picture that JPEG does not shrink much at quality 1.
  const pixels = context.createImageData(width, height);
  for (let i = 0; i < pixels.data.length; i += 4) {
    const x = (i / 4) % width;
    pixels.data[i] = (x * 255) / width;
    pixels.data[i + 1] = (Math.sin(i) * 127 + 128) | 0;
    pixels.data[i + 2] = ((i * 7919) % 251) | 0;
    pixels.data[i + 3] = 255;
  }
  context.putImageData(pixels, 0, 0);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", 1));
  return new Uint8Array(await blob.arrayBuffer());
}

async function checks() {
  const jpeg = await photo(800, 600);
  const pages = [new Page().text(40, 40, "Une photo").imageJpeg(jpeg, 800, 600, 40, 80, 400, 300), new Page().text(40, 40, "Deux")];
  const plan = nouveauPlan();
  await ajouterDocument(plan, await buildPdf(pages, { title: "Photo" }), "photo.pdf");
  traiter(plan, "compression", { quality: 50, maxDim: 200 });
  const compressed = await construireAvecCompression(plan, { titre: "photo" });
  const progress = [];
  const split = await decouper(plan, { groups: [{ label: "a", pages: [0] }, { label: "b", pages: [1] }], titre: "photo", onProgress: (d, t) => progress.push([d, t]) });
  const text = await extraireTexte(plan, { separator: "aucun" });
  const controller = new AbortController();
  controller.abort();
  let cancelled = null;
  try {
    await extraireTexte(plan, { signal: controller.signal });
  } catch (e) {
    cancelled = [e.name, e.code];
  }
  return {
    compression: compressed.compression,
    smaller: compressed.blob.size < (await buildPdf(pages, { title: "Photo" })).length / 2,
    files: split.files.map((f) => f.name),
    archive: split.archive,
    progress,
    text: text.text,
    cancelled,
  };
}

const out = document.getElementById("result");
try {
  out.textContent = JSON.stringify({ result: await checks() });
} catch (e) {
  out.textContent = JSON.stringify({ failed: String(e?.stack ?? e) });
}
