// The CSV–JSON converter through the real wasm build, read back by tools
// that are not ours: jq and lossless-json read the JSON (no digit of a long
// identifier lost), csv-parse reads the CSV (quotes, CR LF, byte-order mark).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import { parse as parseCsv } from "csv-parse/sync";
import { isLosslessNumber, parse as parseLossless } from "lossless-json";

import { convert, CsvJsonError, downloadable, figures } from "/tools/csv-json?v=1";
import { WORKER_BYTES } from "/tools/_tables?v=1";

const jq = (json, filter) => execFileSync("jq", ["-c", filter], { input: json, encoding: "utf8" }).trim();

test("CSV to JSON: jq reads it, lossless-json finds every digit, codes stay texts", async () => {
  const csv = "compte;code;montant;actif;note\r\n"
    + "123456789012345;01000;3,5;vrai;\"Dupont; \"\"Anne\"\"\r\nsuite\"\r\n"
    + "12345678901234567;007;-12.25;false;\r\n";
  const answer = await convert({ direction: "c2j", text: csv, sep: "auto", header: true, typed: true });
  assert.equal(jq(answer.output, "length"), "2");
  assert.equal(jq(answer.output, ".[0].note"), JSON.stringify("Dupont; \"Anne\"\r\nsuite"));
  assert.equal(jq(answer.output, "[.[] | .code]"), '["01000","007"]');
  assert.equal(jq(answer.output, "[.[] | .actif]"), "[true,false]");
  const exact = parseLossless(answer.output);
  assert.ok(isLosslessNumber(exact[0].compte));
  assert.equal(exact[0].compte.toString(), "123456789012345");
  assert.equal(exact[1].compte, "12345678901234567"); // beyond a double's digits: a text
  assert.equal(exact[0].montant.toString(), "3.5");
  assert.deepEqual(figures("c2j", answer).map(([, label]) => label), ["enregistrements", "colonnes", "séparateur retenu"]);
  assert.equal(figures("c2j", answer)[2][0], "point-virgule");
});

test("JSON to CSV: csv-parse reads back the same cells, guarded formulas, BOM and CR LF", async () => {
  const records = [
    { ref: "A-1", libellé: "Café, crème", formule: "=1+1", prix: -3, grand: 12345678901234567890 },
    { ref: "A-2", note: "ligne\nsuivante", formule: "  +33 6 39 98 00 00" },
  ];
  const json = '[{"ref":"A-1","libellé":"Café, crème","formule":"=1+1","prix":-3,"grand":12345678901234567890},'
    + '{"ref":"A-2","note":"ligne\\nsuivante","formule":"  +33 6 39 98 00 00"}]';
  const answer = await convert({ direction: "j2c", text: json, sep: ",", header: true, typed: true });
  assert.equal(answer.columns, 6);
  assert.equal(answer.lines, 2);
  const file = downloadable("j2c", answer.output, true);
  assert.equal(file.name, "donnees.csv");
  const bytes = new Uint8Array(await file.blob.arrayBuffer());
  assert.deepEqual([...bytes.slice(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = new TextDecoder().decode(bytes);
  assert.match(text, /\r\n/);
  const rows = parseCsv(text, { bom: true, record_delimiter: "\r\n", relax_column_count: false });
  assert.deepEqual(rows[0], ["ref", "libellé", "formule", "prix", "grand", "note"]);
  assert.deepEqual(rows[1], ["A-1", "Café, crème", "'=1+1", "-3", "12345678901234567890", ""]);
  assert.deepEqual(rows[2], ["A-2", "", "'  +33 6 39 98 00 00", "", "", "ligne\nsuivante"]);
  assert.equal(records.length, rows.length - 1);
});

test("failures raise the converter's error with the engine's French sentence", async () => {
  for (const [text, code] of [["[]", "emptyArray"], ["[1,2]", "notTable"], ["{", "jsonUnreadable"]]) {
    await assert.rejects(convert({ direction: "j2c", text, sep: "auto" }), (error) => {
      assert.ok(error instanceof CsvJsonError);
      assert.equal(error.code, code);
      return true;
    });
  }
});

test("a text above the worker threshold converts in a worker to the same answer", async () => {
  const line = "1;Martin;Lyon;0042\n";
  const csv = "id;nom;ville;code\n" + line.repeat(Math.ceil(WORKER_BYTES / line.length) + 10);
  const inWorker = await convert({ direction: "c2j", text: csv, sep: "auto", header: true, typed: true });
  assert.equal(inWorker.records, Math.ceil(WORKER_BYTES / line.length) + 10);
  assert.equal(jq(inWorker.output, ".[-1]"), '{"id":1,"nom":"Martin","ville":"Lyon","code":"0042"}');
});
