// The word processor and the slide maker in the real shell, in French, English
// and Arabic: a LibreOffice-made .docx opened from the desktop arrives in the
// word processor with what it loses named; a document edited with real key
// presses and the toolbar, saved through the shell's download and read back
// by pandoc; an outline typed into the slide maker, its .pptx converted by
// LibreOffice. One shell for the whole file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { answerSaveDialog, click, key, launchAgain, openShell, type, waitForFile } from "./desktop.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const WRITER_DOCX = join(REPO, "tests/fixtures/office/writer.docx");

let user;
let shell;
let session;

before(async () => {
  user = privateUser();
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  copyFileSync(WRITER_DOCX, join(user.work, "compte rendu.docx"));
  shell = await openShell(user, [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
  if (user) rmSync(user.root, { recursive: true, force: true });
});

async function openPage(path, ready) {
  await session.navigate(APP + path);
  await session.waitFor(`return document.readyState === 'complete' && (${ready})`);
}
const text = (css) => session.execute("return document.querySelector(arguments[0])?.textContent ?? null", [css]);
const buttonIndex = async (label) => {
  const index = await session.execute(`return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === arguments[0])`, [label]);
  assert.ok(index >= 0, label);
  return index;
};
const press = async (label) => click(session, "#tool button", await buttonIndex(label));

/** Clicks a button of the tool by its text and saves the download; returns its bytes. */
async function save(label, name) {
  await press(label);
  await answerSaveDialog();
  const path = join(user.downloads, name);
  await waitForFile(path);
  await sleep(400);
  const bytes = readFileSync(path);
  rmSync(path);
  return bytes;
}

/** Puts the caret at the end of the element matched by `css` inside the editing area. */
const caretAtEnd = (css) =>
  session.execute(`const node = document.querySelector(arguments[0]); node.closest('[contenteditable]').focus();
    const range = document.createRange(); range.selectNodeContents(node); range.collapse(false);
    const selection = getSelection(); selection.removeAllRanges(); selection.addRange(range);`, [css]);

const pandocKinds = (bytes) => {
  const ast = JSON.parse(execFileSync("pandoc", ["-f", "docx", "-t", "json"], { input: bytes, encoding: "utf8" }));
  return ast.blocks.map((b) => (b.t === "Header" ? "H" + b.c[0] : b.t));
};

test("French: a .docx opened from the desktop arrives in the word processor, names what it loses, and is saved without it", async () => {
  await openPage("/", "true");
  assert.equal(launchAgain(user, ["compte rendu.docx"], { binary: DESKTOP_SHELL }).status, 0);
  await session.waitFor("return location.pathname === '/traitement-de-texte' && document.querySelector('#tool .doc-missing') !== null", { timeout: 20000 });
  const note = await text("#tool .doc-missing");
  assert.match(note, /^Ce document contient 2 révisions en attente, des commentaires, une image, un graphique\. L’éditeur reprend son texte et sa structure/);
  assert.match(await text("#tool .doc-info .result-lead"), /^Document lu : /);
  assert.equal(await session.execute("return document.querySelector('#tool input[name=title]').value"), "compte rendu");
  assert.deepEqual(await session.execute("return [...document.querySelectorAll('#tool .doc-area > *')].map((n) => n.tagName)"), ["H1", "H2", "H3", "P", "UL", "OL", "TABLE", "P", "P"]);
  assert.equal(await text("#tool .doc-area p"), "Texte gardé ajouté.", "the tracked deletion is dropped, the insertion kept");

  // Real typing at the end of the paragraph, then the paragraph made a level 2 heading.
  await caretAtEnd("#tool .doc-area p");
  type(" Relu");
  await session.waitFor("return document.querySelector('#tool .doc-area p').textContent === 'Texte gardé ajouté. Relu'");
  const styleSelect = "#tool select[name=block-style]";
  assert.equal(await session.execute(`return document.querySelector('${styleSelect}').value`), "p", "the selector follows the caret");
  await session.execute(`const s = document.querySelector('${styleSelect}'); s.value = 'h2'; s.dispatchEvent(new Event('change'));`);
  await session.waitFor("return [...document.querySelectorAll('#tool .doc-area h2')].some((h) => h.textContent === 'Texte gardé ajouté. Relu')");

  const saved = await save("Enregistrer en .docx", "compte rendu.docx");
  assert.deepEqual(pandocKinds(saved), ["H1", "H2", "H3", "H2", "BulletList", "OrderedList", "Table", "Para", "Para"]);
  writeFileSync(join(user.work, "saved.docx"), saved);
  const entries = execFileSync("zipinfo", ["-1", "saved.docx"], { cwd: user.work, encoding: "utf8" }).trim().split("\n");
  assert.ok(!entries.some((name) => /comments|media\/|charts\//.test(name)), entries.join(" "));
  const figures = await session.execute("return [...document.querySelectorAll('#tool .doc-saved .stat .v')].map((v) => v.textContent)");
  assert.deepEqual(figures.slice(1), ["11", "4", "1"], "blocks written, headings, tables");
});

/** Puts a file into the page's picker, as a choice would. */
const pick = (name, bytes, mime) =>
  session.execute(`const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
    const input = document.querySelector('#tool .drop-zone input[type=file]');
    const picked = new DataTransfer();
    picked.items.add(new File([bytes], arguments[0], { type: arguments[2] }));
    input.files = picked.files;
    input.dispatchEvent(new Event("change"));`, [name, Buffer.from(bytes).toString("base64"), mime]);

test("French: an unreadable file is refused with its reason and leaves the text being edited; the toolbar's table and marks, saved as text", async () => {
  await openPage("/traitement-de-texte", "document.querySelector('#tool .doc-area h1') !== null");
  await pick("lettre.docx", Buffer.from("PK\x03\x04 pas vraiment un document"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  await session.waitFor("return document.querySelector('#tool .doc-info .err') !== null");
  assert.equal(await text("#tool .doc-info .err"), "Impossible de lire ce document. Ce fichier n'est pas une archive ZIP (donc ni .xlsx, ni .docx, ni .pptx).");
  assert.equal(await text("#tool .doc-area h1"), "Contrat de prestation de services", "the text being edited stays");

  await press("Effacer le document");
  await caretAtEnd("#tool .doc-area p");
  type("Bonjour");
  await key("shift+Return");
  type("monde");
  await key("ctrl+a");
  await press("Gras");
  await session.waitFor("return document.querySelector('#tool .doc-area b, #tool .doc-area strong')?.textContent.startsWith('Bonjour')");
  await caretAtEnd("#tool .doc-area p");
  await press("Tableau 3 × 3");
  assert.deepEqual(await session.execute("return [...document.querySelectorAll('#tool .doc-area table th')].map((c) => c.textContent)"), ["Colonne 1", "Colonne 2", "Colonne 3"]);
  type("fin");
  const bytes = await save("Enregistrer en .txt", "Document.txt");
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(bytes.subarray(3).toString("utf8"), "Bonjour\nmonde\n\nColonne 1\tColonne 2\tColonne 3\n\t\t\n\t\t\n\nfin");
});

test("English: the sample contract in English; the slide maker's outline typed, previewed and written for LibreOffice", async () => {
  await openPage("/en/word-editor-online", "document.querySelector('#tool .doc-area h1') !== null");
  assert.equal(await text("#tool .doc-area h1"), "Service agreement");
  assert.match(await text("#tool .doc-scope"), /^Exact scope\. Read and written back:/);

  await openPage("/en/powerpoint-maker", "document.querySelectorAll('#tool .slide-preview').length > 0");
  const captions = () => session.execute("return [...document.querySelectorAll('#tool .slide-preview figcaption')].map((c) => c.textContent)");
  assert.deepEqual(await captions(), ["Cover", "Slide 1 / 3", "Slide 2 / 3", "Slide 3 / 3"]);
  await click(session, "#tool textarea[name=outline]");
  await key("ctrl+End");
  for (const line of ["# Questions", "* one", "two", "* three", "four", "* five", "six", "seven"]) {
    await key("Return");
    type(line);
  }
  await session.waitFor("return document.querySelectorAll('#tool .slide-preview').length === 5").catch(async (failure) => {
    assert.fail(failure.message + "; outline ends with " + JSON.stringify(await session.execute("return document.querySelector('#tool textarea').value.slice(-80)")));
  });
  assert.equal(await text("#tool .slides-figures .warning"), "1 slide(s) have more than six bullet points. The text is shrunk automatically, but a crowded slide is still hard to read in a room: split it instead.");
  assert.deepEqual(await session.execute("return [...document.querySelectorAll('#tool .slide-number')].map((n) => n.textContent)"), ["2", "3", "4", "5"]);

  const deck = await save("Download the .pptx", "Launching the new website.pptx");
  writeFileSync(join(user.work, "deck.pptx"), deck);
  execFileSync("soffice", [`-env:UserInstallation=file://${user.work}/lo`, "--headless", "--convert-to", "pdf", "deck.pptx"], { cwd: user.work, stdio: "pipe" });
  assert.match(execFileSync("pdfinfo", ["deck.pdf"], { cwd: user.work, encoding: "utf8" }), /Pages:\s+5\n/);
  const last = execFileSync("pdftotext", ["-f", "5", "-l", "5", "-layout", "deck.pdf", "-"], { cwd: user.work, encoding: "utf8" });
  assert.match(last, /Questions[\s\S]*seven[\s\S]*\b5\s*$/);
});

test("Arabic: both tools right to left in Arabic; an emptied outline says so and exports nothing", async () => {
  await openPage("/ar/muharrir-al-nusus", "document.querySelector('#tool .doc-area h1') !== null");
  assert.equal(await session.execute("return document.documentElement.dir"), "rtl");
  assert.equal(await text("#tool .doc-area h1"), "عقد تقديم خدمات");
  assert.equal(await session.execute("return document.querySelector('#tool .doc-toolbar').getAttribute('aria-label')"), "التنسيق");
  const saved = await save("حفظ بصيغة ‎.docx", "مستند.docx");
  assert.deepEqual(pandocKinds(saved).slice(0, 3), ["H1", "Para", "H2"]);

  await openPage("/ar/insha-ard-taqdimi", "document.querySelectorAll('#tool .slide-preview').length > 0");
  assert.equal(await text("#tool .slide-preview figcaption"), "الغلاف");
  await session.execute(`for (const name of ['title', 'outline']) { const f = document.querySelector('#tool [name=' + name + ']'); f.value = ''; f.dispatchEvent(new Event('input', { bubbles: true })); }`);
  await session.waitFor("return document.querySelectorAll('#tool .slide-preview').length === 0");
  assert.equal(await text("#tool .slides-figures .warning"), "لا توجد أي شريحة: اكتب عنوانًا أو سطرًا يبدأ بعلامة « # ».");
  await press("تنزيل ملف ‎.pptx");
  await session.waitFor("return document.querySelector('#tool .slides-saved').textContent === 'لا شيء للتصدير.'");
});
