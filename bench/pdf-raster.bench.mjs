// The raster layer under node (pdf.js's legacy build on @napi-rs/canvas,
// Tesseract's node worker; tools/pdf-workshop/tests/raster-runtime.mjs):
// - flattening 50 A4 pages at scale 2 (25 vector pages, 25 scanned ones):
//   time, peak memory, and the peak against flattening 10 of the same pages
//   (one page in memory at a time: the peak must not grow with the pages);
//   beside `pdftoppm -r 144 -jpeg` rendering the same file;
// - OCR of the French, English and Arabic pages of tests/fixtures/ocr:
//   seconds per page, and word accuracy against the known text beside the
//   tesseract command line on the very image our OCR read (ratios).
//   node --import tests/harness/register.mjs bench/pdf-raster.bench.mjs DIR
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { ocrPdf, rasteriserPdf } from "/tools/_pdf-raster?v=1";
import { knownText, makeFixtures, OCR_TEXTS } from "../tests/fixtures/ocr/make.mjs";
import { nodeRuntime } from "../tools/pdf-workshop/tests/raster-runtime.mjs";
import { figure, goal } from "./goal.mjs";

const self = fileURLToPath(import.meta.url);

// A child of this script (--flatten IN): one flattening, its time and peak memory as JSON.
if (process.argv[2] === "--flatten") {
  const started = performance.now();
  const r = await rasteriserPdf(readFileSync(process.argv[3]), { scale: 2 }, nodeRuntime());
  const ms = performance.now() - started;
  console.log(JSON.stringify({ ms, pages: r.pages, bytes: r.blob.size, peakMiB: process.resourceUsage().maxRSS / 1024 }));
  process.exit(0);
}

function flattenInChild(path) {
  const out = spawnSync(process.execPath, [...process.execArgv, self, "--flatten", path], { encoding: "utf8", env: process.env, maxBuffer: 1 << 24 });
  if (out.status !== 0) throw new Error(out.stderr);
  return JSON.parse(out.stdout.trim().split("\n").at(-1));
}

function wordAccuracy(known, recognised) {
  const words = (text) => text.normalize("NFC").split(/\s+/).map((w) => w.replace(/^[\p{P}]+|[\p{P}]+$/gu, "")).filter(Boolean);
  const pool = new Map();
  for (const w of words(recognised)) pool.set(w, (pool.get(w) ?? 0) + 1);
  const expected = words(known);
  let found = 0;
  for (const w of expected) {
    if ((pool.get(w) ?? 0) > 0) {
      found++;
      pool.set(w, pool.get(w) - 1);
    }
  }
  return found / expected.length;
}

const dir = join(process.argv[2] ?? "bench/pdf-raster");
rmSync(dir, { recursive: true, force: true });
mkdirSync(dir, { recursive: true });
makeFixtures(dir);

// 50 and 10 A4 pages: the vector page and the scanned page, alternately.
const pages = (n) => Array.from({ length: n }, (_, i) => [join(dir, i % 2 ? "fra.pdf" : "secret.pdf"), "1"]).flat();
for (const n of [10, 50]) execFileSync("qpdf", ["--empty", "--pages", ...pages(n), "--", join(dir, `a4-${n}.pdf`)]);
const ten = flattenInChild(join(dir, "a4-10.pdf"));
const fifty = flattenInChild(join(dir, "a4-50.pdf"));
let started = performance.now();
execFileSync("pdftoppm", ["-r", "144", "-jpeg", join(dir, "a4-50.pdf"), join(dir, "poppler")]);
const popplerMs = performance.now() - started;
figure("raster.flatten-50-a4-scale2-s", fifty.ms / 1000);
figure("raster.flatten-50-a4-peak-mib", fifty.peakMiB);
figure("raster.flatten-50-a4-mib", fifty.bytes / 1048576);
figure("raster.flatten-50-vs-pdftoppm-time", fifty.ms / popplerMs);
goal("raster.flatten-peak-50-vs-10", fifty.peakMiB / ten.peakMiB, "<=", 1.5);

for (const lang of OCR_TEXTS) {
  const images = [];
  started = performance.now();
  const result = await ocrPdf(readFileSync(join(dir, `${lang}.pdf`)), { lang }, nodeRuntime({ onImage: (png) => images.push(png) }));
  const ms = performance.now() - started;
  const image = join(dir, `${lang}-rendered.png`);
  writeFileSync(image, images[0]);
  started = performance.now();
  const cli = execFileSync("tesseract", [image, "-", "-l", lang], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  const cliMs = performance.now() - started;
  const known = knownText(lang).join("\n");
  const ours = wordAccuracy(known, result.text);
  const theirs = wordAccuracy(known, cli);
  figure(`raster.ocr-${lang}-s-per-page`, ms / 1000 / result.pages.length);
  figure(`raster.ocr-${lang}-vs-cli-time`, ms / cliMs);
  figure(`raster.ocr-${lang}-accuracy`, ours);
  figure(`raster.ocr-${lang}-cli-accuracy`, theirs);
  goal(`raster.ocr-${lang}-accuracy-vs-cli`, ours / theirs, ">=", 0.95);
}
