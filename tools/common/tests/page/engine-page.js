import { runProbeChecks } from "/fixtures/probe-checks.js";

const results = { page: await runProbeChecks() };
const worker = new Worker("/fixtures/engine-worker.js", { type: "module" });
results.worker = await new Promise((resolve, reject) => {
  worker.onmessage = (event) => resolve(event.data);
  worker.onerror = (event) => reject(new Error(`worker failed: ${event.message}`));
  worker.postMessage("run");
});
worker.terminate();
// The policy forbids eval; this is the one violation the page commits on purpose.
try {
  globalThis.eval("1 + 1");
  results.evalRefused = false;
} catch (error) {
  results.evalRefused = error instanceof EvalError;
}
document.getElementById("result").textContent = JSON.stringify(results);
