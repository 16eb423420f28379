// The cancellation letter on a DOM page against the real wasm build: the
// preview rewrites itself on input, the outputs wait for the indispensable
// fields, numbers are read as the page writes them, the profile fills only
// empty fields, and the PDF reads back in pdftotext with the notice last.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { installToolPage, type } from "../../finance/tests/page.mjs";

installToolPage("fr", "letter-cancel");
const { buildForm } = await import("/tools/letter-cancel?v=1");
const { adminEngine, renderDocumentPdf } = await import("/tools/_admin?v=1");
const engine = await adminEngine();

function freshForm(options = {}) {
  const host = document.createElement("div");
  document.body.append(host);
  return { host, ...buildForm(host, engine, { today: "2026-01-10", loadProfile: async () => null, ...options }) };
}

const check = (box, on) => {
  box.input.checked = on;
  box.input.dispatchEvent(new window.Event("change", { bubbles: true }));
};

function fill(f) {
  type(f.senderName, "Karim Alaoui");
  type(f.senderContact, "karim@example.org");
  type(f.recipientName, "Maroc Télécom");
  type(f.recipientAddress, "Avenue Annakhil\nRabat");
  type(f.reference, "CT-2231");
  type(f.city, "Rabat");
  type(f.sent, "2026-01-31");
}

function pdfText(bytes) {
  const dir = mkdtempSync(join(tmpdir(), "letter-"));
  try {
    writeFileSync(join(dir, "l.pdf"), bytes);
    execFileSync("qpdf", ["--check", join(dir, "l.pdf")]);
    return execFileSync("pdftotext", ["-enc", "UTF-8", join(dir, "l.pdf"), "-"], { encoding: "utf8" });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test("the letter appears once the names and the date are given, and rewrites itself on input", () => {
  const { host, fields: f, panel } = freshForm();
  assert.equal(panel.pdfButton.disabled, true);
  assert.match(panel.preview.textContent, /Indiquez votre nom, celui du destinataire et la date d'envoi/);
  fill(f);
  assert.equal(panel.pdfButton.disabled, false);
  assert.match(panel.preview.textContent, /\[À COMPLÉTER : indiquez la durée du préavis/);
  assert.match(host.textContent, /Saisissez le préavis prévu par votre contrat\./);
  type(f.noticeAmount, "1");
  assert.match(panel.preview.textContent.replace(/\s+/g, " "), /cette résiliation prendra effet le 28 février 2026\./);
  assert.match(host.textContent, /Date d'effet : samedi 28 février 2026\./);
  assert.match(host.textContent, /ramenée au dernier jour de ce mois/);
  assert.ok(panel.preview.textContent.trimEnd().endsWith("conséquences juridiques ou financières."));

  type(f.noticeUnit, "none");
  assert.equal(f.noticeAmount.disabled, true, "no notice: the amount is not used");
  assert.match(panel.preview.textContent, /dès réception du présent courrier/);

  type(f.noticeUnit, "months");
  type(f.noticeAmount, "1.234");
  assert.match(host.textContent, /« 1\.234 » se lit de deux façons/, "an ambiguous number asks instead of guessing");
  assert.equal(panel.pdfButton.disabled, true);
});

test("the PDF is the previewed letter", () => {
  const { fields: f, panel } = freshForm();
  fill(f);
  type(f.noticeAmount, "10");
  type(f.noticeUnit, "working");
  check(f.registered, false);
  const doc = panel.current();
  const made = renderDocumentPdf(engine, doc.pdf, { now: new Date(Date.UTC(2026, 0, 10, 9)) });
  assert.equal(made.fileName, "lettre-resiliation-maroc-telecom-2026-01-31.pdf");
  assert.equal(doc.pdf.footer, "Karim Alaoui · réf. CT-2231");
  const text = pdfText(made.bytes).replace(/\s+/g, " ").replace(doc.pdf.footer, "");
  assert.match(text, /prendra effet le 13 février 2026\./);
  assert.doesNotMatch(text, /recommandée/);
  assert.ok(text.trim().endsWith("conséquences juridiques ou financières."), text.slice(-200));
});

test("the issuer profile fills only the fields still empty", async () => {
  const { fields: f, prefilled } = freshForm({
    loadProfile: async () => ({ company: "Atelier Martin", address: "3 rue du Port\nTanger", contact: "06 12 34 56 78" }),
  });
  type(f.senderName, "Karim Alaoui");
  assert.deepEqual(await prefilled, ["address", "contact"]);
  assert.equal(f.senderName.value, "Karim Alaoui");
  assert.equal(f.senderAddress.value, "3 rue du Port\nTanger");
  const failing = freshForm({ loadProfile: async () => { throw new Error("no store"); } });
  assert.deepEqual(await failing.prefilled, []);
  assert.equal(failing.fields.senderName.value, "");
});
