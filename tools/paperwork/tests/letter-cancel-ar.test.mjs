// The cancellation letter on an Arabic page: the preview and the copy in
// Arabic, the PDF in French throughout with the sentence saying so, and the
// warning listing the letters of the user's own input that cannot print.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { installToolPage, type } from "../../finance/tests/page.mjs";

installToolPage("ar", "letter-cancel");
const read = (module) => JSON.parse(readFileSync(new URL(`../../../site/i18n/${module}/ar.json`, import.meta.url), "utf8"));
Object.assign(globalThis.ORVANE_I18N_MODULE, { _admin: read("_admin"), _adminui: read("_adminui") });
const AR = { ...read("_admin"), ...read("_adminui"), ...read("letter-cancel") };

const { buildForm } = await import("/tools/letter-cancel?v=1");
const { adminEngine, renderDocumentPdf } = await import("/tools/_admin?v=1");
const engine = await adminEngine();

test("an Arabic page previews in Arabic and prints in French, warning about the typed Arabic letters", () => {
  const host = document.createElement("div");
  document.body.append(host);
  const { fields: f, panel } = buildForm(host, engine, { today: "2026-01-10", loadProfile: async () => null });
  type(f.senderName, "كريم العلوي");
  type(f.recipientName, "Maroc Télécom");
  type(f.sent, "2026-01-31");
  type(f.noticeAmount, "1");
  const shown = panel.preview.textContent;
  assert.match(shown, new RegExp(AR.salutation));
  assert.match(shown, /كريم العلوي/);
  assert.ok(shown.trimEnd().endsWith(AR.mention.slice(-20)), "the notice ends the preview, in Arabic");
  assert.equal(host.querySelector(".admin-french").textContent, AR.pdfInFrench);
  const warning = host.querySelector(".admin-lost").textContent;
  assert.ok(warning.startsWith(AR.lost.slice(0, 20)), warning);
  assert.match(warning, /ك ر ي م ا ل ع و/);

  const doc = panel.current();
  assert.equal(doc.pdf.pageWord, "page");
  const made = renderDocumentPdf(engine, doc.pdf);
  const dir = mkdtempSync(join(tmpdir(), "letter-ar-"));
  try {
    writeFileSync(join(dir, "l.pdf"), made.bytes);
    const text = execFileSync("pdftotext", ["-enc", "UTF-8", join(dir, "l.pdf"), "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
    assert.match(text, /Madame, Monsieur,/);
    assert.match(text, /cette résiliation prendra effet le 28 février 2026\./);
    assert.match(text, /\bMaroc\b/);
    const afterNotice = text.split("conséquences juridiques ou financières.");
    assert.equal(afterNotice.length, 2, "the French notice prints");
    assert.match(afterNotice[1], /^[?\s]*$/, "nothing but the footer (the sender's Arabic name) after it");
    assert.doesNotMatch(text, /[\u0600-\u06ff]/, "no Arabic glyph is asked of the standard fonts");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
