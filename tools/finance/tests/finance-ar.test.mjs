// The finance base on an Arabic page: the PDF's frame and notice are in
// English (the standard fonts cannot print Arabic), and the export bar warns,
// naming the characters, before a PDF whose content would print as "?".
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { installToolPage } from "./page.mjs";

installToolPage("ar", "loan-schedule");
const { exportBar, financeEngine, pdfTable } = await import("/tools/_finance?v=1");
const engine = await financeEngine();

const arabic = {
  columns: [{ label: "الرقم", align: "n" }, { label: "Amount (EUR)", align: "n" }],
  rows: [["1", "1.109,20"], ["2", "1.109,20"]],
  title: "جدول استهلاك القرض",
  meta: [["Capital", "200.000,00 €"]],
};
const latin = { ...arabic, columns: [{ label: "No.", align: "n" }, { label: "Amount (EUR)", align: "n" }], title: "Schedule" };

test("the frame and the notice of an Arabic page's PDF are printed in English", () => {
  const pdf = pdfTable(engine, latin);
  assert.deepEqual(pdf.unprintable, []);
  const dir = mkdtempSync(join(tmpdir(), "orvane-ar-"));
  try {
    writeFileSync(join(dir, "t.pdf"), pdf.bytes);
    const text = execFileSync("pdftotext", ["-enc", "UTF-8", join(dir, "t.pdf"), "-"]).toString();
    assert.match(text, /Page 1 \/ 1/);
    assert.match(text, /This calculation is a simulation tool\./);
    assert.match(text, /Orvane — \d{1,2} [A-Z][a-z]+ \d{4}/, "the long date in English");
    assert.ok(!text.includes("?"), text);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  // Each Arabic letter of the title and the column label, once.
  assert.deepEqual(pdfTable(engine, arabic).unprintable.sort(), [...new Set("جدول استهلاك القرض الرقم".replaceAll(" ", ""))].sort());
});

test("the export bar warns before a PDF that would print '?', then downloads on the next click", async () => {
  const made = [];
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => (made.push(blob), "blob:test");
  try {
    const bar = exportBar(engine, () => arabic, { base: "t" });
    document.body.append(bar);
    const [pdfButton] = bar.querySelectorAll("button");
    const status = bar.querySelector("[role=status]");
    pdfButton.dispatchEvent(new window.Event("click"));
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(made.length, 0, "no file on the first click");
    assert.ok(status.textContent.includes("ج"), status.textContent);
    assert.equal(pdfButton.disabled, false);
    pdfButton.dispatchEvent(new window.Event("click"));
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(made.length, 1);
    assert.equal(made[0].type, "application/pdf");
  } finally {
    URL.createObjectURL = createObjectURL;
  }
});
