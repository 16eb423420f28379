// The jobs of the tools on tables that run in a module worker (runInWorker of
// _engine.js): conversions, comparisons and pivots of whole files, so that
// the page keeps answering while the engine works.
import { loadEngine } from "/tools/_engine?v=1";

const engine = () => loadEngine("data");

export const jobs = {
  async convert({ request }) {
    return { result: (await engine()).callJson("orvane_data_convert", JSON.stringify(request)) };
  },

  // An engine call taking a frame; its answer as JSON or as bytes.
  async frameCall({ call, frame, as }) {
    const e = await engine();
    if (as === "json") return { result: e.callJson(call, frame) };
    const bytes = e.callBytes(call, frame);
    return { result: bytes, transfer: [bytes.buffer] };
  },
};
