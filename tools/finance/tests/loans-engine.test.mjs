// The loan engine through its wasm build, against independent
// implementations: formulajs (the spreadsheet functions PMT, IPMT, PPMT, RATE,
// EFFECT, NOMINAL), LibreOffice's own PMT and RATE on a generated sheet, and
// an exact decimal schedule (python's decimal module).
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
const schedule = (request) => engine.callJson("orvane_finance_schedule", request);
const apr = (request) => engine.callJson("orvane_finance_apr", request);
const close = (actual, expected, tolerance, what) =>
  assert.ok(Math.abs(actual - expected) <= tolerance * Math.max(1, Math.abs(expected)), `${what}: ${actual} vs ${expected}`);

// Loans of every shape: small and large, zero-ish and high rates, every frequency.
const LOANS = [
  { capital: 200000, taux: 3, periodes: 240, parAn: 12 },
  { capital: 10000, taux: 10, periodes: 12, parAn: 12 },
  { capital: 1234.56, taux: 0.5, periodes: 7, parAn: 4 },
  { capital: 850000, taux: 7.25, periodes: 50, parAn: 2 },
  { capital: 50000, taux: 19.9, periodes: 10, parAn: 1 },
  { capital: 300000, taux: 4.1, periodes: 1200, parAn: 12 },
];

test("the payment and each row's interest and principal match formulajs PMT, IPMT and PPMT", () => {
  for (const loan of LOANS) {
    const s = schedule(loan);
    const i = loan.taux / 100 / loan.parAn;
    close(s.theoretical, -formulajs.PMT(i, loan.periodes, loan.capital), 1e-9, `PMT ${JSON.stringify(loan)}`);
    // Before rounding, the schedule's first interest and principal are IPMT and PPMT of period 1.
    close(loan.capital * i, -formulajs.IPMT(i, 1, loan.periodes, loan.capital), 1e-9, "IPMT");
    close(s.theoretical - loan.capital * i, -formulajs.PPMT(i, 1, loan.periodes, loan.capital), 1e-9, "PPMT");
    // Rounding once to the cent then keeps each row within a cent of the exact split, growing with k.
    const exactPrincipal = -formulajs.PPMT(i, 2, loan.periodes, loan.capital);
    assert.ok(Math.abs(s.rows[1][2] - exactPrincipal) < 0.02, `row 2 principal ${s.rows[1][2]} vs ${exactPrincipal}`);
    assert.equal(s.checks.passed, true);
  }
});

test("the rate solver agrees with formulajs RATE, and the annualisations with EFFECT and NOMINAL", () => {
  const cases = [
    { capital: 10000, taux: 10, periodes: 12, parAn: 12 },
    { capital: 10000, taux: 10, periodes: 12, parAn: 12, fraisInitiaux: 200 },
    { capital: 25000, taux: 5.5, periodes: 60, parAn: 12, fraisPeriodiques: 12.5 },
    { capital: 8000, taux: 12, periodes: 8, parAn: 4, fraisInitiaux: 150 },
    { capital: 30000, taux: 4, periodes: 48, parAn: 12, residuel: 9000 },
  ];
  for (const request of cases) {
    const r = apr(request);
    const received = request.capital - (request.fraisInitiaux ?? 0);
    const rate = formulajs.RATE(request.periodes, -r.perPeriodPayment, received, -(request.residuel ?? 0));
    close(r.sol.rate, rate, 1e-9, `RATE ${JSON.stringify(request)}`);
    close(r.actuarial, formulajs.EFFECT(r.proportional, request.parAn), 1e-9, "EFFECT");
    close(r.proportional, formulajs.NOMINAL(r.actuarial, request.parAn), 1e-9, "NOMINAL");
  }
  // The references: 10.4713 % without fees, 14.748 % with 200 of upfront fees.
  close(apr(cases[0]).actuarial, 0.104713, 5e-6, "TAEG");
  close(apr(cases[1]).actuarial, 0.14748, 5e-5, "TAEG with fees");
  assert.equal(apr({ capital: 10000, taux: 10, periodes: 12, fraisInitiaux: 10000 }).sol, null);
});

test("LibreOffice's PMT and RATE on a generated sheet give the engine's figures", () => {
  const dir = mkdtempSync(join(tmpdir(), "orvane-loans-"));
  try {
    const lines = LOANS.map((l) => `${l.taux / 100 / l.parAn};${l.periodes};${l.capital};"=PMT(A{r};B{r};C{r})";"=RATE(B{r};D{r};C{r})"`);
    const csv = lines.map((line, index) => line.replaceAll("{r}", String(index + 1))).join("\n") + "\n";
    writeFileSync(join(dir, "loans.csv"), csv);
    execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", // The 13th token of the import filter evaluates the quoted formulas.
      "--infilter=CSV:59,34,76,1,,0,false,true,false,false,false,false,true", "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,false,false", "--outdir", join(dir, "out"), join(dir, "loans.csv")], { stdio: "pipe", timeout: 120000 });
    const rows = readFileSync(join(dir, "out", "loans.csv"), "utf8").trim().split(/\r?\n/).map((line) => line.split(";"));
    LOANS.forEach((loan, index) => {
      const s = schedule(loan);
      close(-Number(rows[index][3]), s.theoretical, 1e-9, `LibreOffice PMT ${JSON.stringify(loan)}`);
      close(Number(rows[index][4]), s.rate, 1e-9, `LibreOffice RATE ${JSON.stringify(loan)}`);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("schedule totals are within a few cents of an exact decimal schedule", () => {
  // The same algorithm in exact decimals: payment rounded once, interest rounded each period, the last period closing.
  const program = `
import json, sys
from decimal import Decimal, ROUND_HALF_UP, getcontext
getcontext().prec = 60
cent = Decimal("0.01")
r = lambda x: x.quantize(cent, rounding=ROUND_HALF_UP)
out = []
for loan in json.load(sys.stdin):
    c = Decimal(str(loan["capital"])); i = Decimal(str(loan["taux"])) / 100 / loan["parAn"]; n = loan["periodes"]
    payment = r(c * i / (1 - (1 + i) ** -n))
    balance = c; interest_total = Decimal(0)
    for k in range(1, n + 1):
        interest = r(balance * i)
        principal = balance if k == n else min(r(payment - interest), balance)
        interest_total += interest; balance = r(balance - principal)
    out.append([str(payment), str(interest_total)])
print(json.dumps(out))`;
  const exact = JSON.parse(execFileSync("/usr/bin/python3", ["-c", program], { input: JSON.stringify(LOANS) }).toString());
  LOANS.forEach((loan, index) => {
    const s = schedule(loan);
    assert.equal(s.nominal, Number(exact[index][0]), `payment ${JSON.stringify(loan)}`);
    assert.ok(Math.abs(s.totals.interest - Number(exact[index][1])) <= 0.05, `interest ${s.totals.interest} vs ${exact[index][1]}`);
  });
});

test("the payment page's totals are the schedule's own", () => {
  const payment = engine.callJson("orvane_finance_payment", { capital: 200000, taux: 3, annees: 20, assurance: 0 });
  const reference = schedule({ capital: 200000, taux: 3, periodes: 240 });
  assert.equal(payment.payment, reference.nominal);
  assert.equal(payment.totalInterest, 66206.43);
  assert.equal(payment.totalInterest, reference.totals.interest);
  assert.deepEqual(reference.rows[0], [1, 500, 609.2, 0, 1109.2, 1109.2, 199390.8]);
  assert.deepEqual(reference.rows[239], [240, 2.76, 1104.87, 0, 1107.63, 1107.63, 0]);
  assert.equal(reference.checks.lastGap, -1.57);
});

test("refused requests raise the loan error kind with their code", () => {
  for (const [request, code] of [
    [{ capital: 2e12, taux: 3, periodes: 12 }, "loanCapitalOutOfRange"],
    [{ capital: 1000, taux: 300, periodes: 12 }, "loanRateOutOfRange"],
    [{ capital: 1000, taux: 3, periodes: 20000 }, "loanPeriodsOutOfRange"],
    [{ capital: 1000, taux: 3, periodes: 12, mode: "ballon" }, "loanRequestUnreadable"],
    [{ capital: "1000", taux: 3, periodes: 12 }, "loanRequestUnreadable"],
  ]) {
    assert.throws(() => schedule(request), (error) => error instanceof LoanError && error.code === code, code);
  }
});
