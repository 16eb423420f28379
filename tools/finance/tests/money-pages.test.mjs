// The depreciation, compound-interest, late-penalty, discounting, aged-balance
// and payment-days modules' pure functions (read, compute through the wasm
// engine, present) in French, on the worked references; and the engine's day
// counts against Python's datetime.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { composerNote } from "/tools/_note?v=1";
import { formats, financeEngine, pdfTable, toCsv } from "/tools/_finance?v=1";
import * as aging from "/tools/aging-balance?v=1";
import * as compound from "/tools/compound-interest?v=1";
import * as depreciation from "/tools/depreciation-schedule?v=1";
import * as discount from "/tools/discount-agios?v=1";
import * as dso from "/tools/dso-dpo?v=1";
import * as late from "/tools/late-penalty?v=1";

const engine = await financeEngine();
const format = formats("fr-FR");
const plain = (text) => String(text).replace(/[\u00a0\u202f]/g, " ");
const labels = (module) => (key) => module.FR[key];
// What each test presented: export descriptions and note records, checked through the exports at the end.
const exported = [];
const notes = [];

test("depreciation: the straight-line plan from 1 April, its method texts and its check", () => {
  const T = labels(depreciation);
  const read = depreciation.lire({ valeur: "12000", residuel: "0", annees: "5", coefficient: "1,75", mode: "lineaire", miseEnService: "2026-04-01", premierMois: "0" }, T);
  const plan = depreciation.calculer(engine, read.demande);
  const view = depreciation.presenter(plan, read.demande, { T, format, currency: "EUR", tag: "fr-FR" });
  exported.push(view.description);
  notes.push(depreciation.noteRecord(plan, read.demande, { T, format, currency: "EUR", typed: {}, tag: "fr-FR" }));
  assert.equal(plain(view.phrase), "Annuité pleine de 2 400,00 €, répartie sur 6 exercices comptables.");
  assert.equal(view.rows[0][6], "linéaire 20,00 %, prorata 75,34 %");
  assert.deepEqual(view.rows.map((row) => plain(row[3])), ["1 808,22", "2 400,00", "2 400,00", "2 400,00", "2 400,00", "591,78"]);
  assert.equal(view.check[0], T("checkPassed"));
  assert.equal(plain(view.foot[3]), "12 000,00");
  // Invalid entries: no date, and a residual value not below the acquisition value.
  assert.equal(depreciation.lire({ valeur: "12000", residuel: "0", annees: "5", mode: "lineaire", miseEnService: "" }, T).invite, T("invalid"));
  assert.equal(depreciation.lire({ valeur: "1000", residuel: "1000", annees: "5", mode: "lineaire", miseEnService: "2026-01-01" }, T).invite, T("residualTooHigh"));
});

test("compound interest: 10 000 at 4 % for 10 years reaches 14 908.33", () => {
  const T = labels(compound);
  const read = compound.lire({ capital: "10000", versement: "0", taux: "4", annees: "10" }, T);
  const view = compound.presenter(compound.calculer(engine, read.demande), read.demande, { T, format });
  assert.equal(plain(view.phrase), "Au bout de 10 ans, votre épargne atteindrait environ 14 908 €.");
  assert.equal(plain(view.figures[0][0]), "14 908,33 €");
  assert.equal(view.listing.split("\n").length, 11);
  assert.equal(compound.lire({ capital: "0", versement: "0", taux: "4", annees: "10" }, T).invite, T("invalid"));
});

test("late penalties: the worked invoice, the principal-only sentence, rows without a date skipped", () => {
  const T = labels(late);
  const settings = { taux: "12", indemnite: "40", base: "365", debut: "lendemain", arrete: "2026-02-15" };
  const rows = [{ reference: "F-0001", montant: "12000", echeance: "2026-01-01" }, { reference: "F-0002", montant: "500", echeance: "" }];
  const read = late.lire(settings, rows, T);
  assert.equal(read.kept.length, 1);
  const answer = late.calculer(engine, read.demande);
  const view = late.presenter(answer, read.demande, read.kept, { T, format, currency: "EUR", assiette: "ttc", tag: "fr-FR" });
  exported.push(view.description);
  notes.push(late.noteRecord(answer, read.demande, read.kept, { T, format, currency: "EUR", assiette: "ttc", typed: {}, tag: "fr-FR" }));
  assert.equal(plain(view.phrase), "Total réclamable au 15/02/2026 : 12 217,53 €, dont 177,53 € de pénalités et 40,00 € d'indemnités.");
  assert.deepEqual(view.rows[0].slice(3, 7).map(plain), ["45", "177,53", "40,00", "12 217,53"]);
  const at360 = late.lire({ ...settings, base: "360" }, rows, T);
  assert.equal(late.calculer(engine, at360.demande).totals.penalty, 180);
  const free = late.lire({ ...settings, taux: "0", indemnite: "0" }, rows, T);
  const freeView = late.presenter(late.calculer(engine, free.demande), free.demande, free.kept, { T, format, currency: "EUR", assiette: "ttc", tag: "fr-FR" });
  assert.equal(plain(freeView.phrase), "Encours échu de 12 000,00 € sur 1 facture.");
  assert.equal(freeView.sub, T("subNoRate"));
  assert.equal(late.lire(settings, [{ reference: "F-0001", montant: "12000", echeance: "" }], T).invite, T("invalid"));
});

test("discounting: the worked bill, bills all due today without an infinity, and the early-payment discount", () => {
  const T = labels(discount);
  const bank = { taux: "6", base: "360", joursBanque: "2", commission: "15", tva: "20", minimum: "0", remise: "2", jourEscompte: "10", jourNormal: "30", decouvert: "9" };
  const present = (saisie, bills) => {
    const read = discount.lire(saisie, bills, T);
    return discount.presenter(discount.calculer(engine, read.demande), read, { T, format, currency: "EUR" });
  };
  const view = present(bank, [{ nom: "Effet 1", nominal: "10000", jours: "60" }]);
  exported.push(view.description);
  assert.equal(plain(view.phrase), "Net porté en compte : 9 878,67 € pour 10 000,00 € de nominal remis.");
  assert.equal(plain(view.sub), "Les agios de 121,33 € représentent un coût réel de 7,37 % par an, contre un taux d'escompte affiché de 6,00 %.");
  assert.deepEqual(view.rows[0].slice(4, 9).map(plain), ["103,33", "15,00", "3,00", "121,33", "9 878,67"]);
  assert.equal(plain(view.early.summary[3][1]), "36,73 %");
  const today = present(bank, [{ nom: "Effet 1", nominal: "10000", jours: "0" }, { nom: "Effet 2", nominal: "500", jours: "0" }]);
  assert.equal(plain(today.sub), "Tous les effets arrivent à échéance aujourd'hui : sans durée, les agios de 39,50 € n'ont pas d'équivalent annuel.");
  assert.doesNotMatch(JSON.stringify(today), /Infinity|NaN|\bnull\b/);
  assert.equal(present({ ...bank, jourEscompte: "30" }, [{ nom: "Effet 1", nominal: "10000", jours: "60" }]).early.invalid, T("earlyInvalid"));
});

test("aged balance: the worked balance, its brackets and concentration", () => {
  const T = labels(aging);
  const rows = [
    { client: "Alpha", reference: "F1", montant: "12000", echeance: "2026-01-01" },
    { client: "Beta", reference: "F2", montant: "5000", echeance: "2026-01-20" },
    { client: "Gamma", reference: "F3", montant: "30000", echeance: "2025-11-01" },
    { client: "Gamma", reference: "F4", montant: "8000", echeance: "2026-03-01" },
    { client: "", reference: "F5", montant: "", echeance: "2026-03-01" },
  ];
  const read = aging.lire({ arrete: "2026-02-15", pas: "30", provision0: "0", provision1: "0", provision2: "0", provision3: "0", provision4: "0" }, rows, T);
  const view = aging.presenter(aging.calculer(engine, read.demande), read.demande, read.kept, { T, format, currency: "EUR", tag: "fr-FR" });
  exported.push(view.description);
  assert.equal(plain(view.phrase), "Encours de 55 000,00 € au 15/02/2026 dont 47 000,00 € en retard.");
  assert.match(plain(view.sub), /^L'âge moyen pondéré des créances échues est de 81,9 jours et 54,55 % de l'encours dépasse 60 jours de retard\.$/);
  assert.deepEqual(aging.bucketLabels(30, T), ["Non échu", "1 à 30 j", "31 à 60 j", "61 à 90 j", "Plus de 90 j"]);
  assert.equal(view.clients.rows[0][0], "Gamma");
  assert.equal(plain(view.summary.find(([label]) => label === T("kvTop1"))[1]), "69,09 %");
  assert.ok(view.passed);
  assert.equal(aging.lire({ arrete: "" }, rows, T).invite, T("invalidDate"));
});

test("payment days: the count-back against the balance-sheet ratio, and receivables the year does not absorb", () => {
  const T = labels(dso);
  const months = [{ year: 2025, month: 12 }, { year: 2025, month: 11 }];
  const base = { creances: "150000", dettes: "90000", stock: "80000", ventes: "1000000", achats: "600000", cmv: "550000", base: "365" };
  const present = (saisie) => {
    const read = dso.lire(saisie, months, T);
    return dso.presenter(dso.calculer(engine, read.demande), read.demande, months, { T, format, currency: "EUR", tag: "fr-FR" });
  };
  const view = present({ ...base, mois0: "100000", mois1: "80000" });
  exported.push(view.description);
  assert.equal(view.phrase, "Délai moyen de paiement client : 49,8 jours par la méthode du compte à rebours, versus 54,8 jours par la méthode du bilan.");
  assert.equal(view.sub, "Différence de 5,0 jours entre les deux méthodes : l'activité est saisonnière et le décompte décrit plus précisément la situation actuelle.");
  assert.deepEqual(view.rows.map((row) => row[5]), ["31,00", "18,75"]);
  const short = present({ ...base, mois0: "100000", mois1: "0" });
  assert.equal(short.phrase, T("incompleteLead"));
  assert.equal(plain(short.sub), plain(T("incompleteSub").replace("{amount}", "50 000,00 €")));
  assert.equal(short.summary.find(([label]) => label === T("kvCycleCountBack"))[1], "—");
});

test("days late and days to the as-of date are the calendar days Python's datetime counts", () => {
  // Pairs across centuries, leap days and month ends.
  const pairs = [["2024-02-28", "2024-03-01"], ["1900-02-28", "1900-03-01"], ["2000-02-28", "2000-03-01"], ["1999-12-31", "2026-02-15"], ["2025-11-01", "2026-02-15"],
    ["2026-01-31", "2026-03-31"], ["1970-01-01", "2100-12-31"], ["2026-02-15", "2026-02-15"]];
  const python = JSON.parse(execFileSync("/usr/bin/python3", ["-c", "import json,sys,datetime as d;p=json.load(sys.stdin);print(json.dumps([(d.date.fromisoformat(b)-d.date.fromisoformat(a)).days for a,b in p]))"], { input: JSON.stringify(pairs) }).toString());
  pairs.forEach(([due, asOf], index) => {
    const days = engine.callJson("orvane_finance_late_penalty", { arrete: asOf, factures: [{ montant: 1, echeance: due }] }).rows[0].days;
    const balance = engine.callJson("orvane_finance_aging", { arrete: asOf, creances: [{ client: "x", montant: 1, echeance: due }] }).detail[0][1];
    assert.equal(days, python[index], `${due} → ${asOf}`);
    assert.equal(balance, python[index], `${due} → ${asOf}`);
  });
});

test("each page's table goes through the finance CSV and PDF, and each note through the paperwork engine", async () => {
  assert.equal(exported.length, 5);
  const dir = mkdtempSync(join(tmpdir(), "orvane-money-"));
  try {
    for (const description of exported) {
      const csv = toCsv(engine, description);
      assert.ok(csv.startsWith("\ufeff"), description.base);
      // Labels, rows and totals, one line each.
      assert.equal(csv.split("\r\n").length - 1, description.rows.length + 2, description.base);
      const pdf = pdfTable(engine, description, { now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
      assert.deepEqual(pdf.unprintable, [], description.base);
      const file = join(dir, description.base + ".pdf");
      writeFileSync(file, pdf.bytes);
      execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
      const text = execFileSync("pdftotext", ["-layout", file, "-"]).toString();
      assert.ok(text.includes(description.title), description.base);
    }
    for (const record of notes) {
      const note = await composerNote(record, { locale: "fr", now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
      assert.equal(String.fromCharCode(...note.bytes.slice(0, 5)), "%PDF-", record.outil);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
