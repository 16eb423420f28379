// Images to PDF in the real shell: 50 photos of 12 megapixels made into a
// document in scan mode (time, and peak resident memory of the shell and all
// its processes), then in the plain layout (original mode) against the
// `img2pdf` command on the same files (size and time ratios). Memory is
// also taken for 10 photos, so that its growth with the number of photos
// shows that they are prepared one at a time. Runs under Xvfb through
// WebKitWebDriver:
//   node bench/images-to-pdf.bench.mjs [PHOTOS]
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openShell, shellProcess } from "../tests/e2e/desktop.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "../tests/e2e/webdriver.mjs";
import { figure, goal } from "./goal.mjs";

const count = Number(process.argv[2] ?? "50");
const MiB = 1024 * 1024;
const work = mkdtempSync(join(tmpdir(), "orvane-images-bench-"));

// A 4000 × 3000 photo of a shadowed page, with sensor-like noise so that it
// weighs what a phone's JPEG does (a few megabytes).
const photo = join(work, "photo.jpg");
execFileSync("convert", [join(REPO, "tests/fixtures/images/shadow.jpg"), "-rotate", "90", "-resize", "4000x3000!",
  "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "90", photo]);
const files = Array.from({ length: count }, (_, i) => join(work, `photo-${String(i + 1).padStart(2, "0")}.jpg`));
for (const file of files) copyFileSync(photo, file);

/** Resident memory of a process and all its descendants, in bytes (one `ps` a sample). */
function treeResident(root) {
  const rows = execFileSync("ps", ["-e", "-o", "pid=,ppid=,rss="], { encoding: "utf8" }).trim().split("\n")
    .map((line) => line.trim().split(/\s+/).map(Number));
  const inTree = new Set([root]);
  let total = 0;
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows) {
      if (inTree.has(pid) || !inTree.has(ppid)) continue;
      inTree.add(pid);
      grew = true;
    }
  }
  for (const [pid, , rss] of rows) if (inTree.has(pid)) total += rss * 1024;
  return total;
}

/**
 * Makes the document from `n` copies of the photo in a fresh shell, so that
 * no earlier run's memory counts; { seconds, bytes, peak, base } (memory in
 * bytes: the page with its files chosen, and the peak while it works).
 */
async function run(n, preparation) {
  const user = privateUser();
  const shell = await openShell(user, [], DESKTOP_SHELL);
  try {
    return await measure(shell.session, shellProcess(user, DESKTOP_SHELL), n, preparation);
  } finally {
    await shell.close();
  }
}

async function measure(session, root, n, preparation) {
  await session.navigate("orvane://app/images-en-pdf");
  await session.waitFor("return document.querySelector('#tool .drop-zone input[type=file]') !== null");
  await session.execute(`
    // One blob for every file, as files chosen from a disk hold no copy of their bytes each.
    const photo = new Blob([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))]);
    const picked = new DataTransfer();
    for (let i = 1; i <= arguments[1]; i++) picked.items.add(new File([photo], "photo-" + i + ".jpg", { type: "image/jpeg" }));
    const input = document.querySelector("#tool .drop-zone input[type=file]");
    input.files = picked.files;
    input.dispatchEvent(new Event("change"));
    // The preparation asked for, without OCR.
    const selectWith = (value) => [...document.querySelectorAll("#tool select")].find((s) => [...s.options].some((o) => o.value === value));
    for (const [list, value] of [["scan", arguments[2]], ["none", "none"]]) {
      const select = selectWith(list);
      select.value = value;
      select.dispatchEvent(new Event("change"));
    }
    window.__made = null;
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      if (blob.type === "application/pdf") window.__made = { seconds: (performance.now() - window.__start) / 1000, bytes: blob.size };
      return createObjectURL.call(URL, blob);
    };
    HTMLAnchorElement.prototype.click = () => {};`, [readFileSync(photo).toString("base64"), n, preparation]);
  const base = treeResident(root);
  let peak = base;
  const sampler = setInterval(() => (peak = Math.max(peak, treeResident(root))), 100);
  await session.execute(`
    window.__start = performance.now();
    [...document.querySelectorAll("#tool button")].find((b) => b.textContent === "Créer le PDF").click();`);
  const made = await session.waitFor("return window.__made", { timeout: 30 * 60 * 1000 });
  clearInterval(sampler);
  return { ...made, peak, base };
}

try {
  const scan = await run(count, "scan");
  figure("images-to-pdf.scan-seconds-50-photos-12mp", scan.seconds);
  figure("images-to-pdf.scan-peak-mib-50-photos", scan.peak / MiB);
  figure("images-to-pdf.scan-extra-mib-50-photos", (scan.peak - scan.base) / MiB);
  const few = await run(10, "scan");
  figure("images-to-pdf.scan-extra-mib-10-photos", (few.peak - few.base) / MiB);
  // Prepared one at a time, each photo adds only its page's JPEG: five times
  // the photos must cost far less than five times the memory.
  goal("images-to-pdf.scan-memory-growth-50-vs-10", (scan.peak - scan.base) / (few.peak - few.base), "<=", 2.5);

  const plain = await run(count, "original");
  const start = process.hrtime.bigint();
  const reference = join(work, "img2pdf.pdf");
  execFileSync("img2pdf", ["--pagesize", "A4", "-o", reference, ...files]);
  const referenceSeconds = Number(process.hrtime.bigint() - start) / 1e9;
  figure("images-to-pdf.plain-seconds-50-photos-12mp", plain.seconds);
  figure("images-to-pdf.img2pdf-seconds-50-photos-12mp", referenceSeconds);
  figure("images-to-pdf.plain-time-vs-img2pdf", plain.seconds / referenceSeconds);
  // img2pdf embeds the camera's JPEGs as they are; the page brings them to
  // 2600 pixels a side at quality 82, so its file must be the smaller.
  goal("images-to-pdf.plain-size-vs-img2pdf", plain.bytes / statSync(reference).size, "<=", 1);
} finally {
  rmSync(work, { recursive: true, force: true });
}
