// The workshop's renderer and OCR in the real shell, watched through its
// remote inspector: every request the page and its workers make is logged
// and must stay on the application origin; pdf.js and Tesseract load under
// the shell's policy (its console reports any refusal) and only when used.
// Zone redaction, an Arabic text addition and the OCR with its searchable
// PDF are read back by poppler, qpdf, exiftool and the tesseract command line.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { SECRET_METADATA, SECRET_WORDS, SECRET_ZONE, knownText, makeFixtures } from "../fixtures/ocr/make.mjs";
import { openInspectedShell } from "./inspector.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";
import { KEEP_DOWNLOADS, giveFiles, setFields } from "./workshop-page.mjs";

const APP = "orvane://app";
let work;
let shell;
const requests = []; // every address the page and its workers asked for
const problems = []; // the console's errors: policy refusals, uncaught errors

const run = (program, args, options = {}) => execFileSync(program, args, { encoding: "utf8", maxBuffer: 1 << 26, ...options });

before(async () => {
  work = mkdtempSync(join(tmpdir(), "orvane-pdf-raster-"));
  makeFixtures(work);
  shell = await openInspectedShell(privateUser(), DESKTOP_SHELL);
  shell.on("Network.requestWillBeSent", ({ request }) => requests.push(request.url));
  shell.on("Console.messageAdded", ({ message }) => message.level === "error" && problems.push(message.text));
  for (const domain of ["Console", "Page", "Network"]) await shell.send(`${domain}.enable`, {});
});
after(async () => {
  await shell?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function open(path) {
  await shell.navigate(APP + path);
  await shell.waitFor("return document.querySelector('#tool .atelier-tabs') !== null && document.querySelector('#tool .atelier-summary').textContent !== ''");
  await shell.evaluate(KEEP_DOWNLOADS);
}

async function give(name, pages) {
  await shell.evaluate(giveFiles([{ name, base64: readFileSync(join(work, name)).toString("base64") }]));
  await shell.waitFor(`const v = document.querySelectorAll('#tool .atelier-summary .stat .v')[1]; return v?.textContent === "${pages}";`);
}

const click = (css) => shell.evaluate(`const b = document.querySelector(${JSON.stringify(css)}); if (!b) throw new Error("no button"); b.click(); return true;`);
const clickText = (text) =>
  shell.evaluate(`const b = [...document.querySelectorAll("#tool button")].find((b) => b.textContent === ${JSON.stringify(text)}); b.click(); return true;`);
const mode = (name) => click(`#tool .atelier-tabs [data-mode=${name}]`);
const info = () => shell.evaluate("return document.querySelector('#tool .atelier-info').textContent;");
const waitForInfo = (pattern, timeout = 120000) =>
  shell.waitFor(`return ${pattern}.test(document.querySelector('#tool .atelier-info').textContent);`, timeout)
    .catch(async (error) => {
      throw new Error(`${error.message}; info: ${await info()}`);
    });

/** The next download after `count` earlier ones, written to the work folder. */
async function downloaded(count) {
  await shell.waitFor(`return window.__downloads.length > ${count};`, 180000);
  const { name, base64 } = await shell.evaluate(`return window.__downloads[${count}];`);
  const path = join(work, `${count}-${name}`);
  writeFileSync(path, Buffer.from(base64, "base64"));
  return { name, path };
}
const downloads = () => shell.evaluate("return window.__downloads.length;");
const tesseract = (image, lang) => run("tesseract", [image, "-", "-l", lang], { stdio: ["ignore", "pipe", "ignore"] });
const vendorRequests = (part) => requests.filter((url) => url.startsWith(`${APP}/vendor/${part}/`));

test("zone redaction in the shell: nothing of the secret survives; pdf.js loads only when a page renders", async () => {
  await open("/fusionner-pdf");
  await give("secret.pdf", 1);
  await mode("text");
  await click("#tool [data-export=text]");
  await waitForInfo(/mots/);
  assert.deepEqual(vendorRequests("pdfjs"), [], "plain text extraction renders nothing");

  await mode("redact");
  await shell.evaluate(setFields({ redactMode: "zone", "zone-page": "1", "zone-x": String(SECRET_ZONE.x), "zone-y": String(SECRET_ZONE.y),
    "zone-w": String(SECRET_ZONE.w), "zone-h": String(SECRET_ZONE.h), "zone-unit": "pt" }));
  await click("#tool .atelier-panel .atelier-apply");
  const count = await downloads();
  await click("#tool .atelier-export");
  const { name, path } = await downloaded(count);
  assert.equal(name, "secret-redacted.pdf");
  await waitForInfo(/Caviardage sécurisé appliqué/);
  run("qpdf", ["--check", path]);
  assert.equal(run("pdftotext", [path, "-"]).trim(), "");
  const qdf = join(work, "redacted-qdf.pdf");
  run("qpdf", ["--qdf", "--object-streams=disable", path, qdf]);
  const bytes = readFileSync(qdf, "latin1");
  for (const secret of [...SECRET_WORDS, ...SECRET_METADATA]) assert.ok(!bytes.includes(secret), secret);
  assert.doesNotMatch(run("exiftool", ["-a", path]), new RegExp(SECRET_METADATA.join("|")));
  run("pdftoppm", ["-r", "150", "-png", "-singlefile", path, join(work, "redacted")]);
  const seen = tesseract(join(work, "redacted.png"), "eng");
  assert.match(seen, /Public paragraph stays visible/);
  assert.doesNotMatch(seen, /Dupont|CONFIDENTIEL|4521/);
  assert.ok(vendorRequests("pdfjs").some((url) => url.includes("/pdf.worker.min.mjs")), "pdf.js's worker came from the application");
  assert.deepEqual(vendorRequests("tesseract"), [], "no OCR, no model");
});

test("an Arabic text addition typed on the Arabic page runs right to left from its x", async () => {
  await open("/ar/damj-malafat-pdf"); // the Arabic merge page
  await give("secret.pdf", 1);
  await mode("edit");
  await shell.evaluate(setFields({ editText: "تمت الموافقة", editX: "90", editY: "60", editSize: "20" }));
  await click("#tool .atelier-panel .atelier-apply");
  const count = await downloads();
  await click("#tool .atelier-export");
  const { path } = await downloaded(count);
  // The ink of the added line, in poppler's render at one pixel a point.
  const pgm = execFileSync("pdftoppm", ["-gray", "-r", "72", "-singlefile", path]);
  const [, w, h] = pgm.subarray(0, 40).toString("latin1").match(/^P5\s+(\d+)\s+(\d+)\s+255\s/).map(Number);
  const data = pgm.subarray(pgm.length - w * h);
  let first = Infinity;
  let last = -1;
  for (let y = Math.round(0.6 * h); y < Math.round(0.6 * h) + 30; y++) {
    for (let x = 0; x < w; x++) {
      if (data[y * w + x] < 128) [first, last] = [Math.min(first, x), Math.max(last, x)];
    }
  }
  assert.ok(Math.abs(last - 0.9 * w) <= 4, `the line ends at ${last} of ${w}`);
  assert.ok(first < 0.9 * w - 60, `and runs leftwards, from ${first}`);
  run("pdftoppm", ["-r", "200", "-png", "-singlefile", path, join(work, "edited")]);
  assert.match(tesseract(join(work, "edited.png"), "ara"), /الموافقة/);
});

test("OCR in the shell: Tesseract and its model load from the application, the searchable PDF keeps its page", async () => {
  await open("/fusionner-pdf");
  await give("eng.pdf", 1);
  await mode("text");
  await shell.evaluate(setFields({ ocrLanguage: "eng" }));
  await click("#tool [data-export=ocr]");
  await waitForInfo(/OCR terminé localement/, 240000);
  const known = knownText("eng");
  const shown = await shell.evaluate("return document.querySelector('#tool .atelier-ocr-text').value;");
  for (const line of known) assert.ok(shown.includes(line), line);
  const count = await downloads();
  await clickText("Télécharger le PDF recherchable");
  const { name, path } = await downloaded(count);
  assert.equal(name, "eng-recherchable.pdf");
  run("qpdf", ["--check", path]);
  const layer = run("pdftotext", [path, "-"]).replace(/\s+/g, " ");
  for (const line of known) assert.ok(layer.includes(line), line);
  assert.match(run("pdfimages", ["-list", path]), /\n\s+1\s+0 image\s+1240\s+1754/); // the scan itself, not a new picture

  assert.ok(vendorRequests("tesseract").some((url) => url.endsWith("/lang/eng.traineddata.gz")));
  assert.ok(vendorRequests("tesseract").some((url) => url.endsWith("/vendor/tesseract/tesseract-core-simd-lstm.wasm")));
  assert.ok(!vendorRequests("tesseract").some((url) => url.endsWith("/lang/fra.traineddata.gz")), "only the language asked for");
});

test("every request stayed on the application origin, with no policy refusal or error", () => {
  assert.ok(requests.length > 0);
  const outside = requests.filter((url) => !url.startsWith(`${APP}/`) && !url.startsWith("blob:") && !url.startsWith("data:"));
  assert.deepEqual(outside, []);
  assert.deepEqual(problems, []);
});
