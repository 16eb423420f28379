// The built site (build/site) as a whole: the page counts, the template
// contract on every page, the search indexes, the sitemap, and an HTML
// validator over every page.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { join, relative } from "node:path";
import { test } from "node:test";

import { BUILD_DIR } from "../../../tests/harness/addresses.mjs";

const SITE = join(BUILD_DIR, "site");
const LANGS = ["fr", "en", "es", "ar", "pt", "de"];
const PREFIX = { fr: "", en: "/en", es: "/es", ar: "/ar", pt: "/pt", de: "/de" };
const settings = JSON.parse(readFileSync(join(BUILD_DIR, "settings.json"), "utf8"));

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}

const files = walk(SITE).map((path) => relative(SITE, path));
const pages = new Map(files.filter((f) => f.endsWith(".html")).map((f) => [f, readFileSync(join(SITE, f), "utf8")]));

// The site path of a page file ("en/vat-calculator/index.html" → "/en/vat-calculator").
const pathOf = (file) => (file === "index.html" ? "/" : `/${file.replace(/\/index\.html$/, "").replace(/^(\w\w)$/, "$1/")}`);
const attr = (html, re) => re.exec(html)?.[1];
const alternates = (html) =>
  Object.fromEntries([...html.matchAll(/<link rel="alternate" hreflang="([\w-]+)" href="([^"]+)">/g)].map((m) => [m[1], m[2]]));
const moduleScripts = (html) => [...html.matchAll(/<script type="module" src="([^"]+)"/g)].map((m) => m[1]);

async function searchIndex(lang) {
  return (await import(`/recherche/${lang}`)).OUTILS;
}

test("page counts: 906 tool pages, 90 categories, 6 homes, 6 account, 36 static, one not-found", () => {
  assert.equal(pages.size, 1045);
  const toolPages = [...pages.values()].filter((html) => html.includes('"@type":"SoftwareApplication"'));
  assert.equal(toolPages.length, 906);
  assert.equal([...pages.keys()].filter((f) => /^(\w\w\/)?c\/[\w-]+\/index\.html$/.test(f)).length, 90);
  const statics = ["abonnement", "confidentialite", "mentions-legales", "soutenir", "telecharger", "tous-les-outils"];
  for (const lang of LANGS) {
    const base = PREFIX[lang].slice(1);
    assert.ok(pages.has(join(base, "index.html")), `home ${lang}`);
    assert.ok(pages.has(join(base, "compte/index.html")), `account ${lang}`);
    for (const slug of statics) assert.ok(pages.has(join(base, slug, "index.html")), `${slug} in ${lang}`);
  }
  assert.ok(pages.has("404.html"));
});

test("every page follows the template contract of its language", () => {
  for (const [file, html] of pages) {
    const lang = file === "404.html" ? "fr" : (/^(en|es|ar|pt|de)\//.exec(file)?.[1] ?? "fr");
    assert.equal(attr(html, /<html[^>]* dir="(\w+)"/), lang === "ar" ? "rtl" : "ltr", file);
    assert.equal(attr(html, /<html[^>]* data-locale="(\w+)"/), lang, file);
    const libelles = JSON.parse(attr(html, /data-libelles="([^"]+)"/).replaceAll("&quot;", '"').replaceAll("&amp;", "&").replaceAll("&#39;", "'"));
    assert.deepEqual(Object.keys(libelles), ["aide", "chercher", "rien"], file);
    assert.match(html, /<style nonce="__ORVANE_STYLE_NONCE__">/, file);
    assert.doesNotMatch(html, / style="/, `${file} has a style attribute`);
    // Every structured-data block is JSON of a known kind.
    for (const [, block] of html.matchAll(/<script type="application\/ld\+json">(.*?)<\/script>/g)) {
      const data = JSON.parse(block);
      assert.ok(["SoftwareApplication", "BreadcrumbList", "FAQPage", "WebSite"].includes(data["@type"]), file);
      if (data["@type"] === "SoftwareApplication") {
        for (const field of ["name", "description", "applicationCategory", "operatingSystem", "inLanguage", "url", "offers"]) {
          assert.ok(data[field], `${file}: ${field}`);
        }
      }
    }
    // A tool host loads its language's dictionary then its module, after the
    // bootstrap when it exists; so does the account page with its own script;
    // any other page loads no tool script.
    const scripts = moduleScripts(html).map((src) => src.replace(/\?v=[\w.-]+$/, ""));
    const bootstrap = scripts[0] === "/tools/_amorce" ? ["/tools/_amorce"] : [];
    const impl = attr(html, /id="tool"[^>]* data-impl="([\w-]+)"/);
    const account = /^(\w\w\/)?compte\/index\.html$/.test(file);
    if (account) {
      assert.equal(attr(html, /<div id="account-app"[^>]* data-locale="(\w+)" data-account-origin="__ORVANE_ACCOUNT_ORIGIN__"/), lang, file);
    }
    assert.deepEqual(scripts, impl ? [...bootstrap, `/i18n-modules/${lang}`, `/tools/${impl}`] : account ? [...bootstrap, `/i18n-modules/${lang}`, "/tools/account"] : bootstrap, file);
  }
});

test("tool pages: six alternates naming six slugs of one tool, x-default the French page", async () => {
  const french = await searchIndex("fr");
  for (const record of french) {
    const html = pages.get(`${record.slug}/index.html`);
    const links = alternates(html);
    assert.deepEqual(Object.keys(links), [...LANGS, "x-default"]);
    assert.equal(links["x-default"], links.fr);
    assert.equal(new Set(LANGS.map((l) => links[l])).size, 6);
    for (const lang of LANGS) {
      const path = links[lang].slice(settings.webOrigin.length);
      assert.ok(path.startsWith(`${PREFIX[lang]}/`), links[lang]);
      // The other language's page names the same alternates.
      assert.deepEqual(alternates(pages.get(`${path.slice(1)}/index.html`)), links);
    }
  }
  // Static pages keep their French slug under every prefix.
  assert.equal(alternates(pages.get("ar/abonnement/index.html")).de, `${settings.webOrigin}/de/abonnement`);
});

test("search indexes: 151 records per language, the same tools in the same order", async () => {
  const french = await searchIndex("fr");
  assert.equal(french.length, 151);
  for (const lang of LANGS) {
    const index = await searchIndex(lang);
    assert.equal(index.length, 151);
    index.forEach((record, i) => {
      assert.deepEqual(Object.keys(record), ["slug", "href", "nom", "desc", "cles", "famille"]);
      assert.ok(record.cles.length >= 12);
      const frenchPage = pages.get(`${french[i].slug}/index.html`);
      assert.equal(alternates(frenchPage)[lang], settings.webOrigin + record.href, `${lang} record ${i}`);
    });
  }
});

test("every internal link names a page or file of the site, never the home-page fallback", () => {
  const exists = (path) => {
    const key = decodeURIComponent(path.split(/[?#]/)[0]).replace(/^\//, "").replace(/\/$/, "");
    return files.includes(key === "" ? "index.html" : key) || files.includes(`${key}.html`) || files.includes(`${key}/index.html`);
  };
  const broken = new Set();
  for (const [file, html] of pages) {
    for (const [, target] of html.matchAll(/(?:href|src)="(\/[^"]*)"/g)) {
      if (!exists(target)) broken.add(`${file} → ${target}`);
    }
  }
  assert.deepEqual([...broken].slice(0, 20), []);
});

test("sitemap: well-formed, 1,032 addresses with six alternates each; robots points to it", () => {
  execFileSync("xmllint", ["--noout", join(SITE, "sitemap.xml")]);
  const xml = readFileSync(join(SITE, "sitemap.xml"), "utf8");
  const entries = [...xml.matchAll(/<url><loc>([^<]+)<\/loc>(.*?)<\/url>/g)];
  assert.equal(entries.length, 1032);
  for (const [, loc, links] of entries) {
    assert.ok(loc.startsWith(settings.webOrigin));
    assert.equal([...links.matchAll(/hreflang="/g)].length, 7, loc);
    assert.ok(!/\/(compte|abonnement|404)$/.test(loc), `${loc} is not meant to be listed`);
  }
  assert.match(readFileSync(join(SITE, "robots.txt"), "utf8"), new RegExp(`Sitemap: ${settings.webOrigin}/sitemap.xml`));
});

test("every page passes the HTML validator", { timeout: 600000 }, () => {
  const vnu = String(createRequire(import.meta.url)("vnu-jar"));
  assert.ok(existsSync(vnu));
  // The checker reports on standard error and exits non-zero when a page has errors.
  const run = spawnSync("java", ["-Xss2m", "-jar", vnu, "--errors-only", "--format", "json", "--skip-non-html", SITE], {
    encoding: "utf8",
    maxBuffer: 64 << 20,
  });
  assert.equal(run.error, undefined);
  const messages = run.stderr.trim() === "" ? [] : JSON.parse(run.stderr).messages;
  assert.deepEqual(messages.slice(0, 10), []);
  assert.equal(run.status, 0);
});
