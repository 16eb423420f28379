// The XML tokenizer, escaping and CSV through the wasm build.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  XML_DECL, attrsOf, decodeText, encodeText, guessSep, local, parseCsv, textOf, toCsv, xmlEsc, xmlTokens,
} from "/tools/_ooxml?v=1";

const brief = (xml) => [...xmlTokens(xml)].map((t) => `${t.kind}:${t.kind === "text" ? t.text : t.name}`).join(" ");

test("tokens of the edge cases", () => {
  assert.equal(brief('<a x="1>2">t</a>'), "open:a text:t close:a");
  assert.equal(brief("<r><![CDATA[<b>&amp;</b>]]><!-- c -->&#38;lt;<?pi?></r>"), "open:r text:<b>&amp;</b> text:&lt; close:r");
  assert.equal(brief("<w:t xml:space='preserve'/>"), "self:w:t");
  assert.equal(brief("<a><b"), "open:a");
  const [token] = xmlTokens('<c r="A1" t="s" v="&lt;&quot;"/>');
  assert.deepEqual(token, { kind: "self", name: "c", attrs: { r: "A1", t: "s", v: '<"' }, text: "" });
});

test("a long document streams in batches and a stream left early is closed", () => {
  const rows = 20000;
  const xml = "<sheetData>" + Array.from({ length: rows }, (_, i) => `<row r="${i + 1}"><c><v>${i}</v></c></row>`).join("") + "</sheetData>";
  let values = 0;
  let last = "";
  for (const t of xmlTokens(xml)) {
    if (t.kind === "text") {
      values++;
      last = t.text;
    }
  }
  assert.equal(values, rows);
  assert.equal(last, String(rows - 1));
  for (let i = 0; i < 100; i++) {
    for (const t of xmlTokens(xml)) {
      assert.equal(t.name, "sheetData");
      break;
    }
  }
});

test("escaping, attributes, names and text", () => {
  assert.equal(xmlEsc(`a&b<c>d"e'f`), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  assert.equal(xmlEsc("t\tn\nv\vf\f\0z"), "t\tn\nvfz");
  assert.deepEqual(attrsOf(` a="1" junk b = 'x&amp;y'`), { a: "1", b: "x&y" });
  assert.equal(local("w:t"), "t");
  assert.equal(local("t"), "t");
  assert.equal(textOf("<p><r>Bon</r><r>jour &amp; <![CDATA[<x>]]></r></p>"), "Bonjour & <x>");
  assert.equal(XML_DECL, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n');
  assert.equal(decodeText(encodeText("é😀")), "é😀");
});

test("CSV: reading, guessing the separator and writing with the formula guard", () => {
  assert.deepEqual(parseCsv('a;b\r\n"x;y";"il dit ""oui"""', ";"), [["a", "b"], ["x;y", 'il dit "oui"']]);
  assert.deepEqual(parseCsv("\uFEFFa,b\r\n\r\n\nc,\"d\re\""), [["a", "b"], ["c", "d\re"]]);
  assert.equal(guessSep("a;b;c\n1;2;3"), ";");
  assert.equal(guessSep("a\tb\n1\t2"), "\t");
  assert.equal(guessSep("seul"), ",");
  assert.equal(toCsv([["=1+1", -5, null, "a;b", 'q"q'], [0.1 + 0.2, NaN, undefined, " @x", true]]),
    `'=1+1;-5;;"a;b";"q""q"\r\n0.30000000000000004;NaN;;' @x;true`);
  assert.equal(toCsv([["1,5"]], ","), '"1,5"');
});
