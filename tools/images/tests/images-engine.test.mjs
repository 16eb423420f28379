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
  assert.deepEqual(pages, [{ width: 841.89, height: 595.28 }, { width: 595.28, height: 841.89 }]);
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
