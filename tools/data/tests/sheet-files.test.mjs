// A workbook saved by the editor's engine through the wasm build, read by npm
// exceljs (a reader that does not recalculate): formulas in the file format's
// English with their computed values, types, number formats, the frozen row
// and the column widths.
import assert from "node:assert/strict";
import { test } from "node:test";

import ExcelJS from "exceljs";

import { SheetModel } from "/tools/_sheet?v=1";

test("exceljs reads the values, formulas, formats, frozen row and widths", async () => {
  const raw = [
    ["Poste", "Montant", "Échéance", "Code", "Payé"],
    ["Développement", "5760", "46232", "0123", "=VRAI"],
    ["Hébergement", "3000", "=C2+30", "0456", "=OU(B3>1;FAUX)"],
    ["Total", "=SOMME(B2:B3)", "", "", "=SI(ESTNUM(B9/0);1;2)"],
  ];
  const model = SheetModel.open(raw, { columns: 16, locale: "fr", clock: { today: 46232, now: 46232.5, seed: 1 } });
  let bytes;
  try {
    const formats = ["auto", "money", "date", "text", "auto"];
    bytes = model.saveXlsx({ formats, widths: [30, 0, 12], bold: true, sheetName: "Suivi", created: "2026-07-29T12:00:00Z" });
  } finally {
    model.free();
  }
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(Buffer.from(bytes));
  const sheet = book.getWorksheet("Suivi");
  assert.ok(sheet);
  assert.deepEqual(sheet.getCell("B4").value, { formula: "SUM(B2:B3)", result: 8760 });
  assert.deepEqual(sheet.getCell("E2").value, { formula: "TRUE", result: true });
  // (exceljs drops a cached result that is false or 0 when it copies a cell: these are true and 2.)
  assert.deepEqual(sheet.getCell("E3").value, { formula: "OR(B3>1,FALSE)", result: true });
  assert.deepEqual(sheet.getCell("E4").value, { formula: "IF(ISNUMBER(B9/0),1,2)", result: 2 });
  // A date column: the value is a date, and a formula's result too.
  assert.ok(sheet.getCell("C2").value instanceof Date);
  assert.equal(sheet.getCell("C2").value.toISOString().slice(0, 10), "2026-07-29");
  assert.equal(sheet.getCell("C3").value.formula, "C2+30");
  assert.equal(sheet.getCell("C3").value.result.toISOString().slice(0, 10), "2026-08-28");
  assert.equal(sheet.getCell("D2").value, "0123");
  assert.equal(sheet.getCell("B2").value, 5760);
  assert.match(sheet.getCell("B2").numFmt, /€/);
  assert.equal(sheet.getCell("A1").font?.bold, true);
  assert.deepEqual(sheet.views.map(({ state, ySplit, topLeftCell }) => ({ state, ySplit, topLeftCell })), [{ state: "frozen", ySplit: 1, topLeftCell: "A2" }]);
  assert.deepEqual([1, 2, 3].map((c) => sheet.getColumn(c).width), [30, 14, 12]);
});
