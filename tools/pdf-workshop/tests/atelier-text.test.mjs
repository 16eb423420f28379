// Word recall of the workshop's text extraction against pdftotext on the
// output of TeX (Debian's libtasn1 manual), Ghostscript (its rewrite) and
// LibreOffice (a Writer export of its text): at least 0.97 each. Words are
// whitespace-separated tokens holding a letter or digit, compared as
// multisets after NFKC (pdftotext writes the "fi" ligature as two letters).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

import { ajouterDocument, extraireTexte, nouveauPlan } from "/tools/_atelier-pdf?v=1";

const tex = fileURLToPath(new URL("../../../tests/fixtures/pdf-text/libtasn1.pdf", import.meta.url));
const dir = mkdtempSync(join(tmpdir(), "orvane-atelier-text-"));

function words(text) {
  const counts = new Map();
  for (const w of text.normalize("NFKC").split(/\s+/)) if (/[\p{L}\p{N}]/u.test(w)) counts.set(w, (counts.get(w) ?? 0) + 1);
  return counts;
}

async function recall(path) {
  const reference = words(execFileSync("pdftotext", [path, "-"], { encoding: "utf8", maxBuffer: 1 << 26 }));
  const plan = nouveauPlan();
  await ajouterDocument(plan, readFileSync(path), path);
  const ours = words((await extraireTexte(plan, { separator: "aucun" })).text);
  let found = 0;
  let total = 0;
  for (const [w, n] of reference) {
    total += n;
    found += Math.min(n, ours.get(w) ?? 0);
  }
  return found / total;
}

test("TeX, Ghostscript and LibreOffice output: word recall against pdftotext of at least 0.97", async () => {
  const gs = join(dir, "gs.pdf");
  execFileSync("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-o", gs, tex]);
  const txt = join(dir, "manual.txt");
  writeFileSync(txt, execFileSync("pdftotext", [tex, "-"], { maxBuffer: 1 << 26 }));
  execFileSync("soffice", [`-env:UserInstallation=file://${dir}/lo-profile`, "--headless", "--convert-to", "pdf", "--outdir", dir, txt], { stdio: "ignore" });
  const figures = {};
  for (const [name, path] of [["tex", tex], ["ghostscript", gs], ["libreoffice", join(dir, "manual.pdf")]]) figures[name] = await recall(path);
  for (const [name, value] of Object.entries(figures)) assert.ok(value >= 0.97, `${name}: ${value.toFixed(4)}`);
});

test("the words TeX places with moves inside one block come out apart", async () => {
  const plan = nouveauPlan();
  await ajouterDocument(plan, readFileSync(tex), "libtasn1.pdf");
  const { text } = await extraireTexte(plan, { worker: false });
  assert.match(text, /"YYMMDDhhmmssZ", "YYMMDDhhmmss\+hh’mm’"/);
});
