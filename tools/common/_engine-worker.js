// The module worker of runInWorker (_engine.js): runs one job of a domain's
// jobs module and answers once; the page ends it afterwards, which returns
// the engine's memory.
//
// Message in: { jobs (a /tools/ address), job, args }. Messages out: any
// number of { progress: [done, total] }, then { result } (transferring what
// the job lists) or { error: { name, message, code, params } }. The handler is registered before any await (a message arriving
// earlier would be lost); the jobs module is imported when the job arrives.

const JOBS_ADDRESS = /^\/tools\/_[a-z0-9-]+(\?v=[A-Za-z0-9._-]*)?$/;

async function run({ jobs, job, args }, progress) {
  if (!JOBS_ADDRESS.test(jobs)) throw new TypeError(`not a jobs module: ${jobs}`);
  const { jobs: table } = await import(jobs);
  if (!Object.hasOwn(table ?? {}, job)) throw new TypeError(`unknown job ${job} in ${jobs}`);
  return table[job](args, progress);
}

function serve(port) {
  return async (message) => {
    try {
      const progress = (done, total) => port.postMessage({ progress: [done, total] });
      const { result, transfer = [] } = await run(message, progress);
      port.postMessage({ result }, transfer);
    } catch (e) {
      port.postMessage({ error: { name: e?.name, message: String(e?.message ?? e), code: e?.code, params: e?.params } });
    }
  };
}

if (typeof WorkerGlobalScope !== "undefined") {
  const handle = serve(self);
  self.addEventListener("message", (event) => handle(event.data));
} else {
  // Node (the tests): worker_threads, whose port keeps messages until a listener is attached.
  const { parentPort } = await import("node:worker_threads");
  parentPort.on("message", serve(parentPort));
}
