// The DEFLATE work of formats_bench in the wasm build under node, and every
// ratio of the run: ours against zlib and pugixml (from formats_bench's JSON
// output), wasm against native.
//   node --import tests/harness/register.mjs bench/formats-wasm.bench.mjs CORPUS JSON
import { readFileSync } from "node:fs";
import zlib from "node:zlib";

import { deflate, inflate } from "/tools/_flate?v=1";
import { figure, goal } from "./goal.mjs";

const [corpusPath, jsonPath] = process.argv.slice(2);
const corpus = new Uint8Array(readFileSync(corpusPath));
// Each benchmark's best round (names are "Name[/level]/round:N[/…]").
const native = {};
for (const b of JSON.parse(readFileSync(jsonPath, "utf8")).benchmarks) {
  const name = b.name.replace(/\/round:.*$/, "");
  if (!native[name] || native[name].bytes_per_second < b.bytes_per_second) native[name] = b;
}
const mb = corpus.length / 1e6;

// Best of `runs`, in CPU seconds as the native side counts them.
async function best(runs, work) {
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = process.cpuUsage();
    await work();
    const used = process.cpuUsage(start);
    fastest = Math.min(fastest, (used.user + used.system) / 1e6);
  }
  return fastest;
}

const stream = zlib.deflateSync(corpus, { level: 6 });
let inflated;
const inflateSeconds = await best(5, async () => {
  inflated = await inflate(stream);
});
if (Buffer.compare(Buffer.from(inflated), Buffer.from(corpus)) !== 0) throw new Error("wasm inflate differs");
let packed;
const deflateSeconds = await best(2, async () => {
  packed = await deflate(corpus);
});
if (Buffer.compare(zlib.inflateSync(packed), Buffer.from(corpus)) !== 0) throw new Error("wasm deflate differs");

const speed = (name) => native[name].bytes_per_second / 1e6;
console.log(`corpus: ${mb.toFixed(1)} MB (prose, sheet XML, CSV, binary records, random)`);
console.log(`native inflate ${speed("InflateOrvane").toFixed(0)} MB/s, zlib ${speed("InflateZlib").toFixed(0)} MB/s`);
console.log(`native deflate -6 ${speed("DeflateOrvane/6").toFixed(0)} MB/s, zlib ${speed("DeflateZlib/6").toFixed(0)} MB/s`);
console.log(`wasm inflate ${(mb / inflateSeconds).toFixed(0)} MB/s, deflate -6 ${(mb / deflateSeconds).toFixed(0)} MB/s`);
goal("deflate.inflate-speed-vs-zlib", speed("InflateOrvane") / speed("InflateZlib"), ">=", 1.0);
for (const level of [1, 6, 9]) {
  const size = native[`DeflateOrvane/${level}`].compressed / native[`DeflateZlib/${level}`].compressed;
  const pace = speed(`DeflateOrvane/${level}`) / speed(`DeflateZlib/${level}`);
  // Level 6 is the one the engines use: no larger than zlib's, in no more of its time.
  if (level === 6) goal(`deflate.level${level}-size-vs-zlib`, size, "<=", 1.0), goal(`deflate.level${level}-speed-vs-zlib`, pace, ">=", 1.0);
  else figure(`deflate.level${level}-size-vs-zlib`, size), figure(`deflate.level${level}-speed-vs-zlib`, pace);
}
goal("deflate.crc32-speed-vs-zlib", speed("Crc32Orvane") / speed("Crc32Zlib"), ">=", 1.0);
goal("xml.sheet-time-vs-pugixml", speed("XmlPugixml") / speed("XmlOrvane"), "<=", 1.5);
goal("deflate.inflate-time-wasm-vs-native", speed("InflateOrvane") / (mb / inflateSeconds), "<=", 1.5);
goal("deflate.level6-time-wasm-vs-native", speed("DeflateOrvane/6") / (mb / deflateSeconds), "<=", 1.5);
