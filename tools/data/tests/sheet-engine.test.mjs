// The formula engine through the wasm build: the table of cases the native
// tests run, JavaScript's own case mapping over every code point, the grid
// model's incremental evaluation, and the text decoder.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { Err, evaluateGrid, FUNCTIONS, isErr, SheetModel, clockOf, engine } from "/tools/_sheet?v=1";
import { decoder } from "/tools/_import?v=1";

const CASES = JSON.parse(readFileSync(new URL("../engine/tests/sheet-cases.json", import.meta.url), "utf8")).cases;
const CLOCK = { today: 46232, now: 46232.75, seed: 7 };

function cellOf(ref) {
  const m = /^([A-Z]+)(\d+)$/.exec(ref);
  return { r: Number(m[2]) - 1, c: m[1].charCodeAt(0) - 65 };
}

test("the shared cases give the native answers", () => {
  for (const c of CASES) {
    const { values } = evaluateGrid(c.grid, { locale: c.locale ?? "fr", clock: CLOCK });
    const { r, c: col } = cellOf(c.cell);
    const v = values[r][col];
    const expected = c.value === null ? "" : typeof c.value === "object" ? Err[c.value.error] : c.value;
    assert.equal(v, expected, c.name);
    if (isErr(v)) assert.ok(Object.isFrozen(v) && v === Err[v.code], c.name);
  }
  assert.equal(FUNCTIONS.length, 125);
});

// The code points the case tables' Unicode version assigns (Debian's unicode-data).
function assignedCodePoints() {
  const assigned = new Set();
  let first = null;
  for (const line of readFileSync("/usr/share/unicode/UnicodeData.txt", "utf8").split("\n")) {
    if (!line) continue;
    const [hex, name] = line.split(";");
    const cp = parseInt(hex, 16);
    if (name.endsWith(", First>")) first = cp;
    else if (name.endsWith(", Last>")) for (let k = first; k <= cp; k++) assigned.add(k);
    else assigned.add(cp);
  }
  return assigned;
}

test("UPPER and LOWER map every code point as JavaScript does", () => {
  // One text of all code points, each after a space (a lone sigma is not final).
  // Node's ICU may know a newer Unicode than the tables: a mapping that JavaScript
  // gives to a character the tables' version does not have yet is left out.
  const assigned = assignedCodePoints();
  const known = (s) => Array.from(s).every((ch) => assigned.has(ch.codePointAt(0)));
  const points = [];
  for (let cp = 0; cp <= 0x10ffff; cp++) {
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    const ch = String.fromCodePoint(cp);
    const up = ch.toUpperCase(), low = ch.toLowerCase();
    if ((up !== ch || low !== ch) && !(assigned.has(cp) && known(up) && known(low))) continue;
    points.push(ch);
  }
  assert.ok(points.length > 1_000_000);
  const all = points.join(" ");
  const mapped = engine.callJson("orvane_data_case", all);
  for (const [name, expected] of [["upper", all.toUpperCase()], ["lower", all.toLowerCase()]]) {
    if (mapped[name] === expected) continue;
    const ours = mapped[name].split(" ");
    const theirs = expected.split(" ");
    const at = theirs.findIndex((t, i) => t !== ours[i]);
    assert.fail(`${name} of U+${points[at].codePointAt(0).toString(16)}: ${JSON.stringify(ours[at])} instead of ${JSON.stringify(theirs[at])}`);
  }
  // The final sigma in context.
  for (const word of ["ΟΔΟΣ", "ΑΣ.", "Σ", "ΑΣΑ", "A'Σ"]) assert.equal(engine.callJson("orvane_data_case", word).lower, word.toLowerCase(), word);
});

test("a committed cell updates its dependents as a whole-grid evaluation would", () => {
  const raw = [["2", "=A1*10", "=SUM(B1:B3)"], ["3", "=A2*10", ""], ["", "=B1+B2", ""]];
  const model = SheetModel.open(raw, { columns: 3, locale: "fr", clock: CLOCK });
  try {
    const shown = () => model.view(0, 3, ["auto", "auto", "auto"]).map((row) => row.map(([, text]) => text));
    assert.deepEqual(shown()[0], ["2", "20", "100"]);
    const { evaluated, figures } = model.set(0, 0, "5", CLOCK);
    assert.deepEqual(shown()[0], ["5", "50", "160"]);
    assert.equal(evaluated, 4); // A1, B1, B3 (B1+B2) and C1 (through B1 and B3, counted once)
    assert.deepEqual(figures, { filled: 6, formulas: 4, rows: 3, errors: 0, usedRows: 3, usedCols: 3 });
    raw[0][0] = "5";
    assert.deepEqual(
      model.view(0, 3, ["auto", "auto", "auto"]).map((row) => row.map(([, text]) => text)),
      evaluateGrid(raw, { locale: "fr", clock: CLOCK }).values.map((row) => row.map((v) => (v === "" ? "" : String(v)))),
    );
    // The raw text and the kind come with the shown text.
    assert.deepEqual(model.view(0, 1, ["auto", "money", "auto"])[0][1], ["=A1*10", "50,00\u202f€", "n"]);
  } finally {
    model.free();
  }
});

test("the decoder: byte-order marks, strict UTF-8, else Windows-1252", () => {
  const cases = [
    [[0xef, 0xbb, 0xbf, 0x61, 0xc3, 0xa9], "aé", "utf-8"],
    [[0xff, 0xfe, 0x61, 0x00, 0xe9, 0x00], "aé", "utf-16le"],
    [[0xfe, 0xff, 0x00, 0x61, 0x00, 0xe9], "aé", "utf-16be"],
    [[0x63, 0x61, 0x66, 0xc3, 0xa9], "café", "utf-8"],
    [[0x63, 0x61, 0x66, 0xe9, 0x3b, 0x80], "café;€", "windows-1252"],
    [[0x61, 0xc3], "aÃ", "windows-1252"], // a truncated sequence is not UTF-8
    [[0x61, 0x80], "a€", "windows-1252"], // a lone continuation byte
  ];
  for (const [bytes, text, encoding] of cases) {
    const decoded = decoder(new Uint8Array(bytes));
    assert.equal(decoded.encoding, encoding, JSON.stringify(bytes));
    assert.equal(decoded.text, text, JSON.stringify(bytes));
  }
});

test("the page's clock: today's local serial and the time as a fraction", () => {
  const { today, now } = clockOf(new Date(2026, 6, 29, 18, 0, 0), 1);
  assert.equal(today, 46232);
  assert.equal(now, 46232.75);
});
