// images-to-pdf: turns a list of pictures (phone photos of paper documents,
// typically) into an A4 PDF, one picture per page. Each picture is decoded by
// the browser, brought to at most 2600 pixels a side on white, optionally
// cleaned up like a scan by the images engine (shadow removal,
// straightening), encoded as JPEG at the chosen quality, and the engine
// lays the pages out and writes the file. Pictures are prepared one at a
// time, so that only one decoded photo is in memory at once. Local OCR
// recognises the very JPEGs of the pages, and the engine lays the text over
// them as the file is written: no page is rendered a second time.
import { EngineError, FrameReader, FrameWriter, loadEngine } from "/tools/_engine?v=1";
import {
  LOCALE,
  button,
  canvasToBlob,
  counted,
  download,
  el,
  err,
  field,
  fill,
  filePicker,
  humanSize,
  loadImage,
  out,
  replace,
  root,
  row,
  tr,
} from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "ignoredOne": "{n} fichier ignoré : ce n'est pas une image.",
  "ignoredMany": "{n} fichiers ignorés : ce ne sont pas des images.",
  "manyPictures": "{n} images : la génération peut prendre du temps et demander beaucoup de mémoire. Tout se passe sur votre appareil, rien n'est envoyé.",
  "listEmpty": "Aucune image choisie pour l'instant.",
  "listItem": "{index}. {name} — {size}",
  "moveUp": "Monter {name}",
  "moveDown": "Descendre {name}",
  "remove": "Retirer",
  "removeNamed": "Retirer {name}",
  "orientation": "Orientation",
  "orientationAuto": "Automatique (selon l'image)",
  "orientationPortrait": "Portrait",
  "orientationLandscape": "Paysage",
  "margins": "Marges",
  "marginNormal": "Marge normale",
  "marginNone": "Aucune marge (pleine page)",
  "marginWide": "Marge large",
  "preparation": "Préparation du document",
  "preparationOriginal": "Original",
  "preparationScan": "Scan amélioré — recommandé",
  "straighten": "Redressement automatique",
  "shadows": "Supprimer les ombres",
  "scanOnly": "Le redressement et la suppression des ombres s'appliquent au mode « Scan amélioré ».",
  "ocrOutput": "Sortie OCR",
  "ocrSearchable": "PDF recherchable + texte sélectionnable",
  "ocrText": "Texte seulement (.txt)",
  "ocrNone": "PDF image seulement",
  "ocrLanguage": "Langue du document",
  "ocrRunning": "OCR local en cours…",
  "ocrProgress": "OCR local en cours… {page} / {pages}",
  "ocrFailure": "OCR local en cours… {message}",
  "ocrFailureUnknown": "échec",
  "ocrSearchableDone": "Le PDF contient maintenant une couche texte recherchable.",
  "ocrDone": "OCR terminé localement.",
  "ocrDownloadText": "Télécharger le texte",
  "ocrCopyText": "Copier le texte",
  "ocrCopied": "Texte copié dans le presse-papiers.",
  "ocrCopyUnavailable": "Copie indisponible : sélectionnez le texte affiché puis copiez-le.",
  "ocrUnsupported": "Le texte brut reste disponible ; certaines écritures ne peuvent pas encore être intégrées au calque PDF local.",
  "ocrPageLabel": "Page",
  "quality": "Qualité des images",
  "qualityValue": "{quality} %",
  "create": "Créer le PDF",
  "preparing": "Préparation de l'image {index} / {count}…",
  "writing": "Écriture du PDF…",
  "createdOne": "PDF créé : {n} page, {size}.",
  "createdMany": "PDF créé : {n} pages, {size}.",
  "skippedOne": "{n} image n'a pas pu être lue par votre navigateur et ne figure donc pas dans le document : {names}. Le format HEIC des iPhone n'est décodé que par Safari — exportez ces images en JPEG.",
  "skippedMany": "{n} images n'ont pas pu être lues par votre navigateur et ne figurent donc pas dans le document : {names}. Le format HEIC des iPhone n'est décodé que par Safari — exportez ces images en JPEG.",
  "noPicture": "Aucune de ces images n'a pu être lue par votre navigateur. Le format HEIC des iPhone, notamment, n'est décodé que par Safari : exportez-les en JPEG avant de recommencer."
};

/**
 * The images engine's error kind; its messages (imagesPictureTooLarge …) are
 * translated in this module's dictionary section by code.
 */
export class ImagesError extends EngineError {
  static labels = "images-to-pdf";
}

/** Neither side of a prepared picture exceeds this many pixels. */
export const MAX_SIDE = 2600;
/** Above this many pictures the page warns (it never refuses). */
export const WARN_ABOVE = 40;

export const DEFAULTS = {
  orientation: "auto", // auto | p | l
  margin: 36, // points: 36, 0 or 72
  preparation: "scan", // original | scan
  straighten: true,
  shadows: true,
  quality: 82, // 50 to 95
  ocr: "searchable", // searchable | text | none
  lang: "fra",
};

// The OCR language first offered: the page's own.
const PAGE_OCR_LANGUAGE = { fr: "fra", en: "eng", es: "spa", ar: "ara", pt: "por", de: "deu" };

/** The OCR languages, each shown by its own name. */
export const OCR_LANGUAGE_NAMES = {
  fra: "Français",
  eng: "English",
  spa: "Español",
  ara: "العربية",
  por: "Português",
  deu: "Deutsch",
};

// ---- the list -----------------------------------------------------------------

/** A choice split into its pictures (type image/…, in order) and the number of other files. */
export function sortPicked(files) {
  const images = [];
  let ignored = 0;
  for (const file of files) {
    if (String(file?.type ?? "").startsWith("image/")) images.push(file);
    else ignored += 1;
  }
  return { images, ignored };
}

/** The note after a choice: the files left out, else the warning above 40 pictures, else null. */
export function pickNotice(T, { images, ignored }) {
  if (ignored > 0) return fill(counted(T, "ignored", ignored), { n: ignored });
  if (images.length > WARN_ABOVE) return fill(T("manyPictures"), { n: images.length });
  return null;
}

/** A copy of the list with the item at `index` moved by `delta` (−1 up, +1 down); unchanged at the ends. */
export function moveItem(list, index, delta) {
  const target = index + delta;
  if (index < 0 || index >= list.length || target < 0 || target >= list.length) return list.slice();
  const moved = list.slice();
  [moved[index], moved[target]] = [moved[target], moved[index]];
  return moved;
}

/** "N. NAME — SIZE" for the item at `index` (zero-based). */
export function listLabel(T, index, file) {
  return fill(T("listItem"), { index: index + 1, name: file.name, size: humanSize(file.size) });
}

// ---- preparing a picture --------------------------------------------------------

/** The size of a picture brought within `max` pixels a side (never enlarged), at least 1 × 1. */
export function fitSize(width, height, max = MAX_SIDE) {
  const scale = Math.min(1, max / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

// A 2 × 1 JPEG marked with EXIF orientation 6: a browser that honours the
// orientation decodes it as 1 × 2.
const ORIENTATION_PROBE =
  "/9j/4AAQSkZJRgABAQAAAQABAAD/4QBiRXhpZgAATU0AKgAAAAgABQESAAMAAAABAAYAAAEaAAUAAAABAAAASgEbAAUAAAABAAAAUgEoAAMAAAABAAEAAAITAAMAAAABAAEAAAAAAAAAAAABAAAAAQAAAAEAAAAB/9sAQwAbEhQXFBEbFxYXHhwbIChCKyglJShROj0wQmBVZWRfVV1baniZgWpxkHNbXYW1hpCeo6utq2eAvMm6pseZqKuk/9sAQwEcHh4oIyhOKytOpG5dbqSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKSk/8AAEQgAAQACAwEiAAIRAQMRAf/EABUAAQEAAAAAAAAAAAAAAAAAAAAE/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/EABUBAQEAAAAAAAAAAAAAAAAAAAQG/8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAwDAQACEQMRAD8AgADUj//Z";

let honoursOrientation;

/** Whether the browser's decoder already turns pictures as their EXIF orientation says (asked once). */
export async function browserHonoursOrientation() {
  honoursOrientation ??= (async () => {
    const bytes = Uint8Array.from(atob(ORIENTATION_PROBE), (c) => c.charCodeAt(0));
    try {
      const image = await loadImage(new Blob([bytes], { type: "image/jpeg" }));
      return image.naturalWidth === 1 && image.naturalHeight === 2;
    } catch {
      return true; // nothing to learn: leave pictures as the browser shows them
    }
  })();
  return honoursOrientation;
}

// The EXIF block sits in the first segments: this much of the file is enough to read it.
const HEAD_BYTES = 256 * 1024;

/** The EXIF orientation of a JPEG file (1 when it has none or is no JPEG). */
export async function jpegOrientation(engine, file) {
  const head = new Uint8Array(await file.slice(0, HEAD_BYTES).arrayBuffer());
  try {
    return engine.callJson("orvane_images_jpeg_info", head).orientation;
  } catch (error) {
    if (error instanceof ImagesError && error.code === "imagesJpegUnreadable") return 1;
    throw error;
  }
}

/** The engine's preparation of RGBA pixels: { width, height, angle, pixels }. */
export function preparePixels(engine, { width, height, pixels }, { orientation = 1, shadows = false, straighten = false }) {
  const request = new FrameWriter(pixels.length + 64)
    .text(JSON.stringify({ orientation, shadows, straighten }))
    .u32(width)
    .u32(height)
    .raw(pixels)
    .finish();
  const answer = engine.callFrame("orvane_images_prepare", request);
  const header = JSON.parse(answer.text());
  return { ...header, pixels: answer.rest() };
}

/**
 * One file as the JPEG bytes of its page: decoded, fitted within 2600 pixels
 * on white, prepared as the settings say, encoded at their quality. Raises
 * when the browser cannot decode or encode it.
 */
export async function preparePicture(engine, file, settings) {
  const image = await loadImage(file);
  const orientation =
    (await browserHonoursOrientation()) || file.type !== "image/jpeg" ? 1 : await jpegOrientation(engine, file);
  const { width, height } = fitSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  try {
    const context = canvas.getContext("2d");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, width, height);
    context.drawImage(image, 0, 0, width, height);
    // Drops the decoded photo now: the engine keeps it until the element is collected otherwise.
    image.removeAttribute("src");
    const scan = settings.preparation === "scan";
    const shadows = scan && settings.shadows;
    const straighten = scan && settings.straighten;
    if (orientation !== 1 || shadows || straighten) {
      const source = context.getImageData(0, 0, width, height);
      const prepared = preparePixels(engine, { width, height, pixels: source.data }, { orientation, shadows, straighten });
      canvas.width = prepared.width;
      canvas.height = prepared.height;
      const target = context.createImageData(prepared.width, prepared.height);
      target.data.set(prepared.pixels);
      context.putImageData(target, 0, 0);
    }
    const blob = await canvasToBlob(canvas, "image/jpeg", settings.quality / 100);
    if (blob.type !== "image/jpeg") throw new Error("no JPEG encoder");
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    // Releases the drawing surface now rather than at the next collection.
    canvas.width = 0;
    canvas.height = 0;
  }
}

// The start of a JPEG the engine reads its frame header from: the canvas
// writes it within the first kilobyte.
const JPEG_HEAD_BYTES = 64 * 1024;

/**
 * The engine's A4 document of the JPEGs in order: { blob, pages: [{ width,
 * height, textOperations, unsupported }] }. `texts[i]`, when given, is what
 * the OCR recognised on JPEG i ({ text, words }), laid over its page as an
 * invisible text layer. Only the start of each JPEG crosses to the engine;
 * the file is its pieces joined around the JPEGs in a Blob, which copies no
 * picture.
 */
export function writePdf(engine, jpegs, { orientation, margin }, texts = []) {
  const options = JSON.stringify({ orientation, margin, ocr: texts });
  let size = 64 + options.length * 3;
  for (const jpeg of jpegs) size += Math.min(jpeg.length, JPEG_HEAD_BYTES) + 8;
  const request = new FrameWriter(size).text(options).u32(jpegs.length);
  for (const jpeg of jpegs) request.u32(jpeg.length).bytes(jpeg.subarray(0, JPEG_HEAD_BYTES));
  const answer = engine.callFrame("orvane_images_pdf", request.finish());
  const { pages } = JSON.parse(answer.text());
  const parts = [];
  const count = answer.u32();
  for (let i = 0; i < count; i += 1) {
    parts.push(answer.bytes());
    if (i < jpegs.length) parts.push(jpegs[i]);
  }
  return { blob: new Blob(parts, { type: "application/pdf" }), pages };
}

/** The words of Tesseract's blocks as the engine takes them: [text (NFC), x0, y0, x1, y1]. */
export function recognisedWords(blocks) {
  return (blocks ?? [])
    .flatMap((block) => block.paragraphs ?? [])
    .flatMap((paragraph) => paragraph.lines ?? [])
    .flatMap((line) => line.words ?? [])
    .map(({ text, bbox }) => [String(text ?? "").normalize("NFC"), bbox?.x0, bbox?.y0, bbox?.x1, bbox?.y1]);
}

/**
 * A recogniser for `lang`: Tesseract in its own worker, from the site's
 * vendor directory with the raster layer's options (its worker from our own
 * address, never a blob: one). { recognise(jpeg) → { text, words,
 * confidence }, terminate() }.
 */
export async function startRecogniser(lang, runtime) {
  const raster = await import("/tools/_pdf-raster?v=1");
  if (!raster.OCR_LANGUAGES.includes(lang)) throw new Error(`no OCR model for ${lang}`);
  const { loadOcr, ocrOptions } = runtime ?? raster.defaultRuntime();
  const Tesseract = await loadOcr();
  const worker = await Tesseract.createWorker(lang, Tesseract.OEM.LSTM_ONLY, ocrOptions);
  return {
    async recognise(jpeg) {
      const { data } = await worker.recognize(jpeg, {}, { text: true, blocks: true });
      return { text: String(data.text ?? "").normalize("NFC"), words: recognisedWords(data.blocks), confidence: Number(data.confidence) || 0 };
    },
    terminate: () => worker.terminate(),
  };
}

/** The plain text of the recognised pages: "--- LABEL N ---", an empty line, the text; pages joined by an empty line. */
export function ocrText(texts, pageLabel) {
  return texts.map((page, i) => `--- ${pageLabel} ${i + 1} ---\n\n${page.text.trim()}`).join("\n\n");
}

/**
 * The whole document: every file prepared in list order (one at a time),
 * the unreadable ones skipped and named; then, unless `settings.ocr` is
 * "none", each page's JPEG recognised and its text laid over the page.
 * { blob, pages, skipped, ocr }, blob null when no picture could be read;
 * ocr: null without OCR, { texts, text } when it ran, { error } when it failed
 * (the file is then written without text).
 */
export async function makeDocument(engine, files, settings, onProgress = () => {}, startOcr = startRecogniser) {
  const jpegs = [];
  const skipped = [];
  for (let index = 0; index < files.length; index += 1) {
    onProgress({ step: "preparing", index: index + 1, count: files.length });
    try {
      jpegs.push(await preparePicture(engine, files[index], settings));
    } catch (error) {
      if (error instanceof ImagesError && !["imagesPictureTooLarge", "imagesJpegUnreadable"].includes(error.code)) throw error;
      skipped.push(files[index].name);
    }
  }
  if (jpegs.length === 0) return { blob: null, pages: [], skipped, ocr: null };
  let ocr = null;
  if (settings.ocr !== "none") {
    onProgress({ step: "ocr", index: 0, count: jpegs.length });
    let recogniser = null;
    try {
      recogniser = await startOcr(settings.lang);
      const texts = [];
      for (let index = 0; index < jpegs.length; index += 1) {
        onProgress({ step: "ocr", index: index + 1, count: jpegs.length });
        texts.push(await recogniser.recognise(jpegs[index]));
      }
      ocr = { texts };
    } catch (error) {
      ocr = { error };
    } finally {
      await recogniser?.terminate();
    }
  }
  onProgress({ step: "writing" });
  const layers = ocr?.texts?.map(({ text, words }) => ({ text, words })) ?? [];
  return { ...writePdf(engine, jpegs, settings, layers), skipped, ocr };
}

/**
 * What the page gives once a document is made (`output`: the OCR setting):
 * { pdfName (null when only the text is wanted), textName (null without a
 * text download), text, lines (the report), ocrLine, unsupported }.
 */
export function outcome(T, made, output) {
  const { ocr, pages } = made;
  const recognised = ocr !== null && ocr.error === undefined;
  const searchable = recognised && output === "searchable" && pages.some((page) => page.textOperations > 0);
  const lines = [fill(counted(T, "created", pages.length), { n: pages.length, size: humanSize(made.blob.size) })];
  if (ocr?.error !== undefined) {
    const message = typeof ocr.error?.message === "string" && ocr.error.message !== "" ? ocr.error.message : T("ocrFailureUnknown");
    lines.push(fill(T("ocrFailure"), { message }));
  }
  if (made.skipped.length > 0) {
    lines.push(fill(counted(T, "skipped", made.skipped.length), { n: made.skipped.length, names: made.skipped.join(", ") }));
  }
  return {
    pdfName: recognised && output === "text" ? null : searchable ? "document-recherchable.pdf" : "document.pdf",
    textName: recognised && !searchable ? "document-ocr.txt" : null,
    text: recognised ? ocrText(ocr.texts, T("ocrPageLabel")) : null,
    lines,
    ocrLine: recognised ? T(searchable ? "ocrSearchableDone" : "ocrDone") : null,
    unsupported: recognised && pages.some((page) => page.unsupported),
  };
}

// ---- the page -------------------------------------------------------------------

function choice(options, value) {
  const select = el(
    "select",
    null,
    options.map(([optionValue, label]) => el("option", { value: optionValue, selected: String(optionValue) === String(value) }, label)),
  );
  return select;
}

function checkbox(label, checked) {
  const input = el("input", { type: "checkbox", checked });
  return { input, node: el("label", { class: "images-check" }, [input, " ", label]) };
}

function build(host) {
  const T = tr("images-to-pdf", FR);
  let files = [];
  let busy = false;

  const notice = el("p", { class: "note images-notice", "aria-live": "polite" });
  const list = el("ol", { class: "images-list" });
  const empty = el("p", { class: "note images-empty" }, T("listEmpty"));
  const status = el("p", { class: "note images-status", "aria-live": "polite" });
  const result = el("div", { class: "images-result" });

  const orientation = choice([["auto", T("orientationAuto")], ["p", T("orientationPortrait")], ["l", T("orientationLandscape")]], DEFAULTS.orientation);
  const margin = choice([[36, T("marginNormal")], [0, T("marginNone")], [72, T("marginWide")]], DEFAULTS.margin);
  const preparation = choice([["original", T("preparationOriginal")], ["scan", T("preparationScan")]], DEFAULTS.preparation);
  const straighten = checkbox(T("straighten"), DEFAULTS.straighten);
  const shadows = checkbox(T("shadows"), DEFAULTS.shadows);
  const quality = el("input", { type: "range", min: 50, max: 95, step: 1, value: DEFAULTS.quality });
  const qualityShown = el("output", { class: "images-quality" }, fill(T("qualityValue"), { quality: DEFAULTS.quality }));
  quality.addEventListener("input", () => {
    qualityShown.textContent = fill(T("qualityValue"), { quality: quality.value });
  });
  const ocrOutput = choice([["searchable", T("ocrSearchable")], ["text", T("ocrText")], ["none", T("ocrNone")]], DEFAULTS.ocr);
  const ocrLanguage = choice(Object.entries(OCR_LANGUAGE_NAMES), PAGE_OCR_LANGUAGE[LOCALE] ?? DEFAULTS.lang);
  ocrOutput.addEventListener("change", () => {
    ocrLanguage.disabled = ocrOutput.value === "none";
  });
  const create = button(T("create"), () => run());

  const settings = () => ({
    orientation: orientation.value,
    margin: Number(margin.value),
    preparation: preparation.value,
    straighten: straighten.input.checked,
    shadows: shadows.input.checked,
    quality: Number(quality.value),
    ocr: ocrOutput.value,
    lang: ocrLanguage.value,
  });

  const scanChecks = () => {
    const scan = preparation.value === "scan";
    straighten.input.disabled = !scan;
    shadows.input.disabled = !scan;
  };
  preparation.addEventListener("change", scanChecks);

  const showList = () => {
    create.disabled = busy || files.length === 0;
    list.hidden = files.length === 0;
    empty.hidden = files.length !== 0;
    replace(
      list,
      files.map((file, index) => {
        const up = el("button", { type: "button", class: "ghost", "aria-label": fill(T("moveUp"), { name: file.name }), disabled: index === 0 }, "↑");
        const down = el("button", { type: "button", class: "ghost", "aria-label": fill(T("moveDown"), { name: file.name }), disabled: index === files.length - 1 }, "↓");
        const remove = el("button", { type: "button", class: "ghost", "aria-label": fill(T("removeNamed"), { name: file.name }) }, T("remove"));
        up.addEventListener("click", () => reorder(index, -1));
        down.addEventListener("click", () => reorder(index, 1));
        remove.addEventListener("click", () => {
          files = files.filter((_, i) => i !== index);
          showList();
        });
        return el("li", null, [el("span", { class: "images-name" }, listLabel(T, index, file)), " ", up, down, remove]);
      }),
    );
  };
  const reorder = (index, delta) => {
    files = moveItem(files, index, delta);
    showList();
    // Keeps the keyboard on the button that moved, at the picture's new place.
    const moved = list.children[index + delta]?.querySelectorAll("button")[delta < 0 ? 0 : 1];
    if (moved && !moved.disabled) moved.focus();
  };

  const picker = filePicker(
    "image/*",
    (picked) => {
      const sorted = sortPicked(picked);
      files = sorted.images;
      notice.textContent = pickNotice(T, sorted) ?? "";
      replace(result);
      showList();
    },
    true,
    "environment",
  );

  const progressText = ({ step, index, count }) => {
    if (step === "writing") return T("writing");
    if (step === "ocr") return index === 0 ? T("ocrRunning") : fill(T("ocrProgress"), { page: index, pages: count });
    return fill(T("preparing"), { index, count });
  };

  // The recognised text, shown, downloadable and copyable.
  const textBlock = (text) => {
    const said = el("p", { class: "note", "aria-live": "polite" });
    const textFile = () => new Blob([text], { type: "text/plain;charset=utf-8" });
    return [
      row([
        button(T("ocrDownloadText"), () => download(textFile(), "document-ocr.txt"), true),
        button(T("ocrCopyText"), async () => {
          try {
            await navigator.clipboard.writeText(text);
            said.textContent = T("ocrCopied");
          } catch {
            said.textContent = T("ocrCopyUnavailable");
          }
        }, true),
      ], true),
      said,
      out(text),
    ];
  };

  async function run() {
    if (busy || files.length === 0) return;
    busy = true;
    showList();
    replace(result);
    const chosen = settings();
    try {
      const engine = await loadEngine("images", ImagesError);
      const made = await makeDocument(engine, files, chosen, (progress) => {
        status.textContent = progressText(progress);
      });
      status.textContent = "";
      if (made.blob === null) {
        replace(result, err(T("noPicture")));
        return;
      }
      const shown = outcome(T, made, chosen.ocr);
      if (shown.pdfName !== null) download(made.blob, shown.pdfName);
      if (shown.textName !== null) download(new Blob([shown.text], { type: "text/plain;charset=utf-8" }), shown.textName);
      const [created, ...others] = shown.lines;
      replace(
        result,
        el("p", { class: "result-lead" }, created),
        others.map((line) => el("p", { class: "warning" }, line)),
        shown.ocrLine && el("p", null, shown.ocrLine),
        shown.unsupported && el("p", { class: "warning" }, T("ocrUnsupported")),
        shown.text !== null && textBlock(shown.text),
      );
    } catch (error) {
      status.textContent = "";
      // The engine's sentences (memory, bounds) show here; anything else is a fault for the safety net.
      if (!(error instanceof ImagesError)) throw error;
      replace(result, err(error.message));
    } finally {
      busy = false;
      showList();
    }
  }

  scanChecks();
  showList();
  host.append(
    picker,
    notice,
    empty,
    list,
    row([field(T("orientation"), orientation), field(T("margins"), margin), field(T("preparation"), preparation)]),
    row([straighten.node, shadows.node], true),
    el("p", { class: "note" }, T("scanOnly")),
    row([field(T("ocrOutput"), ocrOutput), field(T("ocrLanguage"), ocrLanguage)]),
    row([field(T("quality"), quality), qualityShown], true),
    row([create], true),
    status,
    result,
  );
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  build(root());
}
