// The cash-flow plan's workbook through the wasm build: its cached values are
// the page's closing balances (for readers that do not recalculate),
// LibreOffice recalculating it finds the same balances, and after openpyxl
// changes one cash-in cell the balances recalculated by LibreOffice follow it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { financeEngine } from "/tools/_finance?v=1";
import { DEFAULTS, EXAMPLE_ONE_OFF, EXAMPLE_RECURRING, FR, calculer, lire, workbookRequest } from "/tools/cashflow-plan?v=1";

const dir = mkdtempSync(join(tmpdir(), "orvane-cashflow-"));
after(() => rmSync(dir, { recursive: true, force: true }));
// Debian's python with python3-openpyxl, not the first on PATH.
const PYTHON = "/usr/bin/python3";
const T = (key) => FR[key];
const engine = await financeEngine();

// LibreOffice recalculates every formula of an .xlsx on load (its default keeps the cached values).
mkdirSync(join(dir, "profile", "user"), { recursive: true });
writeFileSync(
  join(dir, "profile", "user", "registrymodifications.xcu"),
  `<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
`,
);

/** Rows 10 and 11 (net change and closing balance) as LibreOffice computes them. */
function recalculated(file) {
  const out = join(dir, "out");
  execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false", "--outdir", out, file], { stdio: "pipe", timeout: 120000 });
  const name = file.split("/").pop().replace(/\.xlsx$/, ".csv");
  const lines = readFileSync(join(out, name), "utf8").split(/\r?\n/).map((line) => line.split(","));
  return { net: lines[9].slice(1, 13).map(Number), closing: lines[10].slice(1, 13).map(Number) };
}

function examplePlan(overrides = {}) {
  const settings = Object.fromEntries(Object.entries({ ...DEFAULTS, ...overrides }).map(([name, value]) => [name, String(value).replace(".", ",")]));
  const saisie = {
    ...settings,
    recurrentes: EXAMPLE_RECURRING.map((line) => ({ ...line, nom: T(line.nom), montant: String(line.montant), croissance: String(line.croissance).replace(".", ",") })),
    ponctuelles: EXAMPLE_ONE_OFF.map((line) => ({ ...line, nom: T(line.nom), montant: String(line.montant) })),
  };
  const read = lire(saisie, T, "fr");
  assert.ok(read.demande, JSON.stringify(read.invite));
  return read;
}

const cases = [
  ["the example with monthly VAT", {}],
  ["quarterly VAT, 45-day customers, 30-day suppliers and a loan", { declaration: "trimestrielle", delaiClients: 45, delaiFournisseurs: 30, pretMontant: 30000 }],
];

for (const [name, overrides] of cases) {
  test(`workbook of ${name}: cached and recalculated balances are the page's, and follow a changed cash-in cell`, () => {
    const { demande } = examplePlan(overrides);
    const plan = calculer(engine, demande);
    const heads = Array.from({ length: 12 }, (_, k) => `m${k + 1}`);
    const file = join(dir, `plan-${cases.findIndex(([n]) => n === name)}.xlsx`);
    writeFileSync(file, engine.callBytes("orvane_finance_cashflow_xlsx", workbookRequest(demande, heads, T, new Date(Date.UTC(2026, 0, 2, 10)))));

    // openpyxl: the formulas as written and the values a reader that does not recalculate sees.
    const seen = JSON.parse(execFileSync(PYTHON, ["-c", `
import openpyxl, json, sys
formulas = openpyxl.load_workbook(sys.argv[1]).active
values = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print(json.dumps({
  "formulas": [formulas.cell(r, 3).value for r in (4, 10, 11)],
  "cached": [values.cell(11, c).value for c in range(2, 14)],
  "frozen": formulas.freeze_panes, "widthA": formulas.column_dimensions["A"].width, "widthM": formulas.column_dimensions["M"].width,
}))
`, file]).toString());
    assert.deepEqual(seen.formulas, ["=B11", "=SUM(C6:C9)", "=C4+C10"]);
    assert.deepEqual(seen.cached, plan.cloture);
    assert.equal(seen.frozen, "B4");
    assert.equal(seen.widthA, 32);
    assert.equal(seen.widthM, 13);

    const before = recalculated(file);
    assert.deepEqual(before.closing.map((v) => Math.round(v * 100) / 100), plan.cloture);
    assert.deepEqual(before.net.map((v) => Math.round(v * 100) / 100), plan.variation);

    // One more cash-in of 1 000 in month 2 (C6): every closing balance from month 2 on follows.
    const changed = join(dir, "changed.xlsx");
    execFileSync(PYTHON, ["-c", `
import openpyxl, sys
wb = openpyxl.load_workbook(sys.argv[1])
wb.active["C6"] = wb.active["C6"].value + 1000
wb.save(sys.argv[2])
`, file, changed]);
    const after = recalculated(changed);
    const expected = plan.cloture.map((value, k) => Math.round((value + (k >= 1 ? 1000 : 0)) * 100) / 100);
    assert.deepEqual(after.closing.map((v) => Math.round(v * 100) / 100), expected);
  });
}
