// Files opened from the desktop reach their tool, in the real shell under
// Xvfb with the fixture pages: the PDF tool stand-in (/fusionner-pdf/, a kit
// picker taking PDFs), a tool holding typed text (/notes/) and the list of all
// tools (/tous-les-outils/); and in the product, whose targets are pages of the
// built site in each language.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { click, launchAgain, openShell, type } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

function pdfFile(dir, name) {
  const bytes = Buffer.concat([Buffer.from("%PDF-1.7\n"), randomBytes(3000)]);
  writeFileSync(join(dir, name), bytes);
  return { name, type: "application/pdf", size: bytes.length, sha256: createHash("sha256").update(bytes).digest("hex") };
}

const received = (session) => session.execute("return window.__received");
const pageStatus = (session) => session.execute("return document.querySelector('.drop-status')?.textContent");
const noticeText = (session) =>
  session.execute("return document.getElementById('opened-files-notice')?.textContent ?? null");

test("a PDF at first launch and at a second launch reaches the PDF tool's picker; other paths are refused", async () => {
  const user = privateUser();
  const first = pdfFile(user.work, "some.pdf");
  const second = pdfFile(user.work, "50% de remise + ça.pdf"); // the address carries it encoded
  writeFileSync(join(user.work, "secret.pdf"), "%PDF-1.7 never forwarded\n");
  mkdirSync(join(user.work, "sub"));

  const shell = await openShell(user, ["some.pdf"]);
  try {
    const { session } = shell;
    // The home page's bootstrap took the start-up file and went to its tool.
    await session.waitFor("return location.pathname === '/fusionner-pdf' && window.__received?.length === 1");
    assert.deepEqual(await received(session), [first]);
    assert.equal(await pageStatus(session), "some.pdf");
    const loadedAt = await session.execute("return performance.timeOrigin");

    // A second launch: the picker that takes PDFs gets it in place.
    const otherPath = join(user.work, second.name);
    assert.equal(launchAgain(user, [otherPath]).status, 0);
    await session.waitFor("return window.__received.length === 2");
    assert.deepEqual(await received(session), [first, second]);
    assert.equal(await session.execute("return performance.timeOrigin"), loadedAt, "no navigation");
    assert.equal(await pageStatus(session), second.name);

    // What the page can read: the forwarded strings, and nothing else.
    const answers = await session.execute(`
      const answer = async (path) => {
        const response = await fetch("/_fichier?chemin=" + encodeURIComponent(path));
        return [response.status, response.headers.get("Content-Type"), response.headers.get("Cache-Control"),
                Boolean(response.headers.get("Content-Security-Policy")), (await response.arrayBuffer()).byteLength];
      };
      const out = {};
      for (const path of arguments[0]) out[path] = await answer(path);
      out.noQuery = (await fetch("/_fichier")).status;
      out.startUpAgain = await (await fetch("/_fichiers-ouverts")).json();
      return out;`, [["some.pdf", otherPath, join(user.work, "secret.pdf"), "secret.pdf", user.work, "sub/../some.pdf",
      "./some.pdf", join(user.work, "some.pdf"), "/etc/hostname", "../work/some.pdf"]]);
    assert.deepEqual(answers["some.pdf"], [200, "application/pdf", "no-store", true, first.size]);
    assert.deepEqual(answers[otherPath], [200, "application/pdf", "no-store", true, second.size]);
    for (const refused of [join(user.work, "secret.pdf"), "secret.pdf", user.work, "sub/../some.pdf", "./some.pdf",
      join(user.work, "some.pdf"), "/etc/hostname", "../work/some.pdf"]) {
      assert.equal(answers[refused][0], 403, refused);
      assert.equal(answers[refused][4], 0, refused);
    }
    assert.equal(answers.noQuery, 403);
    assert.deepEqual(answers.startUpAgain, [], "the start-up files are answered once");

    // The address never becomes the page.
    await session.execute("location.assign('/_fichier?chemin=some.pdf')");
    await sleep(700);
    assert.equal(await session.execute("return location.pathname"), "/fusionner-pdf");
  } finally {
    await shell.close();
  }
});

test("a tool holding typed text asks before the frame leaves it: stay keeps the text, leave goes and names a vanished file", async () => {
  const user = privateUser();
  pdfFile(user.work, "doc.pdf");
  pdfFile(user.work, "gone.pdf");
  const shell = await openShell(user);
  try {
    const { session } = shell;
    await session.navigate("orvane://app/notes/");
    await click(session, "#tool textarea");
    type("mes notes");
    await session.waitFor("return document.querySelector('#tool textarea').value === 'mes notes'");

    assert.equal(launchAgain(user, ["doc.pdf"]).status, 0);
    await session.waitFor("return document.getElementById('opened-files-leave')?.open");
    assert.match(await session.text("#opened-files-leave p"), /^Ce fichier s'ouvre dans un autre outil\. Quitter cette page \?/);
    await click(session, "#opened-files-leave button[value=stay]");
    await session.waitFor("return !document.getElementById('opened-files-leave')");
    await sleep(500);
    assert.equal(await session.execute("return location.pathname"), "/notes/");
    assert.equal(await session.execute("return document.querySelector('#tool textarea').value"), "mes notes");

    // Asked again; the file disappears before the answer; leaving lands on
    // the tool, which names it.
    assert.equal(launchAgain(user, ["gone.pdf"]).status, 0);
    await session.waitFor("return document.getElementById('opened-files-leave')?.open");
    rmSync(join(user.work, "gone.pdf"));
    await click(session, "#opened-files-leave button[value=leave]");
    await session.waitFor("return location.pathname === '/fusionner-pdf' && document.getElementById('opened-files-notice')");
    assert.equal(await noticeText(session),
      "Le fichier « gone.pdf » n'a pas pu être ouvert : il a été déplacé ou supprimé, ou il n'est pas lisible.");
    assert.equal(await session.execute("return document.querySelector('#opened-files-notice p').className"), "err");
    assert.deepEqual(await received(session), []);
  } finally {
    await shell.close();
  }
});

test("a file type without a tool lands on the list of all tools with a sentence naming it", async () => {
  const user = privateUser();
  writeFileSync(join(user.work, "plan.xyz"), "data");
  const shell = await openShell(user);
  try {
    const { session } = shell;
    assert.equal(launchAgain(user, ["plan.xyz"]).status, 0);
    await session.waitFor("return location.pathname === '/tous-les-outils' && document.getElementById('opened-files-notice')");
    assert.equal(await noticeText(session),
      "Aucun outil n'ouvre ce type de fichier (plan.xyz) : choisissez parmi tous les outils ci-dessous.");
  } finally {
    await shell.close();
  }
});

test("the product routes to its own pages in the page's language; the files wait in the family's history", async () => {
  const user = privateUser();
  const pdf = pdfFile(user.work, "Some.PDF");
  writeFileSync(join(user.work, "lettre.docx"), "PK\x03\x04 not really a document");
  const shell = await openShell(user, ["Some.PDF"], DESKTOP_SHELL);
  try {
    const { session } = shell;
    // The merge page has no tool yet: its picker, once built, restores the file.
    const inHistory = `const file = globalThis.ORVANE_WORKBENCH_FILES?.get(document.body.dataset.fam)?.[0]?.[0];
      return file ? { name: file.name, type: file.type, size: file.size } : null;`;
    await session.waitFor(`return location.pathname === "/fusionner-pdf" && (() => { ${inHistory} })()`);
    assert.deepEqual(await session.execute(inHistory), { name: pdf.name, type: pdf.type, size: pdf.size });

    await session.navigate("orvane://app/de/");
    await session.waitFor("return document.readyState === 'complete'"); // the bootstrap listens
    assert.equal(launchAgain(user, ["lettre.docx"], { binary: DESKTOP_SHELL }).status, 0);
    await session.waitFor("return location.pathname === '/de/textverarbeitung-online'");
    await session.waitFor(`return (() => { ${inHistory} })()?.name === "lettre.docx"`);

    // That page holds a file now: asked first, in German; the PDF picks the tool.
    assert.equal(launchAgain(user, ["Some.PDF", "lettre.docx"], { binary: DESKTOP_SHELL }).status, 0);
    await session.waitFor("return document.getElementById('opened-files-leave')?.open");
    assert.match(await session.text("#opened-files-leave p"), /^Diese Datei öffnet sich in einem anderen Werkzeug\./);
    await click(session, "#opened-files-leave button[value=leave]");
    await session.waitFor("return location.pathname === '/de/pdf-zusammenfuegen'");
    await session.waitFor(`return (() => { ${inHistory} })()?.name === "Some.PDF"`);
  } finally {
    await shell.close();
  }
});
