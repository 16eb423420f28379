// The kit's reading of typed numbers, in the six page languages: the page's
// decimal mark, its grouping mark and spaces grouping by threes, the other
// mark read as a decimal mark unless three digits follow it (then the entry is
// ambiguous), and everything a finance field accepted before.
import assert from "node:assert/strict";
import { test } from "node:test";

import { builtDictionary, installPage } from "./ui-dom.mjs";

const LOCALES = ["fr", "en", "es", "pt", "de", "ar"];
const AMBIGUOUS = "ambiguous";
const UNREADABLE = "unreadable";
const EMPTY = "empty";
const everywhere = (expected) => LOCALES.map(() => expected);

// Text → expected reading on a page in fr, en, es, pt, de, ar: a number or a state.
const TABLE = [
  ["1.5", everywhere(1.5)],
  ["1.234", [AMBIGUOUS, 1.234, 1234, AMBIGUOUS, 1234, 1234]],
  ["1,5", everywhere(1.5)],
  ["1,234", [1.234, 1234, 1.234, 1.234, 1.234, 1.234]],
  ["1,200", [1.2, 1200, 1.2, 1.2, 1.2, 1.2]],
  ["1 234,56", everywhere(1234.56)],
  ["1\u00a0234,56", everywhere(1234.56)], // no-break space
  ["1\u202f234,56", everywhere(1234.56)], // narrow no-break space, as French writes it
  ["1 234.56", everywhere(1234.56)],
  ["1\u202f234.56", everywhere(1234.56)],
  ["1,234.56", everywhere(1234.56)],
  ["1.234,56", everywhere(1234.56)],
  ["1 234", everywhere(1234)],
  ["1.234.567", [1234567, UNREADABLE, 1234567, 1234567, 1234567, 1234567]],
  ["1,234,567", [UNREADABLE, 1234567, UNREADABLE, UNREADABLE, UNREADABLE, UNREADABLE]],
  ["1.234e2", [AMBIGUOUS, 123.4, 123400, AMBIGUOUS, 123400, 123400]],
  // A first group starting with 0, or longer than three digits, is no grouping.
  ["0.125", everywhere(0.125)],
  ["1234.567", everywhere(1234.567)],
  // What the finance fields have always read, the same on every page.
  ["1234.56", everywhere(1234.56)],
  ["1\u2009234\u2007567", everywhere(1234567)], // thin and figure spaces
  ["\t12\n", everywhere(12)],
  [".5", everywhere(0.5)],
  ["5.", everywhere(5)],
  ["+5", everywhere(5)],
  ["-0,5", everywhere(-0.5)],
  ["\u2212" + "7", everywhere(-7)], // minus sign
  ["\u200e-1234,50", everywhere(-1234.5)], // left-to-right mark copied from an Arabic page
  ["1e3", everywhere(1000)],
  ["2,5E-1", everywhere(0.25)],
  ["\u0661\u066c\u0662\u0663\u0664\u066b\u0665", everywhere(1234.5)], // Arabic-Indic digits and separators
  ["\u06f2\u06f0", everywhere(20)], // Persian digits
  ["", everywhere(EMPTY)],
  ["   ", everywhere(EMPTY)],
  ["\u00a0\u202f", everywhere(EMPTY)],
  ["\u200f", everywhere(EMPTY)],
  // Grouping not by threes, several decimal marks, anything that is not a plain number.
  ...["12 34", "1 2345", "1,234,56", "1.2.3", "1,5,5", "1.234,5,6", ",", "-", "+", "e5", "1e", "1e+", "0x1A",
    "Infinity", "NaN", "12 €", "12%", "1e309", "--1", "douze"].map((text) => [text, everywhere(UNREADABLE)]),
];

test("every entry of the table reads as expected in each of the six languages", async () => {
  const { readNumber } = await import("/tools/_ui?v=numbers");
  for (const [text, expected] of TABLE) {
    LOCALES.forEach((locale, i) => {
      const reading = readNumber(text, locale);
      const want = typeof expected[i] === "number" ? { state: "number", value: expected[i] } : { state: expected[i], value: null };
      assert.deepEqual({ state: reading.state, value: reading.value }, want, `${JSON.stringify(text)} on a page in ${locale}`);
    });
  }
});

test("an ambiguous entry invites the user to write one of its two readings, in the page's language", async () => {
  const texts = new Map();
  for (const locale of LOCALES) {
    installPage({ html: `<!doctype html><html><body><div id="tool" data-locale="${locale}"></div></body></html>` });
    globalThis.ORVANE_I18N_MODULE = builtDictionary(locale);
    const { readNumber, LOCALE } = await import(`/tools/_ui?v=numbers-${locale}`);
    assert.equal(LOCALE, locale);
    // "1.234" on a French page: 1234 or 1,234, whatever the language of the sentence.
    const { invitation } = readNumber("1.234", "fr");
    for (const part of ["1.234", "1234", "1,234"]) assert.ok(invitation.includes(part), `${locale}: ${invitation}`);
    assert.doesNotMatch(invitation, /[{}]/, locale);
    texts.set(locale, invitation);
  }
  assert.equal(texts.get("fr"), "« 1.234 » se lit de deux façons : écrivez 1234 ou 1,234.");
  assert.equal(new Set(texts.values()).size, LOCALES.length, "each language has its own sentence");
  // The readings keep the sign and the exponent, and use the page's decimal mark.
  globalThis.ORVANE_I18N_MODULE = builtDictionary("pt");
  const { readNumber } = await import("/tools/_ui?v=numbers-pt");
  assert.match(readNumber("-12.345e1", "pt").invitation, /-12345e1 .* -12,345e1/);
});
