// The images engine through the wasm build, as the page calls it: pictures
// decoded by ImageMagick stand in for the browser's canvas, and the PDF is
// read back by qpdf and poppler.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { loadEngine } from "/tools/_engine?v=1";
import { fill } from "/tools/_ui?v=1";
import { ImagesError, preparePixels, writePdf } from "/tools/images-to-pdf?v=1";
import { ENGINE_FRENCH } from "../../../tests/harness/engine-messages.mjs";

const FIXTURES = new URL("../../../tests/fixtures/images/", import.meta.url).pathname;
const engine = await loadEngine("images", ImagesError);

/** A fixture as the canvas would hold it: { width, height, pixels } in RGBA. */
function decode(name, operations = []) {
  const path = join(FIXTURES, name);
  const [width, height] = execFileSync("convert", [path, ...operations, "-format", "%w %h", "info:"], { encoding: "utf8" })
    .split(" ")
    .map(Number);
  const pixels = execFileSync("convert", [path, ...operations, "-depth", "8", "rgba:-"], { maxBuffer: 1 << 28 });
  return { width, height, pixels: new Uint8Array(pixels.buffer, pixels.byteOffset, pixels.length) };
}

test("a page tilted 2° clockwise is turned back by 2°; one tilted 0.2° is left as it is", () => {
  const tilted = preparePixels(engine, decode("tilt2.jpg"), { shadows: true, straighten: true });
  assert.equal(tilted.angle, -2);
  assert.equal(tilted.pixels.length, tilted.width * tilted.height * 4);
  const slight = decode("tilt02.jpg");
  const kept = preparePixels(engine, slight, { straighten: true });
  assert.equal(kept.angle, 0);
  assert.deepEqual([kept.width, kept.height], [slight.width, slight.height]);
});

test("the phone photo marked with orientation 6 comes back as ImageMagick auto-orients it", () => {
  const info = engine.callJson("orvane_images_jpeg_info", readFileSync(join(FIXTURES, "rotated6.jpg")));
  assert.deepEqual(info, { width: 400, height: 600, components: 3, orientation: 6 });
  const upright = preparePixels(engine, decode("rotated6.jpg"), { orientation: info.orientation });
  const reference = decode("rotated6.jpg", ["-auto-orient"]);
  assert.deepEqual([upright.width, upright.height], [600, 400]);
  assert.ok(Buffer.from(upright.pixels).equals(Buffer.from(reference.pixels)));
});

test("the written PDF passes qpdf --check and holds each JPEG as poppler lists it", async () => {
  const jpegs = ["photo-4000x3000.jpg", "rotated6.jpg"].map((name) => new Uint8Array(readFileSync(join(FIXTURES, name))));
  const { blob, pages } = writePdf(engine, jpegs, { orientation: "auto", margin: 0 });
  const bytes = new Uint8Array(await blob.arrayBuffer());
  assert.deepEqual(pages.map(({ width, height }) => [width, height]), [[841.89, 595.28], [595.28, 841.89]]);
  const work = mkdtempSync(join(tmpdir(), "orvane-images-"));
  try {
    const path = join(work, "document.pdf");
    writeFileSync(path, bytes);
    assert.match(execFileSync("qpdf", ["--check", path], { encoding: "utf8" }), /No syntax or stream encoding errors/);
    const list = execFileSync("pdfimages", ["-list", path], { encoding: "utf8" });
    const rows = list.split("\n").slice(2).filter(Boolean).map((line) => line.trim().split(/\s+/));
    assert.deepEqual(rows.map((r) => [r[3], r[4], r[8]]), [["4000", "3000", "jpeg"], ["400", "600", "jpeg"]]);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("recognised words are laid over the picture where it lies on the page, found there by pdftotext", async () => {
  const jpeg = new Uint8Array(readFileSync(join(FIXTURES, "rotated6.jpg"))); // 400 × 600 pixels
  const texts = [{ text: "Facture 2026", words: [["Facture", 100, 100, 300, 150], ["2026", 100, 200, 200, 240], ["", 0, 0, 1, 1]] }];
  const { blob, pages } = writePdf(engine, [jpeg], { orientation: "auto", margin: 36 }, texts);
  assert.equal(pages[0].textOperations, 2);
  const work = mkdtempSync(join(tmpdir(), "orvane-images-"));
  try {
    const path = join(work, "searchable.pdf");
    writeFileSync(path, new Uint8Array(await blob.arrayBuffer()));
    assert.match(execFileSync("qpdf", ["--check", path], { encoding: "utf8" }), /No syntax or stream encoding errors/);
    // The picture fills the height inside the margins: 1.2832 points per pixel, from x 41.01, 36 points from the top.
    const scale = (841.89 - 72) / 600;
    const left = (595.28 - 400 * scale) / 2;
    const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
    const word = (text) => {
      const m = new RegExp(`<word xMin="([\\d.]+)" yMin="([\\d.]+)" xMax="([\\d.]+)" yMax="([\\d.]+)">${text}</word>`).exec(html);
      assert.ok(m, `${text} in ${html}`);
      return m.slice(1).map(Number);
    };
    const [x0, , x1, y1] = word("Facture");
    assert.ok(Math.abs(x0 - (left + 100 * scale)) < 2, `left edge ${x0}`);
    assert.ok(Math.abs(x1 - (left + 300 * scale)) < 3, `right edge ${x1}`);
    // The baseline sits on the box's bottom; poppler's box adds Helvetica's descent (0.207 of the size).
    const size = 50 * scale;
    assert.ok(Math.abs(y1 - (36 + 150 * scale) - 0.207 * size) < 2, `bottom ${y1}`);
    assert.ok(Math.abs(word("2026")[0] - (left + 100 * scale)) < 2);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("a picture past the bounds and bytes that are no JPEG raise the images error with its French sentence", () => {
  const cases = [
    [() => preparePixels(engine, { width: 20000, height: 2, pixels: new Uint8Array(0) }, {}), "imagesPictureTooLarge"],
    [() => writePdf(engine, [new TextEncoder().encode("GIF89a")], { orientation: "auto", margin: 36 }), "imagesJpegUnreadable"],
    [() => writePdf(engine, [], { orientation: "auto", margin: 36 }), "imagesNoPage"],
  ];
  for (const [call, code] of cases) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof ImagesError);
      assert.equal(error.code, code);
      // Outside a page there is no dictionary: the engine's French sentence, filled with its parameters.
      assert.equal(error.message, fill(ENGINE_FRENCH["images-to-pdf"][code], error.params));
      return true;
    });
  }
});
