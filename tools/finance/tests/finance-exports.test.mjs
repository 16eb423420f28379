// The finance base on a French page: number and money formats, dates, and a
// real schedule's exports through the wasm engine, checked by LibreOffice
// (the CSV) and by qpdf and poppler (the PDF).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { addMonths, financeEngine, formats, parseISO, pdfTable, toCsv, toTsv } from "/tools/_finance?v=1";
import { FR, presenter } from "/tools/loan-schedule?v=1";

const engine = await financeEngine();
const T = (key) => FR[key];
const fr = formats("fr-FR");
const nb = (text) => text.replace(/(\d) (\d)/g, "$1\u202f$2");

function scheduleExport(request, { byYear = false } = {}) {
  const schedule = engine.callJson("orvane_finance_schedule", request);
  return presenter(schedule, { parAn: 12, mode: "annuite", ...request }, { T, format: fr, currency: "EUR", start: parseISO("2027-01-15"), byYear, tag: "fr-FR" });
}

test("formats follow the language, never print -0, and fall back for a refused currency", () => {
  assert.equal(fr.nf(1234.5), nb("1 234,50"));
  assert.equal(fr.nf(-0.001), "0,00");
  assert.equal(fr.nf("x"), "0,00");
  assert.equal(fr.money(1234.5), nb("1 234,50") + "\u00a0€");
  assert.equal(fr.money(Infinity), "—");
  assert.equal(fr.money(5, "ZZZ1"), "5,00 ZZZ1");
  assert.equal(fr.pct(3, 3), "3,000 %");
  assert.equal(formats("en-GB").money(200000, "GBP"), "£200,000.00");
  assert.equal(formats("ar-MA").nf(1234.5), "1.234,50");
});

test("dates: impossible days are refused, month ends are kept", () => {
  assert.equal(parseISO("2026-02-30"), null);
  assert.equal(parseISO("2026-2-3"), null);
  const end = addMonths(parseISO("2026-01-31"), 1);
  assert.deepEqual([end.getFullYear(), end.getMonth(), end.getDate(), end.getHours()], [2026, 1, 28, 12]);
});

test("the CSV opens in LibreOffice with one cell per field and its accents intact", () => {
  const view = scheduleExport({ capital: 200000, taux: 3, periodes: 240 });
  const description = { ...view.description, rows: [...view.description.rows, ["=1+1", "-12,50", "a;b", "dit \"oui\"", "é", "", ""]] };
  const csv = toCsv(engine, description);
  assert.ok(csv.startsWith("\ufeffN°;Date de paiement;"), csv.slice(0, 40));
  assert.ok(csv.endsWith("\r\n") && !/[^\r]\n/.test(csv), "every line ends with CR LF");
  const dir = mkdtempSync(join(tmpdir(), "orvane-csv-"));
  try {
    writeFileSync(join(dir, "t.csv"), csv);
    execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--infilter=CSV:59,34,76", "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76", "--outdir", join(dir, "out"), join(dir, "t.csv")], { stdio: "pipe", timeout: 120000 });
    const cells = readFileSync(join(dir, "out", "t.csv"), "utf8").split(/\r?\n/).filter(Boolean).map((line) => line.split("\t"));
    assert.deepEqual(cells[0], ["N°", "Date de paiement", "Paiement (EUR)", "Intérêts (EUR)", "Principal remboursé (EUR)", "Principal restant dû (EUR)"]);
    assert.deepEqual(cells[1].slice(0, 1).concat(cells[1].slice(2)), ["1", nb("1 109,20"), "500,00", "609,20", nb("199 390,80")]);
    // The guarded texts stay texts, quoted cells stay one cell.
    assert.deepEqual(cells[241].slice(0, 5), ["'=1+1", "'-12,50", "a;b", "\"dit \"\"oui\"\"\"", "é"]);
    assert.equal(cells[242][0], "Total général");
    assert.ok(cells.every((row) => row.length === 6), "one cell per field on every line");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

function checkPdf(bytes) {
  const dir = mkdtempSync(join(tmpdir(), "orvane-pdf-"));
  try {
    const file = join(dir, "t.pdf");
    writeFileSync(file, bytes);
    execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
    const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file]).toString())[1]);
    const texts = Array.from({ length: pages }, (_, index) => execFileSync("pdftotext", ["-enc", "UTF-8", "-f", String(index + 1), "-l", String(index + 1), file, "-"]).toString());
    return { pages, texts };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test("the schedule's PDF repeats its header and footer on every page and prints no '?'", () => {
  const view = scheduleExport({ capital: 200000, taux: 3, periodes: 240 });
  const pdf = pdfTable(engine, view.description, { now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
  assert.deepEqual(pdf.unprintable, []);
  const { pages, texts } = checkPdf(pdf.bytes);
  assert.ok(pages >= 5, `${pages} pages`);
  texts.forEach((text, index) => {
    assert.match(text, /Principal restant dû \(EUR\)/, `header on page ${index + 1}`);
    assert.match(text, new RegExp(`Page ${index + 1} / ${pages}`));
    assert.match(text, /Ce calcul est un outil de simulation/);
    assert.ok(!text.includes("?"), `no replacement mark on page ${index + 1}`);
  });
  assert.match(texts.join(""), /Le dernier versement diffère des précédents de 1 ?,57/);
  // The yearly view is portrait and short.
  const yearly = checkPdf(pdfTable(engine, scheduleExport({ capital: 200000, taux: 3, periodes: 240 }, { byYear: true }).description).bytes);
  assert.equal(yearly.pages, 1);
  assert.match(yearly.texts[0], /Calendrier d'amortissement du prêt/);
});

test("the copy is tab-separated with the totals", () => {
  const lines = toTsv({ columns: [{ label: "A" }, { label: "B" }], rows: [["1", "2"]], foot: ["T", "3"] }).split("\n");
  assert.deepEqual(lines, ["A\tB", "1\t2", "T\t3"]);
});

test("the schedule's and the effective rate's note records compose into notes", async () => {
  const { composerNote } = await import("/tools/_note?v=1");
  const { FR: APR_FR, noteRecord: aprNote } = await import("/tools/apr-calc?v=1");
  const { noteRecord } = await import("/tools/loan-schedule?v=1");
  const request = { capital: 200000, taux: 3, periodes: 240, parAn: 12, mode: "annuite", differe: 0, assurance: 0.3, baseAssurance: "restant" };
  const schedule = engine.callJson("orvane_finance_schedule", request);
  const typed = new Proxy({}, { get: (_, name) => name === "capital" });
  const record = noteRecord(schedule, request, { T, format: fr, currency: "EUR", start: parseISO("2027-01-15"), typed, texts: { annees: "20" }, tag: "fr-FR" });
  assert.deepEqual(record.hypotheses.map((h) => h.saisie), [true, false, false, false, false, false, false, false, false]);
  assert.equal(record.resultat.valeur, nb("1 109,20") + "\u00a0€");
  const steps = record.etapes.map((step) => step.libelle);
  assert.deepEqual(steps.slice(0, 3), ["Taux périodique", "Paiement constant", "Première échéance"]);
  assert.ok(steps.includes("Écart de la dernière échéance") && steps.includes("Assurance emprunteur"), steps.join(" | "));
  const options = { locale: "fr", today: new Date(2027, 0, 2), now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" };
  const note = await composerNote(record, options);
  assert.equal(note.fileName, "note-de-calcul-tableau-d-amortissement-d-un-pret-20270102.pdf");
  assert.deepEqual(note.unprintable, []);

  const context = { T: (key) => APR_FR[key], format: fr, currency: "EUR", typed };
  const solved = engine.callJson("orvane_finance_apr", { capital: 10000, taux: 10, periodes: 12 });
  const aprRecord = aprNote(solved, { capital: 10000, taux: 10, periodes: 12, parAn: 12, residuel: 0, fraisInitiaux: 0, fraisPeriodiques: 0 }, context);
  assert.equal(aprRecord.etapes.length, 10);
  assert.equal(aprRecord.resultat.valeur, "10,471");
  assert.match((await composerNote(aprRecord, options)).fileName, /^note-de-calcul-calcul-du-taeg-20270102\.pdf$/);
  // Without a solution there is no record: no note may carry a rate that was not found.
  const none = engine.callJson("orvane_finance_apr", { capital: 10000, taux: 10, periodes: 12, fraisInitiaux: 10000 });
  assert.equal(aprNote(none, { capital: 10000, taux: 10, periodes: 12, parAn: 12, residuel: 0, fraisInitiaux: 10000, fraisPeriodiques: 0 }, context), null);
});
