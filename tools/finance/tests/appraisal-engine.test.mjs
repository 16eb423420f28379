// The appraisal, compound-growth and depreciation calls through the wasm
// build, against independent implementations of the spreadsheet functions:
// formulajs, and LibreOffice's own functions on a generated sheet.
//
// Compared where the conventions are the same:
// - NPV: a spreadsheet's NPV discounts its first value by one period, so the
//   engine's value is flow 0 + NPV(rate, flows 1 … n).
// - IRR: lists with one sign change, whose rate is unique; with several
//   changes a spreadsheet returns the one root its guess leads to, so only
//   its membership among the engine's roots is checked.
// - FV: deposits at the end of each month (type 0), capital as present value.
// - SLN and SYD: plans from the first day of the fiscal year (no prorata),
//   every exercise but the last (which the engine forces to the balance).
// - DDB: only the exercises before the switch, with no residual value: a
//   spreadsheet's DDB never switches to straight-line and works on the cost
//   capped at the salvage, where the plan works on cost − residual.
// - VDB (which does switch; LibreOffice only, formulajs has none): every
//   exercise of a plan starting on the first day of the fiscal year with no
//   residual value.
// Not compared: first exercises with a prorata (a spreadsheet knows none) and
// declining plans with a residual value (other base, as above).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import * as formulajs from "@formulajs/formulajs";
import { LoanError } from "/tools/_finance?v=1";
import { loadEngine } from "/tools/_engine?v=1";

const engine = await loadEngine("finance", LoanError);
const appraise = (flux, taux) => engine.callJson("orvane_finance_appraisal", { flux, taux });
const plan = (request) => engine.callJson("orvane_finance_depreciation", { miseEnService: "2026-01-01", ...request }).plan;
const compound = (request) => engine.callJson("orvane_finance_compound", request);
const close = (actual, expected, tolerance, what) =>
  assert.ok(Math.abs(actual - expected) <= tolerance * Math.max(1, Math.abs(expected)), `${what}: ${actual} vs ${expected}`);
const cents = (value) => Math.round((value + Number.EPSILON) * 100) / 100;

// One sign change each: ordinary projects, a tiny return, a huge one, a loan seen from the lender's side.
const PROJECTS = [
  { flux: [-10000, 3000, 3000, 3000, 3000], taux: 8 },
  { flux: [-50000, 12000, 15000, 18000, 21000, 9000], taux: 6.5 },
  { flux: [-1000, 0, 0, 0, 1500], taux: 3 },
  { flux: [-100, 101], taux: 1 },
  { flux: [-250000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000, 40000], taux: 12 },
  { flux: [-100, 60, 60], taux: 20 },
];
const PLANS = [
  { valeur: 12000, annees: 5 },
  { valeur: 48500, annees: 8 },
  { valeur: 999.99, annees: 3 },
  { valeur: 150000, annees: 10 },
];
const DECLINING = [
  { valeur: 12000, annees: 5, coefficient: 1.75 },
  { valeur: 48500, annees: 8, coefficient: 2.25 },
  { valeur: 150000, annees: 10, coefficient: 2 },
  { valeur: 3000, annees: 3, coefficient: 1.25 },
];
const SAVINGS = [
  { capital: 10000, versement: 100, taux: 4, annees: 10 },
  { capital: 0, versement: 250, taux: 6.5, annees: 25 },
  { capital: 5000, versement: 0, taux: 1.2, annees: 3 },
];

test("NPV, IRR and FV match formulajs", () => {
  for (const { flux, taux } of PROJECTS) {
    const r = appraise(flux, taux);
    close(r.npv, flux[0] + formulajs.NPV(taux / 100, ...flux.slice(1)), 1e-10, `NPV ${flux}`);
    assert.equal(r.changes, 1);
    close(r.irr, formulajs.IRR(flux), 1e-7, `IRR ${flux}`);
  }
  // Two changes, two roots (10 % and 20 %): the spreadsheet finds the one near its guess.
  const two = appraise([-100, 230, -132], 5);
  for (const guess of [0.05, 0.3]) assert.ok(two.roots.some((root) => Math.abs(root - formulajs.IRR([-100, 230, -132], guess)) < 1e-7), `guess ${guess}`);
  for (const s of SAVINGS) close(compound(s).final, -formulajs.FV(s.taux / 100 / 12, Math.round(s.annees * 12), s.versement, s.capital, 0), 1e-10, `FV ${JSON.stringify(s)}`);
});

test("straight-line, years' digits and DDB plans match formulajs", () => {
  for (const p of PLANS) {
    const straight = plan({ ...p, mode: "lineaire" });
    straight.rows.slice(0, -1).forEach((row) => assert.equal(row.annuity, cents(formulajs.SLN(p.valeur, 0, p.annees)), `SLN ${p.valeur}`));
    const digits = plan({ ...p, mode: "decroissant" });
    digits.rows.slice(0, -1).forEach((row, k) => assert.equal(row.annuity, cents(formulajs.SYD(p.valeur, 0, p.annees, k + 1)), `SYD ${p.valeur} ${k + 1}`));
  }
  for (const p of DECLINING) {
    const declining = plan({ ...p, mode: "degressif" });
    const switchAt = declining.rows.findIndex((row) => row.method === "bascule");
    assert.ok(switchAt > 0, `a switch for ${JSON.stringify(p)}`);
    // Each row rounds to the cent on the rounded balance; the exact functions drift by a cent or so.
    declining.rows.slice(0, switchAt).forEach((row, k) => close(row.annuity, formulajs.DDB(p.valeur, 0, p.annees, k + 1, p.coefficient), 0.02 / row.annuity, `DDB ${p.valeur} ${k + 1}`));
  }
});

test("LibreOffice's NPV, IRR, FV, SLN, SYD, DDB and VDB on a generated sheet give the engine's figures", () => {
  const dir = mkdtempSync(join(tmpdir(), "orvane-appraisal-"));
  try {
    // One row a case: its inputs in the first columns, the formula in the last. Ranges of flows sit on the row itself.
    const cases = [];
    for (const { flux, taux } of PROJECTS) {
      const r = appraise(flux, taux);
      const letters = flux.map((_, k) => String.fromCharCode(66 + k)); // B … (A holds the rate)
      cases.push({ cells: [taux / 100, ...flux], formula: `=${letters[0]}{r}+NPV(A{r};${letters[1]}{r}:${letters.at(-1)}{r})`, expected: r.npv, what: `NPV ${flux}` });
      cases.push({ cells: [0, ...flux], formula: `=IRR(${letters[0]}{r}:${letters.at(-1)}{r})`, expected: r.irr, what: `IRR ${flux}` });
    }
    for (const s of SAVINGS) cases.push({ cells: [s.taux / 100 / 12, Math.round(s.annees * 12), s.versement, s.capital], formula: "=-FV(A{r};B{r};C{r};D{r};0)", expected: compound(s).final, what: `FV ${s.capital}` });
    for (const p of PLANS) {
      cases.push({ cells: [p.valeur, 0, p.annees], formula: "=SLN(A{r};B{r};C{r})", expected: plan({ ...p, mode: "lineaire" }).rows[0].annuity, what: `SLN ${p.valeur}`, cent: true });
      cases.push({ cells: [p.valeur, 0, p.annees, 1], formula: "=SYD(A{r};B{r};C{r};D{r})", expected: plan({ ...p, mode: "decroissant" }).rows[0].annuity, what: `SYD ${p.valeur}`, cent: true });
    }
    for (const p of DECLINING) {
      const rows = plan({ ...p, mode: "degressif" }).rows;
      cases.push({ cells: [p.valeur, 0, p.annees, 1, p.coefficient], formula: "=DDB(A{r};B{r};C{r};D{r};E{r})", expected: rows[0].annuity, what: `DDB ${p.valeur}`, cent: true });
      rows.forEach((row, k) => cases.push({ cells: [p.valeur, 0, p.annees, k, k + 1, p.coefficient], formula: "=VDB(A{r};B{r};C{r};D{r};E{r};F{r};0)", expected: row.annuity, what: `VDB ${p.valeur} ${k + 1}`, tolerance: 0.03 }));
    }
    const width = Math.max(...cases.map((c) => c.cells.length));
    const csv = cases.map((c, index) => [...c.cells, ...Array(width - c.cells.length).fill(""), `"${c.formula.replaceAll("{r}", String(index + 1))}"`].join(";")).join("\n") + "\n";
    writeFileSync(join(dir, "appraisal.csv"), csv);
    execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", // The 13th token of the import filter evaluates the quoted formulas.
      "--infilter=CSV:59,34,76,1,,0,false,true,false,false,false,false,true", "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false", "--outdir", join(dir, "out"), join(dir, "appraisal.csv")], { stdio: "pipe", timeout: 120000 });
    const rows = readFileSync(join(dir, "out", "appraisal.csv"), "utf8").trim().split(/\r?\n/).map((line) => line.split(";"));
    cases.forEach((c, index) => {
      const value = Number(rows[index][width]);
      if (c.cent) assert.equal(c.expected, cents(value), c.what);
      else if (c.tolerance) assert.ok(Math.abs(c.expected - value) <= c.tolerance, `${c.what}: ${c.expected} vs ${value}`);
      else close(value, c.expected, 1e-7, c.what);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
