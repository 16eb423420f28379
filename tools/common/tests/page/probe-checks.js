// What the page and its worker each check through the real engine loader.
import { EngineError, loadEngine } from "/tools/_engine?v=page";

class ProbeError extends EngineError {}

export async function runProbeChecks() {
  const engine = await loadEngine("probe", ProbeError);
  const [row] = engine.callJson("orvane_probe_numbers", new Float64Array([2.5]), [0, 2]);
  let failure = null;
  try {
    engine.callJson("orvane_probe_fail", "données");
  } catch (error) {
    failure = { kind: error instanceof ProbeError ? "ProbeError" : String(error?.name), code: error.code, message: error.message };
  }
  // A trap ends the instance; the same Engine's next call runs on a fresh one.
  let recovered = null;
  try {
    engine.callText("orvane_probe_trap");
  } catch {
    recovered = engine.callText("orvane_probe_repeat", "x", 2);
  }
  return { row, failure, recovered };
}
