// The page bootstrap on happy-dom pages: start-up wiring (offline cache,
// palette and filter, home ordering) with stand-ins for the palette and
// ordering modules, and workbench switching between the real word-count and
// text-case modules.
import assert from "node:assert/strict";
import { register } from "node:module";
import { test } from "node:test";

import { installPage, settle } from "./ui-dom.mjs";

register("./amorce-stand-ins/hook.mjs", import.meta.url);

const calls = () => globalThis.AMORCE_CALLS ?? [];

function setUp(url, html) {
  globalThis.AMORCE_CALLS = [];
  const window = installPage({ url, html });
  const registered = [];
  Object.defineProperty(navigator, "serviceWorker", {
    value: { register: (address) => (registered.push(address), Promise.reject(new Error("refused"))) },
    configurable: true,
  });
  const navigations = [];
  location.assign = (address) => navigations.push(String(address));
  location.reload = () => navigations.push("reload");
  return { window, registered, navigations };
}

async function until(condition, what) {
  for (let i = 0; i < 200 && !condition(); i++) await settle();
  assert.ok(condition(), what);
}

function click(target, init = {}) {
  const event = new MouseEvent(init.type ?? "click", { bubbles: true, cancelable: true, button: 0, ...init });
  target.dispatchEvent(event);
  return event;
}

const TOOL_PAGE = `<!doctype html>
<html lang="fr" data-locale="fr" data-libelles='{"chercher":"Rechercher un outil…","aide":"Entrée pour ouvrir","rien":"Aucun outil"}'>
<head><script type="application/ld+json">{}</script><script type="module" src="/tools/_amorce?v=av1"></script></head>
<body data-fam="bureautique"><main id="main">
<nav class="workbench"><ul class="wb-modes">
<li><a id="wc" href="/compter-mots" data-workbench-mode data-impl="word-count" class="is-current" aria-current="page">Compteur de mots</a></li>
<li><a id="tc" href="/changer-casse" data-workbench-mode data-impl="text-case"><span>Changer la casse</span></a></li>
<li><a id="broken" href="/casse" data-workbench-mode data-impl="no-such-module">Absent</a></li>
</ul></nav>
<div id="tool" class="tool-host" data-impl="word-count" data-locale="fr"></div>
</main></body></html>`;

const page = {};

test("start-up on a tool page: offline cache after load, palette and filter wired, no ordering module", async () => {
  Object.assign(page, setUp("orvane://app/compter-mots", TOOL_PAGE));
  await import("/tools/word-count?v=av1"); // the page's tool module, before any switch
  await import("/tools/_amorce?v=av1");
  page.window.dispatchEvent(new Event("load"));
  await settle();
  assert.deepEqual(page.registered, ["/sw"], "registered once; the refusal is swallowed");
  await until(() => calls().some(([name]) => name === "brancherFiltre"), "the filter is wired");
  assert.deepEqual(calls(), [
    ["load palette", "?v=av1"],
    ["brancherPalette", "fr", { chercher: "Rechercher un outil…", aide: "Entrée pour ouvrir", rien: "Aucun outil" }],
    ["brancherFiltre", null, null, "fr"],
  ]);
});

test("word count → case conversion: the text follows, an input event is raised, the mode link becomes current", async () => {
  const host = document.getElementById("tool");
  const typed = "bonjour à tous. ça va ?";
  const area = host.querySelector("textarea");
  area.value = typed;
  area.dispatchEvent(new Event("input", { bubbles: true }));
  page.wordCountArea = area;
  page.wordCountFigures = [...host.querySelectorAll(".stat .v")].map((v) => v.textContent);
  const inputs = [];
  host.addEventListener("input", (event) => inputs.push(event.target));

  const event = click(document.querySelector("#tc span"));
  assert.ok(event.defaultPrevented, "no navigation");
  assert.equal(host.getAttribute("data-impl"), "text-case");
  assert.equal(host.getAttribute("data-op"), "");
  assert.equal(location.pathname, "/changer-casse", "the address bar shows the mode's page");
  assert.deepEqual(history.state, { orvaneWorkbench: true });
  const tc = document.getElementById("tc");
  assert.ok(tc.classList.contains("is-current"));
  assert.equal(tc.getAttribute("aria-current"), "page");
  assert.equal(document.querySelectorAll(".is-current, [aria-current]").length, 1);

  await until(() => host.querySelector(".case-result"), "the case converter builds its interface in the host");
  const [input, result] = host.querySelectorAll("textarea");
  assert.equal(input.value, typed);
  assert.deepEqual(inputs, [input], "one bubbling input event on the incoming text area");
  assert.equal(result.value, "BONJOUR À TOUS. ÇA VA ?", "the converter computed at once");
  assert.ok(!host.contains(area), "word count is parked, not in the page");
});

test("case conversion → word count: its own interface and counts come back; the event names the mode", async () => {
  const host = document.getElementById("tool");
  const [input] = host.querySelectorAll("textarea");
  input.value = "autre texte";
  input.dispatchEvent(new Event("input", { bubbles: true }));
  const events = [];
  window.addEventListener("orvane:workbench-mode", (event) => events.push(event.detail));
  const before = history.length;

  assert.ok(click(document.getElementById("wc")).defaultPrevented);
  assert.equal(host.querySelector("textarea"), page.wordCountArea, "the same elements, handlers and state");
  assert.equal(page.wordCountArea.value, "bonjour à tous. ça va ?", "a non-empty text area keeps its own text");
  assert.deepEqual([...host.querySelectorAll(".stat .v")].map((v) => v.textContent), page.wordCountFigures);
  assert.deepEqual(events, [{ impl: "word-count", op: "" }]);
  assert.equal(history.length, before + 1);

  // Back to the parked converter: restored as left, not loaded again.
  click(document.querySelector("#tc"));
  const [again, result] = host.querySelectorAll("textarea");
  assert.equal(again, input);
  assert.equal(result.value, "AUTRE TEXTE");
  assert.deepEqual(events.at(-1), { impl: "text-case", op: "" });

  // The current mode again: a history entry and the event, nothing rebuilt.
  const length = history.length;
  click(document.querySelector("#tc"));
  assert.equal(history.length, length + 1);
  assert.equal(host.querySelector("textarea"), input);
  assert.deepEqual(events.at(-1), { impl: "text-case", op: "" });
});

test("in the desktop shell a new-tab gesture on a mode link loads its page in the one window", () => {
  const link = document.getElementById("wc");
  const impl = () => document.getElementById("tool").getAttribute("data-impl");
  page.navigations.length = 0;
  for (const init of [{ ctrlKey: true }, { metaKey: true }, { shiftKey: true }]) {
    assert.ok(click(link, init).defaultPrevented, JSON.stringify(init));
  }
  assert.ok(click(link, { type: "auxclick", button: 1 }).defaultPrevented, "middle click");
  assert.ok(!click(link, { altKey: true }).defaultPrevented, "Alt-click is left to the engine");
  assert.deepEqual(page.navigations, Array(4).fill(link.href));
  assert.equal(impl(), "text-case", "no switch in place");
});

test("Back and Forward load the mode's page from scratch", async () => {
  page.navigations.length = 0;
  history.back();
  await until(() => page.navigations.length > 0, "popstate handled");
  assert.deepEqual(page.navigations, ["reload"]);
});

test("a module that fails to load: the link's page loads normally; a click meanwhile navigates", async (t) => {
  t.mock.method(console, "warn", () => {});
  page.navigations.length = 0;
  const broken = document.getElementById("broken");
  assert.ok(click(broken).defaultPrevented);
  const during = click(document.getElementById("wc"));
  assert.ok(!during.defaultPrevented, "a click while a switch is loading is a plain link");
  await until(() => page.navigations.length > 0, "the failure navigates");
  assert.deepEqual(page.navigations, [broken.href]);
});

test("home page on the web: ordering wired, filter given the search field, mode links without a host navigate", async () => {
  const { navigations } = setUp(
    "https://orvane.example/es/",
    `<!doctype html><html lang="es" data-locale="es" data-libelles="{broken">
<head><script type="module" src="/tools/_amorce?v=home7"></script></head>
<body><main><input id="q"><p id="empty" hidden></p>
<div data-reorder-grid="familias"><a data-reorder-item href="/es/c/pdf">PDF</a></div>
<a id="mode" href="/es/contador-de-palabras" data-workbench-mode data-impl="word-count">x</a></main></body></html>`,
  );
  await import("/tools/_amorce?v=home7");
  await until(() => calls().some(([name]) => name === "brancherReorganisation"), "ordering wired");
  await until(() => calls().some(([name]) => name === "brancherFiltre"), "filter wired");
  const byName = Object.fromEntries(calls().map(([name, ...rest]) => [name, rest]));
  assert.deepEqual(byName["load reorder"], ["?v=home7"]);
  assert.deepEqual(byName.brancherReorganisation, ["familias"]);
  assert.deepEqual(byName.brancherPalette, ["es", { chercher: "Rechercher", aide: "", rien: "" }], "damaged labels: defaults");
  assert.deepEqual(byName.brancherFiltre, ["q", "empty", "es"]);

  const link = document.getElementById("mode");
  assert.ok(!click(link).defaultPrevented, "no tool host: a plain link");
  assert.ok(!click(link, { ctrlKey: true }).defaultPrevented, "on the web a Ctrl-click opens a tab as usual");
  assert.deepEqual(navigations, []);
});
