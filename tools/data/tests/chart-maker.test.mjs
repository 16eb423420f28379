// The chart engine through the real wasm build: its SVG checked by xmllint
// and drawn by rsvg-convert, whose pixels (read by ImageMagick) carry the
// series' colours at bar and sector positions.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { draw, fileName, notices } from "/tools/chart-maker?v=1";

const SAMPLE = "Trimestre;Abonnements;Prestations;Formation\nT1 2026;182;96;24\nT2 2026;214;88;31\nT3 2026;265;104;28\nT4 2026;318;121;42";
const BASE = { kind: "bar", unit: "", title: "Ventes", subtitle: "", width: 900, height: 520, grid: true, values: true, legend: true, fromZero: true };

// Renders the SVG at `zoom` and gives the colour at each (x, y) of the chart's own coordinates.
function pixels(svg, zoom, points) {
  const dir = mkdtempSync(join(tmpdir(), "chart-"));
  try {
    writeFileSync(join(dir, "c.svg"), svg);
    execFileSync("xmllint", ["--noout", join(dir, "c.svg")]);
    execFileSync("rsvg-convert", ["-z", String(zoom), "-o", join(dir, "c.png"), join(dir, "c.svg")]);
    const size = execFileSync("identify", ["-format", "%w %h", join(dir, "c.png")]).toString().split(" ").map(Number);
    const colours = points.map(([x, y]) =>
      "#" + execFileSync("convert", [join(dir, "c.png"), "-format", `%[hex:p{${Math.round(x * zoom)},${Math.round(y * zoom)}}]`, "info:"]).toString().slice(0, 6).toLowerCase());
    return { size, colours };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const attrs = (tag) => Object.fromEntries([...tag.matchAll(/([\w-]+)="([^"]*)"/g)].map((m) => [m[1], m[2]]));

test("the sample's bars: a 0–400 scale, valid SVG, and each series' colour where its bars are", async () => {
  const chart = await draw(BASE, SAMPLE);
  assert.deepEqual([chart.series, chart.categories, chart.plotted], [3, 4, 12]);
  for (const tick of ["0", "100", "200", "300", "400"]) assert.match(chart.svg, new RegExp(`>${tick}</text>`));
  assert.doesNotMatch(chart.svg, />500</);
  const bars = [...chart.svg.matchAll(/<rect [^>]*rx="2"[^>]*>/g)].map((m) => attrs(m[0]));
  assert.equal(bars.length, 12);
  const centres = bars.map((b) => [Number(b.x) + Number(b.width) / 2, Number(b.y) + Number(b.height) / 2]);
  const { size, colours } = pixels(chart.svg, 2, centres);
  assert.deepEqual(size, [1800, 1040]); // drawn at twice the size
  assert.deepEqual(colours, bars.map((b) => b.fill));
  assert.deepEqual([...new Set(colours)], ["#16a07d", "#5b8def", "#f2a93b"]);
});

test("pie sectors carry their category's colour; one non-zero category fills the whole circle", async () => {
  const series = [182, 214, 265, 318];
  const total = series.reduce((a, b) => a + b);
  for (const kind of ["pie", "donut"]) {
    const chart = await draw({ ...BASE, kind }, SAMPLE);
    const start = chart.svg.match(/<path d="M([\d.]+) ([\d.]+) A([\d.]+)/);
    const [cx, top, r] = start.slice(1).map(Number);
    const cy = top + r;
    let angle = -Math.PI / 2;
    const points = series.map((v) => {
      const mid = angle + (v / total) * Math.PI;
      angle += (v / total) * 2 * Math.PI;
      return [cx + 0.86 * r * Math.cos(mid), cy + 0.86 * r * Math.sin(mid)];
    });
    const { colours } = pixels(chart.svg, 1, [...points, [cx + 0.1 * r, cy - 0.45 * r]]);
    assert.deepEqual(colours.slice(0, 4), ["#16a07d", "#5b8def", "#f2a93b", "#7c3aed"], kind);
    assert.equal(colours[4], kind === "donut" ? "#ffffff" : "#16a07d", kind); // the hole above the total, or the first sector
  }
  const single = await draw({ ...BASE, kind: "pie", values: false }, "Poste;Montant\nLoyer;1200\nCharges;0");
  const [cx, top, r] = single.svg.match(/<path d="M([\d.]+) ([\d.]+) A([\d.]+)/).slice(1).map(Number);
  const { colours } = pixels(single.svg, 1, [[cx, top + r], [cx - 0.9 * r, top + r], [cx + 0.9 * r, top + r], [cx, top + 1.9 * r]]);
  assert.deepEqual(colours, Array(4).fill("#16a07d"));
});

test("line scales follow the data when zero is off; dropped and absolute values are said", async () => {
  const text = "Jour;Cours\nLun;950\nMar;1010\nMer;987";
  const line = await draw({ ...BASE, kind: "line", fromZero: false }, text);
  for (const tick of ["940", "960", "980", "1 000", "1 020"]) assert.match(line.svg, new RegExp(`>${tick}</text>`));
  const bars = await draw({ ...BASE, kind: "bar", fromZero: false }, text);
  assert.match(bars.svg, />0<\/text>/);
  const signed = "Poste;A;B\nX;-5;3\nY;4;-2";
  assert.deepEqual(notices(await draw({ ...BASE, kind: "stack" }, signed)), [
    "2 valeurs négatives ne sont pas empilées : les barres empilées n’additionnent que les valeurs positives.",
  ]);
  assert.deepEqual(notices(await draw({ ...BASE, kind: "donut" }, signed)), [
    "1 valeur négative est tracée par sa valeur absolue : un secteur ne peut pas être négatif.",
  ]);
  const months = "Mois;V\n" + ["janv", "févr", "mars", "avr", "mai", "juin", "juil", "août", "sept", "oct", "nov", "déc"].map((m, i) => `${m};${i}`).join("\n");
  assert.match((await draw(BASE, months)).svg, /rotate\(-32 /);
  const narrow = await draw({ ...BASE, width: 100 }, SAMPLE);
  assert.equal(narrow.width, 320);
  assert.equal(pixels(narrow.svg, 2, []).size[0], 640);
  assert.equal(fileName("Chiffre d’affaires : T1/T2 ?", "svg"), "Chiffre-d’affaires---T1-T2--.svg");
  assert.match((await draw(BASE, "Nom;Ville\nA;Lyon")).svg, /Aucune donnée numérique exploitable/);
});
