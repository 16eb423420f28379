// The PDF worker checks in a page, their result and what they expect
// written for the test to compare.
import { EXPECTED, runPdfWorkerChecks } from "/fixtures/pdf-worker-checks.js";

const out = document.getElementById("result");
try {
  out.textContent = JSON.stringify({ result: await runPdfWorkerChecks(), expected: EXPECTED });
} catch (e) {
  out.textContent = JSON.stringify({ failed: String(e?.stack ?? e) });
}
