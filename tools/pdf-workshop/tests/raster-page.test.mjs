// The raster layer in Chromium under the web deployment's policy, with every
// request the page and its workers make logged: pdf.js and Tesseract (its
// worker, core and French model) come from the application's own origin.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { fixturePages, openWatchedPage } from "../../../tests/harness/chromium.mjs";

const live = fixturePages(fileURLToPath(new URL("./page/", import.meta.url)));

test("flattening and OCR run in a browser under the web policy, loading only from the application", async () => {
  const page = await openWatchedPage(live.browser);
  const requests = [];
  page.context().on("request", (request) => requests.push(request.url()));
  await page.goto(`${live.server.origin}/fixtures/raster.html`);
  await page.waitForFunction(() => document.getElementById("result").textContent !== "", null, { timeout: 120000 });
  const { result, failed } = JSON.parse(await page.locator("#result").textContent());
  assert.equal(failed, undefined);
  assert.deepEqual(result.flattened, [1, 1, true, "application/pdf"]);
  assert.match(result.recognised, /^--- Page 1 --- Bonjour le monde Secret 4521$/);
  assert.equal(result.searchablePages, 1);
  // The page's own text and the layer over it (the composed text is kept).
  assert.equal(result.layer.match(/Bonjour le monde/g).length, 2);
  assert.deepEqual(requests.filter((url) => !url.startsWith(`${live.server.origin}/`)), []);
  for (const part of ["/vendor/pdfjs/pdf.worker.min.mjs", "/vendor/tesseract/worker.min.js", "/vendor/tesseract/tesseract-core-simd-lstm.wasm", "/vendor/tesseract/lang/fra.traineddata.gz"]) {
    assert.ok(requests.some((url) => new URL(url).pathname === part), part);
  }
  assert.deepEqual(await page.allProblems(), []);
});
