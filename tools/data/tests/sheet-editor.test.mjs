// The spreadsheet page's pure parts, without a page: the demonstration table
// evaluates to the totals it announces in French and English, the limits are
// the engine's, and the file and column helpers.
import assert from "node:assert/strict";
import { test } from "node:test";

import { tr } from "/tools/_ui?v=1";
import { SHEET_LIMITS, evaluateGrid } from "/tools/_sheet?v=1";
import { FR, LIMIT_KEYS, columnPixels, demoTable, fileStem } from "/tools/sheet-editor?v=1";
import { readFileSync } from "node:fs";

const EN = JSON.parse(readFileSync(new URL("../../../site/i18n/sheet-editor/en.json", import.meta.url), "utf8"));

test("the demonstration table gives 5,760, 3,000, 1,500, 10,260, 2,052 and 12,312 in French and English", () => {
  for (const [locale, labels] of [["fr", FR], ["en", { ...FR, ...EN }]]) {
    const T = (key) => labels[key];
    const { raw, formats, bold } = demoTable(T);
    assert.equal(raw.length, 60);
    assert.ok(raw.every((row) => row.length === 16));
    const { values } = evaluateGrid(raw, { locale, clock: { today: 46232, now: 46232.5, seed: 1 } });
    assert.deepEqual([1, 2, 3, 4, 5, 6].map((r) => values[r][3]), [5760, 3000, 1500, 10260, 2052, 12312], locale);
    assert.deepEqual([formats[2], formats[3], bold], ["money", "money", true]);
  }
});

test("the limits shown are the engine's, in its order", () => {
  assert.deepEqual(LIMIT_KEYS.map((key) => FR[key]), SHEET_LIMITS);
  assert.equal(typeof tr("sheet-editor", FR)("limitSingleSheet"), "string");
});

test("file names and column widths", () => {
  assert.equal(fileStem("Budget 2026.final.xlsx", "classeur"), "Budget 2026.final");
  assert.equal(fileStem("C:\\dossier\\export.csv", "classeur"), "export");
  assert.equal(fileStem(".csv", "classeur"), "classeur");
  assert.equal(fileStem("", "classeur"), "classeur");
  assert.equal(fileStem("é".repeat(80) + ".csv", "x"), "é".repeat(60));
  assert.deepEqual([0, 5, 20, 100].map(columnPixels), [108, 72, 150, 320]);
});
