// The organisation chart through the wasm build: its SVG read by xmllint and
// rsvg-convert, its geometry checked from the SVG alone (no two boxes
// intersect, each parent centred over its children), its PDF by qpdf and
// pdftotext, and the warning before a PDF that would print "?".
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { loadEngine } from "/tools/_engine?v=1";
import { FR, OrgChartError, chartPdf, defaults, drawChart, fileStem, pdfWarning } from "/tools/org-chart?v=1";

const engine = await loadEngine("data", OrgChartError);
const dir = mkdtempSync(join(tmpdir(), "orvane-org-"));
after(() => rmSync(dir, { recursive: true, force: true }));
const labels = (lang) => ({ ...FR, ...JSON.parse(readFileSync(new URL(`../../../site/i18n/org-chart/${lang}.json`, import.meta.url), "utf8")) });
const translator = (table) => (key) => table[key];

// Boxes (the white rounded rectangles) and connectors (paths) as the SVG gives them.
function geometry(svg) {
  const boxes = [...svg.matchAll(/<rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)" rx="9"/g)].map((m) => m.slice(1, 5).map(Number));
  const wires = [...svg.matchAll(/<path d="M([\d.]+) ([\d.]+)(?: L[\d.]+ [\d.]+)* L([\d.]+) ([\d.]+)"/g)].map((m) => m.slice(1, 5).map(Number));
  return { boxes, wires };
}

function checkGeometry(svg, horizontal, expectedWires, label) {
  const { boxes, wires } = geometry(svg);
  assert.ok(boxes.length > 0, label);
  for (let a = 0; a < boxes.length; a++) {
    for (let b = a + 1; b < boxes.length; b++) {
      const [ax, ay, aw, ah] = boxes[a];
      const [bx, by, bw, bh] = boxes[b];
      const apart = ax + aw <= bx || bx + bw <= ax || ay + ah <= by || by + bh <= ay;
      assert.ok(apart, `${label}: boxes ${a} and ${b} intersect`);
    }
  }
  // Each wire leaves the middle of its parent's edge and reaches the middle of
  // its child's: the parent's centre line is the mean of its first and last child's.
  const across = (box) => (horizontal ? box[1] + box[3] / 2 : box[0] + box[2] / 2);
  const boxAt = (x, y) => boxes.find(([bx, by, bw, bh]) => (horizontal ? Math.abs(bx + bw - x) < 0.01 && Math.abs(by + bh / 2 - y) < 0.01 : Math.abs(bx + bw / 2 - x) < 0.01 && Math.abs(by + bh - y) < 0.01));
  const childAt = (x, y) => boxes.find(([bx, by, bw, bh]) => (horizontal ? Math.abs(bx - x) < 0.01 && Math.abs(by + bh / 2 - y) < 0.01 : Math.abs(bx + bw / 2 - x) < 0.01 && Math.abs(by - y) < 0.01));
  const children = new Map();
  for (const [x1, y1, x2, y2] of wires) {
    const parent = boxAt(x1, y1);
    const child = childAt(x2, y2);
    assert.ok(parent && child, `${label}: a connector joins no boxes`);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(child);
  }
  assert.equal(wires.length, expectedWires, label);
  for (const [parent, kids] of children) {
    const centres = kids.map(across);
    assert.ok(Math.abs(across(parent) - (Math.min(...centres) + Math.max(...centres)) / 2) < 0.011, `${label}: a parent is off-centre`);
  }
}

function deepOutline(count) {
  let depth = 0;
  const lines = [];
  for (let i = 0; i < count; i++) {
    depth = Math.max(0, Math.min(depth + ((i * 7919) % 3) - 1, 9));
    lines.push("  ".repeat(depth) + `Poste ${i} | rôle ${i}`);
  }
  return lines.join("\n");
}

test("the charts' SVG is well-formed, renders, and its boxes neither overlap nor leave their parents off-centre", () => {
  const T = translator(FR);
  const cases = [
    ["example", defaults(T).outline, {}],
    ["example left to right", defaults(T).outline, { horizontal: true }],
    ["skipped levels and two roots", "A\n      B\n  C\n    D\n    E\nF\n  G", { gapX: 6 }],
    ["120 boxes", deepOutline(120), { boxWidth: 90, gapX: 6 }],
    ["120 boxes left to right", deepOutline(120), { horizontal: true, boxHeight: 40, gapY: 16 }],
  ];
  for (const [label, outline, extra] of cases) {
    const settings = { ...defaults(T).settings, ...extra };
    const chart = drawChart(engine, outline, settings, T);
    const path = join(dir, "chart.svg");
    writeFileSync(path, chart.svg);
    execFileSync("xmllint", ["--noout", path], { stdio: "pipe" });
    execFileSync("rsvg-convert", ["-o", join(dir, "chart.png"), path], { stdio: "pipe" });
    const png = readFileSync(join(dir, "chart.png"));
    assert.ok(Math.abs(png.readUInt32BE(16) - chart.width) <= 1, label);
    checkGeometry(chart.svg, Boolean(extra.horizontal), chart.nodes - chart.roots, label);
  }
});

test("the example's figures, and a parent with three leaves sits over the middle one", () => {
  const T = translator(FR);
  const chart = drawChart(engine, defaults(T).outline, defaults(T).settings, T);
  assert.deepEqual([chart.nodes, chart.roots, chart.levels, chart.leaves], [15, 1, 3, 10]);
  const three = geometry(drawChart(engine, "P\n  a\n  b\n  c", {}, T).svg).boxes;
  assert.equal(three[0][0], three[2][0]);
});

test("the PDF is one landscape page that qpdf accepts, with the names as text, scaled down only when too wide", () => {
  const T = translator(FR);
  const heights = [];
  for (const outline of [defaults(T).outline, "Direction | Claire\n  Équipe"]) {
    const path = join(dir, "chart.pdf");
    writeFileSync(path, chartPdf(engine, outline, defaults(T).settings, T, Date.UTC(2026, 0, 5), "0123456789abcdef0123456789abcdef"));
    execFileSync("qpdf", ["--check", path], { stdio: "pipe" });
    const info = execFileSync("pdfinfo", [path], { encoding: "utf8" });
    assert.match(info, /Pages:\s+1\n/);
    assert.match(info, /Page size:\s+841\.89 x 595\.28/);
    assert.match(info, new RegExp(`Title:\\s+${FR.exampleTitle}`));
    const bbox = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
    const word = bbox.match(/<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Direction/);
    assert.ok(word, bbox);
    heights.push(Number(word[2]) - Number(word[1]));
  }
  // The example (2,243 points wide) is drawn at about 0.36 of its size: its
  // names fall to the 5.5-point floor; the small chart keeps 11.5 points.
  assert.ok(Math.abs(heights[0] / heights[1] - 5.5 / 11.5) < 0.02, heights.join(" "));
});

test("names the PDF cannot print are announced before the PDF, on the Arabic page's own example", () => {
  const T = translator(labels("ar"));
  const chart = drawChart(engine, defaults(T).outline, defaults(T).settings, T);
  const warning = pdfWarning(chart, T);
  assert.ok(warning !== null);
  assert.ok(chart.unprintable.length > 0 && chart.unprintable.length <= 12);
  assert.ok(warning.includes(chart.unprintable[0]));
  const french = translator(FR);
  assert.equal(pdfWarning(drawChart(engine, defaults(french).outline, defaults(french).settings, french), french), null);
});

test("exported file names", () => {
  const T = translator(FR);
  assert.equal(fileStem(" Équipe R&D / 2026 : plan? ", T), "Équipe-R&D---2026---plan-");
  assert.equal(fileStem("   ", T), "organigramme");
  assert.equal(fileStem("é".repeat(80), T), "é".repeat(60));
});

test("an outline past the bound gets the engine's sentence, not a crash", () => {
  const T = translator(FR);
  assert.throws(() => drawChart(engine, "x\n".repeat(10001), {}, T), (error) => error instanceof OrgChartError && error.code === "outlineTooLarge");
});
