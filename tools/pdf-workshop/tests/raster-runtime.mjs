// The raster layer's runtime under node, for the tests and the benchmark:
// pdf.js's legacy build, @napi-rs/canvas for the surfaces, Tesseract's node
// worker with the models the site publishes (build/site/vendor/tesseract).
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";

import { GlobalFonts, createCanvas } from "@napi-rs/canvas";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import Tesseract from "tesseract.js";

import { BUILD_DIR } from "../../../tests/harness/addresses.mjs";

const pdfjsDir = dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json"));
// The page's font stack ends in Arial and sans-serif; node's canvas has no
// font configuration, so both name the machine's DejaVu Sans (Latin and Arabic).
for (const family of ["Arial", "sans-serif"]) GlobalFonts.registerFromPath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", family);
pdfjs.GlobalWorkerOptions.workerSrc = pathToFileURL(join(pdfjsDir, "legacy/build/pdf.worker.mjs")).href;

/**
 * `onImage(png, page)` sees each picture given to the OCR engine and
 * `onRecognised(data)` what it answered, so that tests compare them with the
 * tesseract command line and the searchable copy's boxes.
 */
export function nodeRuntime({ onImage, onRecognised } = {}) {
  let page = 0;
  return {
    loadRenderer: async () => pdfjs,
    documentOptions: {
      cMapUrl: join(pdfjsDir, "cmaps/"),
      cMapPacked: true,
      standardFontDataUrl: join(pdfjsDir, "standard_fonts/"),
      wasmUrl: join(pdfjsDir, "wasm/"),
      iccUrl: join(pdfjsDir, "iccs/"),
      isEvalSupported: false,
      enableXfa: false,
    },
    createCanvas: (width, height) => createCanvas(width, height),
    canvasToJpeg: async (canvas, quality) => new Uint8Array(await canvas.encode("jpeg", Math.round(quality * 100))),
    async canvasToPng(canvas) {
      const png = new Uint8Array(await canvas.encode("png"));
      onImage?.(png, ++page);
      return png;
    },
    releaseCanvas(canvas) {
      canvas.width = 1;
      canvas.height = 1;
    },
    async loadOcr() {
      if (!onRecognised) return Tesseract;
      return {
        ...Tesseract,
        async createWorker(...args) {
          const worker = await Tesseract.createWorker(...args);
          const recognize = worker.recognize.bind(worker);
          worker.recognize = async (...call) => {
            const result = await recognize(...call);
            onRecognised(result.data);
            return result;
          };
          return worker;
        },
      };
    },
    ocrOptions: { langPath: join(BUILD_DIR, "site/vendor/tesseract/lang"), gzip: true, cacheMethod: "none" },
  };
}
