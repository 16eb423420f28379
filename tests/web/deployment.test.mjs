// The web deployment: the real orvane-server over the built site (build/site)
// on a free loopback port, in Debian's Chromium. Pages and their modules load
// with the header rules and no policy violation, the palette loads the search
// engine and index on first search only, the family ordering module only where
// the family grid is, a visited tool opens offline through the service worker,
// and /api/ never goes through it.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { BUILD_DIR } from "../harness/addresses.mjs";
import { launchChromium, openWatchedPage } from "../harness/chromium.mjs";
import { startOrvaneServer } from "../harness/orvane-server.mjs";

const SITE = join(BUILD_DIR, "site");

async function startServer() {
  const { child, origin, exited } = await startOrvaneServer(["--root", SITE]);
  return {
    origin,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
  };
}

let browser;
let server;
before(async () => {
  [browser, server] = await Promise.all([launchChromium(), startServer()]);
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

/** A watched page in a fresh context that records every answer from the server. */
async function watchedPage() {
  const page = await openWatchedPage(browser);
  page.answers = [];
  page.on("response", (response) => page.answers.push(response));
  return page;
}

const pathOf = (response) => new URL(response.url()).pathname;

describe("pages and modules under the header rules", () => {
  // [page, what shows it is ready, whether it has the family grid]
  const PAGES = [
    ["/", ".family-grid[data-reorder-grid] [draggable=false]", true],
    ["/ar/", ".family-grid[data-reorder-grid] [draggable=false]", true],
    ["/calcul-tva", ".vat-result .stat", false],
    ["/compter-mots", "#tool .word-count", false],
    ["/c/finance", "dialog.palette", false],
    ["/tous-les-outils", "dialog.palette", false],
    ["/accordeur-en-ligne", "dialog.palette", false],
    ["/mentions-legales", "dialog.palette", false],
  ];
  for (const [path, ready, grid] of PAGES) {
    test(`${path}: the policy and header rules apply, nothing is refused, _reorder ${grid ? "loads" : "never loads"}`, async () => {
      const page = await watchedPage();
      try {
        const document = await page.goto(server.origin + path);
        await page.waitForSelector(ready, { state: "attached", timeout: 20000 });
        await page.evaluate(() => navigator.serviceWorker.ready);
        const headers = document.headers();
        assert.equal(document.status(), 200);
        assert.match(headers["content-security-policy"], /script-src 'self' 'wasm-unsafe-eval'[^;]*;/);
        assert.doesNotMatch(headers["content-security-policy"].match(/script-src[^;]*/)[0], /'unsafe-inline'|'unsafe-eval'/);
        assert.match(headers["content-security-policy"], /frame-ancestors 'none'/);
        assert.equal(headers["x-content-type-options"], "nosniff");
        assert.equal(headers["cross-origin-opener-policy"], "same-origin");

        const scripts = page.answers.filter((r) => /^\/(tools|i18n-modules|recherche)\//.test(pathOf(r)));
        assert.ok(scripts.some((r) => pathOf(r) === "/tools/_amorce"));
        // The browser may have revalidated a module (304, headers without a type): ask the server itself.
        for (const url of new Set(scripts.map((r) => r.url()))) {
          const answer = await fetch(url);
          assert.equal(answer.headers.get("content-type"), "text/javascript; charset=utf-8", url);
          assert.equal(answer.headers.get("x-content-type-options"), "nosniff", url);
        }
        assert.equal(scripts.some((r) => pathOf(r) === "/tools/_reorder"), grid);
        assert.ok(!scripts.some((r) => /^\/(tools\/_recherche|recherche\/)/.test(pathOf(r))), "no search files before a search");
        assert.deepEqual(await page.allProblems(), []);
      } finally {
        await page.context().close();
      }
    });
  }

  test("the palette, opened and searched, loads the engine and the page language's index", async () => {
    const page = await watchedPage();
    try {
      await page.goto(server.origin + "/ar/hisab-daribat-alqima-almudafa");
      await page.waitForSelector(".vat-result .stat");
      await page.keyboard.press("Control+K");
      await page.waitForSelector("dialog.palette[open]");
      await page.keyboard.type("ضريبة");
      await page.waitForSelector(".palette-liste li.sel a");
      const loaded = page.answers.filter((r) => /^\/(tools\/_recherche|recherche\/)/.test(pathOf(r)));
      assert.deepEqual(loaded.map((r) => [pathOf(r), r.status()]).sort(), [["/recherche/ar", 200], ["/tools/_recherche", 200]]);
      const first = await page.getAttribute(".palette-liste li.sel a", "href");
      assert.equal(decodeURI(first), "/ar/hisab-daribat-alqima-almudafa");
      assert.deepEqual(await page.allProblems(), []);
    } finally {
      await page.context().close();
    }
  });
});

describe("offline cache", () => {
  test("the account page creates an account against the API beside the site", async () => {
    const data = mkdtempSync(join(tmpdir(), "orvane-deployment-account-"));
    const { child, origin, exited } = await startOrvaneServer(["--root", SITE, "--data", data]);
    const page = await watchedPage();
    try {
      await page.goto(origin + "/compte");
      await page.waitForSelector(".account-create");
      assert.equal(await page.getAttribute("#account-app", "data-account-origin"), "", "the API is on the page's own origin");
      await page.fill("#account-app [name=displayName]", "Atelier Web");
      await page.click(".account-create");
      await page.waitForSelector(".account-ready", { timeout: 20000 });
      assert.equal(await page.textContent(".account-status"), "Session ouverte.");
      assert.ok(page.answers.some((r) => pathOf(r) === "/api/v1/auth/session" && r.status() === 200));
      assert.deepEqual(await page.allProblems(), []);
    } finally {
      await page.context().close();
      child.kill("SIGTERM");
      await exited;
      rmSync(data, { recursive: true, force: true });
    }
  });

  test("a visited tool opens and works without the server; /api/ never goes through the worker", async () => {
    const own = await startServer(); // stopped halfway through
    const page = await watchedPage();
    try {
      await page.goto(own.origin + "/compter-mots");
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      // Controlled now: this load goes through the worker, which keeps the page and its modules.
      await page.reload();
      await page.waitForSelector("#tool .word-count");

      page.answers.length = 0;
      const api = await page.evaluate(async () => (await fetch("/api/session")).status);
      assert.equal(api, 404);
      const apiAnswer = page.answers.find((r) => pathOf(r) === "/api/session");
      assert.equal(apiAnswer.fromServiceWorker(), false, "the worker leaves /api/ to the network");

      await own.stop();
      page.answers.length = 0;
      await page.reload();
      await page.waitForSelector("#tool textarea");
      await page.fill("#tool textarea", "un deux trois");
      await page.waitForFunction(() => document.querySelector("#tool .word-count .v")?.textContent === "3");
      const module = page.answers.find((r) => pathOf(r) === "/tools/word-count");
      assert.equal(module?.fromServiceWorker(), true, "the module came from the offline cache");

      const offline = await page.evaluate(async () => {
        const answer = await fetch("/api/session").then((r) => `answered ${r.status}`, () => "refused");
        const stored = [];
        for (const name of await caches.keys()) {
          for (const request of await (await caches.open(name)).keys()) stored.push(new URL(request.url).pathname);
        }
        return { answer, stored };
      });
      assert.equal(offline.answer, "refused", "no stored page stands in for an /api/ answer");
      assert.ok(offline.stored.includes("/tools/word-count"));
      for (const script of ["/tools/account", "/tools/_account"]) assert.ok(offline.stored.includes(script), `${script} is pre-cached`);
      assert.ok(!offline.stored.some((p) => p.startsWith("/api")), offline.stored.join(" "));
    } finally {
      await page.context().close();
      await own.stop();
    }
  });
});
