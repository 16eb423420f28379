// The account page's own rules that need no window: where the API is, how
// saved file names are written, and that every label of the page and of its
// core is in each language's built dictionary, and the page on an Arabic page
// built with the kit.
import assert from "node:assert/strict";
import { test } from "node:test";

import { builtDictionary, installPage, settle } from "../../../site/frame/tests/ui-dom.mjs";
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

test("on an Arabic page, signed out and the server away: the page's and the kit's words in Arabic, the file input only inside the kit's picker", async () => {
  installPage({
    url: "https://orvane.example/ar/compte",
    html: '<!doctype html><html lang="ar" dir="rtl" data-locale="ar"><body><div id="account-app" data-locale="ar" data-account-origin=""></div></body></html>',
  });
  globalThis.ORVANE_I18N_MODULE = builtDictionary("ar");
  const realFetch = globalThis.fetch;
  globalThis.fetch = () => Promise.reject(new TypeError("fetch failed"));
  try {
    await import("/tools/account?v=arabic-page");
    const app = document.getElementById("account-app");
    for (let i = 0; i < 100 && !app.querySelector(".account-view > *"); i++) await settle();
    const arabic = builtDictionary("ar");
    assert.equal(app.querySelector(".account-status").textContent, arabic.account.serverDown);
    assert.equal(app.querySelector(".account-known").textContent, arabic.account.noAccount);
    const zone = app.querySelector(".drop-zone");
    assert.deepEqual([zone.querySelector("button").textContent, zone.querySelector(".drop-status").textContent],
      [arabic._ui.chooseFile, arabic._ui.noFile]);
    const inputs = [...app.querySelectorAll("input[type=file]")];
    assert.deepEqual(inputs.map((input) => [input.name, input.hidden, input.closest(".drop-zone") !== null]), [["kit", true, true]]);
  } finally {
    globalThis.fetch = realFetch;
  }
});
