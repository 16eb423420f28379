// JavaScript itself, and the C++ helpers compiled to wasm, against the golden table.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { loadEngine } from "/tools/_engine?v=test";

import { FIXED_DIGITS, HEADER, jsRow, valueOf } from "./golden/make-js-number.mjs";

const lines = readFileSync(new URL("./golden/js-number.tsv", import.meta.url), "utf8").trimEnd().split("\n");
const rows = lines.slice(1).map((line) => line.split("\t"));

test("the golden table is what this JavaScript engine computes", () => {
  assert.deepEqual(lines[0].split("\t"), HEADER);
  assert.ok(rows.length > 1000);
  for (const row of rows) assert.deepEqual(jsRow(valueOf(row[0])), row);
});

test("the wasm engine writes numbers exactly as the golden table", async () => {
  const engine = await loadEngine("probe");
  const values = new Float64Array(rows.map((row) => valueOf(row[0])));
  const computed = engine.callJson("orvane_probe_numbers", values, FIXED_DIGITS);
  assert.equal(computed.length, rows.length);
  rows.forEach((row, i) => assert.deepEqual([row[0], ...computed[i]], row, `value ${row[1]}`));
});
