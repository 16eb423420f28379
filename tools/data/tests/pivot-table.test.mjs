// The pivot through the real wasm build, cell by cell against python3-pandas'
// pivot_table (margins on) on generated data, and its workbook read back by
// python3-openpyxl.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { exported, keyOrder, pivot, tableOf } from "/tools/pivot-table?v=1";

// A seeded generator, so that a failure can be replayed.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const REGIONS = ["Nord", "Sud", "Est", "Ouest", "Île-de-France", "Centre"];
const YEARS = ["2023", "2024", "2025"];

// 20,000 rows (the frame exceeds the worker threshold, so the pivot runs in
// a worker); every 97th amount is not a number.
function sales() {
  const next = generator(20270102);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const rows = [["region", "annee", "montant"]];
  for (let i = 0; i < 20000; i++) rows.push([pick(REGIONS), pick(YEARS), i % 97 === 5 ? "n/a" : (next() * 5000 - 500).toFixed(2)]);
  return rows;
}

const PANDAS = `
import json, sys
import pandas as pd
df = pd.read_csv(sys.argv[1], sep=";", dtype=str, keep_default_na=False)
df["nombre"] = pd.to_numeric(df["montant"], errors="coerce")
numbers = df.dropna(subset=["nombre"])
out = {}
for name, data, column, func in [("sum", numbers, "nombre", "sum"), ("avg", numbers, "nombre", "mean"), ("median", numbers, "nombre", "median"),
                                 ("min", numbers, "nombre", "min"), ("max", numbers, "nombre", "max"),
                                 ("countUnique", df, "montant", "nunique"), ("count", df, "montant", "count")]:
    table = pd.pivot_table(data, index="region", columns="annee", values=column, aggfunc=func, margins=True, margins_name="__all__")
    out[name] = {str(r): {str(c): (None if pd.isna(v) else float(v)) for c, v in row.items()} for r, row in table.iterrows()}
print(json.dumps(out))
`;

test("every cell, row total, column total and the grand total equal pandas' pivot_table with margins", async () => {
  const rows = sales();
  const dir = mkdtempSync(join(tmpdir(), "pivot-"));
  try {
    const csv = rows.map((r) => r.join(";")).join("\n") + "\n";
    writeFileSync(join(dir, "ventes.csv"), csv);
    const reference = JSON.parse(execFileSync("/usr/bin/python3", ["-c", PANDAS, join(dir, "ventes.csv")], { maxBuffer: 1 << 26 }).toString());
    const table = { name: "ventes.csv", bytes: new TextEncoder().encode(csv) };
    for (const op of ["sum", "avg", "median", "min", "max", "countUnique", "count"]) {
      const ours = await pivot({ rowField: 0, colField: 1, valueField: 2, op }, table);
      const expected = reference[op];
      assert.equal(ours.excluded, ["count", "countUnique"].includes(op) ? 0 : Math.ceil((20000 - 5) / 97), op);
      const near = (a, b, where) => assert.ok(Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(b)), `${op} ${where}: ${a} ≠ ${b}`);
      let compared = 0;
      ours.rowKeys.forEach((r, i) => {
        ours.colKeys.forEach((c, j) => {
          near(ours.cells[i][j], expected[r][c], `${r}/${c}`);
          compared++;
        });
        near(ours.rowTotals[i], expected[r].__all__, `${r}/total`);
      });
      ours.colKeys.forEach((c, j) => near(ours.colTotals[j], expected.__all__[c], `total/${c}`));
      near(ours.grand, expected.__all__.__all__, "grand total");
      assert.equal(compared, REGIONS.length * YEARS.length);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("the sample's exclusion, key order and the workbook export read by openpyxl", async () => {
  const csv = "Région;Année;Montant\nNord;2025;12 400,00\nNord;2024;1.085\nSud;;0.125\nSud;2024;non communiqué\n";
  const table = { name: "collage.csv", bytes: new TextEncoder().encode(csv) };
  const settings = { rowField: 0, colField: 1, valueField: 2, op: "sum", totals: true, showEmpty: false };
  const result = await pivot(settings, table);
  assert.equal(result.excluded, 1);
  assert.equal(result.decimalComma, true); // "12 400,00" settles the column
  const shape = tableOf(result, settings);
  assert.deepEqual(shape.head, ["Région", "2024", "2025", "(vide)", "Total"]);
  assert.deepEqual(shape.rows, [["Nord", "1 085", "12 400", "", "13 485"], ["Sud", "", "", "0,13", "0,13"], ["Total", "1 085", "12 400", "0,13", "13 485,13"]]);
  assert.deepEqual(keyOrder(["mars", "(vide)", "Avril", "été"]), [2, 3, 0, 1]); // French collation, "(vide)" last
  assert.deepEqual(keyOrder(["2025", "(vide)", "2024", "999"]), [3, 2, 0, 1]); // years numerically

  const dir = mkdtempSync(join(tmpdir(), "pivot-x-"));
  try {
    const file = await exported(settings, table, result, "xlsx");
    assert.equal(file.name, "tableau-croise.xlsx");
    writeFileSync(join(dir, "t.xlsx"), new Uint8Array(await file.blob.arrayBuffer()));
    const program = `
import json, openpyxl
ws = openpyxl.load_workbook("t.xlsx").worksheets[0]
print(json.dumps({"title": ws.title, "freeze": ws.freeze_panes, "rows": [[c.value for c in r] for r in ws.iter_rows()],
  "formats": [c.number_format for c in ws[2]], "bold": [ws.cell(row=r, column=1).font.b for r in range(1, ws.max_row + 1)]}))`;
    const seen = JSON.parse(execFileSync("/usr/bin/python3", ["-c", program], { cwd: dir }).toString());
    assert.equal(seen.title, "Croisement");
    assert.equal(seen.freeze, "B2");
    assert.deepEqual(seen.rows[0], ["Région", "2024", "2025", "(vide)", "Total"]);
    assert.deepEqual(seen.rows[3], ["Total", 1085, 12400, 0.125, 13485.125]);
    assert.deepEqual(seen.bold, [true, false, false, true]);
    const csvFile = await exported(settings, table, result, "csv");
    const text = new TextDecoder("utf-8", { ignoreBOM: true }).decode(new Uint8Array(await csvFile.blob.arrayBuffer()));
    assert.equal(text, "\ufeffRégion;2024;2025;(vide);Total\r\nNord;1085;12400;;13485\r\nSud;;;0,125;0,125\r\nTotal;1085;12400;0,125;13485,125");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
