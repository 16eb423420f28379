// The PDF workshop page in the real shell (build/bin/orvane-desktop), on the
// PDF corpus of tests/fixtures/pdf: every mode on real files, each download
// read back by an outside tool (qpdf, poppler, pdftk, exiftool, unzip).
// One shell for the whole file. Downloads are taken where the kit's
// download() hands them to the engine (the link it clicks), except one that
// goes through the shell's real save dialog.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { answerSaveDialog, launchAgain, openShell, waitForFile } from "./desktop.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";
import { KEEP_DOWNLOADS, giveFiles, setFields } from "./workshop-page.mjs";

const APP = "orvane://app";
let work;
let corpus;
let user;
let shell;
let session;

const run = (program, args, options = {}) => execFileSync(program, args, { encoding: "utf8", ...options });

before(async () => {
  work = mkdtempSync(join(tmpdir(), "orvane-pdf-workshop-"));
  corpus = join(work, "corpus");
  run("sh", [join(REPO, "tests/fixtures/pdf/make.sh"), corpus], { stdio: "ignore" });
  // 25 pages: gs.pdf eight times and its first page.
  run("qpdf", ["--empty", "--pages", ...Array(8).fill(join(corpus, "gs.pdf")), join(corpus, "gs.pdf"), "1", "--", join(work, "25.pdf")]);
  // A photo PDF: two pages of gs.pdf rendered by Ghostscript as large JPEGs, wrapped by img2pdf.
  run("gs", ["-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=jpeg", "-dJPEGQ=95", "-r200",
    "-o", join(work, "photo-%d.jpg"), join(corpus, "gs.pdf")]);
  run("img2pdf", ["-o", join(work, "photo.pdf"), join(work, "photo-1.jpg"), join(work, "photo-2.jpg")]);

  user = privateUser();
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  user.env.GDK_DEBUG = "no-portals"; // the in-process save dialog
  shell = await openShell(user, [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const file = (name) => (name.includes("/") ? name : existsSync(join(corpus, name)) ? join(corpus, name) : join(work, name));

// ---- page helpers -------------------------------------------------------------

/**
 * Opens a workshop page; downloads are kept in window.__downloads as
 * { name, base64 } instead of reaching the save dialog.
 */
async function open(path, { keepDialog = false } = {}) {
  await session.navigate(APP + path);
  await session.waitFor("return document.querySelector('#tool .atelier-tabs') !== null && document.querySelector('#tool .atelier-summary').textContent !== ''");
  if (!keepDialog) await session.execute(KEEP_DOWNLOADS);
}

/** Puts files of the corpus into the workshop's picker, as a choice would. */
async function give(...names) {
  const files = names.map((name) => ({ name: name.split("/").at(-1), base64: readFileSync(file(name)).toString("base64") }));
  await session.execute(giveFiles(files));
}

/** Opens a workshop page with files loaded, once the summary shows their `pages`. */
async function start(path, names, pages) {
  await open(path);
  await give(...names);
  await waitForPages(pages);
}

const figures = () => session.execute("return [...document.querySelectorAll('#tool .atelier-summary .stat .v')].map((v) => v.textContent)");
/** Waits until the summary shows `pages` output pages. */
const waitForPages = (pages) =>
  session.waitFor("const v = document.querySelectorAll('#tool .atelier-summary .stat .v')[1]; return v && v.textContent === arguments[0]", { args: [String(pages)] });
const info = () => session.execute("return document.querySelector('#tool .atelier-info').textContent");
const waitForInfo = (pattern) =>
  session.waitFor("return new RegExp(arguments[0]).test(document.querySelector('#tool .atelier-info').textContent)", { args: [pattern.source], timeout: 30000 })
    .catch(async (error) => {
      throw new Error(`${error.message}; info: ${await info()}`);
    });

async function mode(name) {
  await session.execute("document.querySelector(`#tool .atelier-tabs [data-mode=${arguments[0]}]`).click()", [name]);
  await session.waitFor("return document.querySelector('#tool .atelier-tabs .is-current')?.dataset.mode === arguments[0]", { args: [name] });
}

/** Sets the panel's fields by name and raises the events a user's input raises. */
const set = (values) => session.execute(setFields(values));
const press = (css) => session.execute("const b = document.querySelector(arguments[0]); if (!b) throw new Error('no ' + arguments[0]); b.click();", [css]);
const apply = async () => {
  await press("#tool .atelier-panel .atelier-apply");
  await waitForInfo(/./);
};

/** The next download (after `count` earlier ones), written to the work directory. */
async function downloaded(count) {
  await session.waitFor("return window.__downloads.length > arguments[0]", { args: [count], timeout: 30000 })
    .catch(async (error) => {
      throw new Error(`${error.message}; info: ${await info()}`);
    });
  const { name, base64 } = (await session.execute("return window.__downloads[arguments[0]]", [count]));
  const path = join(work, `${count}-${name}`);
  writeFileSync(path, Buffer.from(base64, "base64"));
  return { name, path };
}
const downloadCount = () => session.execute("return window.__downloads.length");

/** Exports with `css` (the Export button by default) and returns the download, checked by qpdf when a PDF. */
async function exported(css = "#tool .atelier-export") {
  const count = await downloadCount();
  await press(css);
  const result = await downloaded(count);
  if (result.name.endsWith(".pdf")) run("qpdf", ["--check", result.path]);
  return result;
}

// ---- outside readers ----------------------------------------------------------

function pageInfo(path) {
  const text = run("pdfinfo", ["-f", "1", "-l", "9999", path]);
  const pages = [];
  for (const [, n, w, h] of text.matchAll(/^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+)/gm)) pages[n - 1] = { w: Number(w), h: Number(h) };
  for (const [, n, rot] of text.matchAll(/^Page\s+(\d+) rot:\s+(\d+)/gm)) pages[n - 1].rot = Number(rot);
  return pages;
}
/** Field name → value, as pdftk reads a filled form. */
const formValues = (path) =>
  Object.fromEntries(run("pdftk", [path, "dump_data_fields"]).split("---").filter((block) => block.includes("FieldName"))
    .map((block) => [block.match(/FieldName: (.*)/)[1], block.match(/FieldValue: ?(.*)/)?.[1]]));
const textOf = (path, page) => run("pdftotext", [...(page ? ["-f", String(page), "-l", String(page)] : []), path, "-"]);

// ---- the tests ------------------------------------------------------------------

describe("modes and files", () => {
  test("the rotate page starts in rotate mode; the workbench event and mode links switch modes and keep the files", async () => {
    await open("/pivoter-pdf");
    assert.equal(await session.execute("return document.querySelector('#tool .atelier-tabs .is-current').dataset.mode"), "rotate");
    await give("gs.pdf");
    await waitForPages(3);

    await session.execute(`dispatchEvent(new CustomEvent("orvane:workbench-mode", { detail: { impl: "images-to-pdf", op: "organize" } }));
      dispatchEvent(new CustomEvent("orvane:workbench-mode", { detail: { impl: "atelier-pdf-ui", op: "nope" } }));`);
    assert.equal(await session.execute("return document.querySelector('#tool .atelier-tabs .is-current').dataset.mode"), "rotate",
      "another module's event and an unknown mode are ignored");
    await session.execute(`dispatchEvent(new CustomEvent("orvane:workbench-mode", { detail: { impl: "atelier-pdf-ui", op: "organize" } }))`);
    await session.waitFor("return document.querySelector('#tool .atelier-tabs .is-current').dataset.mode === 'organize' && document.querySelector('#tool [name=order]') !== null");
    assert.deepEqual((await figures()).slice(0, 2), ["1", "3"]);

    // A mode link of the page's workbench strip: same module, switched in place.
    await session.execute("window.__samePage = true; document.querySelector('a[data-workbench-mode][data-op=number]').click()");
    await session.waitFor("return location.pathname === '/numeroter-pdf' && document.querySelector('#tool .atelier-tabs .is-current').dataset.mode === 'number'");
    assert.equal(await session.execute("return window.__samePage"), true);
    assert.deepEqual((await figures()).slice(0, 2), ["1", "3"]);
  });

  test("a failed operation and a refused file leave the plan as it was; the password message is English on an English page", async () => {
    await start("/en/delete-pdf-pages", ["gs.pdf"], 3);
    await set({ pages: "1-3" });
    await press("#tool .atelier-panel .atelier-apply");
    await waitForInfo(/./);
    assert.equal(await session.execute("return document.querySelector('#tool .atelier-info .err') !== null"), true, await info());
    assert.deepEqual((await figures()).slice(0, 2), ["1", "3"]);

    await give("encrypted.pdf");
    await waitForInfo(/password/);
    assert.equal(await info(), "This PDF is password-protected. Remove the protection before processing it.");
    assert.deepEqual((await figures()).slice(0, 2), ["1", "3"], "the loaded file stays, the refused one is not added");
  });

  test("a PDF opened from the desktop lands in the merge mode, loaded; a second one joins it in place", async () => {
    copyFileSync(file("gs.pdf"), join(user.work, "premier.pdf"));
    copyFileSync(file("cairo.pdf"), join(user.work, "second.pdf"));
    await session.navigate(APP + "/");
    await session.waitFor("return document.readyState === 'complete'");
    assert.equal(launchAgain(user, ["premier.pdf"], { binary: DESKTOP_SHELL }).status, 0);
    await session.waitFor("return location.pathname === '/fusionner-pdf'");
    await waitForPages(3);
    assert.equal(await session.execute("return document.querySelector('#tool .atelier-tabs .is-current').dataset.mode"), "merge");

    await session.execute("window.__samePage = true");
    assert.equal(launchAgain(user, ["second.pdf"], { binary: DESKTOP_SHELL }).status, 0);
    await waitForPages(4);
    assert.deepEqual((await figures()).slice(0, 2), ["2", "4"]);
    assert.equal(await session.execute("return window.__samePage === true && location.pathname"), "/fusionner-pdf");
  });

  test("Cancel stops a split under way: nothing downloaded, the plan kept", async () => {
    await start("/diviser-pdf", ["25.pdf"], 25);
    await set({ splitMode: "page" });
    await session.execute(`document.querySelector("#tool [data-export=split]").click();
      document.querySelector("#tool .atelier-progress button").click();`);
    await waitForInfo(/annulée/);
    assert.equal(await info(), "Opération annulée : rien n'a été modifié.");
    assert.equal(await downloadCount(), 0);
    assert.deepEqual((await figures()).slice(0, 2), ["1", "25"]);
  });

  test("a file chosen while a split is under way is loaded once the split is done", async () => {
    await start("/diviser-pdf", ["25.pdf"], 25);
    await set({ splitMode: "page" });
    await press("#tool [data-export=split]");
    await give("gs.pdf");
    const { name, path } = await downloaded(0);
    assert.equal(name, "25-split.zip");
    assert.equal(run("unzip", ["-Z1", path]).split("\n").filter(Boolean).length, 25, "the split is of the plan it started on");
    await waitForPages(28);
  });

  test("adding a second PDF after deleting pages rebuilds the plan from every file", async () => {
    await start("/supprimer-pages-pdf", ["gs.pdf"], 3);
    await set({ pages: "1-2" });
    await apply();
    await waitForPages(1);
    await give("twice.pdf");
    await waitForPages(9);
    assert.deepEqual((await figures()).slice(0, 2), ["2", "9"]);
  });
});

describe("exports read back by outside tools", () => {
  test("rotate 1-2 by 90° left adds 270 to each page's own rotation", async () => {
    await start("/pivoter-pdf", ["rotated.pdf"], 3);
    await set({ pages: "1-2", angle: "270" });
    await apply();
    const { name, path } = await exported();
    assert.equal(name, "orvane-document.pdf");
    assert.deepEqual(pageInfo(path).map((page) => page.rot), [270, 0, 180]);
  });

  test("organize 3, 1 keeps two pages, page 3 first", async () => {
    await start("/organiser-pdf", ["gs.pdf"], 3);
    await set({ order: "3, 1" });
    await apply();
    await waitForPages(2);
    const { path } = await exported();
    assert.deepEqual(pageInfo(path).map(({ w, h }) => [w, h]), [[612, 792], [300, 400]]);
    assert.match(textOf(path, 1), /Troisieme page/);
    assert.match(textOf(path, 2), /Bonjour le monde/);
  });

  test("a watermark on a chosen page follows it through an extraction; numbering and watermark in one export", async () => {
    await start("/filigrane-pdf", ["twice.pdf"], 6);
    await set({ watermark: "BROUILLON", scope: "chosen", pages: "3" });
    await apply();
    await mode("extract");
    await set({ pages: "2-4" });
    await apply();
    await waitForPages(3);
    await mode("number");
    await set({ format: "pnsn", position: "hd" });
    await apply();
    const { path } = await exported();
    assert.equal(pageInfo(path).length, 3);
    for (const [page, words] of [[1, "Page deux"], [2, "Troisieme page"], [3, "Bonjour le monde"]]) {
      const text = textOf(path, page);
      assert.match(text, new RegExp(words));
      assert.match(text, new RegExp(`Page ${page} sur 3`), `page ${page}: ${text}`);
      // Diagonal text comes out a few letters a line.
      assert.equal(text.replace(/\s+/g, "").includes("BROUILLON"), page === 2, `watermark on page ${page}: ${text}`);
    }
  });

  test("metadata replace the title in the information dictionary and in the XMP copy", async () => {
    await start("/metadonnees-pdf", ["gs.pdf"], 3);
    await set({ Title: "Rapport annuel", Author: "Claire Dubois" });
    await apply();
    const { path } = await exported();
    const tags = run("exiftool", ["-PDF:all", "-XMP:all", path]);
    assert.match(tags, /^Title\s+: Rapport annuel$/m);
    assert.match(tags, /^(Author|Creator)\s+: Claire Dubois$/m);
    assert.doesNotMatch(tags, /Untitled|UnknownApplication/, "nothing of the old metadata survives");
  });

  test("compression: a lighter photo PDF is downloaded; a result that is not lighter is not", async () => {
    await start("/compresser-pdf", ["photo.pdf"], 2);
    await set({ quality: "40", maxDim: "1000" });
    await apply();
    const { path } = await exported();
    const before = readFileSync(file("photo.pdf")).length;
    assert.ok(readFileSync(path).length < before, `${readFileSync(path).length} ≥ ${before}`);
    const images = run("pdfimages", ["-list", path]).split("\n").slice(2).filter(Boolean);
    assert.equal(images.length, 2);
    for (const line of images) {
      const [, , , width, height, , , , enc] = line.trim().split(/\s+/);
      assert.equal(enc, "jpeg");
      assert.ok(Math.max(Number(width), Number(height)) <= 1000, line);
    }

    await session.execute("document.querySelector('#tool .atelier-restart').click()");
    await give("gs.pdf");
    await waitForPages(3);
    await mode("compression");
    await apply();
    const count = await downloadCount();
    await press("#tool .atelier-export");
    await waitForInfo(/pas plus léger/);
    assert.equal(await info(), "Le résultat n'est pas plus léger : l'original n'a pas été remplacé.");
    assert.equal(await downloadCount(), count, "nothing downloaded");
  });

  test("split by 10 of 25 pages gives a ZIP of 1-10, 11-20 and 21-25", async () => {
    await start("/diviser-pdf", ["25.pdf"], 25);
    await set({ splitMode: "lot", every: "10" });
    const { name, path } = await exported("#tool [data-export=split]");
    assert.equal(name, "25-split.zip");
    assert.match(run("unzip", ["-t", path]), /No errors detected/);
    const names = run("unzip", ["-Z1", path]).split("\n").filter(Boolean);
    assert.deepEqual(names, ["25-1-10.pdf", "25-11-20.pdf", "25-21-25.pdf"]);
    const out = join(work, "split");
    run("unzip", ["-q", "-o", path, "-d", out]);
    assert.deepEqual(names.map((part) => pageInfo(join(out, part)).length), [10, 10, 5]);
    for (const part of names) run("qpdf", ["--check", join(out, part)]);
  });

  test("text: the pages' text with their headings, and the counts", async () => {
    await start("/extraire-texte-pdf", ["gs.pdf"], 3);
    const { name, path } = await exported("#tool [data-export=text]");
    assert.equal(name, "gs.txt");
    const text = readFileSync(path, "utf8");
    assert.match(text, /^— Page 1 —\nBonjour le monde\nDeuxieme ligne du texte\n\n— Page 2 —\nPage deux avec des mots\n\n— Page 3 —\nTroisieme page$/);
    assert.deepEqual(await session.execute("return [...document.querySelectorAll('#tool .atelier-info .stat .v')].map((v) => v.textContent)"),
      ["3", String(text.trim().split(/\s+/).length), String(text.length)]);
  });

  test("images: each picture as PNG in a ZIP; a single picture as one file", async () => {
    await start("/extraire-images-pdf", ["gsimages.pdf"], 1);
    const many = await exported("#tool [data-export=images]");
    assert.equal(many.name, "gsimages-images.zip");
    assert.match(run("unzip", ["-t", many.path]), /No errors detected/);
    const listed = run("pdfimages", ["-list", file("gsimages.pdf")]).split("\n").slice(2).filter(Boolean).length;
    const names = run("unzip", ["-Z1", many.path]).split("\n").filter(Boolean);
    assert.equal(names.length, listed);
    assert.ok(names.every((entry) => /^gsimages-p001-\d\d-\d+x\d+\.png$/.test(entry)), names.join(" "));

    await session.execute("document.querySelector('#tool .atelier-restart').click()");
    await give("image.pdf");
    await waitForPages(1);
    const one = await exported("#tool [data-export=images]");
    assert.equal(one.name, "image-images.png");
    assert.equal(readFileSync(one.path).subarray(1, 4).toString(), "PNG");
  });

  test("form fields: the radio group is one choice of its own states, the check box is checked; the changes are written", async () => {
    await start("/fusionner-pdf", ["libreoffice.pdf"], 3);
    await mode("forms");
    // Each row: name, type, then the check box's state, or the list's options followed by its value.
    const rows = () => session.execute(`return [...document.querySelectorAll("#tool .atelier-fields tbody tr")].map((tr) => {
        const input = tr.querySelector("input, select");
        return [tr.cells[0].textContent, tr.cells[1].textContent,
          input?.type === "checkbox" ? input.checked : input ? [...(input.options ?? [])].map((o) => o.value).concat(input.value) : null];
      });`);
    assert.deepEqual(await rows(), [["choix", "Choix unique", ["Off", "oui", "non", "Off"]], ["accord", "Case", true]]);

    await set({ "0:choix": "non", "0:accord": false });
    await apply();
    const { path } = await exported();
    assert.deepEqual(formValues(path), { choix: "non", accord: "Off" });

    // On-states of LibreOffice's own naming ("Ja", "Choice1"), a radio group, a list.
    await press("#tool .atelier-restart");
    await give(join(REPO, "tests/fixtures/pdf-forms/forms.pdf"));
    await waitForPages(1);
    await mode("forms");
    assert.deepEqual(await rows(), [
      ["Name", "Texte", ["Erika"]], ["Zustimmung", "Case", false], ["Newsletter", "Case", true],
      ["Versand", "Choix unique", ["Off", "Post", "Mail", "Off"]], ["Land", "Liste", ["Deutschland", "Frankreich", "Spanien", "Deutschland"]],
    ]);
    await set({ "0:Name": "Max", "0:Zustimmung": true, "0:Versand": "Post", "0:Land": "Frankreich" });
    await apply();
    const filled = await exported();
    assert.deepEqual(formValues(filled.path), { Name: "Max", Zustimmung: "Ja", Newsletter: "Yes", Versand: "Post", Land: "Frankreich" });
  });

  test("visual signature on the last page, whole-page redaction", async () => {
    await start("/fusionner-pdf", ["gs.pdf"], 3);
    await mode("signature");
    await set({ name: "Jeanne Martin", reason: "Bon pour accord", date: "2027-01-02" });
    await apply();
    const signed = await exported();
    assert.match(textOf(signed.path, 3), /Signature : Jeanne Martin/);
    assert.match(textOf(signed.path, 3), /Date : 2027-01-02/);
    assert.doesNotMatch(textOf(signed.path, 2), /Signature/);

    await mode("redact");
    await apply();
    const redacted = await exported();
    assert.equal(redacted.name, "gs-redacted.pdf");
    assert.deepEqual(pageInfo(redacted.path).map(({ w, h }) => [w, h]), [[300, 400], [595, 842], [612, 792]]);
    assert.equal(textOf(redacted.path).trim(), "");
  });

  test("zone redaction and text additions flatten the pages, saying first what that drops", async () => {
    await start("/en/merge-pdf", ["gs.pdf"], 3);
    await mode("redact");
    await set({ redactMode: "zone", "zone-page": "2", "zone-x": "0", "zone-y": "0", "zone-w": "100", "zone-h": "100", "zone-unit": "pct" });
    const warning = () => session.execute("return [...document.querySelectorAll('#tool .atelier-panel .warning')].filter((p) => !p.closest('[hidden]')).map((p) => p.textContent).join(' ')");
    assert.match(await warning(), /The pages become pictures: links, bookmarks, form fields, attachments and native text are not kept/);
    await apply();
    const redacted = await exported();
    assert.equal(redacted.name, "gs-redacted.pdf");
    assert.deepEqual(pageInfo(redacted.path).map(({ w, h }) => [w, h]), [[300, 400], [595, 842], [612, 792]]);
    assert.equal(textOf(redacted.path).trim(), ""); // pictures only
    assert.match(await info(), /Secure redaction applied/);

    await press("#tool .atelier-restart");
    await give("gs.pdf");
    await waitForPages(3);
    await mode("edit");
    assert.match(await warning(), /The pages become pictures/);
    await set({ editText: "Approved" });
    await press("#tool .atelier-panel .atelier-apply");
    await session.waitFor("return document.querySelector('#tool .atelier-edits li')?.textContent.startsWith('Page 3 · Approved')");
    const edited = await exported();
    assert.equal(edited.name, "gs-edited.pdf");
    assert.equal(pageInfo(edited.path).length, 3);
    assert.equal(textOf(edited.path).trim(), "");
    assert.match(await info(), /Changes applied/);
  });

  test("merging two files through the shell's save dialog", async () => {
    await open("/fusionner-pdf", { keepDialog: true });
    await give("gs.pdf", "cairo.pdf");
    await waitForPages(4);
    await press("#tool .atelier-export");
    await answerSaveDialog();
    const path = join(user.downloads, "orvane-document.pdf");
    await waitForFile(path, 20000);
    await session.waitFor("return document.querySelector('#tool .atelier-info').textContent.startsWith('PDF prêt')");
    run("qpdf", ["--check", path]);
    assert.deepEqual(pageInfo(path).map(({ w, h }) => [w, h]), [[300, 400], [595, 842], [612, 792], [150, 75]]);
    assert.match(textOf(path, 4), /Cairo texte/);
  });
});
