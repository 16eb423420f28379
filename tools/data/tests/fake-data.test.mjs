// The test-data generator through the real wasm build: its SQL run by
// sqlite3 into a fresh database, its IBANs checked by python3-stdnum, its
// CSV re-read by csv-parse, and its draws equal to the generator written in
// JavaScript from its definition (FNV-1a seed, mulberry32).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { parse as parseCsv } from "csv-parse/sync";

import { downloadable, FakeDataError, FIELDS, generate } from "/tools/fake-data?v=1";

const BASE = { rows: 300, seed: "orvane", format: "csv", table: "clients", today: "2026-03-15" };

function mulberry32(text) {
  let h = 2166136261;
  for (const ch of text || "0") {
    h ^= ch.charCodeAt(0);
    h = Math.imul(h, 16777619) >>> 0;
  }
  let a = h;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test("the draws follow the seed exactly as the generator's definition gives them", async () => {
  for (const seed of ["orvane", "", "Ünïcödé 🎲"]) {
    const data = await generate({ ...BASE, seed, rows: 2, format: "json", fields: ["id", "quantite", "montant", "actif"] });
    const next = mulberry32(seed);
    const expected = [1, 2].map((id) => {
      const montant = Number((Math.round(next() * 250000) / 100).toFixed(2));
      const quantite = Math.floor(next() * 20) + 1;
      const actif = next() > 0.25;
      return { id, quantite, montant, actif };
    });
    assert.deepEqual(JSON.parse(data.text), expected, seed);
  }
});

test("SQL runs in a fresh sqlite3 database with one row per record", async () => {
  const data = await generate({ ...BASE, format: "sql", fields: FIELDS });
  const dir = mkdtempSync(join(tmpdir(), "fake-"));
  try {
    const db = join(dir, "test.db");
    const columns = "id INTEGER, uuid TEXT, prenom TEXT, nom TEXT, email TEXT, telephone TEXT, societe TEXT, adresse TEXT, ville TEXT, code_postal TEXT, "
      + "date_naissance TEXT, date TEXT, iban TEXT, produit TEXT, montant REAL, quantite INTEGER, statut TEXT, actif BOOLEAN";
    execFileSync("sqlite3", [db], { input: `CREATE TABLE clients (${columns});\n${data.text}` });
    const answer = execFileSync("sqlite3", [db, "SELECT count(*), count(DISTINCT id), sum(societe LIKE '%''%') > 0, max(quantite) <= 20 FROM clients"]).toString().trim();
    assert.equal(answer, "300|300|1|1");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("IBANs pass python3-stdnum, UUIDs are version 4, phones and addresses are fictitious", async () => {
  const data = JSON.parse((await generate({ ...BASE, format: "json", fields: ["uuid", "email", "telephone", "iban", "ville", "code_postal"] })).text);
  const ibans = data.map((r) => r.iban);
  const program = "import json, sys\nfrom stdnum import iban\nprint(json.dumps([iban.is_valid(v) for v in json.load(sys.stdin)]))";
  assert.deepEqual(JSON.parse(execFileSync("/usr/bin/python3", ["-c", program], { input: JSON.stringify(ibans) }).toString()), ibans.map(() => true));
  for (const r of data) {
    assert.match(r.uuid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.match(r.email, /^test\.exemple\d{2}@example\.(org|com|net)$/);
    assert.match(r.telephone, /^\+33 6 39 98 \d{2} \d{2}$/);
  }
  assert.equal(new Set(data.map((r) => `${r.ville}:${r.code_postal}`)).size, 15); // each city keeps its own code
});

test("the CSV is the shared writer's: csv-parse reads it back with its BOM, guarded phones and CR LF", async () => {
  const data = await generate({ ...BASE, rows: 20, fields: ["id", "nom", "telephone", "adresse"] });
  const file = downloadable("csv", data.text);
  assert.equal(file.name, "donnees-de-test.csv");
  const text = new TextDecoder("utf-8", { ignoreBOM: true }).decode(new Uint8Array(await file.blob.arrayBuffer()));
  assert.equal(text[0], "\ufeff");
  const rows = parseCsv(text, { bom: true, delimiter: ";", record_delimiter: "\r\n" });
  assert.deepEqual(rows[0], ["id", "nom", "telephone", "adresse"]);
  assert.equal(rows.length, 21);
  for (const r of rows.slice(1)) assert.match(r[2], /^'\+33 6 39 98 /);
  await assert.rejects(generate({ ...BASE, fields: [] }), (e) => e instanceof FakeDataError && e.code === "noField");
});
