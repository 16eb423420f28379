// The module worker of the workshop's long jobs (_atelier-jobs.js): runs one
// job and answers once, sending { progress: [done, total] } on the way; the
// page ends it afterwards (or at once when the user cancels), which returns
// the engine's memory. Like the common worker (_engine-worker.js), with
// progress: its handler is registered before any await.
//
// Message in: { job, sources, pages, args }. Message out: { result }
// (transferring what the job lists) or { error: { name, message, code, params } }.

function serve(port) {
  return async (message) => {
    try {
      const { jobs } = await import("/tools/_atelier-jobs?v=1");
      if (!Object.hasOwn(jobs, message.job)) throw new TypeError(`unknown workshop job ${message.job}`);
      const progress = (done, total) => port.postMessage({ progress: [done, total] });
      const { result, transfer = [] } = await jobs[message.job](message, progress);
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
  const { parentPort } = await import("node:worker_threads");
  parentPort.on("message", serve(parentPort));
}
