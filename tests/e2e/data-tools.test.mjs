// The five tools on tables in the real shell, in French, English and Arabic:
// each page builds its result from its sample (or from two picked files for
// the comparison), in its language; the chart's PNG is saved through the
// shell's download at twice the chart's size. One shell for the whole file.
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

const textOf = (css) => session.execute("return document.querySelector(arguments[0])?.textContent ?? null", [css]);

async function openPage(path, ready) {
  await session.navigate(APP + path);
  await session.waitFor(`return document.readyState === 'complete' && (${ready})`, { timeout: 20000 });
}

/** Puts a file into the page's `index`-th picker, as a choice would. */
const pick = (index, name, text) =>
  session.execute(`const input = document.querySelectorAll('#tool .drop-zone input[type=file]')[arguments[0]];
    const picked = new DataTransfer();
    picked.items.add(new File([arguments[2]], arguments[1], { type: "text/csv" }));
    input.files = picked.files;
    input.dispatchEvent(new Event("change"));`, [index, name, text]);

const PAGES = {
  fr: { csv: "/csv-en-json", fake: "/generer-donnees-test", pivot: "/tableau-croise-dynamique", chart: "/graphique-en-ligne", diff: "/comparer-tableurs" },
  en: { csv: "/en/csv-to-json", fake: "/en/test-data-generator", pivot: "/en/pivot-table-online", chart: "/en/chart-maker", diff: "/en/compare-excel-files" },
  ar: { csv: "/ar/tahwil-csv-ila-json", fake: "/ar/muwallid-bayanat-al-ikhtibar", pivot: "/ar/al-jadwal-al-mihwari", chart: "/ar/insha-rasm-bayani", diff: "/ar/muqaranat-jadawil-al-bayanat" },
};

// What each page shows from its sample, per language.
const CASES = [
  ["fr", { json: "Anna Martin", fakeHeader: "id;prenom;nom;email;ville;montant;statut", excluded: "1 ligne écartée", compare: "Comparer", changed: "cellules modifiées" }],
  ["en", { json: "Anna Martin", fakeHeader: "id;first_name;last_name;email;city;amount;status", excluded: "1 row left out", compare: "Compare", changed: "changed cells" }],
  ["ar", { json: "أمينة العلوي", fakeHeader: "id;first_name;last_name;email;city;amount;status", excluded: "استُبعد سطر واحد", compare: "قارن", changed: "خانات معدّلة" }],
];

for (const [lang, expected] of CASES) {
  test(`${lang}: the five tools build their results in the page's language`, async () => {
    const pages = PAGES[lang];
    await openPage(pages.csv, "document.querySelector('#tool .csvjson-output')?.value.length > 0");
    const json = JSON.parse(await session.execute("return document.querySelector('#tool .csvjson-output').value"));
    assert.equal(json.length, 2);
    assert.equal(Object.values(json[0])[0], expected.json);
    assert.equal(await session.execute("return document.documentElement.dir"), lang === "ar" ? "rtl" : "ltr");

    await openPage(pages.fake, "document.querySelector('#tool .fake-output')?.value.length > 0");
    const csv = await session.execute("return document.querySelector('#tool .fake-output').value");
    const lines = csv.split("\n"); // a text area shows its lines with LF whatever the text's own line ends
    assert.equal(lines[0], expected.fakeHeader);
    assert.equal(lines.length, 26);

    await openPage(pages.pivot, "document.querySelector('#tool .pivot-table') !== null");
    assert.match(await textOf("#tool .pivot-result"), new RegExp(expected.excluded));
    assert.equal(await session.execute("return document.querySelectorAll('#tool .pivot-table tbody tr').length"), 5); // four regions and the totals

    await openPage(pages.chart, "document.querySelector('#tool .chart-preview svg') !== null");
    assert.equal(await session.execute("return document.querySelectorAll('#tool .chart-preview svg rect[rx=\"2\"]').length"), 12);

    await openPage(pages.diff, "document.querySelectorAll('#tool .drop-zone').length === 2");
    await pick(0, "a.csv", "ref;prix\nA;1.50\nB;2\nC;3\n");
    await pick(1, "b.csv", "ref;prix\nC;3\nA;1,5\nB;2,5\nD;4\n");
    await session.waitFor("return [...document.querySelectorAll('#tool button')].some((b) => b.textContent === arguments[0] && !b.disabled)", { args: [expected.compare] });
    await session.execute("[...document.querySelectorAll('#tool button')].find((b) => b.textContent === arguments[0]).click()", [expected.compare]);
    await session.waitFor("return document.querySelector('#tool .diff-result .stat') !== null");
    const figures = await session.execute("return [...document.querySelectorAll('#tool .diff-result .stat > div')].map((d) => [d.querySelector('.v').textContent, d.querySelector('.l').textContent])");
    assert.deepEqual(figures[0], ["1", expected.changed]);
    assert.deepEqual(figures.slice(1, 3).map(([v]) => v), ["1", "0"]); // D added, nothing removed
  });
}

/** Clicks the tool's button of that text and waits for the download of that name; returns its bytes. */
async function save(buttonText, name) {
  const index = await session.execute("return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === arguments[0])", [buttonText]);
  assert.ok(index >= 0, buttonText);
  await click(session, "#tool button", index);
  await answerSaveDialog();
  const path = join(user.downloads, name);
  await waitForFile(path);
  await sleep(400);
  const bytes = readFileSync(path);
  rmSync(path);
  return bytes;
}

test("fr: the generator's CSV is saved as the shared writer writes it", async () => {
  await openPage(PAGES.fr.fake, "document.querySelector('#tool .fake-output')?.value.length > 0");
  await session.execute("const box = [...document.querySelectorAll('#tool .fake-fields input')][5]; box.checked = true; box.dispatchEvent(new Event('change'));");
  await session.waitFor("return document.querySelector('#tool .fake-output').value.startsWith('id;prenom;nom;email;telephone;')");
  const text = (await save("Télécharger", "donnees-de-test.csv")).toString("utf8");
  assert.equal(text[0], "\ufeff");
  const lines = text.slice(1).split("\r\n");
  assert.equal(lines.length, 26);
  assert.match(lines[1], /^1;\w.*;'\+33 6 39 98 \d\d \d\d;/u);
});

test("fr: the chart's PNG is saved at twice the chart's size", async () => {
  await openPage(PAGES.fr.chart, "document.querySelector('#tool .chart-preview svg') !== null");
  const png = await save("Télécharger le PNG", "Chiffre-d’affaires-par-trimestre.png");
  writeFileSync(join(user.work, "chart.png"), png);
  assert.equal(execFileSync("identify", ["-format", "%w %h", join(user.work, "chart.png")]).toString(), "1800 1040");
});
