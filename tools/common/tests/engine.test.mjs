// The engine boundary in node, against the real wasm build of the probe engine.
import assert from "node:assert/strict";
import { test } from "node:test";

import { EngineError, loadEngine } from "/tools/_engine?v=test";

class ProbeError extends EngineError {}

test("an engine error arrives as the caller's error kind with code, params and message", async () => {
  const engine = await loadEngine("probe", ProbeError);
  assert.throws(
    () => engine.callJson("orvane_probe_fail", "fichier « été ».pdf"),
    (error) => {
      assert.ok(error instanceof ProbeError && error instanceof EngineError);
      assert.equal(error.name, "ProbeError");
      assert.equal(error.code, "probe-failure");
      assert.equal(error.message, "Échec demandé : fichier « été ».pdf.");
      assert.deepEqual(error.params, { texte: "fichier « été ».pdf" });
      return true;
    },
  );
});

test("any other C++ exception becomes the generic failure, and the engine stays usable", async () => {
  const engine = await loadEngine("probe", ProbeError);
  assert.throws(() => engine.callJson("orvane_probe_throw_logic_error"), {
    name: "ProbeError",
    code: "internal",
    message: "Le traitement a échoué. Vos données n'ont pas quitté cet appareil.",
  });
  assert.deepEqual(engine.callBytes("orvane_probe_repeat", new Uint8Array([7]), 3), new Uint8Array([7, 7, 7]));
});

test("a result that grows the heap during the call is read whole", async () => {
  const engine = await loadEngine("probe");
  const chunk = new Uint8Array(1 << 20).map((_, i) => i % 251);
  const out = engine.callBytes("orvane_probe_repeat", chunk, 96);
  assert.equal(out.length, 96 << 20);
  for (const at of [0, 5 << 20, (96 << 20) - (1 << 20)]) assert.deepEqual(out.subarray(at, at + 1000), chunk.subarray(0, 1000));
  // Arguments of every kind, text with characters outside the BMP included.
  assert.equal(engine.callText("orvane_probe_repeat", "a😀é", 2), "a😀éa😀é");
  assert.equal(engine.callText("orvane_probe_repeat", new Uint16Array([0x6968]), 2), "hihi");
  assert.equal(engine.callText("orvane_probe_repeat", "", 5), "");
});

test("a trap stops that instance; the next load starts a fresh one", async () => {
  const engine = await loadEngine("probe", ProbeError);
  assert.throws(() => engine.callJson("orvane_probe_trap"), { name: "ProbeError", code: "internal" });
  assert.throws(() => engine.callText("orvane_probe_repeat", "x", 1), { code: "internal" });
  const fresh = await loadEngine("probe", ProbeError);
  assert.equal(fresh.callText("orvane_probe_repeat", "x", 2), "xx");
});

test("a function the engine does not export is a programming error, not a user message", async () => {
  const engine = await loadEngine("probe");
  assert.throws(() => engine.callJson("orvane_probe_missing"), TypeError);
  await assert.rejects(loadEngine("../probe"), TypeError);
});
