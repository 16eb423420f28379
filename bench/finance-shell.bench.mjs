// A 1,200-period schedule recomputed with its full table on each keystroke in
// the real shell: the loan schedule page at 100 years of monthly payments,
// then input events on the capital field, each timed in the page up to the
// next painted frame, as a ratio to a 16 ms frame. The table writes the rows
// out of view on the following frames; the time until the last of them is
// written and painted after one keystroke is followed too. Runs under Xvfb
// through WebKitWebDriver:
//   node bench/finance-shell.bench.mjs [KEYSTROKES]
import { openShell } from "../tests/e2e/desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "../tests/e2e/webdriver.mjs";
import { figure, goal } from "./goal.mjs";

const keystrokes = Number(process.argv[2] ?? "30");
const shell = await openShell(privateUser(), [], DESKTOP_SHELL);
try {
  const { session } = shell;
  await session.navigate("orvane://app/tableau-amortissement-pret");
  await session.waitFor("return document.querySelectorAll('#tool .fin-table tbody tr').length === 240");
  const measured = await session.execute(`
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
    const table = document.querySelector('#tool .fin-table table');
    const complete = [];
    for (let i = 0; i < 5; i++) {
      await frame();
      const start = performance.now();
      capital.value = String(300000 + i);
      capital.dispatchEvent(new Event('input'));
      for (let waited = 0; table.hasAttribute('aria-busy'); waited++) {
        if (waited === 600) throw new Error('rows still unwritten after 600 frames');
        await frame();
      }
      document.body.offsetHeight;
      await frame();
      complete.push(performance.now() - start);
    }
    const last = table.tBodies[0].rows[1199].cells;
    if (last[last.length - 1].textContent.replace(/[^0-9]/g, '') !== '000') throw new Error('the last row does not close at zero');
    return { times, complete };`);
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const keystroke = median(measured.times);
  figure("finance.schedule-1200-keystroke-ms", keystroke);
  goal("finance.schedule-1200-keystroke-vs-frame", keystroke / 16, "<=", 3);
  figure("finance.schedule-1200-complete-ms", median(measured.complete));
} finally {
  await shell.close();
}
