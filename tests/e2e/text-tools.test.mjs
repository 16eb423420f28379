// The text tools in the real shell (build/bin/orvane-desktop), driven by
// WebKitWebDriver with real X input, in French, English and Arabic: a text
// carried through the text workbench (word count → invisible characters →
// duplicates → sorting → comparison), the regular-expression tester's time
// limit on a runaway pattern with the page still answering, and the JSON and
// CSS pages on the faults they must not have.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { click, key, openShell, type } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";

let shell;
let session;
before(async () => {
  shell = await openShell(privateUser(), [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
});

async function open(path) {
  await session.navigate(APP + path);
  await session.waitFor("return document.readyState === 'complete' && document.querySelector('#tool') !== null");
}

/** Sets a field's value as a paste would, raising its input event. */
const fill = (css, value) => session.execute(`
  const field = document.querySelector(arguments[0]);
  field.value = arguments[1];
  field.dispatchEvent(new Event("input", { bubbles: true }));`, [css, value]);

const PAGES = [
  { lang: "fr", prefix: "", wordCount: "compter-mots", regex: "tester-expression-reguliere", json: "formater-json", css: "minifier-css",
    firstMatch: "1. « 12/03/2026 » à la position 11",
    cleanSentence: "1 caractère(s) parasite(s) et 1 lettre(s) trompeuse(s) dans ce texte.", summary: "1 ligne ajoutée, 4 lignes supprimées.",
    slow: "Le motif met trop de temps", invalidJson: "JSON invalide — ligne 1, colonne 7 : Virgule en trop avant « ] »." },
  { lang: "en", prefix: "/en", wordCount: "word-counter", regex: "regex-tester", json: "json-formatter", css: "minify-css",
    firstMatch: "1. « 12/03/2026 » at position 11",
    cleanSentence: "1 stray character(s) and 1 deceptive letter(s) in this text.", summary: "1 line added, 4 lines removed.",
    slow: "The pattern takes too long", invalidJson: "Invalid JSON — line 1, column 7: Extra comma before « ] »." },
  { lang: "ar", prefix: "/ar", wordCount: "ad-al-kalimat", regex: "ikhtibar-al-tabirat-al-namatiyya", json: "tansiq-json", css: "tasghir-milaffat-css",
    firstMatch: "1. « 12/03/2026 » في الموضع 14",
    cleanSentence: "1 محرف دخيل و1 حرف مضلل في هذا النص.", summary: "1 سطر مضاف، 4 أسطر محذوفة.",
    slow: "يستغرق النمط وقتًا طويلًا جدًا", invalidJson: "JSON غير صالح — السطر 1، العمود 7: فاصلة زائدة قبل « ] »." },
];

// The text carried along: a zero-width space, a Cyrillic а in "pаypal", duplicates and numbers.
const CARRIED = "10 p\u0430ypal\u200b\n2 banane\n10 paypal\n2 banane\n33 cerise";

describe("text workbench", () => {
  for (const page of PAGES) {
    test(`${page.lang}: the text moves from tool to tool, each computing at once`, async () => {
      await open(`${page.prefix}/${page.wordCount}`);
      assert.equal(await session.execute("return document.documentElement.dataset.locale"), page.lang);
      await click(session, "#tool textarea");
      type("un deux");
      await session.waitFor("return document.querySelector('#tool .word-count .v')?.textContent === '2'");
      await fill("#tool textarea", CARRIED);
      await session.waitFor("return document.querySelector('#tool .word-count .v')?.textContent === '10'");

      await click(session, 'a[data-workbench-mode][data-impl="invisible-chars"]');
      await session.waitFor("return document.querySelector('#tool .invisible-output')?.value.length > 0");
      const invisible = await session.execute(`return {
        text: document.querySelector("#tool textarea").value,
        cleaned: document.querySelector("#tool .invisible-output").value,
        summary: document.querySelector("#tool .invisible-summary").textContent,
        rows: [...document.querySelectorAll("#tool .invisible-row code")].map((c) => c.textContent) };`);
      assert.deepEqual(invisible, {
        text: CARRIED, cleaned: "10 paypal\n2 banane\n10 paypal\n2 banane\n33 cerise",
        summary: page.cleanSentence, rows: ["U+0430", "U+200B"],
      });

      await click(session, 'a[data-workbench-mode][data-impl="dedupe-lines"]');
      await session.waitFor("return document.querySelector('#tool .dedupe-output')?.value !== ''");
      // The raw text arrived: the Cyrillic line differs from the Latin one.
      assert.equal(await session.execute("return document.querySelector('#tool .dedupe-output').value"),
        "10 p\u0430ypal\u200b\n2 banane\n10 paypal\n33 cerise");

      await click(session, 'a[data-workbench-mode][data-impl="sort-lines"]');
      await session.waitFor("return document.querySelector('#tool .sort-output')?.value !== ''");
      await click(session, '#tool button[data-choice="numeric"]');
      await session.waitFor("return document.querySelector('#tool .sort-output').value.startsWith('2 banane')");
      assert.equal(await session.execute("return document.querySelector('#tool .sort-output').value"),
        "2 banane\n2 banane\n10 p\u0430ypal\u200b\n10 paypal\n33 cerise");

      await click(session, 'a[data-workbench-mode][data-impl="text-diff"]');
      await session.waitFor("return document.querySelector('#tool .diff-summary') !== null && document.querySelector('#tool .diff-original').value !== ''");
      assert.equal(await session.execute("return document.querySelector('#tool .diff-original').value"), CARRIED);
      await fill("#tool .diff-modified", "2 banane\n33 <b>cerises</b>");
      await session.waitFor("return document.querySelectorAll('#tool .diff-row').length === 6");
      assert.deepEqual(await session.execute(`return {
        summary: document.querySelector("#tool .diff-summary").textContent,
        marks: [...document.querySelectorAll("#tool .diff-row")].map((r) => r.dataset.mark).join(""),
        removedWords: [...document.querySelectorAll("#tool .diff-row .text-removed")].map((w) => w.textContent),
        addedWords: [...document.querySelectorAll("#tool .diff-row .text-added")].map((w) => w.textContent),
        bold: document.querySelectorAll("#tool .diff-view b").length };`),
      { summary: page.summary, marks: "- ---+", removedWords: ["cerise"], addedWords: ["<b>cerises</b>"], bold: 0 });
    });
  }
});

describe("regular-expression tester", () => {
  for (const page of PAGES) {
    test(`${page.lang}: a runaway pattern is stopped and the page keeps answering`, async () => {
      await open(`${page.prefix}/${page.regex}`);
      await session.waitFor("return document.querySelectorAll('#tool .regex-list li').length === 2");
      assert.equal(await session.execute("return document.querySelector('#tool .regex-line').textContent"), page.firstMatch);
      // Nested repetitions: each added "a" doubles the attempts (17 take 1.6 s here;
      // the engine itself gives up after about 1.8 s, reporting no match).
      await fill("#tool .regex-text", "a".repeat(39) + "!");
      await fill("#tool .regex-pattern", "((a+)+)+$");
      const started = Date.now();
      await session.waitFor("return document.querySelector('#tool .regex-timeout') !== null", { timeout: 20000 });
      assert.ok(Date.now() - started < 15000);
      assert.ok((await session.execute("return document.querySelector('#tool .regex-timeout').textContent")).startsWith(page.slow));
      // The page answers at once, on a fresh worker.
      await fill("#tool .regex-pattern", "a{3}");
      await session.waitFor("return document.querySelectorAll('#tool .regex-list li').length === 13");  // 39 a's, three at a time
      assert.equal(await session.execute("return document.querySelector('#tool .regex-timeout')"), null);
      const phrases = await session.execute("return [...document.querySelectorAll('#tool .regex-phrases li')].length");
      assert.equal(phrases, 2);
    });
  }
});

describe("JSON and CSS pages", () => {
  for (const page of PAGES) {
    test(`${page.lang}: JSON keeps big numbers and names the error's place; CSS keeps meaningful spaces`, async () => {
      await open(`${page.prefix}/${page.json}`);
      await fill("#tool .json-input", '{"n": 12345678901234567890, "x": 1e400, "n": 2}');
      await session.waitFor("return document.querySelector('#tool .json-output').value !== ''");
      assert.equal(await session.execute("return document.querySelector('#tool .json-output').value"),
        '{\n  "n": 12345678901234567890,\n  "x": 1e400,\n  "n": 2\n}');
      assert.equal(await session.execute("return document.querySelectorAll('#tool .json-duplicates').length"), 1);
      await fill("#tool .json-input", "[1, 2,]");
      await session.waitFor("return document.querySelector('#tool .json-error') !== null");
      assert.equal(await session.execute("return document.querySelector('#tool .json-error').textContent"), page.invalidJson);

      await open(`${page.prefix}/${page.css}`);
      await session.waitFor("return document.querySelector('#tool .css-output').value !== ''");
      await fill("#tool .css-input", "@media screen and (max-width: 600px) { .nav :hover { color: #FFFFFF; } }");
      await session.waitFor("return document.querySelector('#tool .css-output').value.startsWith('@media screen and (')");
      assert.equal(await session.execute("return document.querySelector('#tool .css-output').value"),
        "@media screen and (max-width:600px){.nav :hover{color:#FFF}}");
    });
  }
});
