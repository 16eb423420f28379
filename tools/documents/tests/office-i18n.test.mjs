// Office messages and the names written into files, in the page's language:
// the dictionary the page loads (site/i18n/_ooxml/<lang>.json) swapped in as
// /i18n-modules/<lang> would define it, the French sentence where a key is
// missing, and a tool's own wording first.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, test } from "node:test";

import { fill } from "/tools/_ui?v=1";
import { documents } from "/tools/_documents?v=1";
import { FR as MODULE_FR, phraseNonLu, readDocx, readPptxText, readXlsx, readZip, writePptx, writeXlsx, writeZip } from "/tools/_ooxml?v=1";
import { ENGINE_FRENCH } from "../../../tests/harness/engine-messages.mjs";

// _ooxml's whole French table as the site build assembles it: the module's
// own labels and the engine's messages (the common and Office tables).
const FR = { ...ENGINE_FRENCH._ooxml, ...MODULE_FR };

const LANGUAGES = ["en", "es", "pt", "de", "ar"];
const dictionary = (lang) => JSON.parse(readFileSync(new URL(`../../../site/i18n/_ooxml/${lang}.json`, import.meta.url), "utf8"));
const dir = mkdtempSync(join(tmpdir(), "orvane-office-i18n-"));
after(() => rmSync(dir, { recursive: true, force: true }));
afterEach(() => {
  delete globalThis.ORVANE_I18N_MODULE;
  delete globalThis.document;
});

const WORKBOOK_NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';
const SHEET_NS = `${WORKBOOK_NS} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"`;

// Central directory record of the first entry (its method at +10, CRC at +16).
function centralRecord(zip) {
  for (let at = zip.length - 22; at >= 0; at--) {
    if (zip[at] === 0x50 && zip[at + 1] === 0x4b && zip[at + 2] === 1 && zip[at + 3] === 2) return at;
  }
  throw new Error("no central directory");
}

// Files that fail, one per error code the Office readers raise.
async function brokenFiles() {
  const docx = await writeZip([{ name: "word/document.xml", data: "<w:document/>" }]);
  const noSheetPart = await writeZip([{ name: "xl/workbook.xml", data: `<workbook ${SHEET_NS}><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>` }]);
  const method = await writeZip([{ name: "xl/workbook.xml", data: "<workbook/>" }]);
  method[centralRecord(method) + 10] = 12;
  const emptyZip = new Uint8Array(22);
  emptyZip.set([0x50, 0x4b, 5, 6]);
  return [
    ["zipTooSmall", () => readXlsx(new Uint8Array(10))],
    ["notZip", () => readXlsx(new Uint8Array(100).fill(120))],
    ["emptyArchive", () => readXlsx(emptyZip)],
    ["notWorkbook", () => readXlsx(docx)],
    ["noReadableSheet", () => readXlsx(noSheetPart)],
    ["notDocument", () => readDocx(noSheetPart)],
    ["compressionUnsupported", () => readXlsx(method)],
  ];
}

async function failure(attempt) {
  try {
    await attempt();
  } catch (error) {
    return error;
  }
  assert.fail("no error");
}

const ABSENT = { revisions: 2, images: 1, charts: 3, comments: true, sections: 2 };
function expectedPhrase(T) {
  const items = [fill(T.pendingRevisionMany, { count: 2 }), T.comments, T.embeddedImageOne, fill(T.chartMany, { count: 3 }), T.layoutSections];
  return fill(T.missingDocumentFeatures, { items: items.join(T.listSeparator) });
}

// What the writers name: an untitled slide, its text boxes, the blank layout, an unnamed sheet (written and read).
async function writtenNames() {
  const deck = await writePptx({ slides: [{ bullets: ["un"] }] });
  const parts = await readZip(deck);
  const slideXml = new TextDecoder().decode(parts.get("ppt/slides/slide1.xml"));
  const layoutXml = new TextDecoder().decode(parts.get("ppt/slideLayouts/slideLayout1.xml"));
  const book = await writeXlsx({ sheets: [{ name: "", rows: [[1]] }, { name: "Données", rows: [[2]] }] });
  const unnamed = await writeZip([
    { name: "xl/workbook.xml", data: `<workbook ${SHEET_NS}><sheets><sheet sheetId="1" r:id="rId1"/></sheets></workbook>` },
    { name: "xl/_rels/workbook.xml.rels", data: '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' },
    { name: "xl/worksheets/sheet1.xml", data: `<worksheet ${WORKBOOK_NS}><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>` },
  ]);
  return {
    slideTitle: (await readPptxText(deck))[0][0],
    textBox: /<p:cNvPr id="2" name="([^"]*)"/.exec(slideXml)[1],
    layout: /<p:cSld name="([^"]*)"/.exec(layoutXml)[1],
    writtenSheets: (await readXlsx(book)).sheets.map((s) => s.name),
    readSheet: (await readXlsx(unnamed)).sheets[0].name,
    parts: { ...Object.fromEntries(parts), ...Object.fromEntries(await readZip(book)) },
  };
}

test("French: the page shows the engine's sentences, filled, and the build's French table holds them", async () => {
  for (const [code, attempt] of await brokenFiles()) {
    const error = await failure(attempt);
    assert.equal(error.code, code);
    assert.equal(error.message, fill(FR[code], error.params), code);
  }
  // The engine's own French (the command line's) and the page's French table give the same report.
  assert.equal(documents.callText("orvane_documents_office_phrase", ABSENT, {}), phraseNonLu(ABSENT));
  assert.equal(phraseNonLu(ABSENT), expectedPhrase(FR));
  const names = await writtenNames();
  assert.deepEqual(
    [names.slideTitle, names.textBox, names.layout, names.writtenSheets, names.readSheet],
    ["Diapositive 1", "Zone 2", "Vierge", ["Feuille1", "Données"], "Feuille1"],
  );
});

test("each language's dictionary: messages, report and the names written into files", async () => {
  for (const lang of LANGUAGES) {
    const T = dictionary(lang);
    assert.deepEqual(Object.keys(T).sort(), Object.keys(FR).sort(), `${lang} has every key`);
    globalThis.ORVANE_I18N_MODULE = { _ooxml: T };
    for (const [code, attempt] of await brokenFiles()) {
      const error = await failure(attempt);
      assert.equal(error.code, code);
      assert.equal(error.message, fill(T[code], error.params), `${lang} ${code}`);
      assert.notEqual(error.message, fill(FR[code], error.params), `${lang} ${code} is translated`);
    }
    assert.equal(phraseNonLu(ABSENT), expectedPhrase(T), lang);
    const names = await writtenNames();
    const sheet1 = fill(T.defaultSheet, { index: 1 });
    assert.deepEqual(
      [names.slideTitle, names.textBox, names.layout, names.writtenSheets, names.readSheet],
      [fill(T.defaultSlide, { index: 1 }), fill(T.textBoxName, { index: 2 }), T.blankLayout, [sheet1, "Données"], sheet1],
      lang,
    );
    // The translated names keep every part well-formed.
    const files = [];
    for (const [name, bytes] of Object.entries(names.parts)) {
      if (!name.endsWith(".xml") && !name.endsWith(".rels")) continue;
      const path = join(dir, `${lang}-${files.length}.xml`);
      writeFileSync(path, bytes);
      files.push(path);
    }
    assert.doesNotThrow(() => execFileSync("xmllint", ["--noout", ...files], { stdio: "pipe" }), lang);
  }
});

test("a key the dictionary lacks falls back to French; the current tool's wording comes first", async () => {
  const { notWorkbook, defaultSlide, ...rest } = dictionary("de");
  globalThis.ORVANE_I18N_MODULE = { _ooxml: rest };
  const [, notWorkbookAttempt] = (await brokenFiles()).find(([code]) => code === "notWorkbook");
  assert.equal((await failure(notWorkbookAttempt)).message, FR.notWorkbook);
  assert.equal((await writtenNames()).slideTitle, "Diapositive 1");
  assert.equal((await failure(() => readXlsx(new Uint8Array(10)))).message, rest.zipTooSmall);

  // A tool whose own section rewords a message (the page's tool host names it).
  globalThis.document = { getElementById: (id) => (id === "tool" ? { getAttribute: () => "spreadsheet-editor" } : null) };
  globalThis.ORVANE_I18N_MODULE = { "spreadsheet-editor": { notWorkbook: "Bitte eine Excel-Arbeitsmappe wählen." }, _ooxml: dictionary("de") };
  assert.equal((await failure(notWorkbookAttempt)).message, "Bitte eine Excel-Arbeitsmappe wählen.");
  assert.equal((await failure(() => readXlsx(new Uint8Array(10)))).message, dictionary("de").zipTooSmall);
});
