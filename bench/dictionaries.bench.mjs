// What the label system costs a page, followed as tools land: each
// language's dictionary (/i18n-modules/<lang>, loaded by every tool page) in
// bytes, raw and Brotli-compressed as the asset store keeps it; and a tool
// page's time from navigation to interactive as a ratio to the home page's,
// both measured in the same run in Chromium against orvane-server over the
// built site (build/site).
//   node bench/dictionaries.bench.mjs [RUNS]
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

import { BUILD_DIR } from "../tests/harness/addresses.mjs";
import { launchChromium } from "../tests/harness/chromium.mjs";
import { startOrvaneServer } from "../tests/harness/orvane-server.mjs";
import { figure, goal } from "./goal.mjs";

const runs = Number(process.argv[2] ?? "9");
const SITE = join(BUILD_DIR, "site");
const LANGUAGES = ["fr", "en", "es", "ar", "pt", "de"];
// A language's dictionary compressed, at most: what 137 modules' labels
// (about 8,200 keys a language) should come to if each stays a short text.
const DICTIONARY_GOAL = 150 * 1024;
const RATIO_GOAL = 3;

for (const lang of LANGUAGES) {
  const raw = readFileSync(join(SITE, "i18n-modules", lang));
  const brotli = brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  figure(`i18n.dictionary-bytes-${lang}`, raw.length);
  goal(`i18n.dictionary-brotli-bytes-${lang}`, brotli, "<=", DICTIONARY_GOAL);
}

// [page, what shows the user can work]: the home page's family ordering is
// wired; the VAT tool has computed its first result (dictionary, kit, engine).
const PAGES = [
  ["/", ".family-grid[data-reorder-grid] [draggable=false]"],
  ["/calcul-tva", ".vat-result .stat", "vat-fr"],
  ["/ar/hisab-daribat-alqima-almudafa", ".vat-result .stat", "vat-ar"],
];

const server = await startOrvaneServer(["--root", SITE]);
const browser = await launchChromium();
const times = new Map(PAGES.map(([path]) => [path, []]));
try {
  const page = await (await browser.newContext()).newPage();
  // Milliseconds from the navigation's start until the page is interactive.
  const interactive = async (path, ready) => {
    await page.goto(server.origin + path, { waitUntil: "commit" });
    await page.waitForSelector(ready, { state: "attached", timeout: 30000 });
    return page.evaluate(() => performance.now());
  };
  for (const [path, ready] of PAGES) await interactive(path, ready); // warm the server and the caches alike
  for (let i = 0; i < runs; i++) {
    for (const [path, ready] of PAGES) times.get(path).push(await interactive(path, ready));
  }
} finally {
  await browser.close();
  server.child.kill("SIGTERM");
  await server.exited;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const home = median(times.get("/"));
console.log(`home page interactive in ${home.toFixed(1)} ms (median of ${runs})`);
figure("pages.home-interactive-ms", home);
for (const [path, , name] of PAGES.slice(1)) goal(`pages.${name}-interactive-time-vs-home`, median(times.get(path)) / home, "<=", RATIO_GOAL);
