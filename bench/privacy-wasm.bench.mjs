// The privacy tools in the wasm build under node, against the native figures
// of privacy_bench (argv[2]): a version-40 QR code per keystroke (against a
// 16 ms frame and as a ratio to native), and the SHA-256 of the same 500 MB
// file (argv[1]) read in the page's pieces, its time as a ratio to native
// and the process's peak memory (the file never held whole), then the same
// number of pieces digested from memory: the part of the time that is the
// engine's digest and its copy into the heap, the rest being the reading.
import { openAsBlob } from "node:fs";
import { readFileSync } from "node:fs";
import { performance } from "node:perf_hooks";

import { HASH_CHUNK, hashBlob, textEngine } from "/tools/_privacy?v=1";
import { goal, figure } from "./goal.mjs";

const [file, nativeJson] = process.argv.slice(2);
const native = JSON.parse(readFileSync(nativeJson, "utf8"));
const engine = await textEngine();

let text = "";
for (let i = 0; i < 2953; i++) text += String.fromCharCode(33 + ((i * 7) % 90));
let best = Infinity;
for (let run = 0; run < 15; run++) {
  const start = performance.now();
  const frame = engine.callFrame("orvane_textdev_qr", text, { level: "L" });
  if (frame.u32() !== 40) throw new Error("the bench text no longer needs version 40");
  best = Math.min(best, performance.now() - start);
}
figure("qr.v40-wasm-ms", best);
goal("qr.v40-keystroke-ms", best, "<=", 16);
goal("qr.v40-time-wasm-vs-native", best / native.qrV40Ms, "<=", 1.5);

let peak = process.memoryUsage().rss;
const sampler = setInterval(() => (peak = Math.max(peak, process.memoryUsage().rss)), 20);
const start = performance.now();
const digest = await hashBlob(engine, await openAsBlob(file), "SHA-256");
const elapsed = performance.now() - start;
clearInterval(sampler);
peak = Math.max(peak, process.memoryUsage().rss);
if (digest !== native.sha256) throw new Error("wasm and native digests differ");
figure("hash.sha256-500mb-wasm-ms", elapsed);
goal("hash.sha256-500mb-time-wasm-vs-native", elapsed / native.sha256Ms, "<=", 1.5);
goal("hash.sha256-500mb-wasm-peak-mib", peak / 1048576, "<=", 256);

const blobSize = (await openAsBlob(file)).size;
const piece = new Uint8Array(HASH_CHUNK).fill(0x5a);
const digestStart = performance.now();
const { handle } = engine.callJson("orvane_textdev_hash_begin", "SHA-256");
for (let at = 0; at < blobSize; at += HASH_CHUNK) engine.callBytes("orvane_textdev_hash_update", handle, piece);
engine.callText("orvane_textdev_hash_finish", handle);
const digestOnly = performance.now() - digestStart;
figure("hash.sha256-500mb-wasm-digest-only-ms", digestOnly);
figure("hash.sha256-500mb-wasm-digest-only-vs-native", digestOnly / native.sha256Ms);
