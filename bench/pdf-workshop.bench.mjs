// The PDF workshop in the wasm build under node, with its ratios:
// - merge 20 × 200 pages with page numbers and a watermark: against native
//   (pdfworkshop_bench's JSON) and against qpdf (`--empty --pages`, then
//   `--overlay` of a stamp file holding each page's number and watermark);
// - split 1,000 pages into 1,000 files (each group built as the split builds
//   it): against native and against `qpdf --split-pages`;
// - the summary and a tab switch (a treatment set, the summary, the form
//   fields listed) against loading the 20 × 200 pages: no parse again;
// - compressing a photo PDF (ORVANE_BENCH_PHOTOS pages, default 100, each a
//   12-megapixel JPEG) at the page's default settings and at settings matched
//   to Ghostscript's /ebook (150 dpi on A4, quality 50): time, peak memory, size beside
//   `gs -dPDFSETTINGS=/ebook`, and PSNR of pdftoppm renders (ImageMagick's
//   compare) of the first pages against the original's. Node has no canvas:
//   the pictures are re-encoded by ImageMagick (libjpeg, like the engines'
//   canvases), one process a picture.
//   node --import tests/harness/register.mjs bench/pdf-workshop.bench.mjs DIR JSON
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import {
  ajouterDocument, construire, construireAvecCompression, inspecterFormulaires, nouveauPlan, resume, splitGroups, traiter,
} from "/tools/_atelier-pdf?v=1";
import { figure, goal } from "./goal.mjs";

const MAGICK = "/usr/bin/convert"; // by its Debian path: a stand-in may come first on PATH
const STAMPED = { numerotation: { format: "nsn", position: "bx" }, filigrane: { text: "CONFIDENTIEL", layout: "diag" } };

async function planOf(files) {
  const plan = nouveauPlan();
  for (const [bytes, name] of files) await ajouterDocument(plan, bytes, name);
  return plan;
}

// ImageMagick as the page's canvas: decoded, scaled to maxDim, re-encoded at the quality.
function imageMagickRecoder(bytes, { quality, maxDim }) {
  const resize = maxDim > 0 ? ["-resize", `${maxDim}x${maxDim}>`] : [];
  const out = execFileSync(MAGICK, ["jpg:-", ...resize, "-quality", String(Math.round(quality * 100)), "jpg:-"], { input: bytes, maxBuffer: 1 << 28 });
  const [width, height] = execFileSync("/usr/bin/identify", ["-format", "%w %h", "jpg:-"], { input: out, encoding: "utf8" }).split(" ").map(Number);
  return { bytes: new Uint8Array(out), width, height };
}

// A child of this script (--compress IN OUT QUALITY MAXDIM): one compression, its time and peak memory as JSON.
if (process.argv[2] === "--compress") {
  const [input, output, quality, maxDim] = process.argv.slice(3);
  const plan = await planOf([[new Uint8Array(readFileSync(input)), "photos.pdf"]]);
  traiter(plan, "compression", { quality: Number(quality), maxDim: Number(maxDim) });
  const start = performance.now();
  const out = await construireAvecCompression(plan, { recoder: imageMagickRecoder });
  const ms = performance.now() - start;
  writeFileSync(output, new Uint8Array(await out.blob.arrayBuffer()));
  console.log(JSON.stringify({ ms, peakMiB: process.resourceUsage().maxRSS / 1024, ...out.compression }));
  process.exit(0);
}

const [dir, jsonPath] = process.argv.slice(2);
const native = {};
for (const b of JSON.parse(readFileSync(jsonPath, "utf8")).benchmarks) native[b.name.split("/")[0]] = Math.min(native[b.name.split("/")[0]] ?? Infinity, b.real_time);
const read = (name) => new Uint8Array(readFileSync(join(dir, name)));
const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8", maxBuffer: 1 << 26, stdio: ["ignore", "pipe", "pipe"] });

// Best of `runs`, after warming up (V8 tiers wasm up as functions get hot).
async function best(runs, work) {
  for (let i = 0; i < 2; i++) await work();
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}
function timedProcess(runs, cmd, args) {
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    execFileSync(cmd, args, { stdio: "ignore" });
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

// ---- Merge 20 × 200 with numbers and a watermark ----
const p200 = read("p200.pdf");
const mergeWasm = await best(3, async () => {
  const plan = await planOf(Array.from({ length: 20 }, (_, i) => [p200, `p200-${i}.pdf`]));
  for (const [name, options] of Object.entries(STAMPED)) traiter(plan, name, options);
  const { blob } = construire(plan, { titre: "fusion" });
  writeFileSync(join(dir, "workshop-merged-wasm.pdf"), new Uint8Array(await blob.arrayBuffer()));
  for (const s of plan.sources) s.doc.free();
});
// qpdf's counterpart: the pages, then a stamp file (each page's number and
// watermark, written once by Ghostscript, untimed) laid over them.
const stamp = join(dir, "stamp-4000.pdf");
let ps = "/Helvetica findfont 10 scalefont setfont\n";
for (let i = 1; i <= 4000; i++) {
  ps += `${i % 2 ? 520 : 28} 28 moveto (${i} / 4000) show gsave 297 421 translate 45 rotate 0.5 setgray ` +
    `/Helvetica-Bold findfont 60 scalefont setfont -250 -20 moveto (CONFIDENTIEL) show grestore showpage\n`;
}
writeFileSync(join(dir, "stamp.ps"), ps);
execFileSync("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4", "-o", stamp, join(dir, "stamp.ps")]);
const pagesArgs = ["--empty", "--pages", ...Array(20).fill(join(dir, "p200.pdf")), "--", join(dir, "qpdf-merged.pdf")];
const overlayArgs = [join(dir, "qpdf-merged.pdf"), "--overlay", stamp, "--", join(dir, "qpdf-stamped.pdf")];
let mergeQpdf = Infinity;
for (let i = 0; i < 3; i++) mergeQpdf = Math.min(mergeQpdf, timedProcess(1, "qpdf", pagesArgs) + timedProcess(1, "qpdf", overlayArgs));
goal("pdfws.merge-20x200-stamped-time-wasm-vs-native", mergeWasm / native.merge_20x200_stamped, "<=", 1.5);
goal("pdfws.merge-20x200-stamped-time-vs-qpdf", mergeWasm / mergeQpdf, "<=", 1.0);
figure("pdfws.merge-20x200-stamped-native-ms", native.merge_20x200_stamped);
figure("pdfws.merge-20x200-stamped-wasm-ms", mergeWasm);
figure("pdfws.merge-20x200-stamped-qpdf-ms", mergeQpdf);

// ---- Split 1,000 pages into 1,000 files ----
const p1000 = read("p1000.pdf");
const splitDir = join(dir, "workshop-split-wasm");
const splitWasm = await best(3, async () => {
  rmSync(splitDir, { recursive: true, force: true });
  mkdirSync(splitDir);
  const plan = await planOf([[p1000, "p1000.pdf"]]);
  const groups = plan.pages.map((_, i) => ({ label: String(i + 1), pages: [i], name: `p1000-${i + 1}.pdf` }));
  for (const { name, bytes } of await splitGroups(plan, groups, "p1000", null)) writeFileSync(join(splitDir, name), bytes);
  plan.sources[0].doc.free();
});
const qpdfSplitDir = join(dir, "qpdf-split");
mkdirSync(qpdfSplitDir, { recursive: true });
const splitQpdf = timedProcess(3, "qpdf", ["--split-pages", join(dir, "p1000.pdf"), join(qpdfSplitDir, "page.pdf")]);
goal("pdfws.split-1000-time-wasm-vs-native", splitWasm / native.split_1000, "<=", 1.5);
goal("pdfws.split-1000-time-vs-qpdf", splitWasm / splitQpdf, "<=", 1.0);
figure("pdfws.split-1000-wasm-ms", splitWasm);

// ---- Summary and tab switch against the load of 20 × 200 pages ----
let plan;
const load = await best(3, async () => {
  plan?.sources.forEach((s) => s.doc.free());
  plan = await planOf(Array.from({ length: 20 }, (_, i) => [p200, `p200-${i}.pdf`]));
});
const summary = await best(20, () => resume(plan));
const tabSwitch = await best(20, () => {
  traiter(plan, "numerotation", { format: "n" });
  resume(plan);
  inspecterFormulaires(plan);
});
goal("pdfws.summary-time-vs-load-20x200", summary / load, "<=", 0.05);
goal("pdfws.tab-switch-time-vs-load-20x200", tabSwitch / load, "<=", 0.05);
figure("pdfws.load-20x200-ms", load);

// ---- Compression of a photo PDF beside Ghostscript's /ebook ----
const photos = Number(process.env.ORVANE_BENCH_PHOTOS ?? 100);
const photoDir = join(dir, "photos");
mkdirSync(photoDir, { recursive: true });
const photoPdf = join(dir, `photos-distinct-${photos}.pdf`);
try {
  statSync(photoPdf);
} catch {
  // As many different 4000 × 3000 pictures as pages (Ghostscript shares
  // pictures that are byte for byte the same: repeated ones would flatter it).
  execFileSync(MAGICK, ["-size", "4000x3000", "-seed", "7", "plasma:fractal", "-blur", "0x2", "-quality", "90", join(photoDir, "base.jpg")]);
  const list = Array.from({ length: photos }, (_, i) => join(photoDir, `v${i}.jpg`));
  list.forEach((path, i) => execFileSync(MAGICK, [join(photoDir, "base.jpg"), "-modulate", `100,100,${50 + i}`, "-quality", "90", path]));
  execFileSync("img2pdf", ["--pagesize", "A4", "--fit", "into", "-o", photoPdf, ...list]);
}
const ebookPdf = join(dir, `photos-${photos}-ebook-gs.pdf`);
let gsMs = performance.now();
execFileSync("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook", "-o", ebookPdf, photoPdf]);
gsMs = performance.now() - gsMs;
const script = fileURLToPath(import.meta.url);
const register = fileURLToPath(new URL("../tests/harness/register.mjs", import.meta.url));
function compress(name, quality, maxDim) {
  const out = join(dir, `photos-${photos}-${name}.pdf`);
  const line = execFileSync("node", ["--import", register, script, "--compress", photoPdf, out, String(quality), String(maxDim)], {
    encoding: "utf8", maxBuffer: 1 << 26, env: process.env,
  });
  return { out, ...JSON.parse(line.trim().split("\n").pop()) };
}
// PSNR (dB) of the first three pages rendered at 100 dpi, against the
// original's renders (compare prints it on standard error, and exits 1 when
// the pictures differ).
function psnrOf(path) {
  const render = (file, page, stem) => {
    execFileSync("pdftoppm", ["-r", "100", "-f", String(page), "-l", String(page), "-singlefile", file, join(dir, stem)]);
    return join(dir, `${stem}.ppm`);
  };
  let sum = 0;
  for (let page = 1; page <= 3; page++) {
    const compared = spawnSync("/usr/bin/compare", ["-metric", "PSNR", render(photoPdf, page, "render-a"), render(path, page, "render-b"), "null:"], { encoding: "utf8" });
    sum += Number.parseFloat(compared.stderr);
  }
  return sum / 3;
}
const original = statSync(photoPdf).size;
const gsSize = statSync(ebookPdf).size;
const gsPsnr = psnrOf(ebookPdf);
figure("pdfws.compress-photos-gs-ebook-ms", gsMs);
figure("pdfws.compress-photos-gs-ebook-size-vs-original", gsSize / original);
// The page's defaults (quality 68, sizes kept); /ebook's resolution (150 dpi
// across A4: 1240 pixels) at the default quality; and at quality 50, the
// setting that matches /ebook (the goals: smaller, and no worse to the eye).
const ebookSide = Math.round((210 / 25.4) * 150);
for (const [name, quality, maxDim] of [["default", 68, 0], ["ebook-q68", 68, ebookSide], ["ebook", 50, ebookSide]]) {
  const r = compress(name, quality, maxDim);
  const size = statSync(r.out).size;
  figure(`pdfws.compress-photos-${name}-ms`, r.ms);
  figure(`pdfws.compress-photos-${name}-peak-mib`, r.peakMiB);
  figure(`pdfws.compress-photos-${name}-size-vs-original`, size / original);
  figure(`pdfws.compress-photos-${name}-psnr-db`, psnrOf(r.out));
  if (name === "ebook") {
    goal("pdfws.compress-photos-ebook-size-vs-gs", size / gsSize, "<=", 1.0);
    goal("pdfws.compress-photos-ebook-psnr-db-minus-gs", psnrOf(r.out) - gsPsnr, ">=", 0);
  }
}
figure("pdfws.compress-photos-gs-ebook-psnr-db", gsPsnr);
