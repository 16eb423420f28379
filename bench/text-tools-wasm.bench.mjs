// The text tools' speed goals in the wasm build under node, on the inputs
// textdev_bench wrote: each as a ratio to native (its JSON results) and, for
// the tools that recompute at every keystroke, as a ratio to a 16 ms frame;
// the 50 MB JSON document also beside node's JSON.parse and JSON.stringify.
import { readFileSync } from "node:fs";
import { performance } from "node:perf_hooks";

import { installPage } from "../site/frame/tests/ui-dom.mjs";
import { figure, goal } from "./goal.mjs";

installPage({ html: `<!doctype html><html data-locale="fr"><body></body></html>` });
const { compareTexts } = await import("/tools/text-diff?v=bench");
const { scanText } = await import("/tools/invisible-chars?v=bench");
const { minify } = await import("/tools/css-minify?v=bench");
const { formatText } = await import("/tools/json-format?v=bench");
const { runRegex } = await import("/tools/_regex-worker?v=bench");

const [inputs, resultsFile] = process.argv.slice(2);
const read = (name) => readFileSync(`${inputs}/${name}`, "utf8");
const native = Object.fromEntries(JSON.parse(readFileSync(resultsFile, "utf8")).benchmarks
  .filter((b) => b.run_type !== "aggregate").map((b) => [b.name.split("/")[0], b.real_time]));  // milliseconds

async function best(work, runs = 7) {
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const FRAME_MS = 16;
const diffA = read("diff-a.txt"), diffB = read("diff-b.txt"), prose = read("prose.txt"), sheet = read("sheet.css");
const options = { parasites: true, direction: true, spaceVariants: true, typographic: false, lookAlikes: true };
const keystrokes = [
  ["diff-3000-lines", "BM_Diff3000", () => compareTexts(diffA, diffB)],
  ["invisible-1mb", "BM_Invisible1MB", () => scanText(prose, options)],
  ["css-1mb", "BM_Css1MB", () => minify(sheet, true)],
];
for (const [name, nativeName, work] of keystrokes) {
  await work(); // the engine loads once
  const wasm = await best(work);
  goal(`text.${name}-time-wasm-vs-native`, wasm / native[nativeName], "<=", 1.5);
  goal(`text.${name}-keystroke-vs-frame`, wasm / FRAME_MS, "<=", 1);
}

// \w+ over 200,000 characters in the page's own engine (what a keystroke costs the tester).
const words = prose.slice(0, 200_000);
const regex = await best(() => runRegex({ pattern: "\\w+", flags: "g", text: words }));
goal("text.regex-word-200000-keystroke-vs-frame", regex / FRAME_MS, "<=", 1);

const json = read("big.json");
const ours = await best(() => formatText(json, "format"), 3);
const theirs = await best(() => JSON.stringify(JSON.parse(json), null, 2), 3);
goal("text.json-50mb-time-wasm-vs-native", ours / native.BM_Json50MB, "<=", 1.5);
figure("text.json-50mb-time-vs-json-parse-stringify", ours / theirs);
figure("text.json-50mb-ms-wasm", ours);
