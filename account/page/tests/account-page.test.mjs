// The account page's own rules that need no window: where the API is, how
// sizes and saved file names are written, and that every label exists in the
// six languages.
import assert from "node:assert/strict";
import { test } from "node:test";

import { LABELS, apiOrigin, localName, sizeText } from "/tools/account?v=35";

test("the API origin: the root's attribute when it is an origin, the product's inside the application, else the page's own", () => {
  const root = (value) => ({ getAttribute: (name) => (name === "data-account-origin" ? value : null) });
  const page = (href) => new URL(href);
  const canonical = "https://orvane.example/compte";
  const cases = [
    [" http://127.0.0.1:41000// ", "https://orvane.example/compte", "http://127.0.0.1:41000"],
    ["", "orvane://app/compte", "https://orvane.example"],
    ["__ORVANE_ACCOUNT_ORIGIN__", "orvane://app/compte", "https://orvane.example"],
    ["__ORVANE_ACCOUNT_ORIGIN__", "https://www.example.net/compte", ""],
    ["", "https://localhost/compte", "https://orvane.example"],
    ["", "https://localhost:8443/compte", ""],
    ["", "http://127.0.0.1:8080/compte", ""],
    ["javascript:alert(1)", "http://127.0.0.1:8080/compte", ""],
    ["https://orvane.example/api", "http://127.0.0.1:8080/compte", ""],
  ];
  for (const [attribute, href, expected] of cases) {
    assert.equal(apiOrigin(root(attribute), page(href), canonical), expected, `${attribute} on ${href}`);
  }
});

test("sizes in o, Ko, Mo, Go; negative or invalid sizes count as 0", () => {
  const cases = [[0, "0 o"], [1023, "1023 o"], [1024, "1,0 Ko"], [1536, "1,5 Ko"], [1024 ** 2 - 1, "1024,0 Ko"],
    [5 * 1024 ** 2, "5,0 Mo"], [3 * 1024 ** 3, "3,0 Go"], [-5, "0 o"], ["x", "0 o"], [undefined, "0 o"]];
  for (const [bytes, text] of cases) assert.equal(sizeText(bytes), text, String(bytes));
});

test("saved names: unsafe characters become hyphens, a suffix goes before the last dot", () => {
  const cases = [
    ["contrat.pdf", "v3", "contrat-v3.pdf"],
    ["contrat.pdf", "", "contrat.pdf"],
    ["notes", "v2", "notes-v2"],
    ["archive.tar.gz", "v1", "archive.tar-v1.gz"],
    ['a\\b/c:d*e?f"g<h>i|j.txt', "", "a-b-c-d-e-f-g-h-i-j.txt"],
    ["", "", "document"],
    [undefined, "v4", "document-v4"],
    [".profile", "v1", ".profile-v1"],
  ];
  for (const [name, suffix, expected] of cases) assert.equal(localName(name, suffix), expected, `${name} ${suffix}`);
});

test("every label exists in the six languages", () => {
  const keys = Object.keys(LABELS.fr).sort();
  assert.deepEqual(Object.keys(LABELS).sort(), ["ar", "de", "en", "es", "fr", "pt"]);
  for (const [locale, table] of Object.entries(LABELS)) {
    assert.deepEqual(Object.keys(table).sort(), keys, locale);
    for (const [key, text] of Object.entries(table)) {
      assert.ok(typeof text === "string" && text.trim() !== "", `${locale}.${key}`);
      assert.deepEqual(text.match(/\{\w+\}/g), LABELS.fr[key].match(/\{\w+\}/g), `${locale}.${key} keeps its placeholders`);
    }
  }
});
