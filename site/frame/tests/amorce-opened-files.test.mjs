// Files opened from the desktop, on a happy-dom page of the shell's origin
// in English: the choice of tool, the generated targets, delivery in place to
// the real kit's picker, the message naming a file the shell could not give,
// and the question before leaving a page that holds a file.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { register } from "node:module";
import { test } from "node:test";

import { BUILD_DIR } from "../../../tests/harness/addresses.mjs";
import { installPage, settle } from "./ui-dom.mjs";

register("./amorce-stand-ins/hook.mjs", import.meta.url);

async function until(condition, what) {
  for (let i = 0; i < 200 && !condition(); i++) await settle();
  assert.ok(condition(), what);
}

const PAGE = `<!doctype html>
<html lang="en" data-locale="en">
<head><script type="module" src="/tools/_amorce?v=av1"></script></head>
<body data-fam="pdf"><main><div id="tool" data-impl="fixture-pdf" data-locale="en"></div></main></body></html>`;

// What the shell would serve: these paths, and an error status for the rest
// (answers whose blobs are the page's own, as in a browser).
const SERVED = new Map([
  ["/home/u/Report.PDF", "%PDF-1.7 report"],
  ["/home/u/photo.png", "\x89PNG"],
]);
const requested = [];
installPage({ url: "orvane://app/en/merge-pdf", html: PAGE });
globalThis.fetch = async (address) => {
  requested.push(address);
  if (address === "/_fichiers-ouverts") return new Response("[]", { headers: { "Content-Type": "application/json" } });
  const path = decodeURIComponent(address.slice("/_fichier?chemin=".length));
  const found = SERVED.has(path);
  return { ok: found, status: found ? 200 : 404, blob: async () => new window.Blob([SERVED.get(path)]) };
};
const navigations = [];
location.assign = (where) => navigations.push(String(where));

const ui = await import("/tools/_ui?v=av1");
const received = [];
ui.root().append(ui.filePicker(".pdf", (files) => received.push(...files), true));
const { routeFor } = await import("/tools/_amorce?v=av1");
const { OUVERTURES } = await import("/tools/_ouvertures?v=av1");

const open = (paths) => window.dispatchEvent(new CustomEvent("orvane://fichiers-ouverts", { detail: paths }));
const notice = () => document.getElementById("opened-files-notice")?.textContent ?? null;
const question = () => document.getElementById("opened-files-leave");

test("the tool comes from the first file with one; the files of its kind go along", () => {
  const cases = [
    [["a.PDF"], { target: "fusionner-pdf", paths: ["a.PDF"] }],
    [["notes.txt", "x/photo.JPEG", "b.pdf", "c.webp"], { target: "convertir-image", paths: ["x/photo.JPEG", "c.webp"] }],
    [["t.csv", "v.docx", "u.XLSX"], { target: "tableur-en-ligne", paths: ["t.csv", "u.XLSX"] }],
    [["C:\\Users\\é\\Lettre.docx"], { target: "traitement-de-texte", paths: ["C:\\Users\\é\\Lettre.docx"] }],
    [["m.stl", "n.Obj", "o.ply"], { target: "visualiseur-3d", paths: ["m.stl", "n.Obj", "o.ply"] }],
    [["dir.pdf/README", ".pdf", "archive.tar.gz"], { target: "tous-les-outils", paths: [], unknown: "README" }],
  ];
  for (const [paths, expected] of cases) assert.deepEqual(routeFor(paths), expected, paths.join(" "));
});

test("every target has a built page in the six languages", () => {
  assert.deepEqual(Object.keys(OUVERTURES).sort(), ["ar", "de", "en", "es", "fr", "pt"]);
  const targets = ["fusionner-pdf", "convertir-image", "tableur-en-ligne", "traitement-de-texte", "visualiseur-3d",
    "tous-les-outils"];
  for (const [locale, paths] of Object.entries(OUVERTURES)) {
    assert.deepEqual(Object.keys(paths).sort(), [...targets].sort(), locale);
    for (const path of Object.values(paths)) {
      assert.ok(existsSync(join(BUILD_DIR, "site", path, "index.html")), `${locale}: ${path}`);
    }
  }
  assert.equal(OUVERTURES.en["fusionner-pdf"], "/en/merge-pdf");
});

test("a PDF goes to the live picker in place, with its bytes; a file the shell cannot give is named", async () => {
  await until(() => requested.includes("/_fichiers-ouverts"), "the start-up files were asked for");
  open(["/home/u/Report.PDF", "/home/u/photo.png"]);
  await until(() => received.length === 1, "the picker received the PDF");
  assert.equal(received[0].name, "Report.PDF");
  assert.equal(received[0].type, "application/pdf");
  assert.equal(await received[0].text(), "%PDF-1.7 report");
  assert.equal(document.querySelector(".drop-status").textContent, "Report.PDF");
  assert.ok(!requested.some((address) => address.includes("photo.png")), "only the files of the tool's kind are fetched");
  assert.deepEqual(navigations, []);

  open(["/home/u/gone.pdf"]);
  await until(() => notice() !== null, "a message");
  assert.equal(notice(), "The file “gone.pdf” could not be opened: it was moved or deleted, or it cannot be read.");
  assert.equal(received.length, 1);
});

test("with a loaded file, another tool's file asks first: stay keeps the page, leave carries the paths", async () => {
  open(["/home/u/letter.docx"]);
  await until(() => question()?.open, "the question");
  assert.equal(question().querySelector("p").textContent,
    "This file opens in another tool. Leave this page? The loaded file and what you typed here will be lost.");
  const choices = () => [...question().querySelectorAll("button")];
  assert.deepEqual(choices().map((button) => button.textContent), ["Leave the page", "Stay here"]);
  choices()[1].click();
  await until(() => question() === null, "the question is gone");
  for (let i = 0; i < 20; i++) await settle();
  assert.deepEqual(navigations, []);
  assert.equal(window.sessionStorage.getItem("orvane:fichiers-ouverts"), null);

  open(["/home/u/plan.xyz"]);
  await until(() => question()?.open, "asked again");
  choices()[0].click();
  await until(() => navigations.length === 1, "left");
  assert.deepEqual(navigations, ["/en/tous-les-outils"]);
  assert.deepEqual(JSON.parse(window.sessionStorage.getItem("orvane:fichiers-ouverts")),
    { target: "tous-les-outils", paths: [], unknown: "plan.xyz", where: "/en/tous-les-outils" });
});

test("the kit: with no live picker taking them, offered files wait in the history for the next picker", async () => {
  const parkedFiles = [];
  const parked = ui.filePicker(".stl", (files) => parkedFiles.push(...files));
  const model = new File(["solid"], "part.stl", { type: "model/stl" });
  assert.equal(ui.pickerTakes([model]), false, "a picker not in the page is not live");
  const outside = ui.filePicker(".stl", (files) => parkedFiles.push(...files));
  document.body.append(outside);
  assert.equal(ui.pickerTakes([model]), false, "a picker outside the tool host (the account page's) is not offered files");
  outside.remove();
  assert.equal(ui.offerFiles([model]), false);
  assert.deepEqual(parkedFiles, []);
  const restored = [];
  document.getElementById("tool").append(ui.filePicker(".stl,.obj", (files) => restored.push(...files)));
  await settle();
  assert.deepEqual(restored, [model]);
  assert.ok(ui.pickerTakes([{ name: "x.obj", type: "" }]));
  assert.equal(parked.isConnected, false);
});
