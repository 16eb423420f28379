// The PDF module worker in Chromium under the web deployment's policy:
// composing and assembling there, and its errors raised in the page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { launchChromium, openWatchedPage } from "../../../tests/harness/chromium.mjs";
import { SITE_POLICY, startWebServer } from "../../../tests/harness/web-server.mjs";

let server;
let browser;

before(async () => {
  server = await startWebServer({
    fixtures: { "/fixtures/": fileURLToPath(new URL("./page/", import.meta.url)) },
    headers: { "Content-Security-Policy": SITE_POLICY },
  });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test("the PDF worker composes and assembles in a browser", async () => {
  const page = await openWatchedPage(browser);
  await page.goto(`${server.origin}/fixtures/pdf-worker.html`);
  await page.waitForFunction(() => document.getElementById("result").textContent !== "", null, { timeout: 60000 });
  assert.deepEqual(JSON.parse(await page.locator("#result").textContent()), {
    pages: 2,
    text: ["Bonjour du worker", "Bonjour du navigateur"],
    kept: true,
    error: ["PdfError", "Ce fichier n'est pas un PDF."],
  });
  assert.deepEqual(await page.allProblems(), []);
});
