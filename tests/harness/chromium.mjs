// Debian's Chromium, headless, driven through playwright-core. The flags keep
// it from reaching for outside hosts, which this machine's network refuses.
import { after, before } from "node:test";

import { chromium } from "playwright-core";

import { SITE_POLICY, startWebServer } from "./web-server.mjs";

export const CHROMIUM = process.env.ORVANE_CHROMIUM ?? "/usr/bin/chromium";

export function launchChromium() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

/**
 * Opens a page that records policy violations and uncaught errors, in the
 * page and in its workers, in `page.problems`.
 */
export async function openWatchedPage(browser) {
  const context = await browser.newContext();
  const page = await context.newPage();
  page.problems = [];
  await page.addInitScript(() => {
    const report = (text) => (globalThis.__orvaneProblems ??= []).push(text);
    globalThis.addEventListener("securitypolicyviolation", (e) => report(`policy: ${e.violatedDirective} ${e.blockedURI}`));
  });
  page.on("pageerror", (error) => page.problems.push(`uncaught: ${error.message}`));
  // Failed loads are recorded with their address (the console's own line has none);
  // the browser's own request for a favicon is not the page's.
  page.on("console", (message) => {
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) {
      page.problems.push(`console: ${message.text()}`);
    }
  });
  page.on("response", (response) => {
    if (response.status() >= 400 && !response.url().endsWith("/favicon.ico")) {
      page.problems.push(`HTTP ${response.status()}: ${response.url()}`);
    }
  });
  page.on("requestfailed", (request) => page.problems.push(`failed: ${request.url()}`));
  page.on("worker", (worker) => worker.on("console", (m) => m.type() === "error" && page.problems.push(`worker: ${m.text()}`)));
  page.allProblems = async () => [...page.problems, ...(await page.evaluate(() => globalThis.__orvaneProblems ?? []))];
  return page;
}

/**
 * For a file of page tests: before its tests, a web server under the web
 * deployment's policy serving `directory` under /fixtures/, and Chromium;
 * after them, both stopped. Returns { server, browser }, filled once started.
 */
export function fixturePages(directory) {
  const live = { server: null, browser: null };
  before(async () => {
    live.server = await startWebServer({
      fixtures: { "/fixtures/": directory },
      headers: { "Content-Security-Policy": SITE_POLICY },
    });
    live.browser = await launchChromium();
  });
  after(async () => {
    await live.browser?.close();
    await live.server?.close();
  });
  return live;
}
