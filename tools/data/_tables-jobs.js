// The jobs of the tools on tables that run in a module worker (runInWorker of
// _engine.js): conversions, comparisons and pivots of whole files, so that
// the page keeps answering while the engine works.
import { loadEngine } from "/tools/_engine?v=1";

const engine = () => loadEngine("data");

export const jobs = {
  // An engine call taking a frame; its answer as JSON, bytes, or an answer frame's header and bytes.
  async frameCall({ call, frame, as }) {
    const e = await engine();
    if (as === "json") return { result: e.callJson(call, frame) };
    if (as === "bytes") {
      const bytes = e.callBytes(call, frame);
      return { result: bytes, transfer: [bytes.buffer] };
    }
    const reader = e.callFrame(call, frame);
    const header = JSON.parse(reader.text());
    const body = reader.rest();
    return { result: { header, body }, transfer: [body.buffer] };
  },
};
