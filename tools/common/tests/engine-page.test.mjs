// A page module and a module worker load an engine in Chromium under the web
// deployment's policy, get a result, and get a C++ exception back as an error.
import assert from "node:assert/strict";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { fixturePages, openWatchedPage } from "../../../tests/harness/chromium.mjs";

const live = fixturePages(fileURLToPath(new URL("./page/", import.meta.url)));

test("engine in a page and in a module worker, under the policy", async () => {
  const page = await openWatchedPage(live.browser);
  await page.goto(`${live.server.origin}/fixtures/engine-page.html`);
  await page.waitForFunction(() => document.getElementById("result").textContent !== "", null, { timeout: 30000 });
  const results = JSON.parse(await page.locator("#result").textContent());
  const expected = {
    row: ["2.5", "4008000000000000", "3", "2.50"],
    failure: { kind: "ProbeError", code: "probe-failure", message: "Échec demandé : données." },
    recovered: "xx",
  };
  assert.deepEqual(results.page, expected);
  assert.deepEqual(results.worker, expected);
  assert.equal(results.evalRefused, true);
  // Nothing else was refused or failed: engines and workers load under the policy.
  assert.deepEqual(await page.allProblems(), ["policy: script-src eval"]);

  // An inline script without a nonce does not run.
  await page.addScriptTag({ content: "window.inlineRan = true;" }).catch(() => {});
  assert.equal(await page.evaluate(() => globalThis.inlineRan), undefined);
  assert.ok((await page.allProblems()).some((p) => p.startsWith("policy: script-src-elem inline")));
});
