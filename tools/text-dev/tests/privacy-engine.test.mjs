// The privacy and developer tools' modules against the real wasm build and
// outside references: npm jose tokens, npm wcag-contrast, node's URI
// functions and digests, zbarimg reading the PNG and SVG the page downloads.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import * as jose from "jose";
import wcag from "wcag-contrast";

import { HASH_CHUNK, HASH_IN_WORKER_FROM, hashBlob, textEngine } from "/tools/_privacy?v=1";
import { exporterDossier, manifestePreuve, nomFichierSûr, nomFichierUnique, verifierDossier } from "/tools/_preuve?v=1";
import { FR as QR_FR, encoder } from "/tools/qrcode?v=1";
import { FR as JWT_FR, decoder, relativeTime, validity, verdict } from "/tools/jwt-decode?v=1";
import { FR as B64_FR, convert as base64 } from "/tools/base64?v=1";
import { FR as URL_FR, convert as urlConvert } from "/tools/url-encode?v=1";
import { countOf, generate as uuids } from "/tools/uuid?v=1";
import { generate as password } from "/tools/password?v=1";
import { contrast } from "/tools/contrast-check?v=1";
import { textDigest } from "/tools/hash?v=1";

const engine = await textEngine();
const french = (table) => (key) => table[key];

test("QR: the wasm encoder's downloads read back with zbarimg, PNG and SVG, at every level", () => {
  const dir = mkdtempSync(join(tmpdir(), "qr-wasm-"));
  try {
    const texts = ["https://orvane.example/", "Café — 東京 👍🏽 " + "x".repeat(900), "WIFI:T:WPA;S:Maison\\;2;P:clé\\:1;;"];
    for (const level of ["L", "M", "Q", "H"])
      for (const [i, text] of texts.entries()) {
        const png = join(dir, `${level}${i}.png`);
        const svg = join(dir, `${level}${i}.svg`);
        writeFileSync(png, engine.callBytes("orvane_textdev_qr_png", text, { level }));
        writeFileSync(svg, engine.callText("orvane_textdev_qr_svg", text, { level }));
        execFileSync("rsvg-convert", ["-o", svg + ".png", svg]);
        for (const file of [png, svg + ".png"])
          assert.equal(execFileSync("zbarimg", ["-q", "--raw", "-Sbinary", file], { stdio: ["ignore", "pipe", "ignore"] }).toString("utf8"), text, `${level} ${i}`);
      }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const T = french(QR_FR);
  assert.equal(encoder(engine, "   ", "M", T), null);
  assert.deepEqual(encoder(engine, "a".repeat(2954), "L", T), { message: "Contenu trop long pour un QR code." });
  const symbol = encoder(engine, "  ".concat("é".repeat(7), " "), "M", T); // trimmed, 14 UTF-8 bytes
  assert.deepEqual([symbol.version, symbol.size, symbol.modules.length], [1, 21, 441]);
});

test("JWT: jose's HS256/384/512 tokens are valid with their secret and invalid once altered; RS256 and ES256 name their algorithm", async () => {
  const T = french(JWT_FR);
  const secret = "clé partagée";
  for (const alg of ["HS256", "HS384", "HS512"]) {
    const token = await new jose.SignJWT({ sub: "42", role: "admin" }).setProtectedHeader({ alg }).setIssuedAt(1700000000).sign(new TextEncoder().encode(secret));
    const view = decoder(engine, "Bearer " + token);
    assert.equal((await verdict(view, secret, T)).text, `Signature valide (${alg}). Le contenu n'a pas été modifié depuis son émission.`);
    assert.equal((await verdict(view, secret + "!", T)).kind, "err");
    const [header, payload, signature] = token.split(".");
    const forged = Buffer.from(JSON.stringify({ sub: "43", role: "admin", iat: 1700000000 })).toString("base64url");
    assert.notEqual(forged, payload);
    assert.equal((await verdict(decoder(engine, `${header}.${forged}.${signature}`), secret, T)).text, JWT_FR.signatureInvalid);
  }
  for (const alg of ["RS256", "ES256"]) {
    const { privateKey } = await jose.generateKeyPair(alg);
    const token = await new jose.SignJWT({ sub: "x" }).setProtectedHeader({ alg }).sign(privateKey);
    const view = decoder(engine, token);
    assert.deepEqual(JSON.parse(view.payload), { sub: "x" });
    assert.equal((await verdict(view, "", T)).text, JWT_FR.algPublic.replace("{alg}", alg));
  }
  // A lower-case alg is verified after upper-casing, with the strict verifiers' warning.
  const header = Buffer.from('{"alg":"hs256"}').toString("base64url");
  const payload = Buffer.from('{"a":1}').toString("base64url");
  const { createHmac } = await import("node:crypto");
  const signature = createHmac("sha256", "k").update(`${header}.${payload}`).digest("base64url");
  const lower = await verdict(decoder(engine, `${header}.${payload}.${signature}`), "k", T);
  assert.equal(lower.kind, "ok");
  assert.match(lower.strictness, /« hs256 » en minuscules : il a été vérifié comme HS256, mais les vérificateurs stricts refusent ce jeton/);
  assert.deepEqual(decoder(engine, "a.b.c.d"), { message: "Un JWT compte exactement trois parties séparées par un point." });
});

test("JWT: validity lines and relative times in French", () => {
  const T = french(JWT_FR);
  const now = Date.UTC(2027, 0, 2, 9, 0, 0);
  const view = { claims: [{ key: "exp", text: "", number: now / 1000 - 3600 }] };
  assert.deepEqual(validity(view, now, "fr", "fr-FR", T).map((l) => [l.kind, l.text]), [["err", "Jeton expiré il y a 1 heure, le 2 janvier 2027 à 08:00:00."]]);
  assert.equal(relativeTime(500, "fr", T), "à l'instant");
  assert.equal(relativeTime(3 * 86400000 + 5, "fr", T), "dans 3 jours");
  assert.equal(validity({ claims: [] }, now, "fr", "fr-FR", T)[0].kind, "note");
});

test("Base64 and URL encoding equal coreutils and node's URI functions", () => {
  const T64 = french(B64_FR);
  for (const text of ["é", "", "Ça coûte 12 € 👍🏽\n", "a".repeat(1000)]) {
    const encoded = base64(engine, "encode", text, T64).text;
    assert.equal(encoded, execFileSync("base64", ["-w0"], { input: text }).toString(), JSON.stringify(text));
    assert.equal(base64(engine, "decode", `  ${encoded}\n`, T64).text, text);
  }
  assert.equal(base64(engine, "encode", "é", T64).text, "w6k=");
  assert.deepEqual(base64(engine, "decode", "w6k", T64), { message: "Ce n'est pas du Base64 valide." });
  assert.equal(base64(engine, "decode", "/w==", T64).text, "\uFFFD"); // byte FF: not UTF-8
  const TU = french(URL_FR);
  for (const text of ["https://exemple.fr/a b?q=thé&r=1#x", "a+b=c;d,e/f?g:h@i&j$k#l", "-_.!~*'() 東京 👍🏽 100%"]) {
    assert.equal(urlConvert(engine, "address", text, TU).text, encodeURI(text));
    assert.equal(urlConvert(engine, "value", text, TU).text, encodeURIComponent(text));
    assert.equal(urlConvert(engine, "decode", encodeURIComponent(text), TU).text, decodeURIComponent(encodeURIComponent(text)));
  }
  for (const bad of ["%E0%A4%A", "%C3", "\uD800"]) assert.deepEqual(urlConvert(engine, bad === "\uD800" ? "value" : "decode", bad, TU), { message: "Entrée invalide." });
});

test("UUIDs are version 4 from the page's random bytes; the count is clamped", () => {
  const lines = uuids(engine, 500).split("\n");
  assert.equal(lines.length, 500);
  for (const line of lines) assert.match(line, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(new Set(lines).size, 500);
  assert.deepEqual(["0", "3.9", "9999", "abc", "-2", ""].map(countOf), [1, 3, 500, 5, 1, 5]);
});

test("passwords draw from the chosen classes only, at the defaults 123 bits", () => {
  const defaults = password(engine, { length: 20, upper: true, lower: true, digits: true, symbols: true });
  assert.equal(defaults.password.length, 20);
  assert.deepEqual([defaults.poolSize, defaults.bits, defaults.rating], [70, 123, "excellent"]);
  const digits = password(engine, { length: 8, upper: false, lower: false, digits: true, symbols: false });
  assert.match(digits.password, /^[2-9]{8}$/);
  assert.deepEqual([digits.bits, digits.rating], [24, "faible"]);
  assert.equal(password(engine, { length: 8, upper: false, lower: false, digits: false, symbols: false }).message, "Sélectionnez au moins un type de caractère.");
  // A random source that gives only rejected words first: the page draws again.
  let calls = 0;
  const stingy = (n) => (++calls === 1 ? new Uint8Array(n).fill(0xff) : new Uint8Array(n));
  assert.equal(password(engine, { length: 8, upper: true, lower: false, digits: false, symbols: false }, stingy).password, "AAAAAAAA");
  assert.equal(calls, 2);
});

test("contrast ratios equal npm wcag-contrast's", () => {
  const pairs = [[[91, 141, 239], [255, 255, 255]], [[0, 0, 0], [255, 255, 255]], [[119, 119, 119], [255, 255, 255]], [[255, 0, 0], [0, 0, 255]], [[18, 52, 86], [250, 240, 230]]];
  for (const [a, b] of pairs) {
    const answer = contrast(engine, a, b);
    assert.ok(Math.abs(answer.ratio - wcag.rgb(a, b)) < 1e-9, `${a} on ${b}: ${answer.ratio} vs ${wcag.rgb(a, b)}`);
  }
  const defaults = contrast(engine, [91, 141, 239], [255, 255, 255]);
  assert.deepEqual([defaults.ratioText, defaults.corrections.text.hex, defaults.corrections.background.hex], ["3.23", "#3170eb", "#292929"]);
});

test("digests of texts and of files read in pieces equal node's", async () => {
  const text = "Empreinte — é 👍🏽";
  for (const [name, node] of [["SHA-256", "sha256"], ["SHA-1", "sha1"], ["SHA-384", "sha384"], ["SHA-512", "sha512"]])
    assert.equal(textDigest(engine, text, name), createHash(node).update(text).digest("hex"), name);
  const bytes = new Uint8Array(9 * HASH_CHUNK + 17).map((_, i) => (i * 31) % 251); // ten pieces, the last short
  const seen = [];
  const digest = await hashBlob(engine, new Blob([bytes]), "SHA-256", (done) => seen.push(done));
  assert.equal(digest, createHash("sha256").update(bytes).digest("hex"));
  assert.deepEqual(seen, [...Array.from({ length: 9 }, (_, i) => (i + 1) * HASH_CHUNK), bytes.length]);
  for (const [name, node] of [["SHA-1", "sha1"], ["SHA-384", "sha384"], ["SHA-512", "sha512"]])
    assert.equal(await hashBlob(engine, new Blob([bytes]), name), createHash(node).update(bytes).digest("hex"), name);
  assert.equal(await hashBlob(engine, new Blob([]), "SHA-256"), createHash("sha256").digest("hex"));
});

// A Blob whose reads are settled at once (the page's reads can all be ahead of
// the digest), and whose read of the piece at `failAt` fails.
function settledBlob(bytes, failAt = -1) {
  return {
    size: bytes.length,
    slice: (from, to) => ({
      arrayBuffer: () => (from === failAt ? Promise.reject(new Error("unreadable piece")) : Promise.resolve(bytes.slice(from, to).buffer)),
    }),
  };
}

test("hashing a file leaves the page its turns and stops cleanly on a read that fails", async () => {
  const bytes = new Uint8Array(3 * HASH_CHUNK).map((_, i) => i % 253);
  let otherTask = false;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => (otherTask = true);
  channel.port2.postMessage(null);
  const digest = await hashBlob(engine, settledBlob(bytes), "SHA-256", () => {});
  channel.port1.close();
  assert.equal(digest, createHash("sha256").update(bytes).digest("hex"));
  assert.equal(otherTask, true, "a task queued before the hashing ran before its end");

  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on("unhandledRejection", onUnhandled);
  try {
    const seen = [];
    // the second piece fails while the third and fourth are already being read; the fourth fails too
    const failing = settledBlob(new Uint8Array(5 * HASH_CHUNK), HASH_CHUNK);
    const fourth = failing.slice;
    failing.slice = (from, to) => (from === 3 * HASH_CHUNK ? { arrayBuffer: () => Promise.reject(new Error("later")) } : fourth(from, to));
    await assert.rejects(hashBlob(engine, failing, "SHA-256", (done) => seen.push(done)), /unreadable piece/);
    assert.deepEqual(seen, [HASH_CHUNK]);
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.deepEqual(unhandled, []);
  } finally {
    process.off("unhandledRejection", onUnhandled);
  }
  assert.equal(await hashBlob(engine, new Blob([bytes]), "SHA-256"), digest, "the engine hashes the next file as usual");
});

test("a large file is digested in a worker while the page reads it, with its progress, its read failures and the engine's errors", async () => {
  const bytes = new Uint8Array(HASH_IN_WORKER_FROM + 17).map((_, i) => (i * 13) % 241);
  for (const [name, node] of [["SHA-256", "sha256"], ["SHA-512", "sha512"]]) {
    const seen = [];
    const digest = await hashBlob(engine, new Blob([bytes]), name, (done, total) => seen.push([done, total]));
    assert.equal(digest, createHash(node).update(bytes).digest("hex"), name);
    assert.deepEqual(seen.at(-1), [bytes.length, bytes.length]);
    assert.ok(seen.every(([done], i) => i === 0 || done > seen[i - 1][0]), "progress only grows");
  }
  await assert.rejects(hashBlob(engine, settledBlob(bytes, 5 * HASH_CHUNK), "SHA-256"), /unreadable piece/);
  await assert.rejects(hashBlob(engine, new Blob([bytes]), "MD5"), (error) => error.code === "hashAlgorithm" && error.params.name === "MD5");
});

test("proof dossier through wasm: names, export, unzip -t, verification", () => {
  assert.equal(nomFichierSûr(engine, "a/b\\c.txt"), "a_b_c.txt");
  assert.equal(nomFichierUnique(engine, "rapport.pdf", ["rapport.pdf"]), "rapport-2.pdf");
  const pieces = [
    { nom: "rapport.pdf", type: "application/pdf", bytes: new TextEncoder().encode("%PDF-1.7 ".repeat(20)), observeeLe: "2027-01-02T08:00:00.000Z", note: "reçu" },
    { nom: "photo.jpg", type: "", bytes: new Uint8Array([0xff, 0xd8, 0xff, 0]), observeeLe: "2027-01-02T08:00:01.000Z", note: "" },
  ];
  const texts = { locale: "en", creeLe: "2027-01-02T09:00:00.000Z", avertissement: "Warning.", lisezMoi: "Readme." };
  const manifest = manifestePreuve(engine, pieces, texts);
  assert.deepEqual(Object.keys(manifest), ["schema", "creeLe", "avertissement", "pieces"]);
  assert.deepEqual(Object.keys(manifest.pieces[0]), ["nom", "type", "taille", "sha256", "observeeLe", "note"]);
  assert.deepEqual(manifest.pieces.map((p) => p.sha256), pieces.map((p) => createHash("sha256").update(p.bytes).digest("hex")));
  const archive = exporterDossier(engine, pieces, texts);
  const dir = mkdtempSync(join(tmpdir(), "dossier-wasm-"));
  try {
    writeFileSync(join(dir, "d.zip"), archive);
    assert.match(execFileSync("unzip", ["-t", join(dir, "d.zip")]).toString(), /No errors detected/);
    assert.match(execFileSync("unzip", ["-l", join(dir, "d.zip")]).toString(), /orvane-manifest\.json[\s\S]*README\.txt[\s\S]*files\/rapport\.pdf[\s\S]*files\/photo\.jpg/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const check = verifierDossier(engine, archive);
  assert.equal(check.valide, true);
  assert.deepEqual(check.pieces.map((p) => [p.nom, p.state, p.path]), [["rapport.pdf", "match", "files/rapport.pdf"], ["photo.jpg", "match", "files/photo.jpg"]]);
  assert.throws(() => verifierDossier(engine, new Uint8Array(10)), (error) => error.code === "zipTooSmall");
});
