// The table comparison through the real wasm build: beside
// npm daff on the same files, and its report read back by python3-openpyxl
// and by LibreOffice.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import daff from "daff";

import { compare, inspect, report, SheetDiffError } from "/tools/sheet-diff?v=1";

const SETTINGS = { mode: "key", key: 0, header: true, trim: true, numbers: true };
const csvFile = (name, rows) => ({ name, bytes: new TextEncoder().encode(rows.map((r) => r.join(";")).join("\r\n") + "\r\n") });

// Two versions of a price list: B sorted the other way, 7 prices changed,
// 5 rows removed, 4 added; no key repeated.
function versions() {
  const a = [["ref", "libelle", "prix", "stock"]];
  for (let i = 1; i <= 300; i++) a.push([`R${String(i).padStart(4, "0")}`, `Article ${i}`, String(i * 1.25), String(i % 17)]);
  const b = a.slice(1).filter((_, i) => ![10, 50, 51, 200, 299].includes(i)).map((r) => [...r]);
  for (const i of [0, 3, 77, 120, 121, 180, 250]) b.find((r) => r[0] === a[i + 1][0])[2] = String(Number(a[i + 1][2]) + 1);
  for (let i = 0; i < 4; i++) b.push([`N${i}`, `Nouveau ${i}`, "9.99", "1"]);
  b.reverse();
  return { a, b: [a[0], ...b] };
}

function daffSummary(a, b) {
  const flags = new daff.CompareFlags();
  flags.addPrimaryKey("ref");
  const alignment = daff.compareTables(new daff.TableView(a), new daff.TableView(b), flags).align();
  const out = [];
  new daff.TableDiff(alignment, flags).hilite(new daff.TableView(out));
  const keyAt = out.find((r) => r[0] === "@@").indexOf("ref");
  const changed = new Set(), added = new Set(), removed = new Set();
  let cells = 0;
  for (const r of out) {
    if (r[0] === "+++") added.add(r[keyAt]);
    else if (r[0] === "---") removed.add(r[keyAt]);
    else if (r[0] === "->") {
      changed.add(r[keyAt]);
      cells += r.filter((c) => typeof c === "string" && c.includes("->")).length - 1; // the action cell itself holds "->"
    }
  }
  return { changed, added, removed, cells };
}

test("keyed comparison beside daff: the same changed, added and removed keys", async () => {
  const { a, b } = versions();
  const ours = await compare(SETTINGS, csvFile("a.csv", a), csvFile("b.csv", b));
  const theirs = daffSummary(a, b);
  assert.equal(ours.counts.diffs, theirs.cells);
  assert.deepEqual(new Set(ours.diffs.map((d) => d.key)), theirs.changed);
  assert.deepEqual(new Set(ours.added.map((r) => r.key)), theirs.added);
  assert.deepEqual(new Set(ours.removed.map((r) => r.key)), theirs.removed);
  assert.deepEqual([ours.counts.added, ours.counts.removed, ours.counts.duplicates], [4, 5, 0]);

  // Where we differ from daff, on purpose: a second row under a key A holds
  // once is an insert for daff, an "extra duplicate" for us (it is neither
  // paired nor new); and "1.50" against "1,5" is a change for daff, which
  // compares texts, and none for us with the number option on.
  const withDuplicate = [...b, ["R0002", "Article 2", "2.5", "2"]];
  const dup = await compare(SETTINGS, csvFile("a.csv", a), csvFile("b.csv", withDuplicate));
  assert.deepEqual(dup.duplicates.map((r) => r.key), ["R0002"]);
  assert.equal(dup.counts.added, 4);
  assert.ok(daffSummary(a, withDuplicate).added.has("R0002"));
  const decimals = [a[0], ["X", "x", "1.50", "1"]];
  const commas = [a[0], ["X", "x", "1,5", "1"]];
  assert.equal((await compare(SETTINGS, csvFile("a.csv", decimals), csvFile("b.csv", commas))).counts.diffs, 0);
  assert.equal(daffSummary(decimals, commas).cells, 1);
});

test("a re-sorted list is the same by key and nearly all different by position", async () => {
  const { a } = versions();
  const sorted = [a[0], ...a.slice(1).reverse()];
  const byKey = await compare(SETTINGS, csvFile("a.csv", a), csvFile("b.csv", sorted));
  assert.deepEqual(byKey.counts, { diffs: 0, added: 0, removed: 0, duplicates: 0, columns: 0 });
  const byPosition = await compare({ ...SETTINGS, mode: "pos" }, csvFile("a.csv", a), csvFile("b.csv", sorted));
  assert.ok(byPosition.counts.diffs > 290 * 3, String(byPosition.counts.diffs));
  assert.equal(byPosition.diffs.length, 400); // the page shows 400, the counts say how many in all
  assert.equal(byPosition.diffs[0].key, "A2");
});

test("a missing key column and an unreadable workbook raise the comparison's error", async () => {
  await assert.rejects(compare(SETTINGS, csvFile("a.csv", [["ref", "x"], ["1", "2"]]), csvFile("b.csv", [["code", "x"], ["1", "2"]])), (e) => {
    assert.ok(e instanceof SheetDiffError);
    assert.equal(e.code, "keyMissing");
    assert.equal(e.message, "La colonne clé « ref » est absente du fichier B.");
    return true;
  });
  await assert.rejects(inspect({ name: "broken.xlsx", bytes: new TextEncoder().encode("PK\x03\x04 not a zip") }), SheetDiffError);
});

test("the reports: openpyxl finds the styles and the frozen header, LibreOffice the same cells, the CSV its BOM", async () => {
  const { a, b } = versions();
  const dir = mkdtempSync(join(tmpdir(), "sheet-diff-"));
  try {
    const xlsx = await report(SETTINGS, csvFile("a.csv", a), csvFile("b.csv", b), "xlsx");
    assert.equal(xlsx.name, "comparaison-tableurs.xlsx");
    writeFileSync(join(dir, "r.xlsx"), new Uint8Array(await xlsx.blob.arrayBuffer()));
    const program = `
import json, openpyxl
wb = openpyxl.load_workbook("r.xlsx")
ws = wb.worksheets[0]
print(json.dumps({"title": ws.title, "freeze": ws.freeze_panes, "bold": ws["A1"].font.b, "widths": [ws.column_dimensions[c].width for c in "ABCDE"],
                  "rows": [[c.value for c in r] for r in ws.iter_rows()], "docTitle": wb.properties.title}))`;
    const seen = JSON.parse(execFileSync("/usr/bin/python3", ["-c", program], { cwd: dir }).toString());
    assert.equal(seen.title, "Différences");
    assert.equal(seen.docTitle, "Rapport de comparaison");
    assert.equal(seen.freeze, "A2");
    assert.equal(seen.bold, true);
    assert.deepEqual(seen.widths.map(Math.round), [20, 22, 22, 38, 38]);
    assert.deepEqual(seen.rows[0], ["Nature", "Clé", "Colonne", "Valeur dans A", "Valeur dans B"]);
    assert.equal(seen.rows.length, 1 + 7 + 5 + 4);
    assert.equal(seen.rows.filter((r) => r[0] === "Cellule modifiée").length, 7);

    execFileSync("soffice", [`-env:UserInstallation=file://${dir}/profile`, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76", "r.xlsx"], { cwd: dir, stdio: "pipe" });
    const lines = readFileSync(join(dir, "r.csv"), "utf8").trim().split(/\r?\n/);
    assert.equal(lines.length, seen.rows.length);
    assert.match(lines[1], /^Cellule modifiée;R\d{4};prix;/);

    const csv = await report(SETTINGS, csvFile("a.csv", a), csvFile("b.csv", b), "csv");
    const bytes = new Uint8Array(await csv.blob.arrayBuffer());
    assert.deepEqual([...bytes.slice(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.equal(new TextDecoder().decode(bytes).split("\r\n").length, seen.rows.length);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
