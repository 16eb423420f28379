// Archives through the wasm build: writers, reader, checksum and the errors.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { OoxmlError, readZip, writeZip } from "/tools/_ooxml?v=1";
import { crc32, makeZip, storedZip } from "/tools/_zip-store?v=1";

const enc = new TextEncoder();
const bytes = async (blob) => new Uint8Array(await blob.arrayBuffer());

// Method of each central directory record.
function methods(zip) {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const end = zip.length - 22;
  let at = view.getUint32(end + 16, true);
  const out = [];
  for (let i = 0; i < view.getUint16(end + 10, true); i++) {
    out.push(view.getUint16(at + 10, true));
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return out;
}

const entries = [
  { name: "a64", data: new Uint8Array(64).fill(97) },
  { name: "a65", data: new Uint8Array(65).fill(97) },
  { name: "r65", data: new Uint8Array(65).map((_, i) => (i * 151 + 17) & 0xff) },
  { name: "b96", data: new Uint8Array(96).fill(98) },
  { name: "b97", data: new Uint8Array(97).fill(98) },
];

test("the three writers differ only in when they compress", async () => {
  const made = await makeZip(entries);
  const stored = storedZip(entries);
  assert.equal(made.type, "application/zip");
  assert.equal(stored.type, "application/zip");
  assert.deepEqual(methods(await bytes(made)), [0, 8, 0, 8, 8]);
  assert.deepEqual(methods(await writeZip(entries)), [0, 0, 0, 0, 8]);
  assert.deepEqual(methods(await bytes(stored)), [0, 0, 0, 0, 0]);
  const files = await readZip(await bytes(made));
  assert.deepEqual([...files.keys()], ["a64", "a65", "r65", "b96", "b97"]);
  for (const { name, data } of entries) assert.deepEqual(files.get(name), data);
  // writeZip takes text too, written as UTF-8.
  const text = await readZip(await writeZip([{ name: "été/x.xml", data: "<a>é</a>" }]));
  assert.deepEqual(text.get("été/x.xml"), enc.encode("<a>é</a>"));
  assert.equal(crc32(enc.encode("123456789")), 0xcbf43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
});

test("archives made by zip, with data descriptors and a 40,000-byte comment, are read", async () => {
  const dir = mkdtempSync(join(tmpdir(), "orvane-zip-"));
  try {
    writeFileSync(join(dir, "données é.txt"), "bonjour ".repeat(1000));
    writeFileSync(join(dir, "comment"), "c".repeat(40000));
    execFileSync("sh", ["-c", `cd '${dir}' && zip -q -fd -z a.zip 'données é.txt' < comment`]);
    const files = await readZip(readFileSync(join(dir, "a.zip")));
    assert.deepEqual([...files.keys()], ["données é.txt"]);
    assert.equal(new TextDecoder().decode(files.get("données é.txt")), "bonjour ".repeat(1000));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("damaged archives fail with the message of their fault", async () => {
  const good = await writeZip([{ name: "xl/workbook.xml", data: "<w>".repeat(500) }, { name: "brut.txt", data: "données" }]);
  const withCrcFlip = good.slice();
  withCrcFlip[readCentral(good, 1).local + 30 + "brut.txt".length] ^= 1;
  const zip64 = good.slice();
  new DataView(zip64.buffer).setUint32(zip64.length - 22 + 16, 0xffffffff, true);
  const method12 = good.slice();
  method12[readCentral(good, 1).at + 10] = 12;
  const cases = [
    [new Uint8Array(21), "zipTooSmall", "Ce fichier est trop petit pour être une archive."],
    [enc.encode("x".repeat(100)), "notZip", "Ce fichier n'est pas une archive ZIP (donc ni .xlsx, ni .docx, ni .pptx)."],
    [zip64, "zip64Unsupported", "Archive ZIP64 non prise en charge."],
    [withCrcFlip, "archiveEntryUnreadable", "Contenu illisible dans l'archive : brut.txt"],
    [method12, "compressionUnsupported", "Compression non prise en charge (méthode 12) pour brut.txt."],
    [bytesSync(storedZip([{ name: "dossier/", data: new Uint8Array(0) }])), "emptyArchive", "Archive vide ou illisible."],
  ];
  for (const [archive, code, message] of cases) {
    await assert.rejects(readZip(await archive), (error) => {
      assert.ok(error instanceof OoxmlError, code);
      assert.equal(error.code, code);
      assert.equal(error.message, message);
      return true;
    });
  }
});

function bytesSync(blob) {
  return blob.arrayBuffer().then((b) => new Uint8Array(b));
}

function readCentral(zip, index) {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  let at = view.getUint32(zip.length - 22 + 16, true);
  for (let i = 0; i < index; i++) at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  return { at, local: view.getUint32(at + 42, true) };
}
