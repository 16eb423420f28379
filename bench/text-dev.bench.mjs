// The word count's cost on long runs of punctuation and blanks, which a
// backtracking rule would make quadratic: the time for four times the text
// as a ratio to the time for the text, best of several runs (linear gives 4).
import { performance } from "node:perf_hooks";

import { countText } from "/tools/word-count?v=1";
import { goal } from "./goal.mjs";

const text = (n) => ".".repeat(5 * n) + "x" + " \n".repeat(2 * n) + "!".repeat(2 * n);

function best(input, runs = 7) {
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    if (countText(input).words !== 1) throw new Error("word count of the bench text changed");
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const small = text(25_000);
const large = text(100_000);
best(small, 2); // warm-up
goal("text.word-count-time-4x-text-vs-1x", best(large) / best(small), "<=", 6);
