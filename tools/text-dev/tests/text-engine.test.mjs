// The text engine through the real wasm build, as the pages call it: the
// JSON formatter's kept literals, the CSS minifier's output parsed by
// css-tree to the same rules as its input, the explainer, the invisible
// scan; and the regex tester's matching beside String.prototype.matchAll.
import assert from "node:assert/strict";
import { test } from "node:test";

import { generate, parse } from "css-tree";

import { installPage } from "../../../site/frame/tests/ui-dom.mjs";

installPage({ html: `<!doctype html><html data-locale="fr"><body></body></html>` });
const { formatText } = await import("/tools/json-format?v=engine");
const { minify } = await import("/tools/css-minify?v=engine");
const { explain } = await import("/tools/regex-test?v=engine");
const { scanText } = await import("/tools/invisible-chars?v=engine");
const { compareTexts } = await import("/tools/text-diff?v=engine");
const { runRegex, REGEX_LIMITS } = await import("/tools/_regex-worker?v=engine");

test("json: big integers, 1e400 and duplicate keys come through unchanged, jq-readable", async () => {
  const text = '{"id": 12345678901234567890, "x": 1e400, "id": -0.10}';
  const formatted = await formatText(text, "format");
  assert.equal(formatted.output, '{\n  "id": 12345678901234567890,\n  "x": 1e400,\n  "id": -0.10\n}');
  assert.equal(formatted.duplicateCount, 1);
  assert.deepEqual(formatted.duplicates, [{ key: "id", line: 1, column: 42 }]);
  // What the parsed-value way would have written instead.
  assert.equal(JSON.stringify(JSON.parse(text)), '{"id":-0.1,"x":null}');
  assert.equal((await formatText(text, "compact")).output, '{"id":12345678901234567890,"x":1e400,"id":-0.10}');
  const invalid = await formatText('{\n  "a": [1, 2,]\n}', "validate");
  assert.deepEqual([invalid.error.code, invalid.error.line, invalid.error.column], ["jsonTrailingComma", 2, 14]);
  // Text beyond the Basic Multilingual Plane goes in and out as UTF-8.
  assert.equal((await formatText('["😀é"]', "compact")).output, '["😀é"]');
});

// Sheets whose spaces, comments, strings and addresses are easy to break.
const AWKWARD_SHEETS = [
  "@media screen and (max-width: 600px) { .nav :hover { color: red } }",
  ".a:not(.b) .c > d + e ~ f , g [href] { margin : 0 auto ; }",
  "a { width: calc(100% - (2 * 1rem + 4px)); height: min(10px + 2vh, 50px) }",
  "a { background: url( img/ab.png ) no-repeat, url(\"q.png\"); content: \"}{ ; /* not a comment */\" }",
  "/*! Licence MIT */\n/* ordinary */ a { color: #FFFFFF; border: 1px solid #aabbcc; opacity: 0.5 }",
  "@supports (display: grid) and (not (display: inline-grid)) { div :first-child { float: none } }",
  "@font-face { font-family: \"Open Sans\"; src: url(a.woff2) format(\"woff2\"), url(b.woff) format(\"woff\"); }",
  "@keyframes pulse { from { opacity: 0.25 } 50% { opacity: 1 } to { opacity: 0 } }",
  "a::before { content: '\\201C'; } b:nth-child( 2n + 1 ) { margin: -0.5em 0 0 .5em }",
  "@import url(base.css) screen and (orientation: landscape);\n:root { --gap : 4px ; } a { margin: var( --gap ) }",
  ".x{margin:1px/**/2px}.y/**/.z{top:0}",
  "@media (min-width: 1px) and (max-width: 2px) { @media print { a { b: c } } }",
  "a{transition:opacity .3s ease-in-out,transform .3s cubic-bezier(0.4, 0, 0.2, 1)}",
];

test("css: the minified sheet parses to the same rules as the input (css-tree)", async () => {
  for (const sheet of AWKWARD_SHEETS) {
    for (const shorten of [false, true]) {
      const { css } = await minify(sheet, shorten);
      // css-tree keeps the blanks around a custom property's value, which CSS trims.
      const trimmedCustom = (text) => text.replace(/(--[\w-]+:)\s*([^;}]*?)\s*([;}])/g, "$1$2$3");
      const reference = trimmedCustom(generate(parse(sheet)));
      const ours = trimmedCustom(generate(parse(css)));
      if (shorten) {
        // Shortening rewrites colours and leading zeros only: undo them on the reference.
        const normalised = reference.replace(/#([0-9a-f])\1([0-9a-f])\2([0-9a-f])\3\b/gi, "#$1$2$3").replace(/([:\s(,])0\.(\d)/g, "$1.$2");
        assert.equal(ours.replace(/([:\s(,])0\.(\d)/g, "$1.$2"), normalised, sheet);
      } else {
        assert.equal(ours, reference, sheet);
      }
      assert.ok(css.length <= sheet.length, sheet);
    }
  }
  const licence = await minify("/*! keep */ /* drop */ a{b:c}", true);
  assert.deepEqual([licence.css, licence.commentsRemoved], ["/*! keep */ a{b:c}", 1]);
});

test("regex explainer: the escapes that are more than a letter", async () => {
  assert.deepEqual(await explain("(a)\\1\\k<n>", ""), [
    "début d'un groupe capturé", "le texte « a »", "fin du groupe",
    "le même texte que celui capturé par le groupe 1",
    "le caractère « k » pris au pied de la lettre", "le texte « <n> »",
  ]);
  assert.deepEqual(await explain("\\d+?\\p{Lu}\\u{1F600}", "u"), [
    "un chiffre", "répété une fois ou plus, au plus court",
    "un caractère de la propriété Unicode « Lu »", "le caractère U+1F600",
  ]);
});

// The tester's collection beside matchAll: same values, indices and groups,
// an empty match advancing by one character (one code point with u).
const REGEX_CASES = [
  ["(\\d{2})/(\\d{2})/(\\d{4})", "g", "Facture du 12/03/2026, échéance le 11/04/2026."],
  ["a*", "", "bbb"],
  ["(?<jour>\\d{2})/(\\d{2})", "i", "12/03 et 14/05"],
  ["(a)|(b)", "", "b a"],
  ["", "u", "a😀b"],
  ["", "", "a😀b"],
  ["^\\w+$", "m", "un\ndeux\r\ntrois"],
  ["(?<=€)\\d+", "", "€12 et €345"],
  ["\\p{Lu}\\p{Ll}+", "u", "Élise et Ödön à Paris"],
  ["x", "y", "xxaxx"],
  ["é", "i", "É é e"],
  [".", "s", "a\nb"],
];

test("regex: matches and groups equal matchAll's", () => {
  for (const [pattern, flags, text] of REGEX_CASES) {
    const ours = runRegex({ pattern, flags, text });
    const theirs = [...text.matchAll(new RegExp(pattern, flags.includes("g") ? flags : flags + "g"))].map((m) => ({
      value: m[0], index: m.index, groups: m.slice(1).map((g) => g ?? null),
      named: m.groups ? { ...m.groups } : null,
    }));
    assert.deepEqual(ours.matches, theirs, `/${pattern}/${flags}`);
  }
  assert.deepEqual(runRegex({ pattern: "a*", flags: "", text: "bbb" }).matches.map((m) => m.index), [0, 1, 2, 3]);
});

test("regex: limits on the text analysed and the matches; the replacement's substitutions", () => {
  const long = runRegex({ pattern: "x", flags: "", text: "x".repeat(300_000) });
  assert.equal(long.analysed, 200_000);
  assert.equal(long.matches.length, REGEX_LIMITS.matches);
  const replaced = runRegex({ pattern: "(?<j>\\d{2})/(\\d{2})", flags: "", text: "le 12/03", replacement: "$2-$<j> ($&)" });
  assert.equal(replaced.replaced, "le 03-12 (12/03)");
});

test("invisible scan through wasm: families, look-alikes in mixed words only, offsets in UTF-16", async () => {
  const text = "😀\u200b p\u0430ypal Москва\u202f;";
  const scan = await scanText(text, { parasites: true, direction: true, spaceVariants: true, typographic: false, lookAlikes: true });
  assert.equal(scan.cleaned, "😀 paypal Москва\u202f;");
  assert.deepEqual(scan.found.map((f) => [f.code, f.family, f.first]), [["U+200B", "parasite", 2], ["U+0430", "lookAlike", 5], ["U+202F", "typographic", 17]]);
  assert.deepEqual([scan.parasites, scan.deceptive, scan.typographic, scan.before, scan.after], [1, 1, 1, text.length, text.length - 1]);
});

test("diff through wasm: case folding by the page, counts of the sample change", async () => {
  const result = await compareTexts("Paiement\nb", "paiement\nb", { ignoreCase: true });
  assert.deepEqual([result.added, result.removed, result.kept], [0, 0, 2]);
  assert.equal(result.rows[0][2], "Paiement");
});
