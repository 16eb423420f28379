// The calculation note through the paperwork engine's wasm build: its
// fingerprint equals node's JSON.stringify + SHA-256 over awkward records,
// and the PDF passes qpdf and reads back in pdftotext.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { composerNote, etape, hypothese } from "/tools/_note?v=1";

// What the fingerprint covers, computed the way any reader can recompute it.
function nodeFingerprint(record) {
  const canonical = JSON.stringify({
    outil: record.outil,
    objet: record.objet,
    h: record.hypotheses.map((h) => [h.libelle, String(h.valeur), h.unite ?? "", h.saisie !== false]),
    e: record.etapes.map((e) => [e.libelle, e.expression, String(e.resultat), e.unite ?? ""]),
    r: [record.resultat.libelle, String(record.resultat.valeur), record.resultat.unite ?? ""],
    ref: record.reference ?? "",
  });
  return { canonical, fingerprint: createHash("sha256").update(canonical).digest("hex").slice(0, 16).toUpperCase() };
}

const base = () => ({
  outil: "Tableau d'amortissement",
  objet: "Échéancier d'un emprunt de 200 000,00 €.",
  hypotheses: [hypothese("Capital", "200 000,00", "€"), hypothese("Taux", 3, "%", false)],
  etapes: [etape("Taux périodique", "3 % ÷ 12", 0.25, "%")],
  resultat: { libelle: "Paiement", valeur: "1 109,20", unite: "€" },
});

const AWKWARD = [
  ["control characters", (r) => (r.objet = "tab\there\nnew line\u0001\u001f\u007f \"quoted\" \\ back")],
  ["lone surrogates", (r) => (r.hypotheses[0].libelle = "high \ud800 low \udc00 pair \ud83d\ude00 reversed \udc00\ud800")],
  ["tiny and negative zero numbers", (r) => r.hypotheses.push(hypothese("tiny", 1e-7), hypothese("zero", -0), hypothese("big", 1e21), hypothese("third", 1 / 3))],
  ["non-ASCII", (r) => (r.outil = "Calcul € — ≤ π 日本語 ﷺ \u2028\u2029")],
  ["a reference and numbers as results", (r) => ((r.reference = "Convention actuarielle"), (r.resultat.valeur = 10.471306744129683), r.etapes.push(etape("n", "x", -1.5e-10)))],
  ["empty lists", (r) => ((r.hypotheses = []), (r.etapes = []))],
];

test("the fingerprint equals node's JSON.stringify and SHA-256 over awkward records", async () => {
  for (const [name, change] of AWKWARD) {
    const record = base();
    change(record);
    const expected = nodeFingerprint(record);
    const note = await composerNote(record, { locale: "fr", today: new Date(2027, 0, 2), now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
    assert.equal(note.canonical, expected.canonical, name);
    assert.equal(note.fingerprint, expected.fingerprint, name);
  }
});

test("the fingerprint ignores the caveat, the author and the date, and follows the entered flag", async () => {
  const options = (day) => ({ locale: "fr", today: new Date(2027, 0, day), now: Date.UTC(2027, 0, day), id: "00112233445566778899aabbccddeeff" });
  const plain = await composerNote(base(), options(2));
  const dressed = await composerNote({ ...base(), prudence: "Simulation.", etabliPar: "A. Martin" }, options(9));
  assert.equal(dressed.fingerprint, plain.fingerprint);
  const flipped = base();
  flipped.hypotheses[0].saisie = false;
  assert.notEqual((await composerNote(flipped, options(2))).fingerprint, plain.fingerprint);
  assert.equal(plain.fileName, "note-de-calcul-tableau-d-amortissement-20270102.pdf");
});

test("the note's PDF passes qpdf, carries its fingerprint and says what it covers", async () => {
  const record = { ...base(), outil: "Prêt à taux zéro", prudence: "π ≤ 4" };
  const note = await composerNote(record, { locale: "fr", today: new Date(2027, 0, 2), now: Date.UTC(2027, 0, 2), id: "00112233445566778899aabbccddeeff" });
  assert.equal(note.fileName, "note-de-calcul-pret-a-taux-zero-20270102.pdf");
  const dir = mkdtempSync(join(tmpdir(), "orvane-note-"));
  try {
    const file = join(dir, "note.pdf");
    writeFileSync(file, note.bytes);
    execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
    const text = execFileSync("pdftotext", ["-enc", "UTF-8", file, "-"]).toString();
    assert.match(text, new RegExp(`Empreinte : ${note.fingerprint}`));
    assert.match(text, /pi <= 4/);
    assert.match(text, /la réserve,\s+l'auteur\s+et\s+la\s+date\s+n'y\s+entrent\s+pas/);
    assert.doesNotMatch(text, /ont le même contenu/);
    assert.match(execFileSync("pdfinfo", [file]).toString(), /Title:\s+NOTE DE CALCUL — Prêt à taux zéro/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
