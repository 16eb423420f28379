// The shared base of the tools on tables (comparison, pivot, chart): the
// engine calls on whole files, run in a worker when large so that a big file
// never freezes the page, and the frame those calls take.
import { FrameWriter, loadEngine, runInWorker } from "/tools/_engine?v=1";

export const TABLE_ACCEPT = ".csv,.xlsx,text/csv";

/** A frame: the request as JSON text, then each file's bytes. */
export function tableFrame(request, ...files) {
  const writer = new FrameWriter(files.reduce((sum, f) => sum + f.length + 4, 1024));
  writer.text(JSON.stringify(request));
  for (const bytes of files) writer.bytes(bytes);
  return writer.finish();
}

// Above this many bytes a call runs in a worker; below, a worker's start would cost more than the call.
export const WORKER_BYTES = 256 * 1024;

/**
 * An engine call taking a frame, in a worker when the frame is large. `as`:
 * "json", "bytes", or "frame" for an answer frame ({ header, body }: its JSON
 * header, then its bytes).
 */
export async function tableJob(call, frame, as, ErrorKind) {
  if (frame.length < WORKER_BYTES) {
    const engine = await loadEngine("data", ErrorKind);
    if (as === "json") return engine.callJson(call, frame);
    if (as === "bytes") return engine.callBytes(call, frame);
    const reader = engine.callFrame(call, frame);
    return { header: JSON.parse(reader.text()), body: reader.rest() };
  }
  return runInWorker("/tools/_tables-jobs?v=1", "frameCall", { call, frame, as }, { ErrorKind, transfer: [frame.buffer] });
}

/** The file's bytes. */
export async function fileBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}

/** An Office file's creation moment, W3CDTF without fractions. */
export function createdNow() {
  return new Date().toISOString().replace(/\.\d+Z$/, "Z");
}
