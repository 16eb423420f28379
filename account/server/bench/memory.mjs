// Peak resident memory of the server (SQLite) while uploading a 64 MiB file,
// downloading it, and exporting a space of several hundred MiB (not part of
// the tests):
//   node account/server/bench/memory.mjs [--program build/bin/orvane-server] [--space-mib 384]
// Each phase starts with the process's peak reset (/proc/PID/clear_refs) and
// reads VmHWM at its end.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { client, encryptedFile, envelope, newDevice, parseArgs, sign, startServer } from "./client.mjs";

const args = parseArgs(process.argv.slice(2));
const FILE = 64 * 2 ** 20;
const spaceMiB = Number(args["space-mib"] ?? 384);
const base = fs.mkdtempSync(path.join(os.tmpdir(), "orvane-memory-"));
const { child, port } = await startServer(args.program, ["--data", path.join(base, "data"), "--space-quota", String(2 ** 40), "--max-file", String(FILE), "--auth-rate", "1000"]);
const { call, close } = client(port, 4);
const mib = (kib) => (kib / 1024).toFixed(1);
const status = (field) => Number(fs.readFileSync(`/proc/${child.pid}/status`, "utf8").match(new RegExp(`${field}:\\s+(\\d+)`))[1]);
async function peak(label, work) {
  fs.writeFileSync(`/proc/${child.pid}/clear_refs`, "5");
  const before = status("VmRSS");
  const t = performance.now();
  await work();
  console.log(`${label.padEnd(34)} RSS before ${mib(before).padStart(6)} MiB, peak ${mib(status("VmHWM")).padStart(7)} MiB, ${((performance.now() - t) / 1000).toFixed(1)} s`);
}

try {
  const device = newDevice();
  const reg = (await call("POST", "/api/v1/auth/register", { body: device.registration })).json;
  const token = (await call("POST", "/api/v1/auth/session", { body: { deviceId: device.deviceId, challengeId: reg.challengeId, signature: sign(device.privateKey, reg.value) } })).json.token;
  const spaceId = (await call("GET", "/api/v1/documents", { token })).json.space.id;
  const newDocument = async () => (await call("POST", "/api/v1/documents", { token, body: { kind: "file", spaceId, envelope: envelope(1) } })).json.id;
  const file = encryptedFile(FILE);
  const upload = async (doc, revision) => {
    const r = await call("PUT", `/api/v1/files/${doc}`, { token, raw: file, headers: { "x-orvane-base-file-revision": String(revision) } });
    if (r.status !== 200) throw new Error(`upload: ${r.status}`);
  };
  const first = await newDocument();
  await peak("upload of one 64 MiB file", () => upload(first, 0));
  await peak("download of that file", async () => {
    const r = await call("GET", `/api/v1/files/${first}`, { token, sink: () => {} });
    if (r.length !== FILE) throw new Error("short download");
  });
  // The space: documents of two revisions each, up to the size asked.
  let stored = FILE;
  for (let doc = first, revision = 1; stored < spaceMiB * 2 ** 20; stored += FILE) {
    if (revision === 2) (doc = await newDocument(), (revision = 0));
    await upload(doc, revision++);
  }
  let exported = 0;
  await peak(`export of a ${stored / 2 ** 20} MiB space`, async () => {
    const r = await call("GET", `/api/v1/spaces/${spaceId}/export`, { token, sink: () => {} });
    if (r.status !== 200) throw new Error(`export: ${r.status}`);
    exported = r.length;
  });
  console.log(`archive ${(exported / 2 ** 20).toFixed(1)} MiB; program ${args.program ?? "build/bin/orvane-server"}`);
} finally {
  close();
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  fs.rmSync(base, { recursive: true, force: true });
}
