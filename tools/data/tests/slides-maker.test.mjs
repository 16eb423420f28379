// The slide maker's pure parts: the outline read into slides, the deck and its
// figures, the preview's boxes against the geometry of the written file, and
// the file converted by LibreOffice to PDF (one page per slide, the numbers
// printed where the deck counts them).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { readZip, writePptx } from "/tools/_ooxml?v=1";
import { FR, buildDeck, captions, deckFigures, parseOutline, pptxName, slideBoxes } from "/tools/slides-maker?v=1";

const T = (key) => FR[key];
const dir = mkdtempSync(join(tmpdir(), "orvane-slides-"));
after(() => rmSync(dir, { recursive: true, force: true }));

test("the outline: headings open slides, other lines are bullets, a first plain line is a title", () => {
  const cases = [
    ["Introduction\n- contexte\n\n# Suite\n* un\n• deux\n   trois  ", [
      { title: "Introduction", bullets: ["contexte"] },
      { title: "Suite", bullets: ["un", "deux", "trois"] },
    ]],
    ["- Ouverture\n## Deux\n###Trois\n#### quatre", [
      { title: "Ouverture", bullets: [] },
      { title: "Deux", bullets: [] },
      { title: "Trois", bullets: ["#### quatre"] },
    ]],
    ["\r\n   \r\n# Seule\r\n-\r\n", [{ title: "Seule", bullets: [""] }]],
    ["", []],
  ];
  for (const [outline, slides] of cases) assert.deepEqual(parseOutline(outline), slides, outline);
});

test("the deck: a cover only with a title, the figures and the density warning's count", () => {
  const eight = "# Dense\n" + Array.from({ length: 8 }, (_, i) => "- point " + (i + 1)).join("\n");
  const deck = buildDeck("  Bilan  ", " annuel ", "# Un\n- a\n- b\n" + eight);
  assert.deepEqual(deck[0], { cover: true, title: "Bilan", subtitle: "annuel" });
  assert.deepEqual(deckFigures(deck), { slides: 3, points: 10, minutes: 2, dense: 1 });
  assert.deepEqual(captions(deck, T), ["Couverture", "Diapositive 1 / 2", "Diapositive 2 / 2"]);
  assert.equal(buildDeck("   ", "sous-titre", "# Un").length, 1, "a blank title makes no cover");
  assert.deepEqual(deckFigures(buildDeck("", "", "")), { slides: 0, points: 0, minutes: 0, dense: 0 });
  assert.deepEqual(deckFigures(buildDeck("", "", "# a\n# b")).minutes, 2, "round(1.5)");
});

// Each shape of a slide part: its text and its box in points.
function shapes(xml) {
  return [...xml.matchAll(/<p:sp>([\s\S]*?)<\/p:sp>/g)].map(([, sp]) => {
    const off = /<a:off x="(\d+)" y="(\d+)"\/>/.exec(sp);
    const ext = /<a:ext cx="(\d+)" cy="(\d+)"\/>/.exec(sp);
    const sizes = [...sp.matchAll(/ sz="(\d+)"/g)].map((m) => Number(m[1]) / 100);
    const text = [...sp.matchAll(/<a:t>([^<]*)<\/a:t>/g)].map((m) => m[1]);
    return { x: off[1] / 12700, y: off[2] / 12700, w: ext[1] / 12700, h: ext[2] / 12700, size: sizes[0], text };
  });
}

test("the written deck: the preview's boxes are the file's, numbers count the cover, LibreOffice prints one page per slide", async () => {
  const dense = Array.from({ length: 8 }, (_, i) => "- point " + (i + 1)).join("\n");
  const deck = buildDeck("Bilan", "Exercice 2026", "Introduction\n- contexte\n# Chiffres\n" + dense + "\n# Fin");
  const bytes = await writePptx({ title: "Bilan", slides: deck });
  const parts = await readZip(bytes);
  deck.forEach((slide, i) => {
    const xml = new TextDecoder().decode(parts.get(`ppt/slides/slide${i + 1}.xml`));
    const inFile = shapes(xml).map(({ x, y, w, h }) => [x, y, w, h]).sort();
    const inPreview = slideBoxes(slide, i + 1).map(({ x, y, w, h }) => [x, y, w, h]).sort();
    assert.deepEqual(inPreview, inFile, "slide " + (i + 1));
    const sizes = Object.fromEntries(shapes(xml).filter((s) => s.size).map((s) => [s.text.join("|"), s.size]));
    for (const box of slideBoxes(slide, i + 1).filter((b) => b.kind !== "bar")) {
      assert.equal(sizes[box.kind === "bullets" ? box.lines.join("|") : box.text], box.size, "slide " + (i + 1) + " " + box.kind);
    }
  });
  assert.equal(slideBoxes(deck[2], 3).find((b) => b.kind === "bullets").size, 15, "eight bullets at 15 points");

  writeFileSync(join(dir, "deck.pptx"), bytes);
  execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "pdf", "deck.pptx"], { cwd: dir, stdio: "pipe" });
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", ["deck.pdf"], { cwd: dir, encoding: "utf8" }))[1]);
  assert.equal(pages, deck.length);
  const text = execFileSync("pdftotext", ["-layout", "deck.pdf", "-"], { cwd: dir, encoding: "utf8" }).split("\f");
  assert.match(text[0], /Bilan[\s\S]*Exercice 2026/);
  assert.doesNotMatch(text[0], /\b1\b/, "the cover carries no number");
  for (let n = 2; n <= deck.length; n++) {
    const lines = text[n - 1].trim().split("\n");
    assert.equal(lines.at(-1).trim(), String(n), "slide " + n + " ends with its number");
  }
  assert.match(text[1], /Introduction[\s\S]*contexte/);
});

test("file names", () => {
  const cases = [
    ["Bilan: T1/T2 <final>", "Bilan_ T1_T2 _final_.pptx"],
    ["", "presentation.pptx"],
    ["a||b", "a_b.pptx"],
    ["x".repeat(90), "x".repeat(70) + ".pptx"],
  ];
  for (const [title, name] of cases) assert.equal(pptxName(title), name, title);
});
