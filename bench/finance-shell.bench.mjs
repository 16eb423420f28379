// A 1,200-period schedule recomputed with its full table on each keystroke in
// the real shell: the loan schedule page at 100 years of monthly payments,
// then input events on the capital field, each timed in the page up to the
// next painted frame, as a ratio to a 16 ms frame. Runs under Xvfb through
// WebKitWebDriver:
//   node bench/finance-shell.bench.mjs [KEYSTROKES]
import { openShell } from "../tests/e2e/desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "../tests/e2e/webdriver.mjs";
import { figure } from "./goal.mjs";

const keystrokes = Number(process.argv[2] ?? "30");
const shell = await openShell(privateUser(), [], DESKTOP_SHELL);
try {
  const { session } = shell;
  await session.navigate("orvane://app/tableau-amortissement-pret");
  await session.waitFor("return document.querySelectorAll('#tool .fin-table tbody tr').length === 240");
  const times = await session.execute(`
    const field = (name) => document.querySelector('#tool [name=' + name + ']');
    const years = field('annees');
    years.value = '100';
    years.dispatchEvent(new Event('input'));
    if (document.querySelectorAll('#tool .fin-table tbody tr').length !== 1200) throw new Error('no 1,200-row table');
    const capital = field('capital');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const times = [];
    for (let i = 0; i < ${keystrokes}; i++) {
      await frame();
      const start = performance.now();
      capital.value = String(200000 + i);
      capital.dispatchEvent(new Event('input'));
      document.body.offsetHeight; // the layout of the rebuilt table
      await frame();
      times.push(performance.now() - start);
    }
    return times;`);
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  figure("finance.schedule-1200-keystroke-ms", median);
  figure("finance.schedule-1200-keystroke-vs-frame", median / 16);
} finally {
  await shell.close();
}
