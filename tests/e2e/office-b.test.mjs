// The organisation chart and the mail merge in the real shell, in French,
// English and Arabic: each page's example drawn or merged, its warnings,
// and its files saved through the shell's download and checked by xmllint,
// qpdf, pdftotext, unzip and zipinfo. One shell for the whole file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { answerSaveDialog, click, openShell, waitForFile } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
let user;
let shell;
let session;

before(async () => {
  user = privateUser();
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  shell = await openShell(user, [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
  if (user) rmSync(user.root, { recursive: true, force: true });
});

async function openPage(path, ready) {
  await session.navigate(APP + path);
  await session.waitFor(`return document.readyState === 'complete' && (${ready})`, { timeout: 15000 });
}

const text = (css) => session.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join('\\n')", [css]);

/** Clicks the tool's button showing `label`, saves the download under `name` and returns its path. */
async function save(label, name) {
  const index = await session.execute("return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === arguments[0])", [label]);
  assert.ok(index >= 0, label);
  await click(session, "#tool button", index);
  const path = join(user.downloads, name);
  await answerSaveDialog(path);
  await waitForFile(path, 20000);
  await sleep(400);
  return path;
}

const ORG = [
  // lang, address, figures, PDF warning, SVG/PDF buttons, a name of the example
  { lang: "fr", path: "/organigramme", warns: false, svg: "Télécharger le SVG", png: "Télécharger le PNG", pdf: "Télécharger le PDF", name: "Direction générale" },
  { lang: "en", path: "/en/org-chart-maker", warns: false, svg: "Download the SVG", png: "Download the PNG", pdf: "Download the PDF", name: "Managing director" },
  { lang: "ar", path: "/ar/insha-haykal-tanzimi", warns: true, svg: "تنزيل ملف SVG", png: "تنزيل ملف PNG", pdf: "تنزيل ملف PDF", name: "الإدارة العامة" },
];

for (const c of ORG) {
  test(`org chart, ${c.lang}: the example drawn, exported as SVG, PNG and PDF`, async () => {
    await openPage(c.path, "document.querySelector('#tool img')?.complete && document.querySelector('#tool .stat') !== null");
    assert.equal(await session.execute("return document.documentElement.dir || 'ltr'"), c.lang === "ar" ? "rtl" : "ltr");
    assert.match(await text("#tool .stat .v"), /^15\n1\n3\n10$/);
    const warning = await text("#tool p.warning");
    assert.equal(warning !== "", c.warns, warning);
    if (c.warns) assert.match(warning, /SVG/);

    const svg = await save(c.svg, `chart-${c.lang}.svg`);
    execFileSync("xmllint", ["--noout", svg]);
    assert.ok(readFileSync(svg, "utf8").includes(`>${c.name}</text>`));
    if (c.lang !== "en") {
      const png = readFileSync(await save(c.png, `chart-${c.lang}.png`));
      const width = Number(/width="([\d.]+)"/.exec(readFileSync(svg, "utf8"))[1]);
      assert.ok(Math.abs(png.readUInt32BE(16) - 2 * width) <= 2, "the PNG is twice the SVG's size");
    }
    const pdf = await save(c.pdf, `chart-${c.lang}.pdf`);
    execFileSync("qpdf", ["--check", pdf], { stdio: "pipe" });
    if (!c.warns) assert.ok(execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" }).includes(c.name.split(" ")[0]));
  });
}

const MERGE = [
  { lang: "fr", path: "/publipostage", preview: "APERÇU DU PREMIER DOCUMENT", generate: "Générer les documents", warns: false, title: "Relance : facture impayée" },
  { lang: "en", path: "/en/mail-merge-online", preview: "PREVIEW OF THE FIRST DOCUMENT", generate: "Generate the documents", warns: false, title: "Reminder: unpaid invoice" },
  { lang: "ar", path: "/ar/damj-almurasalat", preview: "معاينة المستند الأول", generate: "إنشاء المستندات", warns: true, title: "تذكير: فاتورة غير مسدَّدة" },
];

for (const c of MERGE) {
  test(`mail merge, ${c.lang}: the example previewed, merged into one PDF and into an archive`, async () => {
    await openPage(c.path, "document.querySelector('#tool .out h3') !== null");
    assert.ok((await text("#tool strong")).includes(c.preview));
    assert.equal(await text("#tool .out h3"), c.title);
    assert.equal(await text("#tool .stat .v"), "3\n5\n5");
    assert.equal(await text("#tool p.err"), "", "nothing blocks the example");
    const warning = await text("#tool p.warning");
    assert.equal(warning !== "", c.warns, warning);

    if (!c.warns) {
      const pdf = await save(c.generate, `merge-${c.lang}.pdf`);
      execFileSync("qpdf", ["--check", pdf], { stdio: "pipe" });
      const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }))[1]);
      assert.ok(pages >= 3, `${pages} pages`);
      assert.match(await text("#tool .stat .l"), /\n/);
    }
    // The archive of .docx files: what keeps every character.
    await session.execute("const s = document.querySelector('#tool select[name=output]'); s.value = 'docxzip'; s.dispatchEvent(new Event('change'))");
    const zip = await save(c.generate, `merge-${c.lang}.zip`);
    execFileSync("unzip", ["-t", zip], { stdio: "pipe" });
    const names = execFileSync("zipinfo", ["-1", zip], { encoding: "utf8" }).trim().split("\n");
    assert.equal(names.length, 3);
    assert.equal(new Set(names.map((n) => n.toLowerCase())).size, 3);
  });
}

test("mail merge: a template field without a column blocks generation and names the field", async () => {
  await openPage("/publipostage", "document.querySelector('#tool .out h3') !== null");
  await session.execute("const t = document.querySelector('#tool textarea[name=template]'); t.value += '\\n{{Ville}}'; t.dispatchEvent(new Event('input'))");
  await session.waitFor("return document.querySelector('#tool p.err') !== null");
  assert.match(await text("#tool p.err"), /^Génération bloquée : 1 champ du modèle n'a pas de colonne correspondante \(Ville\)\./);
  assert.equal(await session.execute("return [...document.querySelectorAll('#tool button')].find((b) => b.textContent === 'Générer les documents').disabled"), true);
  assert.ok((await text("#tool li")).includes("Ville — colonne manquante"));
});
