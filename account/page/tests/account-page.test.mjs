// The account page's own rules that need no window: where the API is, how
// saved file names are written, and that every label of the page and of its
// core is in each language's built dictionary.
import assert from "node:assert/strict";
import { test } from "node:test";

import { FR as CORE_FR } from "/tools/_account?v=35";
import { FR, apiOrigin, localName } from "/tools/account?v=35";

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

test("every label of the page and of its core is in each language's dictionary, with the French placeholders", async () => {
  const placeholders = (text) => (text.match(/\{\w+\}/g) ?? []).sort();
  for (const locale of ["en", "es", "ar", "pt", "de"]) {
    await import(`/i18n-modules/${locale}?v=account-${locale}`);
    const dictionary = globalThis.ORVANE_I18N_MODULE;
    for (const [module, french] of [["account", FR], ["_account", CORE_FR]]) {
      const table = dictionary[module];
      assert.deepEqual(Object.keys(table).sort(), Object.keys(french).sort(), `${module} in ${locale}`);
      for (const [key, text] of Object.entries(table)) {
        assert.ok(typeof text === "string" && text.trim() !== "", `${locale}.${key}`);
        assert.deepEqual(placeholders(text), placeholders(french[key]), `${locale}.${key} keeps its placeholders`);
      }
    }
  }
});
