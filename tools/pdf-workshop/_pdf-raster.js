// The raster layer: pages rendered by pdf.js (its parser in its own worker),
// flattened into a new file of page pictures (zone redaction and text
// additions drawn on the pixels, so that nothing of the source survives),
// and printed text recognised by Tesseract (in its own worker, started only
// when a document is recognised) and laid over the document's own pages as
// an invisible text layer. The workshop engine writes both files. Both
// libraries are served from /vendor (the site builder publishes them from
// npm's packages): nothing is fetched from elsewhere, and neither needs eval.
import { Handle, loadEngine, randomId } from "/tools/_engine?v=1";
import { AtelierError, atelierError, chargerDocument } from "/tools/_atelier-pdf?v=1";

const engine = await loadEngine("pdf-workshop", AtelierError);

/** The languages whose trained models the site ships. */
export const OCR_LANGUAGES = ["fra", "eng", "spa", "ara", "por", "deu"];

/** The largest drawing surface, in pixels: it bounds the memory of one page. */
export const MAX_SURFACE_PIXELS = 16_000_000;

const PDF = "application/pdf";
const FLATTENED_SUBJECT = "PDF aplati localement dans le navigateur";
const FONT_STACK = '-apple-system, BlinkMacSystemFont, "Segoe UI", Arial, sans-serif';
const RIGHT_TO_LEFT = /[\u0590-\u08FF]/;
const COLOUR = /^#[0-9a-fA-F]{6}$/;

// ---------------------------------------------------------------------------
// Geometry

/**
 * The scale a page of `width` × `height` points is rendered at: the request
 * (at least 1), lowered so that the surface, rounded up to whole pixels,
 * stays within MAX_SURFACE_PIXELS.
 */
export function renderScale(width, height, requested) {
  const wanted = Math.max(1, Number.isFinite(requested) ? requested : 1);
  // The largest s with (width·s + 1)(height·s + 1) ≤ the cap, so that ceil() cannot pass it.
  const a = width * height;
  const b = width + height;
  const cap = (-b + Math.sqrt(b * b + 4 * a * (MAX_SURFACE_PIXELS - 1))) / (2 * a);
  return Math.min(wanted, cap);
}

/** The surface of a page at `scale`: whole pixels, at least one. */
export function surfaceSize(width, height, scale) {
  return { width: Math.max(1, Math.ceil(width * scale)), height: Math.max(1, Math.ceil(height * scale)) };
}

/**
 * A zone's rectangle in whole pixels of the surface, or null when it has no
 * finite positive size or nothing of it is on the surface. "pct": percent
 * of the surface; otherwise points at `scale`. Rounded outwards, so that a
 * partly covered pixel is covered.
 */
export function zoneRect(zone, surface, scale) {
  const w = zone.w ?? zone.width;
  const h = zone.h ?? zone.height;
  const values = [zone.x, zone.y, w, h].map(Number);
  if (!values.every(Number.isFinite) || values[2] <= 0 || values[3] <= 0) return null;
  const [x, y] = values;
  const fx = zone.unit === "pct" ? surface.width / 100 : scale;
  const fy = zone.unit === "pct" ? surface.height / 100 : scale;
  const x0 = Math.max(0, Math.floor(x * fx));
  const y0 = Math.max(0, Math.floor(y * fy));
  const x1 = Math.min(surface.width, Math.ceil((x + values[2]) * fx));
  const y1 = Math.min(surface.height, Math.ceil((y + values[3]) * fy));
  if (x1 <= x0 || y1 <= y0) return null;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/**
 * How a text addition is drawn on a surface, or null when it is skipped (no
 * text, a position that is not finite): { lines, x, y, size, lineHeight,
 * color, rtl, font }. Text with any Hebrew or Arabic character runs right to
 * left, `x` being its right edge.
 */
export function additionLayout(item, surface, scale) {
  const text = String(item.text ?? "").slice(0, 1000);
  if (text.trim() === "") return null;
  const px = item.unit === "pt" ? Number(item.x) * scale : (Number(item.x) / 100) * surface.width;
  const py = item.unit === "pt" ? Number(item.y) * scale : (Number(item.y) / 100) * surface.height;
  if (!Number.isFinite(px) || !Number.isFinite(py)) return null;
  const size = Math.min(144, Math.max(6, Number(item.size) || 12)) * scale;
  return {
    lines: text.split(/\r\n|\r|\n/).slice(0, 20),
    x: px,
    y: py,
    size,
    lineHeight: 1.25 * size,
    color: COLOUR.test(String(item.color)) ? item.color : "#111111",
    rtl: RIGHT_TO_LEFT.test(text),
    font: `${size}px ${FONT_STACK}`,
  };
}

function drawAddition(context, layout) {
  context.save();
  context.fillStyle = layout.color;
  context.font = layout.font;
  context.textBaseline = "top";
  context.direction = layout.rtl ? "rtl" : "ltr";
  context.textAlign = layout.rtl ? "right" : "left";
  layout.lines.forEach((line, i) => context.fillText(line, layout.x, layout.y + i * layout.lineHeight));
  context.restore();
}

// ---------------------------------------------------------------------------
// The runtime: the renderer, the surfaces and the OCR engine, replaceable
// (the node tests give node's).

/**
 * The page's runtime: pdf.js and its worker, character maps, standard fonts,
 * decoders and colour profile from /vendor/pdfjs; canvases; Tesseract's
 * module, worker, core and models from /vendor/tesseract, its worker loaded
 * from its own address (never a blob: address, which the web policy forbids).
 */
export function defaultRuntime() {
  return {
    loadRenderer: () => import("/vendor/pdfjs/pdf.min.mjs?v=1"),
    startRendererWorker: (pdfjs) =>
      new pdfjs.PDFWorker({ port: new Worker("/vendor/pdfjs/pdf.worker.min.mjs?v=1", { type: "module" }) }),
    documentOptions: {
      cMapUrl: "/vendor/pdfjs/cmaps/",
      cMapPacked: true,
      standardFontDataUrl: "/vendor/pdfjs/standard_fonts/",
      wasmUrl: "/vendor/pdfjs/wasm/",
      iccUrl: "/vendor/pdfjs/iccs/",
      isEvalSupported: false,
      enableXfa: false,
    },
    createCanvas(width, height) {
      if (typeof OffscreenCanvas === "function") return new OffscreenCanvas(width, height);
      return Object.assign(document.createElement("canvas"), { width, height });
    },
    canvasToJpeg: (canvas, quality) => encode(canvas, "image/jpeg", quality),
    canvasToPng: (canvas) => encode(canvas, "image/png"),
    releaseCanvas(canvas) {
      canvas.width = 0;
      canvas.height = 0;
    },
    loadOcr: async () => (await import("/vendor/tesseract/tesseract.esm.min.js?v=1")).default,
    ocrOptions: {
      workerPath: "/vendor/tesseract/worker.min.js",
      // The core finds its .wasm beside the worker script (emscripten looks there).
      corePath: "/vendor/tesseract/tesseract-core-simd-lstm.js",
      langPath: "/vendor/tesseract/lang",
      gzip: true,
      workerBlobURL: false,
      cacheMethod: "none",
    },
  };
}

async function encode(canvas, type, quality) {
  const blob = canvas.convertToBlob
    ? await canvas.convertToBlob({ type, quality })
    : await new Promise((resolve) => canvas.toBlob(resolve, type, quality));
  if (!blob || blob.type !== type) return null;
  return new Uint8Array(await blob.arrayBuffer());
}

// ---------------------------------------------------------------------------
// Documents and pages, each released on every path

class PictureDocument extends Handle {
  constructor() {
    super(engine, Number(engine.callText("orvane_pdfws_pictures_open")), "orvane_pdfws_free");
  }
}

class SearchableCopy extends Handle {
  constructor(doc) {
    super(engine, Number(engine.callText("orvane_pdfws_searchable_open", doc)), "orvane_pdfws_free");
  }
}

async function openRendered(bytes, runtime) {
  const pdfjs = await runtime.loadRenderer();
  const worker = runtime.startRendererWorker?.(pdfjs) ?? null;
  // A copy of the bytes: pdf.js hands its data over to its worker.
  const task = pdfjs.getDocument({ ...runtime.documentOptions, data: new Uint8Array(bytes), ...(worker ? { worker } : {}) });
  const opened = { pdfjs, task, worker, doc: null };
  try {
    opened.doc = await task.promise;
    return opened;
  } catch (error) {
    await closeRendered(opened);
    throw error;
  }
}

async function closeRendered(opened) {
  if (!opened) return;
  await opened.task.destroy();
  opened.worker?.destroy();
}

// Page `number` (one-based) rendered on white at the safe scale, with the
// annotations' and form widgets' appearances painted (filled values, stamps).
// → { canvas, context, scale, surface, width, height (points) }; the caller
// releases the canvas.
async function renderPage(opened, number, requested, runtime) {
  const page = await opened.doc.getPage(number);
  try {
    const base = page.getViewport({ scale: 1 });
    const scale = renderScale(base.width, base.height, requested);
    const surface = surfaceSize(base.width, base.height, scale);
    const canvas = runtime.createCanvas(surface.width, surface.height);
    try {
      const context = canvas.getContext("2d");
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, surface.width, surface.height);
      await page.render({
        canvasContext: context,
        viewport: page.getViewport({ scale }),
        annotationMode: opened.pdfjs.AnnotationMode.ENABLE_STORAGE,
        background: "#ffffff",
      }).promise;
      return { canvas, context, scale, surface, width: base.width, height: base.height };
    } catch (error) {
      runtime.releaseCanvas(canvas);
      throw error;
    }
  } finally {
    page.cleanup();
  }
}

function stopIfCancelled(signal) {
  if (signal?.aborted) throw atelierError("atelierCancelled");
}

// ---------------------------------------------------------------------------
// Flattening

/**
 * A new file of page pictures: each page rendered, its text additions drawn
 * (`edits`, in the order given), then its zones painted black (`zones`,
 * last, so that nothing covers them), encoded as JPEG at `quality`. The file
 * carries no text, link, bookmark, form field, attachment or metadata of the
 * source. onProgress(page, pages).
 * → { blob, pages, zones (painted), edits (given), flattened: true }.
 */
export async function rasteriserPdf(
  bytes,
  { zones = [], edits = [], titre = "document-aplati", scale = 2, quality = 0.92, onProgress, signal } = {},
  runtime = defaultRuntime(),
) {
  stopIfCancelled(signal);
  const zoneList = Array.isArray(zones) ? zones : [];
  const editList = Array.isArray(edits) ? edits : [];
  const jpegQuality = Math.min(1, Math.max(0.1, Number.isFinite(quality) ? quality : 0.92));
  let opened = null;
  const pictures = new PictureDocument();
  try {
    opened = await openRendered(bytes, runtime);
    const total = opened.doc.numPages;
    const onPage = (list, p) => list.filter((item) => Number(item?.page) === p);
    if (zoneList.length > 0 && !zoneList.some((z) => Number.isInteger(Number(z?.page)) && z.page >= 1 && z.page <= total))
      throw atelierError("atelierNoValidZone");
    let painted = 0;
    for (let p = 1; p <= total; p++) {
      stopIfCancelled(signal);
      const r = await renderPage(opened, p, scale, runtime);
      let jpeg;
      try {
        for (const item of onPage(editList, p)) {
          const layout = additionLayout(item, r.surface, r.scale);
          if (layout) drawAddition(r.context, layout);
        }
        r.context.fillStyle = "#000000";
        for (const zone of onPage(zoneList, p)) {
          const rect = zoneRect(zone, r.surface, r.scale);
          if (!rect) continue;
          r.context.fillRect(rect.x, rect.y, rect.w, rect.h);
          painted++;
        }
        jpeg = await runtime.canvasToJpeg(r.canvas, jpegQuality);
      } finally {
        runtime.releaseCanvas(r.canvas);
      }
      if (!jpeg) throw atelierError("atelierRenderFailed", { page: p });
      engine.callText("orvane_pdfws_pictures_page", pictures, { w: r.width, h: r.height, ...r.surface }, jpeg);
      onProgress?.(p, total);
    }
    if (total === 0) throw atelierError("atelierNoRenderablePage");
    if (zoneList.length > 0 && painted === 0) throw atelierError("atelierNoValidZone");
    const file = engine.callBytes("orvane_pdfws_pictures_finish", pictures.spend(), {
      titre: String(titre),
      subject: FLATTENED_SUBJECT,
      id: randomId(),
    });
    return { blob: new Blob([file], { type: PDF }), pages: total, zones: painted, edits: editList.length, flattened: true };
  } finally {
    pictures.free();
    await closeRendered(opened);
  }
}

// ---------------------------------------------------------------------------
// OCR

// The recognised words of Tesseract's blocks: [text (NFC), x0, y0, x1, y1].
function wordsOf(blocks) {
  const words = [];
  for (const block of blocks ?? []) {
    for (const paragraph of block.paragraphs ?? []) {
      for (const line of paragraph.lines ?? []) {
        for (const word of line.words ?? []) {
          const { x0, y0, x1, y1 } = word.bbox ?? {};
          words.push([String(word.text ?? "").normalize("NFC"), x0, y0, x1, y1]);
        }
      }
    }
  }
  return words;
}

// Resolves as `promise`, or rejects with the cancellation as soon as `signal` aborts.
function unlessCancelled(promise, signal) {
  if (!signal) return promise;
  return new Promise((resolve, reject) => {
    const abort = () => reject(atelierError("atelierCancelled"));
    if (signal.aborted) abort();
    signal.addEventListener("abort", abort, { once: true });
    promise.then(resolve, reject).finally(() => signal.removeEventListener("abort", abort));
  });
}

/**
 * Recognises the printed text of each page (`lang`, one of OCR_LANGUAGES)
 * and lays it over the document's own pages as an invisible text layer:
 * the searchable copy keeps their vector text, links and bookmarks.
 * Characters outside the standard fonts' set (Arabic …) are left out of the
 * layer only; `text` keeps them. onProgress receives Tesseract's messages
 * with `page` and `pages`, then { status: "page-complete", progress: 1,
 * page, pages } after each page.
 * → { pages: [{ page, text, confidence }], text, confidence, emptyPages,
 *     searchablePdf, searchablePages, unsupportedPages }.
 */
export async function ocrPdf(
  bytes,
  { lang = "fra", scale = 2.25, pageLabel = "Page", onProgress, titre = "document-ocr", signal } = {},
  runtime = defaultRuntime(),
) {
  if (!OCR_LANGUAGES.includes(lang)) throw atelierError("atelierOcrLanguage", { lang: String(lang) });
  stopIfCancelled(signal);
  let opened = null;
  let starting = null;
  let recogniser = null;
  let source = null;
  let copy = null;
  let current = 0;
  let total = 0;
  try {
    source = await chargerDocument(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), titre);
    copy = new SearchableCopy(source);
    opened = await openRendered(bytes, runtime);
    total = opened.doc.numPages;
    const Tesseract = await unlessCancelled(runtime.loadOcr(), signal);
    starting = Tesseract.createWorker(lang, Tesseract.OEM.LSTM_ONLY, {
      ...runtime.ocrOptions,
      logger: (message) => onProgress?.({ ...message, page: current, pages: total }),
    });
    recogniser = await unlessCancelled(starting, signal);
    const pages = [];
    const unsupportedPages = [];
    let searchablePages = 0;
    for (let p = 1; p <= total; p++) {
      stopIfCancelled(signal);
      current = p;
      const r = await renderPage(opened, p, scale, runtime);
      let image;
      try {
        image = await runtime.canvasToPng(r.canvas);
      } finally {
        runtime.releaseCanvas(r.canvas);
      }
      if (!image) throw atelierError("atelierRenderFailed", { page: p });
      const { data } = await unlessCancelled(recogniser.recognize(image, {}, { text: true, blocks: true }), signal);
      const text = String(data.text ?? "");
      const layer = engine.callJson("orvane_pdfws_searchable_page", copy, {
        page: p - 1,
        scale: r.scale,
        text: text.normalize("NFC"),
        words: wordsOf(data.blocks),
      });
      if (layer.unsupported) unsupportedPages.push(p);
      if (layer.operations > 0) searchablePages++;
      pages.push({ page: p, text: text.trim(), confidence: Number(data.confidence) || 0 });
      onProgress?.({ status: "page-complete", progress: 1, page: p, pages: total });
    }
    const withText = pages.filter((page) => page.text !== "");
    const file = engine.callBytes("orvane_pdfws_searchable_finish", copy.spend(), { titre: String(titre), id: randomId() });
    return {
      pages,
      text: pages.map((page) => `--- ${pageLabel} ${page.page} ---\n\n${page.text}`).join("\n\n"),
      confidence: withText.length ? withText.reduce((sum, page) => sum + page.confidence, 0) / withText.length : 0,
      emptyPages: pages.length - withText.length,
      searchablePdf: new Blob([file], { type: PDF }),
      searchablePages,
      unsupportedPages,
    };
  } finally {
    // A worker still starting when the call was cancelled is ended once it has started.
    if (recogniser) await recogniser.terminate();
    else starting?.then((started) => started.terminate(), () => {});
    copy?.free();
    source?.free();
    await closeRendered(opened);
  }
}
