// The engine boundary in node, against the real wasm build of the probe engine.
import assert from "node:assert/strict";
import { test } from "node:test";

import { runInNewContext } from "node:vm";
import { setFlagsFromString } from "node:v8";

import { EngineError, FrameWriter, Handle, loadEngine } from "/tools/_engine?v=test";

class ProbeError extends EngineError {}

// A text kept by the probe engine behind a handle.
class Held extends Handle {
  constructor(engine, text) {
    super(engine, engine.callText("orvane_probe_hold", text), "orvane_probe_release");
    this.number = this.handle;
  }
}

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

test("after a trap every holder of the engine gets a fresh instance, and the old handles are dead", async () => {
  const engine = await loadEngine("probe", ProbeError);
  const other = await loadEngine("probe"); // another module's Engine of the same domain
  const before = new Held(engine, "avant");
  assert.throws(() => engine.callJson("orvane_probe_trap"), { name: "ProbeError", code: "internal" });
  // The next call, from either holder, runs on a fresh instance.
  assert.equal(other.callText("orvane_probe_repeat", "x", 2), "xx");
  assert.equal(engine.callText("orvane_probe_held_count"), "0");
  // The fresh instance numbers its handles from the start again: the dead
  // handle must not reach the new object that has its number.
  const after = new Held(engine, "après");
  assert.equal(after.handle, before.number);
  for (const use of [() => engine.callText("orvane_probe_held", before), () => before.handle]) {
    assert.throws(use, { name: "ProbeError", code: "dead-handle" });
  }
  assert.equal(before.live, false);
  before.free(); // harmless, and the fresh instance keeps its object
  assert.equal(engine.callText("orvane_probe_held", after), "après");
  after.free();
});

test("an argument that cannot be encoded is the caller's error and leaves the instance as it was", async () => {
  const engine = await loadEngine("probe", ProbeError);
  const held = new Held(engine, "gardé");
  const circular = {};
  circular.self = circular;
  const detached = new ArrayBuffer(8);
  const view = new Uint8Array(detached, 2, 4);
  structuredClone(detached, { transfer: [detached] });
  for (const arg of [{ montant: 10n }, circular, detached, view, 5n, Symbol("s"), () => 1]) {
    assert.throws(() => engine.callText("orvane_probe_repeat", arg, 1), { name: "ProbeError", code: "bad-argument" });
  }
  // Same instance: the handle made before still reads its object.
  assert.equal(engine.callText("orvane_probe_held", held), "gardé");
  assert.equal(held.live, true);
  // An empty view of a live buffer is no error.
  assert.equal(engine.callText("orvane_probe_repeat", new Uint8Array(0), 3), "");
  held.free();
});

test("handles: free twice is harmless, a forgotten handle is freed when collected, a freed one is refused", async () => {
  const engine = await loadEngine("probe", ProbeError);
  const count = () => Number(engine.callText("orvane_probe_held_count"));
  const start = count();
  const kept = new Held(engine, "a");
  kept.free();
  kept.free();
  assert.equal(count(), start);
  assert.throws(() => engine.callText("orvane_probe_held", kept), { code: "freed-handle" });
  (() => {
    for (let i = 0; i < 3; i++) new Held(engine, `oublié ${i}`);
  })();
  assert.equal(count(), start + 3);
  setFlagsFromString("--expose-gc");
  const gc = runInNewContext("gc");
  for (let round = 0; round < 50 && count() > start; round++) {
    gc();
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.equal(count(), start);
});

test("a frame written here is read by the engine, and the engine's frame read back here", async () => {
  const engine = await loadEngine("probe", ProbeError);
  const written = new FrameWriter(8).u8(true).u32(0xfffffffe).f64(-0.1).text("a😀é\ud800").bytes(new Uint8Array([1, 2])).raw(new Uint8Array([9]));
  const back = engine.callFrame("orvane_probe_frame", written.finish());
  assert.deepEqual([back.f64(), back.u32(), back.u8()], [-0.1, 0xfffffffe, 1]);
  assert.deepEqual(back.bytes(), new Uint8Array([1, 2]));
  assert.equal(back.text(), "a😀é\ufffd");
  assert.deepEqual(back.rest(), new Uint8Array([9]));
  assert.equal(back.done, true);
  assert.throws(() => back.u8(), RangeError);
  // A frame cut short is refused by the engine, which stays usable.
  const cut = written.finish().subarray(0, 12);
  assert.throws(() => engine.callFrame("orvane_probe_frame", cut), { name: "ProbeError", code: "internal" });
  assert.equal(engine.callText("orvane_probe_repeat", "ok", 1), "ok");
  assert.throws(() => new FrameWriter().u32(2 ** 32), RangeError);
});

test("a function the engine does not export is a programming error, not a user message", async () => {
  const engine = await loadEngine("probe");
  assert.throws(() => engine.callJson("orvane_probe_missing"), TypeError);
  await assert.rejects(loadEngine("../probe"), TypeError);
});
