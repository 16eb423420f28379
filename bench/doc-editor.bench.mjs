// The word processor on a 300-page document: a .docx of 10,000 paragraphs
// (headings, bullets, bold and italic runs, a table every 500 paragraphs)
// written by python-docx, opened and saved again as the page does it: read
// by the engine, shown in an editing area (a happy-dom one here), read back
// from the area and written. Then the engine's part as ratios to native
// (bench/doc_editor_bench) and the whole path's growth from 2,500 to 10,000
// paragraphs. Arguments: the native bench program, a work directory.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Window } from "happy-dom";

import { figure, goal } from "./goal.mjs";

const [nativeBench, work = "bench/doc-editor"] = process.argv.slice(2);
mkdirSync(work, { recursive: true });

const window = new Window({ url: "orvane://app/", settings: { disableJavaScriptEvaluation: true } });
window.document.write('<html lang="fr"><body></body></html>');
globalThis.window = window;
for (const name of ["document", "navigator", "Node", "Element", "HTMLElement", "Event"]) {
  Object.defineProperty(globalThis, name, { value: window[name], configurable: true, writable: true });
}
const { readDocx, writeDocx } = await import("/tools/_ooxml?v=1");
const { areaBlocks, blockNodes } = await import("/tools/doc-editor?v=1");

function makeDocument(paragraphs) {
  const path = join(work, `doc-${paragraphs}.docx`);
  execFileSync("/usr/bin/python3", ["-c", `import docx, sys
n = int(sys.argv[1]); d = docx.Document()
for i in range(n):
    if i % 500 == 250:
        t = d.add_table(rows=6, cols=3)
        for r in range(6):
            for c in range(3): t.cell(r, c).text = "cellule %d.%d" % (r, c)
    if i % 100 == 0: d.add_heading("Chapitre %d" % (i // 100 + 1), 1)
    elif i % 25 == 0: d.add_heading("Section %d" % i, 2)
    elif i % 7 == 0: d.add_paragraph("point de liste numéro %d" % i, style="List Bullet")
    else:
        p = d.add_paragraph("Paragraphe %d : le prestataire livre " % i)
        p.add_run("les pages").bold = True
        p.add_run(" prévues.").italic = True
d.save(sys.argv[2])`, String(paragraphs), path]);
  return path;
}

const best = (runs, work) => {
  let fastest = Infinity;
  let result;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    result = work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return { ms: fastest, result };
};
const bestAsync = async (runs, work) => {
  let fastest = Infinity;
  let result;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    result = await work();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return { ms: fastest, result };
};

// The page's whole path: read, show, read the area back, write.
async function openAndSave(bytes) {
  const read = await bestAsync(3, () => readDocx(bytes));
  const area = document.createElement("div");
  const show = best(2, () => area.replaceChildren(...blockNodes(read.result.blocks)));
  const back = best(2, () => areaBlocks(area));
  const write = await bestAsync(3, () => writeDocx({ title: "bench", blocks: back.result }));
  return { read: read.ms, show: show.ms, back: back.ms, write: write.ms, blocks: back.result.length, saved: write.result };
}

const small = readFileSync(makeDocument(2500));
const bigPath = makeDocument(10000);
const big = readFileSync(bigPath);
const one = await openAndSave(small);
const four = await openAndSave(big);

const total = (r) => r.read + r.show + r.back + r.write;
figure("office.docx-10000-bytes", big.length);
figure("office.docx-10000-blocks", four.blocks);
figure("office.docx-10000-read-ms", four.read);
figure("office.docx-10000-area-show-ms-happy-dom", four.show);
figure("office.docx-10000-area-blocks-ms-happy-dom", four.back);
figure("office.docx-10000-write-ms", four.write);
figure("office.docx-open-save-peak-rss-mib", process.resourceUsage().maxRSS / 1024);
goal("office.docx-open-save-4x-paragraphs-vs-1x", total(four) / total(one), "<=", 6);

// The page count LibreOffice gives the document (about 300 is the size aimed at).
execFileSync("soffice", [`-env:UserInstallation=file://${join(process.cwd(), work)}/profile`, "--headless", "--convert-to", "pdf", "--outdir", work, bigPath], { stdio: "pipe" });
const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [bigPath.replace(/\.docx$/, ".pdf")], { encoding: "utf8" }))[1]);
figure("office.docx-10000-pages-libreoffice", pages);

// The wasm figures are the page's calls: the engine's work plus the JSON that
// crosses the boundary (2.3 MB for 10,000 blocks); native is the engine alone.
if (nativeBench) {
  const json = join(work, "native.json");
  execFileSync(nativeBench, [bigPath, `--benchmark_out=${json}`, "--benchmark_out_format=json", "--benchmark_repetitions=3"], { stdio: "pipe" });
  const runs = JSON.parse(readFileSync(json, "utf8")).benchmarks.filter((b) => b.run_type === "iteration");
  const nativeMs = (name) => Math.min(...runs.filter((b) => b.name.startsWith(name)).map((b) => b.real_time));
  goal("office.docx-read-10000-call-time-wasm-vs-native-read", four.read / nativeMs("docx_read_10000"), "<=", 1.5);
  goal("office.docx-write-10000-call-time-wasm-vs-native-write", four.write / nativeMs("docx_write_10000"), "<=", 1.5);
}
