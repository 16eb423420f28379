// The jobs of the tools on tables that run in a module worker (runInWorker of
// _engine.js): large conversions, comparisons and pivots, so that the page
// keeps answering while the engine works.
import { loadEngine } from "/tools/_engine?v=1";

const engine = () => loadEngine("data");

export const jobs = {
  async convert({ request }) {
    return { result: (await engine()).callJson("orvane_data_convert", JSON.stringify(request)) };
  },
};
