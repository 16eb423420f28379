// Reading the workbooks of office_bench (100,000 and 1,000,000 cells) in the
// wasm build under node, each in a node process of its own: time, peak
// resident memory, the wasm heap and what the result holds in JavaScript, as
// ratios to the native reader's figures of the same run (bench/office.json).
//   node --import tests/harness/register.mjs bench/office-wasm.bench.mjs bench/office.json
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { figure, goal } from "./goal.mjs";

const MiB = 1024 * 1024;
const [jsonPath, childFile] = process.argv.slice(2);

// A child: reads one file through readXlsx and prints its figures as JSON.
if (childFile) {
  // The engine's memory, caught as the loader instantiates the module (it
  // never shrinks, so its size is its peak). Its export name is minified.
  let memory = null;
  const { Instance } = WebAssembly;
  WebAssembly.Instance = function (...args) {
    const instance = new Instance(...args);
    memory = Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory);
    return instance;
  };
  const { readXlsx } = await import("/tools/_ooxml?v=1");
  const bytes = new Uint8Array(readFileSync(childFile));
  const heapBefore = memory.buffer.byteLength;
  const rssBefore = process.memoryUsage().rss;
  const start = performance.now();
  const book = await readXlsx(bytes);
  const seconds = (performance.now() - start) / 1000;
  globalThis.gc?.();
  const cells = book.sheets[0].rows.reduce((n, row) => n + row.filter((c) => c !== null).length, 0);
  console.log(JSON.stringify({
    cells,
    seconds,
    peakMiB: process.resourceUsage().maxRSS / 1024,
    baseMiB: rssBefore / MiB,
    wasmBeforeMiB: heapBefore / MiB,
    wasmPeakMiB: memory.buffer.byteLength / MiB,
    jsResultMiB: process.memoryUsage().heapUsed / MiB,
  }));
  process.exit(0);
}

const self = fileURLToPath(import.meta.url);
const register = fileURLToPath(new URL("../tests/harness/register.mjs", import.meta.url));
const fixed = (n, digits = 1) => n.toFixed(digits);
console.log("cells      read s  ×native  peak MiB  native MiB  ×native  base MiB  wasm heap MiB  JS heap after MiB");
for (const native of JSON.parse(readFileSync(jsonPath, "utf8"))) {
  const out = execFileSync(process.execPath, ["--expose-gc", "--import", register, self, jsonPath, native.file], { encoding: "utf8" });
  const wasm = JSON.parse(out);
  if (wasm.cells !== native.cells) throw new Error(`the wasm build read ${wasm.cells} cells, native ${native.cells}`);
  console.log(
    [
      String(native.cells).padEnd(9),
      fixed(wasm.seconds, 3).padStart(8),
      fixed(wasm.seconds / native.readSeconds, 2).padStart(8),
      fixed(wasm.peakMiB).padStart(9),
      fixed(native.readPeakMiB).padStart(11),
      fixed(wasm.peakMiB / native.readPeakMiB, 2).padStart(8),
      fixed(wasm.baseMiB).padStart(9),
      `${fixed(wasm.wasmBeforeMiB)} → ${fixed(wasm.wasmPeakMiB)}`.padStart(14),
      fixed(wasm.jsResultMiB).padStart(18),
    ].join(" "),
  );
  goal(`office.read-${native.cells}-cells-time-wasm-vs-native`, wasm.seconds / native.readSeconds, "<=", 1.5);
  figure(`office.read-${native.cells}-cells-peak-wasm-vs-native`, wasm.peakMiB / native.readPeakMiB);
}
