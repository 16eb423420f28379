// The formula engine and the spreadsheet editor's engine calls:
// - 10,000 rows × 16 columns with one SUMIFS per row over a 10,000-row range,
//   and a plain recalculation of 1,000,000 cells: orvane-cli sheet recalc
//   (native) and the wasm build (load and evaluate, under node), as ratios to
//   LibreOffice's headless recalculation of the same workbook (its start-up,
//   measured on a one-cell workbook, subtracted);
// - the editor on a 50,000-row CSV: opening it and the rows of a first paint,
//   then an edit's result (the cell set, its dependents evaluated, the rows on
//   screen read again) against a 16 ms frame; saving a 100,000-cell workbook.
//   node --import tests/harness/register.mjs bench/sheet.bench.mjs ORVANE-CLI
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { writeXlsx } from "/tools/_ooxml?v=1";
import { SheetModel } from "/tools/_sheet?v=1";
import { figure, goal } from "./goal.mjs";

const [cli] = process.argv.slice(2);
const dir = mkdtempSync(join(tmpdir(), "orvane-sheet-bench-"));
const CLOCK = { today: 46232, now: 46232.5, seed: 1 };

const seconds = (run) => {
  const start = performance.now();
  run();
  return (performance.now() - start) / 1000;
};

function libreOffice(file) {
  return seconds(() =>
    execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "csv", "--outdir", join(dir, "lo"), file], { stdio: "pipe" }),
  );
}

async function workbook(name, rows) {
  const path = join(dir, name);
  writeFileSync(path, await writeXlsx({ title: name, sheets: [{ name: "Data", rows }] }));
  return path;
}

function measure(name, path) {
  const bytes = readFileSync(path);
  const native = seconds(() => execFileSync(cli, ["sheet", "recalc", path, "--raw", "--out", join(dir, "ours.csv")]));
  let wasm;
  let loaded;
  wasm = seconds(() => (loaded = SheetModel.load(bytes, name, { locale: "fr", clock: CLOCK })));
  const errors = loaded.model.figures().errors;
  loaded.model.free();
  const lo = libreOffice(path) - startup;
  figure(`sheet.${name}-native-seconds`, native);
  figure(`sheet.${name}-wasm-seconds`, wasm);
  figure(`sheet.${name}-libreoffice-seconds`, lo);
  figure(`sheet.${name}-errors`, errors);
  goal(`sheet.${name}-time-vs-libreoffice`, native / lo, "<=", 1);
  goal(`sheet.${name}-time-wasm-vs-libreoffice`, wasm / lo, "<=", 1.5);
}

// LibreOffice's start-up and shut-down, on a one-cell workbook (twice: the first run creates the profile).
const tiny = await workbook("tiny.xlsx", [[1]]);
libreOffice(tiny);
const startup = libreOffice(tiny);
figure("sheet.libreoffice-startup-seconds", startup);

// One SUMIFS per row over the whole 10,000-row range, on 16 columns.
const N = 10000;
const sumifsRows = [];
for (let r = 0; r < N; r++) {
  const row = [r % 100, r, (r * 7) % 1000];
  for (let c = 3; c < 15; c++) row.push(r + c);
  row.push({ f: `SUMIFS($B$1:$B$${N},$A$1:$A$${N},A${r + 1},$C$1:$C$${N},">"&C${r + 1})` });
  sumifsRows.push(row);
}
measure("sumifs-10000", await workbook("sumifs-10000.xlsx", sumifsRows));

// 1,000,000 cells: 62,500 rows of a number and fifteen formulas on their left neighbour.
const plainRows = [];
for (let r = 0; r < 62500; r++) {
  const row = [r];
  for (let c = 1; c < 16; c++) row.push({ f: `${String.fromCharCode(64 + c)}${r + 1}*2+1` });
  plainRows.push(row);
}
measure("recalc-1m", await workbook("recalc-1m.xlsx", plainRows));

// The editor on a 50,000-row CSV.
const lines = ["Date;Client;Montant;Quantité;Code;Total"];
for (let r = 2; r <= 50001; r++) lines.push(`${46000 + (r % 365)};Client ${r % 977};${(r % 1000) + 0.5};${r % 17};0${r % 900};=C${r}*D${r}`);
lines.push("Somme;;=SOMME(C2:C50001);;;=SOMME(F2:F50001)");
const csv = new TextEncoder().encode(lines.join("\r\n"));
let editor;
const opened = seconds(() => {
  editor = SheetModel.load(csv, "ventes.csv", { locale: "fr", clock: CLOCK });
  editor.model.view(0, 40, Array(16).fill("auto"));
});
figure("sheet.editor-open-50000-rows-ms", opened * 1000);
// An edit: the engine's part of a commit (set, dependents, the rows on screen read again), the median of 21.
const times = [];
for (let i = 0; i < 21; i++) {
  times.push(seconds(() => {
    editor.model.set(1 + i, 2, String(100 + i), CLOCK);
    editor.model.view(0, 40, Array(16).fill("auto"));
  }) * 1000);
}
times.sort((a, b) => a - b);
goal("sheet.editor-edit-result-ms", times[10], "<=", 16);
editor.model.free();

// Saving a 100,000-cell workbook (6,250 rows × 16: numbers, texts and formulas).
const saveRows = [];
for (let r = 0; r < 6250; r++) {
  const row = [];
  for (let c = 0; c < 16; c++) row.push(c === 15 ? `=SOMME(A${r + 1}:O${r + 1})` : c % 3 === 1 ? `texte ${r}` : String(r + c));
  saveRows.push(row);
}
const big = SheetModel.open(saveRows, { columns: 16, locale: "fr", clock: CLOCK });
let size = 0;
const saved = seconds(() => {
  size = big.saveXlsx({ formats: [], widths: [], bold: true, sheetName: "Données", created: "2026-07-29T12:00:00Z" }).length;
});
big.free();
figure("sheet.save-100000-cells-ms", saved * 1000);
figure("sheet.save-100000-cells-bytes", size);
rmSync(dir, { recursive: true, force: true });
