// The finance screen table kept across recomputations: the same rows written
// again with new figures, rows added and removed as the schedule's length
// changes, the caption and the totals row shown and taken away, and a new
// table when the columns change kind.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installToolPage } from "./page.mjs";

installToolPage("fr", "loan-schedule");
const { liveTable, table } = await import("/tools/_finance?v=1");

const columns = (currency) => [{ label: "N°", align: "n" }, { label: "Date" }, { label: `Reste (${currency})`, align: "n", hi: true }];
const rowsOf = (count, shift = 0) => Array.from({ length: count }, (_, k) => [String(k + 1), `d${k}`, String(1000 - k - shift)]);
const shown = (frame) => ({
  caption: frame.querySelector("caption")?.textContent ?? null,
  head: [...frame.querySelectorAll("thead th")].map((cell) => cell.textContent),
  rows: [...frame.querySelectorAll("tbody tr")].map((row) => [...row.cells].map((cell) => cell.textContent)),
  foot: frame.querySelector("tfoot") ? [...frame.querySelectorAll("tfoot td")].map((cell) => cell.textContent) : null,
});

test("a table shown again holds exactly the new figures, in the rows it already had", () => {
  const view = liveTable();
  const frame = view.show(columns("EUR"), rowsOf(5), ["Total", "", "0"], "Détail");
  const firstRow = frame.querySelector("tbody tr");
  const steps = [
    // [columns, rows, foot, caption]: longer, shorter, without totals or caption, with them again, empty, filled again
    [columns("USD"), rowsOf(8, 1), ["Total", "", "1"], "Détail"],
    [columns("USD"), rowsOf(3, 2), null, null],
    [columns("EUR"), rowsOf(4), ["Total", null, "0"], "Par année"],
    [columns("EUR"), [], ["Total", "", "0"], "Par année"],
    [columns("EUR"), rowsOf(2), ["Total", "", "0"], "Détail"],
  ];
  for (const [step, [cols, rows, foot, caption]] of steps.entries()) {
    if (step === 3) assert.equal(frame.querySelector("tbody tr"), firstRow, "the first row is the one made at first");
    assert.equal(view.show(cols, rows, foot, caption), frame);
    assert.deepEqual(shown(frame), {
      caption,
      head: cols.map((column) => column.label),
      rows,
      foot: foot && foot.map((cell) => cell ?? ""),
    });
  }
  assert.equal(frame.querySelectorAll("table").length, 1);
  assert.equal(frame.querySelector("caption"), frame.querySelector("table").firstElementChild, "the caption leads the table");
});

test("a change in the columns' kinds makes a new table with their classes and headers", () => {
  const view = liveTable();
  const frame = view.show(columns("EUR"), rowsOf(3), null, null);
  const before = frame.querySelector("table");
  const wider = [...columns("EUR"), { label: "Assurance", align: "n" }];
  const rows = rowsOf(3).map((row) => [...row, "4,50"]);
  view.show(wider, rows, null, null);
  assert.notEqual(frame.querySelector("table"), before);
  assert.deepEqual(shown(frame).rows, rows);
  assert.deepEqual([...frame.querySelectorAll("thead th")].map((cell) => [cell.className, cell.getAttribute("scope")]), [
    ["fin-n", "col"], ["", "col"], ["fin-n fin-hi", "col"], ["fin-n", "col"],
  ]);
  assert.deepEqual([...frame.querySelectorAll("tbody tr:first-child td")].map((cell) => cell.className), ["fin-n", "", "fin-n fin-hi", "fin-n"]);
});

test("cells are written as text, and a table not on the page is written whole at once", () => {
  const frame = table(columns("EUR"), [["1", "<b>x</b>", undefined]], null, null);
  assert.equal(frame.querySelector("b"), null);
  assert.deepEqual(shown(frame).rows, [["1", "<b>x</b>", ""]]);
  assert.equal(frame.querySelector("table").hasAttribute("aria-busy"), false);
});
