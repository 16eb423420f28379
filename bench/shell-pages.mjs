// Time from navigation to an interactive page in the real shell (the built
// site), for tool pages as ratios to the home page. Interactive: the page's
// own modules have built what the user works with (home: palette and family
// ordering wired; tool: its form, engine loaded where it has one).
// Runs under Xvfb through WebKitWebDriver:
//   node bench/shell-pages.mjs [RUNS]
import { openShell } from "../tests/e2e/desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "../tests/e2e/webdriver.mjs";
import { figure } from "./goal.mjs";

const runs = Number(process.argv[2] ?? "9");
const PAGES = [
  ["/", "document.querySelector('dialog.palette') && document.querySelector('[data-reorder-item]')?.getAttribute('draggable') === 'false'"],
  ["/calcul-tva", "document.querySelector('.vat-result .stat')"],
  ["/ar/hisab-daribat-alqima-almudafa", "document.querySelector('.vat-result .stat')"],
  ["/compter-mots", "document.querySelector('#tool .word-count') && document.querySelector('dialog.palette')"],
];

// Milliseconds since the navigation started. Already true when first looked
// at (the driver returns after the load event): the load event's end, since
// the page's modules run before it.
const READY = `
  const ready = () => Boolean(${"%s"});
  const nav = performance.getEntriesByType("navigation")[0];
  if (ready()) return { ms: nav.loadEventEnd, atLoad: true };
  return await new Promise((resolve, reject) => {
    const give_up = setTimeout(() => reject(new Error("never ready")), 30000);
    const look = () => {
      if (ready()) { clearTimeout(give_up); resolve({ ms: performance.now(), atLoad: false }); }
      else requestAnimationFrame(look);
    };
    look();
  });`;

const shell = await openShell(privateUser(), [], DESKTOP_SHELL);
const times = new Map(PAGES.map(([page]) => [page, []]));
try {
  const { session } = shell;
  // Once each to warm the store's decompression and the engine's caches alike.
  for (const [page] of PAGES) await session.navigate("orvane://app" + page);
  for (let i = 0; i < runs; i++) {
    for (const [page, condition] of PAGES) {
      await session.navigate("orvane://app" + page);
      const { ms } = await session.execute(READY.replace("%s", condition));
      times.get(page).push(ms);
    }
  }
} finally {
  await shell.close();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const home = median(times.get("/"));
const summary = {};
for (const [page, list] of times) {
  summary[page] = { medianMs: Number(median(list).toFixed(1)), ratioToHome: Number((median(list) / home).toFixed(2)) };
}
console.log(JSON.stringify({ runs, pages: summary }));
for (const [page, { medianMs, ratioToHome }] of Object.entries(summary)) {
  console.log(`navigation to interactive ${page}: ${medianMs} ms (median of ${runs}), ratio to home ${ratioToHome}`);
  if (page !== "/") figure(`shell.interactive-time-vs-home${page.replaceAll("/", "-").toLowerCase()}`, ratioToHome);
}
