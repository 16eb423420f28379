// The mail merge through the wasm build: the PDFs read by qpdf and
// pdftotext (no word below the bottom margin, a long letter continued), the
// archives by unzip and zipinfo (names unique, also ignoring case), the .docx
// files by pandoc, python-docx and LibreOffice; and what the page says about
// fields, unprintable characters and rows left out.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { loadEngine } from "/tools/_engine?v=1";
import { FR, MergeError, generate, inspect, lines, present, readTableFile } from "/tools/mail-merge?v=1";

const engine = await loadEngine("data", MergeError);
const dir = mkdtempSync(join(tmpdir(), "orvane-merge-"));
after(() => rmSync(dir, { recursive: true, force: true }));
const T = (key) => FR[key];
const PYTHON = "/usr/bin/python3"; // Debian's, with python3-docx
const A4_HEIGHT = 841.89;
const BOTTOM = A4_HEIGHT - (18 * 72) / 25.4;
const NOW = Date.UTC(2026, 0, 5, 9, 30);
const ID = "0123456789abcdef0123456789abcdef";

const run = (tpl, text, output, naming = "") => generate(engine, tpl, { text, table: null }, output, naming, T, { now: NOW, id: ID, locale: "fr" });
const save = async (made, name) => {
  const path = join(dir, name);
  writeFileSync(path, new Uint8Array(await made.blob.arrayBuffer()));
  return path;
};

// Every word's box on every page, from pdftotext -bbox.
function words(path) {
  const xml = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  return [...xml.matchAll(/<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({ top: Number(m[1]), bottom: Number(m[2]), text: m[3] }));
}

test("one PDF for the example: qpdf accepts it, its metadata and every word stay above the bottom margin", async () => {
  const made = run(lines(T("exampleTemplate")), lines(T("exampleTable")), "pdf1");
  assert.equal(made.name, "publipostage.pdf");
  assert.equal(made.documents, 3);
  const path = await save(made, made.name);
  execFileSync("qpdf", ["--check", path], { stdio: "pipe" });
  const info = execFileSync("pdfinfo", [path], { encoding: "utf8" });
  assert.match(info, /Title:\s+Fusion et publipostage/);
  assert.match(info, /Subject:\s+Documents 3/);
  assert.match(info, new RegExp(`Pages:\\s+${made.pages}\\n`));
  const all = words(path);
  assert.ok(all.some((w) => w.text === "Lefèvre"));
  assert.ok(all.every((w) => w.bottom <= BOTTOM), "a word below the bottom margin");
  // The narrow no-break space of an amount prints as a space, not as "?".
  const narrow = run("Relance\n{{Nom}} : {{Montant}}", "Nom;Montant\nDupont;1\u202f250,00 €", "pdf1");
  const text = execFileSync("pdftotext", [await save(narrow, "narrow.pdf"), "-"], { encoding: "utf8" });
  assert.ok(text.includes("1\u00a0250,00 €") || text.includes("1 250,00 €"), text);
  assert.ok(!text.includes("?"), text);
});

test("a paragraph longer than a page continues on the next one, line by line, none below the margin", async () => {
  const long = Array.from({ length: 900 }, (_, i) => `mot${i}`).join(" ") + " FINAL";
  const made = run("Lettre longue\n{{Texte}}\nSignature", `Texte\n"${long}"\n`, "pdf1");
  const path = await save(made, "long.pdf");
  execFileSync("qpdf", ["--check", path], { stdio: "pipe" });
  assert.ok(made.pages >= 2);
  const all = words(path);
  assert.ok(all.every((w) => w.bottom <= BOTTOM), "a word below the bottom margin");
  for (const word of ["mot0", "mot450", "mot899", "FINAL", "Signature"]) assert.ok(all.some((w) => w.text === word), word);
});

test("archives of PDFs and of .docx files: intact, one file per record, names unique also ignoring case", async () => {
  const table = "Nom;Ville\nDupont;Paris\nDupont;Lyon\nDupont-2;Lille\nDUPONT;Nice\n;Caen\nA/B: C?;Metz";
  for (const [output, ext] of [["pdfzip", ".pdf"], ["docxzip", ".docx"]]) {
    const made = run("Courrier\n{{Nom}} à {{Ville}}", table, output);
    const path = await save(made, made.name);
    execFileSync("unzip", ["-t", path], { stdio: "pipe" });
    const names = execFileSync("zipinfo", ["-1", path], { encoding: "utf8" }).trim().split("\n");
    assert.equal(names.length, 6);
    assert.equal(new Set(names.map((n) => n.toLowerCase())).size, 6, names.join(", "));
    assert.deepEqual(names.slice(0, 2), ["Dupont" + ext, "Dupont-2" + ext]);
    assert.equal(names[4], "document-5" + ext);
    assert.equal(names[5], "A_B_-C_" + ext);
    assert.deepEqual(made.names, names.map((n) => n.slice(0, -ext.length)));
  }
});

test("the .docx files keep their structure for pandoc, python-docx and LibreOffice, and keep an Arabic name", async () => {
  const tpl = "Relance {{Facture}}\n{{Société}}\n\nVOTRE SITUATION\n- montant : {{Montant}}\n- échéance dépassée\nMerci.";
  const made = run(tpl, "Société;Facture;Montant\nمؤسسة النور;F-1;- 12,00\nACME;F-2;3", "docxzip", "Société");
  const archive = await save(made, made.name);
  // The first entry, named in Arabic: written out by python's zipfile, which
  // reads the UTF-8 name flag whatever the locale (unzip's depends on it).
  const file = join(dir, "first.docx");
  execFileSync(PYTHON, ["-c", "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); n = z.namelist()[0]; assert n == 'مؤسسة-النور.docx', n; open(sys.argv[2], 'wb').write(z.read(n))", archive, file]);
  const tree = JSON.parse(execFileSync("pandoc", ["-f", "docx", "-t", "json", file], { encoding: "utf8" }));
  const kinds = tree.blocks.map((b) => (b.t === "Header" ? `h${b.c[0]}` : b.t));
  assert.deepEqual(kinds, ["h1", "Para", "h2", "BulletList", "Para"]);
  const plain = execFileSync("pandoc", ["-f", "docx", "-t", "plain", file], { encoding: "utf8" });
  assert.ok(plain.includes("مؤسسة النور"));
  assert.ok(plain.includes("montant : - 12,00"), plain); // a value starting with a dash stays in its bullet
  const styles = execFileSync(PYTHON, ["-c", "import sys, docx; print('\\n'.join(p.style.name + '|' + p.text for p in docx.Document(sys.argv[1]).paragraphs))", file], { encoding: "utf8" });
  assert.match(styles, /^Heading 1\|Relance F-1$/m);
  assert.match(styles, /^Heading 2\|VOTRE SITUATION$/m);
  execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "pdf", "--outdir", dir, file], { stdio: "pipe" });
  const converted = execFileSync("pdftotext", [join(dir, "first.pdf"), "-"], { encoding: "utf8" });
  assert.ok(converted.includes("VOTRE SITUATION"));
});

test("fields, blocking, unprintable records and rows left out, as the page says them", () => {
  const state = { text: "Nom;Société;Montant\nDupont;ACME;1\u202f250 €\nMartin;Bâti;3\nعلي;Noor;4\n", table: null };
  const found = inspect(engine, "Objet\n{{ société }} {{Nom}} {{Montant}} {{Ville}}", state, T);
  const shown = present(found, T);
  assert.deepEqual(shown.lines, ["société → Société", "Nom → Nom", "Montant → Montant", "Ville — colonne manquante"]);
  assert.equal(shown.blocked, fill1("Ville"));
  assert.equal(shown.canGenerate, false);
  assert.throws(() => generate(engine, "Objet {{Ville}}", state, "pdf1", "", T, { now: NOW, id: ID }), (e) => e instanceof MergeError && e.code === "mergeFieldsUnlinked");

  const linked = present(inspect(engine, "Objet\n{{Nom}} {{Montant}}", state, T), T);
  assert.equal(linked.canGenerate, true);
  // The third record is named; the narrow space of the first prints.
  assert.ok(linked.unprintable.includes("ع"), linked.unprintable);
  assert.ok(linked.unprintable.endsWith("Destinataires concernés : علي (destinataire 3)."), linked.unprintable);
  assert.equal(present(inspect(engine, "Objet\n{{Nom}}", { text: "Nom\nDupont\n", table: null }, T), T).unprintable, null);
  assert.equal(present(inspect(engine, "Objet sans champ", state, T), T).noFields, FR.noFields);

  const rows = ["Nom"];
  for (let i = 0; i < 20003; i++) rows.push(`Client ${i}`);
  const big = inspect(engine, "T {{Nom}}", { text: rows.join("\n"), table: null }, T);
  assert.equal(big.records, 20000);
  assert.match(present(big, T).leftOut, /^3 lignes au-delà des 20.000 premiers destinataires/u);
});

function fill1(field) {
  return FR.blockedOne.replace("{fields}", field);
}

test("a workbook's first sheet gives its values as texts", () => {
  const workbook = readFileSync(new URL("../../../tests/fixtures/office/calc.xlsx", import.meta.url));
  const read = readTableFile(engine, new Uint8Array(workbook), T);
  assert.ok(read.table.headers.length > 0);
  assert.ok(read.table.records.length > 0);
  assert.ok(read.table.records.every((r) => r.every((cell) => typeof cell === "string")));
  const text = readTableFile(engine, new TextEncoder().encode("Nom;Montant\nDupont;3\n"), T);
  assert.equal(text.text, "Nom;Montant\nDupont;3\n");
});
