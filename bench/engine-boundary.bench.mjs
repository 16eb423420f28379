// The cost of crossing the engine boundary: an engine call with tiny
// arguments through the loader (_engine.js: arguments copied in, the record
// read, copied out and freed) as a ratio to a direct call of the same export
// on a module of its own (module._orvane_probe_repeat on bytes already in its
// heap, then the result freed). Same run, interleaved passes, best of each.
//   node --import tests/harness/register.mjs bench/engine-boundary.bench.mjs
import { readFileSync } from "node:fs";

import { loadEngine } from "/tools/_engine?v=bench";
import { goal } from "./goal.mjs";

const GOAL = 3;
const CALLS = 100000;
const PASSES = 9;

const engine = await loadEngine("probe");
const { default: factory } = await import("/engines/probe.mjs?v=bench");
const direct = await factory({ wasmBinary: readFileSync(new URL(import.meta.resolve("/engines/probe.wasm"))) });
const argument = direct._malloc(2);
direct.HEAPU8.set([0x61, 0x62], argument);
const tiny = new Uint8Array([0x61, 0x62]);

function throughBoundary() {
  let total = 0;
  for (let i = 0; i < CALLS; i++) total += engine.callBytes("orvane_probe_repeat", tiny, 1).length;
  return total;
}

function directCall() {
  let total = 0;
  for (let i = 0; i < CALLS; i++) {
    const result = direct._orvane_probe_repeat(argument, 2, 1);
    total += direct.HEAPU32[(result >>> 2) + 1];
    direct._orvane_result_free(result);
  }
  return total;
}

function seconds(work) {
  const start = process.hrtime.bigint();
  if (work() !== 2 * CALLS) throw new Error("wrong result length");
  return Number(process.hrtime.bigint() - start) / 1e9;
}

let boundary = Infinity;
let plain = Infinity;
for (let pass = 0; pass < PASSES; pass++) {
  boundary = Math.min(boundary, seconds(throughBoundary));
  plain = Math.min(plain, seconds(directCall));
}
const ratio = boundary / plain;
console.log(`engine call ${((boundary / CALLS) * 1e9).toFixed(0)} ns, direct export call ${((plain / CALLS) * 1e9).toFixed(0)} ns`);
goal("engine.call-time-vs-direct-export", ratio, "<=", GOAL);
