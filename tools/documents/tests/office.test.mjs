// Office files through the wasm build: the helpers, the LibreOffice-made
// corpus read as LibreOffice exports it, and what we write checked by
// LibreOffice, openpyxl, python-docx and xmllint.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import {
  cellRef, colIndex, colName, dateToSerial, isoDate, parseCsv, parseRef, phraseNonLu, readDocx, readPptxText,
  readXlsx, readZip, S, serialToDate, writeDocx, writePptx, writeXlsx, OoxmlError,
} from "/tools/_ooxml?v=1";

const FIXTURES = new URL("../../../tests/fixtures/office/", import.meta.url);
const fixture = (name) => readFileSync(new URL(name, FIXTURES));
const dir = mkdtempSync(join(tmpdir(), "orvane-office-"));
after(() => rmSync(dir, { recursive: true, force: true }));
// Debian's python with python3-openpyxl and python3-docx, not the first on PATH.
const PYTHON = "/usr/bin/python3";
const soffice = (...args) =>
  execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", ...args], { cwd: dir, stdio: "pipe" });

test("references and serial dates", () => {
  assert.deepEqual([0, 25, 26, 16383, -2, 3.7].map(colName), ["A", "Z", "AA", "XFD", "A", "D"]);
  assert.deepEqual(["A", "xfd", "", "B7"].map(colIndex), [0, 16383, -1, 1]);
  assert.equal(cellRef(0, 0), "A1");
  assert.deepEqual(parseRef(" $C$10 "), { r: 9, c: 2 });
  assert.deepEqual(["ABCD1", "A0", "A1B", ""].map(parseRef), [null, null, null, null]);
  assert.deepEqual([59, 60, 61].map((n) => isoDate(serialToDate(n))), ["1900-02-28", "1900-02-28", "1900-03-01"]);
  assert.equal(dateToSerial("1900-03-01"), 61);
  assert.equal(dateToSerial("2026-07-29"), 46232);
  assert.equal(dateToSerial(new Date(Date.UTC(2026, 6, 29))), 46232);
  assert.equal(dateToSerial("2026-07-29T18:00:00"), 46232.75);
  assert.equal(dateToSerial("2026-02-30"), null);
});

test("the LibreOffice workbook reads as LibreOffice exports it", async () => {
  const book = await readXlsx(fixture("calc.xlsx"));
  assert.deepEqual(book.sheets.map((s) => s.name), ["Valeurs", "Large", "Trous"]);
  for (const sheet of book.sheets) {
    const expected = parseCsv(readFileSync(new URL(`calc-${sheet.name}.csv`, FIXTURES), "utf8"), ",");
    const width = Math.max(...expected.map((r) => r.length));
    const got = [];
    for (let r = 0; r < expected.length; r++) {
      const row = [];
      for (let c = 0; c < width; c++) {
        const cell = sheet.rows[r]?.[c] ?? null;
        let text = "";
        if (cell && cell.v !== null) {
          if (cell.fmt === "duration") {
            // LibreOffice shows a duration as [h]:mm:ss; we keep the number of days.
            const s = Math.round(cell.v * 86400);
            text = `${Math.floor(s / 3600)}:${String(Math.floor(s / 60) % 60).padStart(2, "0")}:${String(s % 60).padStart(2, "0")}`;
          } else if (cell.t === "b") text = cell.v ? "TRUE" : "FALSE";
          else if (cell.t === "d") text = String(cell.v).replace("T", " ");
          else text = String(cell.v);
        }
        row.push(text);
      }
      got.push(row);
    }
    // The CSV reader drops blank rows; so does this comparison.
    assert.deepEqual(got.filter((r) => r.some((v) => v !== "") || width === 0), expected.filter((r) => r.some((v) => v !== "")).map((r) => [...r, ...Array(width - r.length).fill("")]), sheet.name);
  }
  const values = book.sheets[0];
  assert.deepEqual([values.rows[1][1].fmt, values.rows[1][2].fmt, values.rows[1][3].fmt, values.rows[1][4].fmt], ["date", "time", "datetime", "duration"]);
  assert.equal(values.rows[4][2].f, "LOG10(A5)");
  assert.deepEqual(values.merges, ["C3:D3"]);
});

test("the LibreOffice document: structure, revisions and what is lost", async () => {
  const doc = await readDocx(fixture("writer.docx"));
  assert.deepEqual(doc.blocks.map((b) => b.type), ["h1", "h2", "h3", "p", "li", "li", "ol", "ol", "table", "p", "p"]);
  assert.equal(doc.blocks[3].runs.map((r) => r.text).join(""), "Texte gardé ajouté.");
  assert.deepEqual(doc.blocks[8].rows, [["Nom", "Total"], ["a", "12"]]);
  assert.equal(doc.absent.revisions, 2);
  assert.equal(doc.absent.images, 1);
  assert.equal(doc.absent.charts, 1);
  assert.equal(
    phraseNonLu(doc.absent),
    "Ce document contient 2 révisions en attente, des commentaires, une image, un graphique. Cet éditeur reprend le texte et sa structure : ce qui précède ne sera pas dans le fichier que vous téléchargerez. Gardez l'original.",
  );
  assert.equal(phraseNonLu({ revisions: 0, sections: 1 }), null);
  assert.deepEqual(await readPptxText(fixture("impress.pptx")), [["Premier titre", "ligne A", "ligne B"], ["Deuxième"]]);
});

test("format and archive errors carry their French message", async () => {
  const onlyDoc = await writeDocx({ blocks: ["x"] });
  await assert.rejects(readXlsx(onlyDoc), (e) => e instanceof OoxmlError && e.code === "notWorkbook" && e.message === "Ce fichier n'est pas un classeur .xlsx (partie xl/workbook.xml absente).");
  await assert.rejects(readDocx(await writeXlsx({ sheets: [] })), (e) => e.code === "notDocument" && e.message === "Ce fichier n'est pas un document .docx (partie word/document.xml absente).");
  await assert.rejects(readXlsx(new Uint8Array(10)), (e) => e instanceof OoxmlError && e.code === "zipTooSmall");
});

test("what we write opens in LibreOffice, openpyxl and python-docx with the same values", async () => {
  const book = {
    title: "Essai",
    cachedValues: true,
    sheets: [
      {
        name: "Q1/Q2: bilan [final]",
        freeze: "A2",
        cols: [18, { w: 9 }],
        merges: ["A6:B6"],
        rows: [
          [{ v: "Libellé", s: S.HEADER }, { v: "Valeur", s: S.HEADER }],
          ["texte", 0.1 + 0.2],
          [new Date(Date.UTC(2026, 6, 29)), { v: 1234.5, s: S.MONEY }],
          [{ v: "2026-07-29T18:00:00", t: "d" }, { v: "06:30:00", t: "d" }],
          [{ v: "=SUM(A1)", t: "s" }, { f: "B2*2", v: 0.6000000000000001 }],
          [true, { v: "#N/A", t: "e" }],
        ],
      },
      { name: "q1 q2  bilan  final ", rows: [] },
      { name: "Loin", rows: (() => { const r = []; r[999] = []; r[999][40] = 7; return r; })() },
    ],
  };
  const xlsx = await writeXlsx(book);
  const back = await readXlsx(xlsx);
  assert.deepEqual(back.sheets.map((s) => s.name), ["Q1 Q2  bilan  final ", "q1 q2  bilan  final  (2)", "Loin"]);
  assert.equal(back.sheets[0].rows[2][0].v, "2026-07-29");
  assert.equal(back.sheets[0].rows[3][0].v, "2026-07-29T18:00:00");
  assert.equal(back.sheets[0].rows[3][1].v, "06:30:00");
  assert.deepEqual(back.sheets[0].rows[4][1], { v: 0.6000000000000001, t: "n", s: 0, fmt: null, f: "B2*2" });
  // Sparse rows: absent rows are holes, absent cells of a present row null.
  const far = back.sheets[2].rows;
  assert.equal(far.length, 1000);
  assert.deepEqual(Object.keys(far), ["999"]);
  assert.deepEqual(far[999], [...Array(40).fill(null), { v: 7, t: "n", s: 0, fmt: null }]);

  const docx = await writeDocx({
    title: "Doc",
    blocks: [
      { type: "title", runs: [{ text: "Titre" }] },
      { type: "h1", runs: [{ text: "Partie" }] },
      { type: "li", runs: [{ text: "puce" }] },
      { type: "ol", runs: [{ text: "numéro" }] },
      { type: "p", runs: [{ text: "gras\nligne", b: true, color: "16A07D", size: 12 }], align: "justify" },
      { type: "table", header: true, rows: [["Nom", "Total"], ["a", "1"]] },
      { type: "pagebreak" },
      "fin",
    ],
  });
  const pptx = await writePptx({ title: "Deck", slides: [{ cover: true, title: "Bonjour", subtitle: "sous-titre" }, { title: "Points", bullets: ["1", "2", "3", "4", "5", "6", "7"] }] });
  writeFileSync(join(dir, "out.xlsx"), xlsx);
  writeFileSync(join(dir, "out.docx"), docx);
  writeFileSync(join(dir, "out.pptx"), pptx);

  // Every XML part is well-formed.
  for (const [file, bytes] of [["xlsx", xlsx], ["docx", docx], ["pptx", pptx]]) {
    for (const [name, data] of await readZip(bytes)) {
      const path = join(dir, "part.xml");
      writeFileSync(path, data);
      assert.doesNotThrow(() => execFileSync("xmllint", ["--noout", path], { stdio: "pipe" }), `${file} ${name}`);
    }
  }

  // openpyxl and python-docx load them; openpyxl sees the values and the cached formula result.
  const py = execFileSync(PYTHON, ["-c", `
import openpyxl, docx, json, sys
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
values = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
d = docx.Document(sys.argv[2])
print(json.dumps({"sheets": wb.sheetnames, "a3": ws["A3"].value.isoformat(), "a4": ws["A4"].value.isoformat(), "b4": ws["B4"].value.isoformat(),
  "b5f": ws["B5"].value, "b5": values["B5"].value, "a5": ws["A5"].value, "freeze": ws.freeze_panes, "merged": [str(m) for m in ws.merged_cells.ranges],
  "title": wb.properties.title, "paras": [p.text for p in d.paragraphs], "styles": [p.style.name for p in d.paragraphs], "table": [[c.text for c in r.cells] for r in d.tables[0].rows]}))
`, join(dir, "out.xlsx"), join(dir, "out.docx")]);
  const seen = JSON.parse(py);
  assert.deepEqual(seen.sheets, ["Q1 Q2  bilan  final ", "q1 q2  bilan  final  (2)", "Loin"]);
  assert.equal(seen.a3, "2026-07-29T00:00:00");
  assert.equal(seen.a4, "2026-07-29T18:00:00");
  assert.equal(seen.b4, "06:30:00");
  assert.equal(seen.b5f, "=B2*2");
  assert.equal(seen.b5, 0.6000000000000001);
  assert.equal(seen.a5, "=SUM(A1)");
  assert.equal(seen.freeze, "A2");
  assert.deepEqual(seen.merged, ["A6:B6"]);
  assert.equal(seen.title, "Essai");
  assert.deepEqual(seen.paras, ["Titre", "Partie", "puce", "numéro", "gras\nligne", "\n", "fin"]);
  assert.deepEqual(seen.styles.slice(0, 4), ["Title", "Heading 1", "List Paragraph", "List Paragraph"]);
  assert.deepEqual(seen.table, [["Nom", "Total"], ["a", "1"]]);

  // LibreOffice opens all three and converts them back with the same values.
  soffice("--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1", "out.xlsx");
  const csv = readFileSync(join(dir, "out-Q1 Q2  bilan  final .csv"), "utf8");
  assert.deepEqual(parseCsv(csv, ","), [
    ["Libellé", "Valeur"],
    ["texte", "0.3"],
    ["7/29/2026", "1,234.50 €"],
    ["7/29/2026 18:00", "6:30:00"],
    ["=SUM(A1)", "0.6"],
    ["TRUE", "#N/A"],
  ]);
  soffice("--convert-to", "txt:Text (encoded):UTF8", "out.docx");
  assert.equal(readFileSync(join(dir, "out.txt"), "utf8").replace(/^\uFEFF/, "").split(/\r?\n/).map((l) => l.trim()).filter(Boolean).join("|"), "Titre|Partie|• puce|1. numéro|gras|ligne|Nom|Total|a|1|fin");
  soffice("--convert-to", "pdf", "out.pptx");
  assert.ok(readdirSync(dir).includes("out.pdf"));
});
