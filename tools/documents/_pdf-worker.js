// The module worker of long PDF work (assembling, splitting, composing, the
// images of many pages). It is started for one job by runInWorker (_pdfkit)
// and ended afterwards, so that the engine's memory goes back to the system.
//
// Message in: { op, args }. Message out: { result } or { error: { name,
// message, code, params } }. Its message handler is registered before any
// await (a message arriving earlier would be lost); the engine modules are
// imported on the first job.

async function run(op, args) {
  if (op === "compose") {
    const { composeFrame } = await import("/tools/_pdfpage?v=1");
    const bytes = composeFrame(args.frame);
    return { result: bytes, transfer: [bytes.buffer] };
  }
  const { assemble, loadPdf, split } = await import("/tools/_pdfkit?v=1");
  const docs = [];
  try {
    for (const file of args.files) docs.push(await loadPdf(file));
    if (op === "assemble") {
      const out = await assemble(args.plan.map(({ file, page }) => ({ doc: docs[file], page })), args.info);
      return { result: out, transfer: [out.bytes.buffer] };
    }
    if (op === "split") {
      const files = await split(docs[0], args.groups, args.info);
      // The files are views of one buffer: it crosses once.
      return { result: files, transfer: files.length ? [files[0].bytes.buffer] : [] };
    }
    if (op === "images") {
      const pages = args.pages ?? docs[0].pages.map((_, i) => i);
      const result = pages.map((i) => docs[0].images(i));
      const transfer = result.flat().flatMap((img) => [img.rgba?.buffer, img.jpeg?.buffer].filter(Boolean));
      return { result, transfer };
    }
    throw new TypeError(`unknown PDF worker job ${op}`);
  } finally {
    for (const doc of docs) doc.free();
  }
}

function serve(port) {
  return async ({ op, args }) => {
    try {
      const { result, transfer } = await run(op, args);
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
