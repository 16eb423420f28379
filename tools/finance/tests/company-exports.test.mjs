// The exports of the company performance pages through the wasm engine: each
// page's table as CSV and as PDF (checked by qpdf and pdftotext), and the
// payroll page's calculation note.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { financeEngine, formats, pdfTable, toCsv } from "/tools/_finance?v=1";
import { composerNote } from "/tools/_note?v=1";

const engine = await financeEngine();
const format = { ...formats("fr-FR"), tag: "fr-FR" };
const dir = mkdtempSync(join(tmpdir(), "orvane-company-"));
after(() => rmSync(dir, { recursive: true, force: true }));
const text = (value) => String(value).replace(".", ",");
const plain = (value) => value.replace(/[\u00a0\u202f]/g, " ");

/** What each page exports for its opening values: { description, record? }. */
async function opening(moduleId, extra = {}) {
  const module = await import(`/tools/${moduleId}?v=1`);
  const T = (key) => module.FR[key];
  const saisie = { ...Object.fromEntries(Object.entries(module.DEFAULTS).map(([name, value]) => [name, text(value)])), ...extra };
  const read = module.lire(saisie, T, "fr");
  assert.ok(read.demande, `${moduleId}: ${JSON.stringify(read.invite)}`);
  const answer = module.calculer(engine, read.demande);
  switch (moduleId) {
    case "payroll-cost": return module.presenter(answer, read.demande, read.libelles, T, format);
    case "working-capital": case "balance-ratios": return module.presenter(answer, T, format);
    case "cashflow-plan": return module.presenter(answer, read.debut, T, format);
    default: return module.presenter(answer, read.demande, T, format);
  }
}

const PAYROLL_LINES = { lignes: [{ cote: "sal", libelle: "Cotisations salariales", base: "brut", valeur: "22" }, { cote: "pat", libelle: "Cotisations patronales", base: "brut", valeur: "42" }], impot: "10" };
const CASES = [
  ["payroll-cost", PAYROLL_LINES, ["Coût employeur d'un salarié", "4 260,00 €", "Attention : tous les taux", "ne remplace ni un bulletin de paie"]],
  ["break-even", {}, ["Seuil de rentabilité", "375 000,00 €", "-40,0 %"]],
  ["working-capital", {}, ["Besoin en fonds de roulement", "120 000,00 €", "43,2"]],
  ["balance-ratios", {}, ["Ratios financiers du bilan", "Liquidité générale", "1,67 ×"]],
  ["cashflow-plan", {
    recurrentes: [{ sens: "recette", nom: "Ventes", montant: "8500", debut: "1", croissance: "4", tva: true }, { sens: "depense", nom: "Loyer", montant: "1400", debut: "1", croissance: "0", tva: true }],
    ponctuelles: [],
  }, ["Plan de trésorerie sur 12 mois", "Trésorerie de fin de mois", "12 000 €"]],
  ["margin-price", {}, ["Marge et prix de vente", "37,50 %", "200 unités"]],
];

for (const [moduleId, extra, expected] of CASES) {
  test(`${moduleId}: its table as CSV and as a PDF that qpdf accepts and that reads back`, async () => {
    const view = await opening(moduleId, extra);
    const csv = toCsv(engine, view.description);
    assert.ok(csv.startsWith("\ufeff" + view.description.columns.map((column) => column.label).join(";")), csv.slice(0, 80));
    assert.equal(csv.trimEnd().split("\r\n").length, 1 + view.description.rows.length);

    const pdf = pdfTable(engine, view.description, { now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
    assert.deepEqual(pdf.unprintable, []);
    const file = join(dir, `${moduleId}.pdf`);
    writeFileSync(file, pdf.bytes);
    execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
    const words = plain(execFileSync("pdftotext", ["-enc", "UTF-8", file, "-"]).toString()).replace(/\s+/g, " ").replace(/\u2212/g, "-");
    for (const phrase of expected) assert.ok(words.includes(phrase), `${moduleId}: "${phrase}" not in the PDF`);
  });
}

test("payroll-cost: the calculation note states that no scale is applied", async () => {
  const view = await opening("payroll-cost", PAYROLL_LINES);
  const note = await composerNote(view.record, { locale: "fr", today: new Date(2027, 0, 2), now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
  assert.deepEqual(note.unprintable, []);
  assert.match(note.fileName, /^note-de-calcul-cout-employeur-d-un-salarie-20270102\.pdf$/);
  const file = join(dir, "note.pdf");
  writeFileSync(file, note.bytes);
  execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
  const words = plain(execFileSync("pdftotext", ["-enc", "UTF-8", file, "-"]).toString()).replace(/\s+/g, " ");
  for (const phrase of ["Aucun barème social, fiscal ou conventionnel n'est appliqué", "4 260,00 €", "Patronale — Cotisations patronales"]) {
    assert.ok(words.includes(phrase), `"${phrase}" not in the note`);
  }
});
