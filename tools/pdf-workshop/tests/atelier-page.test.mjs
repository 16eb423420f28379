// The workshop in Chromium under the web deployment's policy: compression
// through the page's canvas, split and text in its module worker.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { fixturePages, openWatchedPage } from "../../../tests/harness/chromium.mjs";

const live = fixturePages(fileURLToPath(new URL("./page/", import.meta.url)));

test("the workshop compresses on the canvas and splits in its worker, in a browser", async () => {
  const page = await openWatchedPage(live.browser);
  await page.goto(`${live.server.origin}/fixtures/atelier.html`);
  await page.waitForFunction(() => document.getElementById("result").textContent !== "", null, { timeout: 60000 });
  const { result, failed } = JSON.parse(await page.locator("#result").textContent());
  assert.equal(failed, undefined);
  assert.deepEqual(result, {
    compression: { images: 1, optimized: 1, streams: 0, kept: 0 },
    smaller: true,
    files: ["photo-a.pdf", "photo-b.pdf"],
    archive: true,
    progress: [[1, 2], [2, 2]],
    text: "Une photo\nDeux",
    cancelled: ["AtelierError", "atelierCancelled"],
  });
  assert.deepEqual(await page.allProblems(), []);
});
