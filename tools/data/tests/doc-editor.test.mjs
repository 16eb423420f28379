// The word processor's pure parts in a DOM: the editing area turned into
// document blocks (a pasted fragment, a round trip through the area), the
// LibreOffice-made document's missing-features note, and what it saves read
// back by pandoc, python-docx and LibreOffice.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { installToolPage } from "../../finance/tests/page.mjs";

installToolPage("fr", "doc-editor-test"); // a DOM without the tool's host: the page is not built
const { FR, areaBlocks, blockNodes, blocksText, docName, missingNote, sampleBlocks, textCounts, titleOfFile } = await import("/tools/doc-editor?v=1");
const { readDocx, writeDocx } = await import("/tools/_ooxml?v=1");
const { tr } = await import("/tools/_ui?v=1");

const T = tr("doc-editor", FR);
const EN = JSON.parse(readFileSync(new URL("../../../site/i18n/doc-editor/en.json", import.meta.url), "utf8"));
const TEN = (key) => EN[key] ?? FR[key];
const dir = mkdtempSync(join(tmpdir(), "orvane-doc-editor-"));
after(() => rmSync(dir, { recursive: true, force: true }));
const PYTHON = "/usr/bin/python3"; // Debian's, with python3-docx
const soffice = (...args) => execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", ...args], { cwd: dir, stdio: "pipe" });

function area(html) {
  const node = document.createElement("div");
  node.innerHTML = html;
  return node;
}

test("a pasted fragment becomes blocks: headings 4–6 as level 3, marks from elements and styles, tables, rules, quotes", () => {
  const cases = [
    ["<h5 style='text-align:center'>Annexe</h5>", [{ type: "h3", runs: [{ text: "Annexe" }] }]],
    ["<h2 style='text-align:end'>Prix</h2>", [{ type: "h2", align: "right", runs: [{ text: "Prix" }] }]],
    [
      "<p style='text-align:justify'>a <b>b</b> <span style='font-weight:700'>c</span> <span style='font-weight:500'>d</span> <em>e</em> <ins>f</ins> <code>g</code> h&nbsp;i<br><br></p>",
      [{
        type: "p", align: "justify",
        runs: [{ text: "a " }, { text: "b", b: true }, { text: " " }, { text: "c", b: true }, { text: " d " }, { text: "e", i: true }, { text: " " }, { text: "f", u: true }, { text: " " }, { text: "g", mono: true }, { text: " h i" }],
      }],
    ],
    ["<p>un<br>deux</p><p>trois\nquatre\n</p>", [
      { type: "p", runs: [{ text: "un" }, { text: "\n" }, { text: "deux" }] }, { type: "p", runs: [{ text: "trois" }, { text: "\n" }, { text: "quatre" }] },
    ]],
    ["<ol><li>un</li><li style='text-align:start'>deux</li></ol><ul><li><strong>trois</strong></li></ul>", [
      { type: "ol", runs: [{ text: "un" }] }, { type: "ol", align: "left", runs: [{ text: "deux" }] }, { type: "li", runs: [{ text: "trois", b: true }] },
    ]],
    ["<table><thead><tr><th>Poste</th><th> Montant </th></tr></thead><tbody><tr><td>Hébergement</td><td>300,00&nbsp;€</td></tr><tr></tr></tbody></table>", [
      { type: "table", header: true, rows: [["Poste", "Montant"], ["Hébergement", "300,00 €"]] },
    ]],
    ["<table><tr><td>a</td></tr></table><table><tr></tr></table>", [{ type: "table", rows: [["a"]] }]],
    ["<hr><br><blockquote>cité</blockquote>texte nu", [
      { type: "p", align: "center", runs: [{ text: "———" }] }, { type: "p", runs: [{ text: "cité", i: true }] }, { type: "p", runs: [{ text: "texte nu" }] },
    ]],
    ["<div><p>dans</p><div><h1>une division</h1></div></div><section><span>autre</span></section>", [
      { type: "p", runs: [{ text: "dans" }] }, { type: "h1", runs: [{ text: "une division" }] }, { type: "p", runs: [{ text: "autre" }] },
    ]],
    ["", [{ type: "p", runs: [] }]],
    ["  \n ", [{ type: "p", runs: [] }]],
  ];
  for (const [html, blocks] of cases) assert.deepEqual(areaBlocks(area(html)), blocks, html);
});

test("blocks shown in the area come back unchanged: lists grouped, tables marked with their header, runs and breaks kept", () => {
  const blocks = [
    { type: "h1", runs: [{ text: "Titre" }] },
    { type: "p", align: "center", runs: [{ text: "gras", b: true }, { text: " et " }, { text: "tout", b: true, i: true, u: true }] },
    { type: "li", runs: [{ text: "a" }] },
    { type: "li", runs: [{ text: "b" }] },
    { type: "ol", runs: [{ text: "c" }] },
    { type: "p", runs: [{ text: "ligne" }, { text: "\n" }, { text: "suivante\tcolonne" }] },
    { type: "table", header: true, rows: [["x", "y"], ["1", "2"]] },
    { type: "h3", runs: [{ text: "Fin" }] },
  ];
  const node = area("");
  node.append(...blockNodes(blocks));
  assert.deepEqual([...node.children].map((c) => c.tagName), ["H1", "P", "UL", "OL", "P", "TABLE", "H3"]);
  assert.equal(node.querySelector("ul").children.length, 2);
  assert.equal(node.querySelector("table thead th").textContent, "x", "the first row is the header, shown bold");
  assert.deepEqual(areaBlocks(node), blocks);
});

test("the LibreOffice-made document names its comment, image, chart and tracked changes on opening, and the saved file has none", async () => {
  const doc = await readDocx(readFileSync(new URL("../../../tests/fixtures/office/writer.docx", import.meta.url)));
  const note = missingNote(doc.absent, T);
  assert.match(note, /^Ce document contient .*\. L’éditeur reprend son texte et sa structure ; les éléments précédents ne figureront pas dans le fichier téléchargé\. Conservez l’original\.$/);
  for (const item of ["révisions en attente", "des commentaires", "une image", "un graphique"]) assert.ok(note.includes(item), item);
  assert.match(missingNote(doc.absent, TEN), /^This document contains .*comments.*an image/);

  const node = area("");
  node.append(...blockNodes(doc.blocks));
  const saved = await readDocx(await writeDocx({ title: "relu", blocks: areaBlocks(node) }));
  assert.equal(missingNote(saved.absent, T), null);
  assert.equal(saved.text, doc.text, "the text survives the round trip through the area");
  assert.equal(missingNote({ revisions: 0, images: 0, sections: 1 }, T), null);
  assert.equal(missingNote({ revisions: 1, images: 3, links: true, sections: 2 }, T), FR.missingDocumentFeatures.replace("{items}", "une révision en attente, 3 images, des liens, plusieurs sections de mise en page"));
});

test("what the editor saves is read by pandoc, python-docx and LibreOffice with its structure and marks", async () => {
  const blocks = [
    ...sampleBlocks(T),
    { type: "h3", runs: [{ text: "Annexe" }] },
    { type: "ol", runs: [{ text: "premier" }] },
    { type: "ol", runs: [{ text: "second" }] },
    { type: "p", runs: [{ text: "mis en " }, { text: "valeur", i: true }, { text: " et " }, { text: "souligné", u: true }] },
  ];
  const bytes = await writeDocx({ title: "Contrat", blocks });
  writeFileSync(join(dir, "out.docx"), bytes);

  const ast = JSON.parse(execFileSync("pandoc", ["-f", "docx", "-t", "json", "out.docx"], { cwd: dir, encoding: "utf8" }));
  const kinds = ast.blocks.map((b) => (b.t === "Header" ? "H" + b.c[0] : b.t));
  assert.deepEqual(kinds, ["H1", "Para", "H2", "Para", "BulletList", "H2", "Table", "Para", "H3", "OrderedList", "Para"]);
  assert.equal(ast.blocks[4].c.length, 2, "two bullets in one list");
  assert.equal(ast.blocks[9].c[1].length, 2, "two numbered items in one list");
  const inline = JSON.stringify(ast.blocks);
  for (const mark of ["Strong", "Emph", "Underline"]) assert.ok(inline.includes(`"t":"${mark}"`), mark);
  assert.match(inline, /"t":"Strong","c":\[\{"t":"Str","c":"\.docx"\}\]/);

  const python = execFileSync(PYTHON, ["-c", `import docx, sys
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print(p.style.name, "|", p.text, "|", ",".join(r.text for r in p.runs if r.underline))
print("table", len(d.tables[0].rows), d.tables[0].cell(1, 1).text)
print("title", d.core_properties.title)`, join(dir, "out.docx")], { encoding: "utf8" });
  const lines = python.trim().split("\n");
  assert.equal(lines[0], "Heading 1 | Contrat de prestation de services | ");
  assert.ok(lines.includes("List Paragraph | conception et développement des pages | "));
  assert.ok(lines.includes("Heading 3 | Annexe | "));
  assert.ok(lines.includes("Normal | mis en valeur et souligné | souligné"));
  assert.deepEqual(lines.slice(-2), ["table 3 4 500,00 €", "title Contrat"]);

  soffice("--convert-to", "txt:Text (encoded):UTF8", "out.docx");
  const text = readFileSync(join(dir, "out.txt"), "utf8");
  for (const piece of ["Contrat de prestation de services", "Article 2 — Prix", "Fait à ______, le ______.", "second"]) assert.ok(text.includes(piece), piece);
});

test("the text file, the names and the counter", () => {
  const blocks = [
    { type: "h1", runs: [{ text: "Liste" }] },
    { type: "ol", runs: [{ text: "un" }] },
    { type: "ol", runs: [{ text: "deux" }] },
    { type: "ol", runs: [{ text: "trois" }] },
    { type: "li", runs: [{ text: "puce" }] },
    { type: "table", rows: [["a", "b"], ["c", "d"]] },
  ];
  assert.equal(blocksText(blocks), "Liste\n\n1. un\n\n1. deux\n\n1. trois\n\n- puce\n\na\tb\nc\td");
  const names = [
    [["Rapport: 2026/Q1?", "docx"], "Rapport_ 2026_Q1_.docx"],
    [["a\\/:*b", "txt"], "a_b.txt"],
    [["   ", "docx"], "document.docx"],
    [["é".repeat(100), "docx"], "é".repeat(80) + ".docx"],
  ];
  for (const [args, name] of names) assert.equal(docName(...args), name, args[0]);
  assert.equal(titleOfFile("C:\\Mes documents\\Contrat v2.final.docx", "Document"), "Contrat v2.final");
  assert.equal(titleOfFile(".docx", "Document"), "Document");
  assert.equal(titleOfFile("x".repeat(130) + ".docx", "Document"), "x".repeat(120));
  assert.deepEqual(textCounts(""), { words: 0, characters: 0, pages: 1 });
  assert.deepEqual(textCounts("un  deux\ttrois\nquatre"), { words: 4, characters: 17, pages: 1 });
  assert.deepEqual(textCounts("mot ".repeat(501)), { words: 501, characters: 1503, pages: 2 });
});
