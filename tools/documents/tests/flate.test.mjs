// Compressed streams through the wasm build, against node's zlib.
import assert from "node:assert/strict";
import { test } from "node:test";
import zlib from "node:zlib";
import { readFileSync } from "node:fs";

import { deflate, deflateRaw, FlateError, inflate } from "/tools/_flate?v=1";

const header = readFileSync("/usr/include/zlib.h");
const random = new Uint8Array(100000).map((_, i) => (i * 2654435761) >>> 24 ^ (i * 40503) & 0xff);
const samples = { text: new Uint8Array(header), random, zeros: new Uint8Array(300000), empty: new Uint8Array(0) };

test("our streams read back and node's zlib reads them, at every level", async () => {
  for (const [name, data] of Object.entries(samples)) {
    for (let level = 0; level <= 9; level++) {
      const wrapped = await deflate(data, level);
      const raw = await deflateRaw(data, level);
      assert.deepEqual(zlib.inflateSync(wrapped), Buffer.from(data), `${name} ${level}`);
      assert.deepEqual(zlib.inflateRawSync(raw), Buffer.from(data), `${name} ${level}`);
      assert.deepEqual(await inflate(wrapped), data, `${name} ${level}`);
      assert.deepEqual(await inflate(raw), data, `${name} ${level}`);
    }
  }
  // At the default level, no larger than zlib's.
  assert.ok((await deflate(samples.text)).length <= zlib.deflateSync(samples.text, { level: 6 }).length);
});

test("inflate reads node's zlib output, zlib first then raw from bytes 0, 1 and 2", async () => {
  for (let level = 0; level <= 9; level++) {
    assert.deepEqual(await inflate(zlib.deflateSync(samples.text, { level })), samples.text);
  }
  const raw = zlib.deflateRawSync(samples.text);
  for (const prefix of [0, 1, 2]) {
    const shifted = new Uint8Array(prefix + raw.length).fill(0xff);
    shifted.set(raw, prefix);
    assert.deepEqual(await inflate(shifted), samples.text, `prefix ${prefix}`);
  }
  assert.deepEqual(await inflate(new Uint8Array(0)), new Uint8Array(0));
});

test("a broken stream keeps what came out; garbage and bombs are unreadable", async () => {
  const wrapped = zlib.deflateSync(samples.text);
  const partial = await inflate(wrapped.subarray(0, wrapped.length >> 1));
  assert.ok(partial.length > 1000);
  assert.deepEqual(partial, samples.text.subarray(0, partial.length));
  const unreadable = { name: "FlateError", code: "flateUnreadable", message: "Flux compressé illisible." };
  await assert.rejects(inflate(new Uint8Array([0xff, 0xff, 0xff, 0xff])), unreadable);
  // 200 MB of zeros in about 200 kB: past the ratio limit, refused before memory runs out.
  const bomb = zlib.deflateRawSync(new Uint8Array(200 << 20), { level: 9 });
  await assert.rejects(inflate(bomb), (error) => error instanceof FlateError && error.code === "flateUnreadable");
});
