// The PDF module worker in Chromium under the web deployment's policy:
// composing and assembling there, and its errors raised in the page.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { fixturePages, openWatchedPage } from "../../../tests/harness/chromium.mjs";

const live = fixturePages(fileURLToPath(new URL("./page/", import.meta.url)));

test("the PDF worker composes and assembles in a browser", async () => {
  const page = await openWatchedPage(live.browser);
  await page.goto(`${live.server.origin}/fixtures/pdf-worker.html`);
  await page.waitForFunction(() => document.getElementById("result").textContent !== "", null, { timeout: 60000 });
  const { result, expected, failed } = JSON.parse(await page.locator("#result").textContent());
  assert.equal(failed, undefined);
  assert.deepEqual(result, expected);
  assert.equal(expected.error[0], "PdfError");
  assert.deepEqual(await page.allProblems(), []);
});
