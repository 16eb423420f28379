// The PDF workshop's engine for its page: the deferred plan (which source
// page, which added rotation, which treatments) and the exports that build a
// file from it, once, from the original pages. Documents are parsed once, in
// the workshop engine (tools/pdf-workshop/engine), and held there behind
// handles: plan operations, `resume` and tab switches never parse again.
// Long exports run in a module worker (_atelier-jobs.js) with progress and
// cancellation; the worker parses its own copy of the sources once per job.
import { EngineError, FrameWriter, Handle, loadEngine, randomId, runInWorker } from "/tools/_engine?v=1";
import { fill, tr } from "/tools/_ui?v=1";

/**
 * The workshop's error kind: `message` is the sentence to show in the page's
 * language. Codes of the workshop's table are translated in _atelier-pdf's
 * dictionary section, those of the PDF engine (a file that is no PDF …) in
 * _pdfkit's.
 */
export class AtelierError extends EngineError {
  static labels = "_atelier-pdf";

  constructor(message, options) {
    super(message, options);
    if (this.code === "internal" || Object.hasOwn(tr("_atelier-pdf"), this.code)) return;
    const T = tr("_pdfkit");
    if (Object.hasOwn(T, this.code) && typeof T[this.code] === "string") this.message = fill(T[this.code], this.params);
  }
}

const engine = await loadEngine("pdf-workshop", AtelierError);

/** The workshop's error of `code`: its sentence comes from the engine's table. */
export function atelierError(code, params = {}) {
  try {
    engine.callText("orvane_pdfws_fail", { code, params });
  } catch (error) {
    return error;
  }
  throw new TypeError(`no workshop error ${code}`);
}

/**
 * A loaded document: `pages` ({ w, h, rawW, rawH, rot, box } each, as the
 * viewer sees them), `recovered`, and the file's `bytes` (a worker job
 * parses its own copy). Freed with `free()`.
 */
export class AtelierDoc extends Handle {
  constructor(info, pages, bytes) {
    super(engine, info.handle, "orvane_pdfws_free");
    this.pages = pages;
    this.recovered = info.recovered;
    this.bytes = bytes;
  }
}

/** A file loaded into the workshop engine, outside any plan (the raster layer's searchable copy). */
export async function chargerDocument(bytes, name) {
  const frame = engine.callFrame("orvane_pdfws_load", bytes, String(name ?? ""));
  const info = JSON.parse(frame.text());
  const numbers = new Float64Array(frame.rest().slice().buffer);
  const pages = [];
  for (let at = 0; at + 9 <= numbers.length; at += 9) {
    pages.push({
      w: numbers[at], h: numbers[at + 1], rawW: numbers[at + 2], rawH: numbers[at + 3], rot: numbers[at + 4],
      box: [numbers[at + 5], numbers[at + 6], numbers[at + 7], numbers[at + 8]],
    });
  }
  return new AtelierDoc(info, pages, bytes);
}

// ---------------------------------------------------------------------------
// The plan

export const TRAITEMENTS = ["numerotation", "filigrane", "compression", "metadonnees", "signature", "caviardage", "formulaires", "edition"];

// Treatments that name pages keep the page entries they named (the objects
// of plan.pages), so that removing or reordering pages never moves them to
// another page: their plan indexes are worked out again after each operation.
const targets = new WeakMap(); // plan → Map(treatment → { pages: [entry], items: [[item, entry]] })

/** An empty plan. */
export function nouveauPlan() {
  const plan = { sources: [], pages: [], traitements: Object.fromEntries(TRAITEMENTS.map((name) => [name, null])) };
  targets.set(plan, new Map());
  return plan;
}

/** Loads a file and appends it and all its pages (rotation 0). */
export async function ajouterDocument(plan, bytes, name) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const doc = await chargerDocument(data, name);
  const src = plan.sources.length;
  plan.sources.push({ doc, nom: String(name ?? ""), pages: doc.pages, poids: data.length });
  for (let page = 0; page < doc.pages.length; page++) plan.pages.push({ src, page, rot: 0 });
  return plan;
}

/** Plan indexes of `list` that are integers within the plan, repeats dropped, in the order given. */
export function indexValides(plan, list) {
  const seen = new Set();
  const out = [];
  for (const i of Array.isArray(list) ? list : []) {
    if (Number.isInteger(i) && i >= 0 && i < plan.pages.length && !seen.has(i)) {
      seen.add(i);
      out.push(i);
    }
  }
  return out;
}

/** Keeps only the listed plan indexes, in the order given. */
export function garder(plan, list) {
  const kept = indexValides(plan, list);
  if (kept.length === 0) throw atelierError("atelierKeepNone");
  plan.pages = kept.map((i) => plan.pages[i]);
  remap(plan);
  return plan;
}

/** Removes the listed plan indexes; at least one page must remain. */
export function retirer(plan, list) {
  const gone = new Set(indexValides(plan, list));
  if (gone.size >= plan.pages.length) throw atelierError("atelierRemoveAll");
  plan.pages = plan.pages.filter((_, i) => !gone.has(i));
  remap(plan);
  return plan;
}

/** Adds `angle` (rounded to a multiple of 90) to the rotation of the listed pages. */
export function pivoter(plan, list, angle) {
  const quarter = (((Math.round(Number(angle) / 90) * 90) % 360) + 360) % 360;
  if (!Number.isFinite(quarter)) return plan;
  for (const i of indexValides(plan, list)) plan.pages[i].rot = (plan.pages[i].rot + quarter) % 360;
  return plan;
}

/** Sets (or cancels with null) a treatment. */
export function traiter(plan, name, options) {
  if (!TRAITEMENTS.includes(name)) throw atelierError("atelierTreatmentUnknown", { name: String(name) });
  const named = targets.get(plan);
  named.delete(name);
  if (options === null || options === undefined) {
    plan.traitements[name] = null;
    return plan;
  }
  const stored = { ...options };
  if ((name === "filigrane" || name === "signature") && Array.isArray(options.pages)) {
    const pages = indexValides(plan, options.pages);
    named.set(name, { pages: pages.map((i) => plan.pages[i]), items: [], key: null });
    stored.pages = pages;
  }
  // Zones and text additions name one-based pages.
  const key = name === "caviardage" ? "zones" : name === "edition" ? "items" : null;
  if (key && Array.isArray(options[key])) {
    const items = options[key].map((item) => ({ ...item }));
    stored[key] = items;
    named.set(name, {
      pages: [],
      key,
      items: items.map((item) => [item, Number.isInteger(item.page) ? plan.pages[item.page - 1] : undefined]),
    });
  }
  plan.traitements[name] = stored;
  return plan;
}

// The plan indexes of the treatments' pages after the pages changed: a page
// that left the plan is dropped from the list, never replaced by another.
function remap(plan) {
  const position = new Map(plan.pages.map((entry, i) => [entry, i]));
  for (const [name, t] of targets.get(plan)) {
    const stored = plan.traitements[name];
    if (!stored) continue;
    if (t.key === null) {
      stored.pages = t.pages.filter((e) => position.has(e)).map((e) => position.get(e));
    } else {
      t.items = t.items.filter(([, e]) => e !== undefined && position.has(e));
      for (const [item, e] of t.items) item.page = position.get(e) + 1;
      stored[t.key] = t.items.map(([item]) => item);
    }
  }
}

/** What the export will produce, before it is produced. */
export function resume(plan) {
  const firsts = [];
  let count = 0;
  for (const s of plan.sources) {
    firsts.push(count);
    count += s.pages.length;
  }
  return {
    documents: plan.sources.length,
    pagesEntrantes: count,
    pagesSortantes: plan.pages.length,
    retirees: count - plan.pages.length,
    pivotees: plan.pages.filter((p) => p.rot !== 0).length,
    reordonnees: plan.pages.some((p, i) => firsts[p.src] + p.page !== i),
    traitements: TRAITEMENTS.filter((name) => plan.traitements[name] !== null),
    poidsEntrant: plan.sources.reduce((sum, s) => sum + s.poids, 0),
  };
}

/**
 * The form fields of every source: { key, source, name, type, value,
 * refNum, options (Ch), onStates (Btn: the on-state names its widgets
 * use, "Yes", "Ja", "Choice1" …) }.
 */
export function inspecterFormulaires(plan) {
  return engine.callJson("orvane_pdfws_fields", { sources: plan.sources.map((s) => s.doc.handle) });
}

// ---------------------------------------------------------------------------
// Requests: the plan as the engine reads it

function request(plan, extra = {}) {
  return {
    sources: plan.sources.map((s) => s.doc.handle),
    pages: plan.pages.map((p) => [p.src, p.page, p.rot]),
    treatments: engineTreatments(plan),
    today: new Date().toISOString().slice(0, 10),
    id: randomId(),
    ...extra,
  };
}

// Treatments with the pages they named: `named` tells the engine that a list
// emptied by page removals must be refused rather than read as "all pages".
function engineTreatments(plan) {
  const out = {};
  for (const name of ["formulaires", "numerotation", "filigrane", "signature", "metadonnees", "compression"]) {
    const t = plan.traitements[name];
    if (t === null) continue;
    out[name] = targets.get(plan).has(name) && t.pages !== undefined ? { ...t, named: true } : t;
  }
  return out;
}

function unframed(frame) {
  return { header: JSON.parse(frame.text()), body: frame.rest() };
}

const PDF = "application/pdf";

/** The export of the plan: { blob, bilan, resume, avertissements }. */
export function construire(plan, { titre = "document" } = {}) {
  const { header, body } = unframed(engine.callFrame("orvane_pdfws_build", request(plan, { titre: String(titre) })));
  return { blob: new Blob([body], { type: PDF }), bilan: bilan(header.report), resume: resume(plan), avertissements: header.avertissements };
}

/**
 * The export with compression: streams without a filter deflated, and each
 * JPEG picture the engine names decoded and re-encoded at the quality and
 * size, kept only when smaller (`kept` counts the pictures left as they
 * are: other codecs or colour spaces, a Decode array, masks). `recoder(jpeg, { quality, maxDim })` gives
 * { bytes, width, height } or null (default: the platform's canvas).
 * onProgress(done, total) counts the pictures.
 */
export async function construireAvecCompression(plan, { titre = "document", onProgress, signal, recoder = recoderSurCanvas } = {}) {
  const options = plan.traitements.compression ?? {};
  const quality = Math.min(0.92, Math.max(0.35, (Number.isFinite(options.quality) ? options.quality : 68) / 100));
  const maxDim = Number.isFinite(options.maxDim) && options.maxDim > 0 ? options.maxDim : 0;
  const treatments = engineTreatments(plan);
  delete treatments.compression; // done here, through the exchange below
  const opened = engine.callJson("orvane_pdfws_export_open", { ...request(plan, { titre: String(titre) }), treatments });
  const build = new ExportHandle(opened.handle);
  try {
    const { streams, kept, candidates } = engine.callJson("orvane_pdfws_export_compress", build);
    let optimized = 0;
    for (let i = 0; i < candidates.length; i++) {
      stopIfCancelled(signal);
      const { object } = candidates[i];
      const jpeg = engine.callBytes("orvane_pdfws_export_jpeg", build, object);
      let recoded = null;
      try {
        recoded = await recoder(jpeg, { quality, maxDim });
      } catch {
        recoded = null; // a picture the platform cannot decode stays as it was
      }
      if (recoded && recoded.bytes.length < jpeg.length) {
        const taken = engine.callText("orvane_pdfws_export_swap", build, object, recoded.width, recoded.height, recoded.bytes);
        if (taken === "1") optimized++;
      }
      onProgress?.(i + 1, candidates.length);
    }
    stopIfCancelled(signal);
    const { header, body } = unframed(engine.callFrame("orvane_pdfws_export_finish", build.spend(), { id: randomId() }));
    return {
      blob: new Blob([body], { type: PDF }),
      bilan: bilan(header.report),
      resume: resume(plan),
      avertissements: opened.avertissements,
      compression: { images: candidates.length, optimized, streams, kept },
    };
  } finally {
    build.free();
  }
}

class ExportHandle extends Handle {
  constructor(handle) {
    super(engine, handle, "orvane_pdfws_free");
  }
}

/** A JPEG decoded and re-encoded on the platform's canvas, or null where there is none. */
export async function recoderSurCanvas(jpeg, { quality, maxDim }) {
  if (typeof createImageBitmap !== "function") return null;
  const bitmap = await createImageBitmap(new Blob([jpeg], { type: "image/jpeg" }));
  try {
    const scale = maxDim > 0 ? Math.min(1, maxDim / Math.max(bitmap.width, bitmap.height)) : 1;
    const width = Math.max(1, Math.round(bitmap.width * scale));
    const height = Math.max(1, Math.round(bitmap.height * scale));
    const canvas = typeof OffscreenCanvas === "function" ? new OffscreenCanvas(width, height) : Object.assign(document.createElement("canvas"), { width, height });
    const context = canvas.getContext("2d");
    context.fillStyle = "#fff";
    context.fillRect(0, 0, width, height);
    context.drawImage(bitmap, 0, 0, width, height);
    const blob = canvas.convertToBlob
      ? await canvas.convertToBlob({ type: "image/jpeg", quality })
      : await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", quality));
    if (!blob || blob.type !== "image/jpeg") return null;
    return { bytes: new Uint8Array(await blob.arrayBuffer()), width, height };
  } finally {
    bitmap.close();
  }
}

/**
 * Split: `groups` are { label, pages (plan indexes) }. Each group's file has
 * its pages with their rotations and information entries (not the other
 * treatments). One group gives its PDF, several a ZIP.
 * → { blob, files: [{ name, blob }], archive }.
 */
export async function decouper(plan, { groups, titre = "document", onProgress, signal, worker = true } = {}) {
  const checked = engine.callJson("orvane_pdfws_groups", { groups: groups ?? [], count: plan.pages.length, titre: String(titre) });
  const parts = worker
    ? await inWorker("decouper", plan, { checked, titre: String(titre), metadonnees: plan.traitements.metadonnees }, { onProgress, signal })
    : await splitGroups(plan, checked, String(titre), plan.traitements.metadonnees, onProgress, signal);
  const files = parts.map(({ name, bytes }) => ({ name, blob: new Blob([bytes], { type: PDF }) }));
  if (files.length === 1) return { blob: files[0].blob, files, archive: false };
  return { blob: new Blob([zip(parts)], { type: "application/zip" }), files, archive: true };
}

/** The split's files ({ name, bytes }), one engine call a group. */
export async function splitGroups(plan, checked, titre, metadonnees, onProgress, signal) {
  const sources = plan.sources.map((s) => s.doc.handle);
  const breathe = pacer();
  const out = [];
  for (let g = 0; g < checked.length; g++) {
    stopIfCancelled(signal);
    const { label, pages, name } = checked[g];
    const frame = engine.callFrame("orvane_pdfws_group", {
      sources,
      pages: pages.map((i) => [plan.pages[i].src, plan.pages[i].page, plan.pages[i].rot]),
      titre: `${titre} ${label}`,
      metadonnees: metadonnees ?? null,
      id: randomId(),
    });
    out.push({ name, bytes: unframed(frame).body });
    onProgress?.(g + 1, checked.length);
    await breathe();
  }
  return out;
}

function zip(parts) {
  const size = parts.reduce((n, p) => n + 8 + p.name.length * 3 + p.bytes.length, 4);
  const frame = new FrameWriter(size).u32(parts.length);
  for (const { name, bytes } of parts) frame.text(name).bytes(bytes);
  return engine.callBytes("orvane_pdfws_zip", frame.finish());
}

/**
 * The text of the plan's pages (`pages`: plan indexes, default all), each
 * page with its `formatting` ("paragraphes" joins the lines of a paragraph),
 * joined by `separator` ("titre": a heading per page; "aucun": one line
 * feed; else an empty line).
 * → { blob, text, pages, emptyPages, ocrStatus, ocrUnavailable, words, characters }.
 */
export async function extraireTexte(plan, { pages, separator = "vide", formatting = "brut", onProgress, signal, worker = true } = {}) {
  const chosen = pages == null ? plan.pages.map((_, i) => i) : indexValides(plan, pages);
  if (chosen.length === 0) throw atelierError("atelierSelectPage");
  const args = { chosen, separator: String(separator), formatting: String(formatting) };
  const r = worker ? await inWorker("extraireTexte", plan, args, { onProgress, signal }) : await textOf(plan, args, onProgress, signal);
  return { blob: new Blob([r.text], { type: "text/plain;charset=utf-8" }), ...r, ocrUnavailable: r.ocrStatus === "ocrUnavailable" };
}

export async function textOf(plan, { chosen, separator, formatting }, onProgress, signal) {
  const texts = [];
  const breathe = pacer();
  for (let k = 0; k < chosen.length; k++) {
    stopIfCancelled(signal);
    const p = plan.pages[chosen[k]];
    texts.push(engine.callText("orvane_pdfws_page_text", plan.sources[p.src].doc, p.page, formatting === "paragraphes" ? 1 : 0));
    onProgress?.(k + 1, chosen.length);
    await breathe();
  }
  const header = JSON.stringify({ separator, positions: chosen });
  const frame = new FrameWriter(4 + header.length * 3 + texts.reduce((n, t) => n + 4 + t.length * 3, 0)).text(header);
  for (const t of texts) frame.text(t);
  return engine.callJson("orvane_pdfws_join_text", frame.finish());
}

/**
 * The pictures of the plan's pages, each object once: JPEG as stored, other
 * samples as PNG; at most 300 files (`leftOut` counts the others).
 * → { blob (or null), files, names, pages, filtered, unsupported, codecs, leftOut, archive }.
 */
export async function extraireImages(plan, { pages, minDimension = 0, titre = "images", onProgress, signal, worker = true } = {}) {
  const chosen = pages == null ? plan.pages.map((_, i) => i) : indexValides(plan, pages);
  if (chosen.length === 0) throw atelierError("atelierSelectPage");
  const args = { chosen, minDimension: Math.max(0, Number(minDimension) || 0), titre: String(titre) };
  const { summary, bytes } = worker ? await inWorker("extraireImages", plan, args, { onProgress, signal }) : await imagesOf(plan, args, onProgress, signal);
  const type = !summary.archive && summary.files === 1 ? (summary.names[0].endsWith(".png") ? "image/png" : "image/jpeg") : "application/zip";
  return { ...summary, blob: summary.files ? new Blob([bytes], { type }) : null };
}

export async function imagesOf(plan, { chosen, minDimension, titre }, onProgress, signal) {
  const run = new ExportHandle(engine.callText("orvane_pdfws_images_open", { titre, minDimension }));
  const breathe = pacer();
  try {
    for (let k = 0; k < chosen.length; k++) {
      stopIfCancelled(signal);
      const p = plan.pages[chosen[k]];
      engine.callText("orvane_pdfws_images_page", run, plan.sources[p.src].doc, p.src, p.page, chosen[k]);
      onProgress?.(k + 1, chosen.length);
      await breathe();
    }
    const { header, body } = unframed(engine.callFrame("orvane_pdfws_images_finish", run.spend()));
    return { summary: header, bytes: body };
  } finally {
    run.free();
  }
}

// The raster layer (_pdf-raster) is loaded by the exports that render
// pages only: a page that never flattens nor recognises never loads pdf.js
// or Tesseract.
const raster = () => import("/tools/_pdf-raster?v=1");

// The plan's file as bytes, with all its treatments (compression included
// when it is on), as the raster layer's input.
async function planBytes(plan, titre, signal) {
  const built = plan.traitements.compression ? await construireAvecCompression(plan, { titre, signal }) : construire(plan, { titre });
  stopIfCancelled(signal);
  return new Uint8Array(await built.blob.arrayBuffer());
}

// The JPEG quality of the pictures of a re-rendered file, in that order:
// the one the treatment names (`quality`, percent), the compression's when
// compression is on, else 92.
function pictureQuality(plan, treatment) {
  const q = [plan.traitements[treatment]?.quality, plan.traitements.compression?.quality].find(Number.isFinite) ?? 92;
  return Math.min(1, Math.max(0.35, q / 100));
}

function editItems(plan) {
  return plan.traitements.edition?.items ?? [];
}

/**
 * Redaction, confirmed first. Zone mode (`caviardage.mode` "zone"): the plan
 * is built with its treatments, then flattened with its zones (painted
 * black on the rendered pixels) and its text additions: nothing of the
 * source survives behind the zones. Whole-page mode: a new file where each
 * kept page is a black page of its viewer size, nothing of the sources
 * copied, then flattened with the text additions when there are any.
 * → { blob, pages, mode, zones (zone mode), flattened }.
 */
export async function construireCaviardage(plan, { titre = "document-caviarde", onProgress, signal, runtime } = {}) {
  const t = plan.traitements.caviardage ?? { mode: "full" };
  if (t.confirmed !== true) throw atelierError("atelierRedactUnconfirmed");
  const options = { titre: String(titre), edits: editItems(plan), quality: pictureQuality(plan, "caviardage"), onProgress, signal };
  if (t.mode === "full") {
    const bytes = engine.callBytes("orvane_pdfws_redact_pages", request(plan, { titre: String(titre) }));
    if (options.edits.length === 0) return { blob: new Blob([bytes], { type: PDF }), pages: plan.pages.length, mode: "full", flattened: false };
    const r = await (await raster()).rasteriserPdf(bytes, options, runtime);
    return { blob: r.blob, pages: r.pages, mode: "full", flattened: true };
  }
  const zones = (t.zones ?? []).filter((z) => Number.isInteger(z.page) && z.page >= 1 && z.page <= plan.pages.length && z.w > 0 && z.h > 0);
  if (zones.length === 0) throw atelierError("atelierNoValidZone");
  const bytes = await planBytes(plan, String(titre), signal);
  const r = await (await raster()).rasteriserPdf(bytes, { ...options, zones }, runtime);
  return { blob: r.blob, pages: r.pages, mode: "zone", zones: r.zones, flattened: true };
}

/**
 * Text additions: the plan built with its treatments, then flattened with
 * the items of `edition` drawn on its pages. → { blob, pages, edits, flattened }.
 */
export async function construireEdite(plan, { titre = "document-modifie", onProgress, signal, runtime } = {}) {
  const edits = editItems(plan);
  if (edits.length === 0) throw atelierError("atelierNoEdit");
  const { rasteriserPdf } = await raster();
  const bytes = await planBytes(plan, String(titre), signal);
  const r = await rasteriserPdf(bytes, { titre: String(titre), edits, quality: pictureQuality(plan, "edition"), onProgress, signal }, runtime);
  return { blob: r.blob, pages: r.pages, edits: r.edits, flattened: true };
}

/**
 * OCR of the plan's file (built with its treatments): the raster layer's
 * result (its searchable copy keeps the plan's pages and lays the text
 * over them) plus `words` and `characters` of the recognised text, `blob`
 * (the plain text) and `ocrStatus` "ocr".
 */
export async function extraireTexteOcr(plan, { lang = "fra", titre = "document", pageLabel = "Page", onProgress, signal, runtime } = {}) {
  const { ocrPdf } = await raster();
  const bytes = await planBytes(plan, String(titre), signal);
  const r = await ocrPdf(bytes, { lang, pageLabel, titre: `${titre}-recherchable`, onProgress, signal }, runtime);
  const recognised = r.pages.map((p) => p.text).join("\n").trim();
  return {
    ...r,
    words: recognised === "" ? 0 : recognised.split(/\s+/).length,
    characters: recognised.length,
    blob: new Blob([r.text], { type: "text/plain;charset=utf-8" }),
    ocrStatus: "ocr",
  };
}

function bilan(report) {
  if (report === null) return null;
  const T = tr("_pdfkit");
  const name = (code, french) => (Object.hasOwn(T, code) && typeof T[code] === "string" ? T[code] : french);
  return {
    ...report,
    repris: report.codes.repris.map((code, i) => name(code, report.repris[i])),
    perdus: report.codes.perdus.map((code, i) => name(code, report.perdus[i])),
  };
}

// ---------------------------------------------------------------------------
// Workers, progress and cancellation

function stopIfCancelled(signal) {
  if (signal?.aborted) throw atelierError("atelierCancelled");
}

// Lets the page paint its progress between engine calls: a turn of the
// event loop once 30 ms have passed since the last (a timer's turn costs a
// millisecond or more: one per call would dominate a split into pages).
function pacer() {
  let last = performance.now();
  return async () => {
    if (performance.now() - last < 30) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
    last = performance.now();
  };
}

/**
 * Runs a job of _atelier-jobs.js in a module worker started for it and
 * ended afterwards (its engine memory is returned): the sources' bytes are
 * copied in and parsed there once. Aborting `signal` ends it at once.
 */
async function inWorker(job, plan, args, { onProgress, signal } = {}) {
  stopIfCancelled(signal);
  const message = {
    sources: plan.sources.map((s) => ({ bytes: s.doc.bytes, nom: s.nom })),
    pages: plan.pages.map((p) => [p.src, p.page, p.rot]),
    args,
  };
  try {
    return await runInWorker("/tools/_atelier-jobs?v=1", job, message, { ErrorKind: AtelierError, onProgress, signal });
  } catch (e) {
    stopIfCancelled(signal);
    throw e;
  }
}

/** The plan a worker job rebuilds from the sources it loaded. */
export async function planDansWorker(sources, pages) {
  const plan = nouveauPlan();
  for (const { bytes, nom } of sources) await ajouterDocument(plan, bytes, nom);
  plan.pages = pages.map(([src, page, rot]) => ({ src, page, rot }));
  return plan;
}
