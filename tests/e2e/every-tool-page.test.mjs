// Every tool page of the built site in the real shell, in the six languages:
// one window going from page to page, watched through WebKit's remote
// inspector, whose console reports the policy's refusals and the uncaught
// errors and rejections from the first byte of each page. A page fails on any
// of those, on the kit's safety-net paragraph in the tool host, on leftovers
// ("null", "undefined", "NaN", "Infinity", "[object Object]") in the host's
// visible text, on a French kit text shown on a page of another language, and
// on a wrong direction (Arabic right to left, the others left to right).
// French and Arabic tool pages are photographed into build/page-screenshots/
// for a person to look at. The run prints its time per page and the time the
// same check would take over the whole catalogue.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { labelTable, message } from "../../site/frame/_ui.js";
import { openInspectedShell } from "./inspector.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const SITE = process.env.ORVANE_SITE_DIR ?? join(REPO, "build/site");
const SCREENSHOTS = join(process.env.ORVANE_BUILD_DIR ?? join(REPO, "build"), "page-screenshots");
const APP = "orvane://app";
// The catalogue's tool count, which the projection of the run's time uses.
const CATALOGUE_TOOLS = JSON.parse(readFileSync(join(REPO, "site/catalogue/catalogue.json"), "utf8")).registration.length;

// The kit's own messages (the kit exports its labels as a table, its messages one by one).
const KIT_MESSAGES = ["processingError", "copied", "byte", "kilobyte", "megabyte", "imageUnreadable", "imageTooLarge"];

/** The kit's French texts, from the kit itself: { labels: {key: text}, messages: {key: text} }. */
function kitFrench() {
  const messages = Object.fromEntries(KIT_MESSAGES.map((key) => [key, message(key)]));
  for (const [key, text] of Object.entries(messages)) assert.notEqual(text, key, `the kit has a message ${key}`);
  return { labels: labelTable("fr"), messages };
}

/**
 * The tool pages of the built site, from its six search indexes: { lang, href,
 * file, impl } where impl is the module of the page's tool host, or null for a
 * tool whose module is not built yet (its page says so and has no host).
 */
function toolPages() {
  const pages = [];
  for (const lang of readdirSync(join(SITE, "recherche")).sort()) {
    const index = readFileSync(join(SITE, "recherche", lang), "utf8");
    const records = JSON.parse(/export const OUTILS = (\[.*\]);/s.exec(index)[1]);
    for (const { href } of records) {
      const file = join(SITE, href, "index.html");
      const html = existsSync(file) ? readFileSync(file, "utf8") : "";
      const host = /<[a-z]+ [^>]*\bid="tool"[^>]*>/.exec(html)?.[0] ?? null;
      pages.push({ lang, href, file, impl: host === null ? null : (/data-impl="([^"]+)"/.exec(host)?.[1] ?? "") });
    }
  }
  return pages;
}

// Runs in the page once it is loaded: waits until the tool host has been
// quiet for 100 ms (engines load and results fill in after the first
// build), then reports what the checks need.
const INSPECT_PAGE = `
  const host = document.getElementById("tool");
  await new Promise((resolve) => {
    let quiet;
    const done = () => { observer.disconnect(); clearTimeout(quiet); clearTimeout(limit); resolve(); };
    const observer = new MutationObserver(() => { clearTimeout(quiet); quiet = setTimeout(done, 100); });
    observer.observe(host ?? document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    quiet = setTimeout(done, 100);
    const limit = setTimeout(done, 10000);
  });
  const [labelKeys, messageKeys, photograph] = arguments;
  // A photograph waits for the frame that shows the last change.
  if (photograph) await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const report = { path: decodeURI(location.pathname), dir: document.documentElement.getAttribute("dir"),
                   bodyDirection: getComputedStyle(document.body).direction, host: host !== null };
  if (!host) return report;

  // What a person sees in the host: rendered text, form values and
  // placeholders, and every option of a list (shown when it opens).
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
  const texts = [];
  const walker = document.createTreeWalker(host, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.data.trim();
    if (text !== "" && (node.parentElement.closest("option") !== null || shown(node.parentElement))) texts.push(text);
  }
  for (const control of host.querySelectorAll("input, textarea")) {
    if (!shown(control) || ["hidden", "file", "checkbox", "radio", "range", "color"].includes(control.type)) continue;
    if (control.value.trim() !== "") texts.push(control.value.trim());
    if (control.placeholder.trim() !== "") texts.push(control.placeholder.trim());
  }

  // The page's own kit instance (the address its tool module imports, so
  // the same module) gives the labels of the page's language as its table
  // holds them (a label missing there shows in French), and its messages.
  const module = [...document.querySelectorAll("script[type=module][src]")].map((script) => script.src)
    .find((src) => new URL(src).pathname === "/tools/" + host.dataset.impl);
  const source = module ? await (await fetch(module)).text() : "";
  const at = source.indexOf("/tools/_ui?");
  const kit = await import(at < 0 ? "/tools/_ui" : source.slice(at, source.indexOf(source[at - 1], at)));
  const ownLabels = kit.labelTable(kit.LOCALE) ?? {};
  const r = host.getBoundingClientRect();
  return { ...report, impl: host.dataset.impl, built: host.childElementCount > 0,
           hostDirection: getComputedStyle(host).direction,
           safetyNet: host.querySelector('[data-filet="1"]')?.textContent ?? null, texts,
           labels: Object.fromEntries(labelKeys.map((key) => [key, ownLabels[key] ?? null])),
           messages: Object.fromEntries(messageKeys.map((key) => [key, kit.message(key)])),
           width: document.documentElement.clientWidth, bottom: Math.ceil(r.bottom + scrollY) };`;

const LEFTOVERS = /\b(?:null|undefined|NaN|Infinity)\b|\[object Object\]/;

/**
 * The French kit texts shown on a page of another language: a French text
 * whose key reads otherwise in the page's language (or is missing from its
 * table) and that none of that language's kit texts equals, shown as a whole
 * text, or inside one when it has several words.
 */
function frenchKitTexts(texts, french, local) {
  const ownTexts = new Set([...Object.values(local.labels), ...Object.values(local.messages)]);
  const found = [];
  for (const kind of ["labels", "messages"]) {
    for (const [key, text] of Object.entries(french[kind])) {
      if (local[kind][key] === text || ownTexts.has(text)) continue;
      // A text with placeholders is looked for by its longest fixed part.
      const piece = text.split(/\{\w+\}/).map((part) => part.trim()).sort((a, b) => b.length - a.length)[0];
      if (texts.some((shown) => shown === piece || (piece.includes(" ") && shown.includes(piece)))) {
        found.push(`French kit ${kind === "labels" ? "label" : "message"} ${key} "${piece}"`);
      }
    }
  }
  return found;
}

/** The reasons a page fails, from its report and its console. */
function pageProblems(page, report, consoleMessages, french) {
  const problems = [];
  for (const { source, level, text } of consoleMessages) {
    // The kit's safety net logs what it catches (console-api): its paragraph is checked below.
    if (level !== "error" || source === "console-api") continue;
    problems.push(source === "security" ? `policy violation: ${text}` : `${source} error: ${text}`);
  }
  if (report.path !== page.href) return [...problems, `shown as ${report.path}`];
  const direction = page.lang === "ar" ? "rtl" : "ltr";
  if (report.dir !== direction) problems.push(`root dir="${report.dir}", not ${direction}`);
  if (report.bodyDirection !== direction) problems.push(`page direction ${report.bodyDirection}, not ${direction}`);
  if (page.impl === null) return problems;
  if (!report.host) return [...problems, "no tool host"];
  if (!report.built) problems.push(`the tool host stayed empty (module ${report.impl})`);
  if (report.hostDirection !== direction) problems.push(`tool host direction ${report.hostDirection}, not ${direction}`);
  if (report.safetyNet !== null) problems.push(`the safety net shows "${report.safetyNet}"`);
  for (const text of report.texts) {
    const word = LEFTOVERS.exec(text);
    if (word) problems.push(`"${word[0]}" in "${text.slice(0, 120)}"`);
  }
  if (page.lang !== "fr") problems.push(...frenchKitTexts(report.texts, french, report));
  return problems;
}

// One page's check takes well under a second; past this, the shell is stuck.
const PAGE_LIMIT_MS = 60000;
let shell;
let consoleMessages = [];
let pageLoaded = null;
const inFlight = new Set(); // the page's requests still under way

/** Starts the shell and watches its page. */
async function startShell() {
  shell = await openInspectedShell(privateUser(), DESKTOP_SHELL, [], { unansweredIsLost: true });
  shell.on("Console.messageAdded", ({ message: entry }) => consoleMessages.push(entry));
  // A navigation that changes process would leave the new page's console unwatched.
  shell.on("Target.didCommitProvisionalTarget", () => consoleMessages.push({
    source: "inspector", level: "error", text: "the page moved to another web process; its console was not watched" }));
  shell.on("Page.loadEventFired", () => pageLoaded?.());
  shell.on("Network.requestWillBeSent", ({ requestId }) => inFlight.add(requestId));
  for (const end of ["Network.loadingFinished", "Network.loadingFailed"]) shell.on(end, ({ requestId }) => inFlight.delete(requestId));
  for (const domain of ["Console", "Page", "Network"]) await shell.send(`${domain}.enable`, {});
}
before(async () => {
  rmSync(SCREENSHOTS, { recursive: true, force: true }); // no photograph of a page that has gone
  await startShell();
});
after(async () => {
  await shell?.stop();
});

/** Opens a page, checks it, photographs it when asked; returns its problems. */
async function checkPage(page, french, photograph) {
  consoleMessages = [];
  inFlight.clear();
  const watched = shell;
  const loaded = new Promise((resolve, reject) => {
    const started = Date.now();
    const watch = setInterval(() => {
      if (!watched.connected) reject(new Error("the inspector was lost while it loaded"));
      else if (Date.now() - started > 30000) reject(new Error("it did not finish loading within 30 s"));
      else return;
      clearInterval(watch);
    }, 100);
    pageLoaded = () => {
      clearInterval(watch);
      resolve();
    };
  });
  loaded.catch(() => {}); // awaited below, unless the navigation itself fails first
  await shell.send("Page.navigate", { url: APP + page.href });
  await loaded;
  // Engines and data the module fetched after the load.
  for (let wait = 0; inFlight.size > 0 && wait < 200; wait++) await sleep(50);
  const report = await shell.evaluate(`return (async function () { ${INSPECT_PAGE} })(
    ${JSON.stringify(Object.keys(french.labels))}, ${JSON.stringify(Object.keys(french.messages))}, ${photograph});`);
  const problems = pageProblems(page, report, consoleMessages, french);
  if (photograph && report.host) {
    const { dataURL } = await shell.send("Page.snapshotRect",
      { x: 0, y: 0, width: report.width, height: Math.min(report.bottom + 24, 6000), coordinateSystem: "Page" });
    const dir = join(SCREENSHOTS, page.lang);
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, `${page.href.split("/").at(-1)}.png`), Buffer.from(dataURL.split(",")[1], "base64"));
  }
  return problems;
}

/** Checks the pages in order: each failure names its page and reason; the run's time. */
async function checkPages(pages) {
  const french = kitFrench();
  const failures = [];
  const started = performance.now();
  for (const page of pages) {
    let problems;
    // A page whose check lost the inspector or got stuck (its process ended:
    // the graphics driver of these display-less machines crashes now and then)
    // is checked once more in a new shell; a second time fails it.
    for (let attempt = 0; attempt < 2; attempt++) {
      let stuck = false;
      const limit = sleep(PAGE_LIMIT_MS, null, { ref: false }).then(() => {
        stuck = true;
        throw new Error(`no result within ${PAGE_LIMIT_MS / 1000} s`);
      });
      try {
        const photograph = page.impl !== null && (page.lang === "fr" || page.lang === "ar");
        problems = await Promise.race([checkPage(page, french, photograph), limit]);
      } catch (error) {
        problems = [`could not be checked: ${error.message}`];
      }
      if (shell.connected && !stuck) break;
      console.log(`every-tool-page: ${page.href}: ${problems.join("; ")}; a new shell checks it again`);
      await shell.stop();
      await startShell();
    }
    for (const problem of problems) failures.push(`${page.href}: ${problem}`);
  }
  const seconds = (performance.now() - started) / 1000;
  return { failures, seconds, perPage: seconds / pages.length };
}

const pages = toolPages();
const languages = new Set(pages.map((page) => page.lang));

test("the built site has the catalogue's tool pages in six languages", () => {
  assert.equal(languages.size, 6);
  assert.equal(pages.length, CATALOGUE_TOOLS * 6);
  const missing = pages.filter((page) => !existsSync(page.file)).map((page) => page.href);
  assert.deepEqual(missing, [], "every indexed tool has its page");
});

test("every built tool page, in every language, loads cleanly and reads in its own language", async () => {
  const built = pages.filter((page) => page.impl !== null);
  assert.ok(built.length >= 3 * 6, `${built.length} built tool pages`);
  const run = await checkPages(built);
  const projected = (run.perPage * CATALOGUE_TOOLS * 6) / 60;
  console.log(`every-tool-page: ${built.length} built tool pages in ${run.seconds.toFixed(1)} s, ` +
    `${run.perPage.toFixed(2)} s per page; ${CATALOGUE_TOOLS} tools × 6 languages would take ${projected.toFixed(1)} min`);
  assert.deepEqual(run.failures, []);
});

// A tool whose module is not built yet has a page without a tool host, made
// from the same template as every other: its first page in each language is
// enough (the whole set would cost half a second a page and check nothing more).
test("a page of a tool not built yet, in each language, loads cleanly", async () => {
  const waiting = [...languages].map((lang) => pages.find((page) => page.lang === lang && page.impl === null)).filter(Boolean);
  const run = await checkPages(waiting);
  assert.deepEqual(run.failures, []);
});
