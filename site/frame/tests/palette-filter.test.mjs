// The search palette and the home filter in a DOM (happy-dom), with the real
// engine and the real French index.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";

import { Window } from "happy-dom";

const window = new Window({ url: "https://orvane.test/" });
const { document } = window;
globalThis.document = document;
after(() => window.happyDOM.close());

const { brancherFiltre, brancherPalette, chargerMoteur, ecrireRaccourci } = await import("/tools/_palette?v=1");

// Lets the input handlers, which wait for the engine, finish.
async function apresRecherche() {
  await chargerMoteur("fr");
  await new Promise((resolve) => setTimeout(resolve, 0));
}
const touche = (cible, key, extra = {}) => {
  const e = new window.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...extra });
  cible.dispatchEvent(e);
  return e;
};
async function saisir(champ, texte) {
  champ.value = texte;
  champ.dispatchEvent(new window.Event("input", { bubbles: true }));
  await apresRecherche();
}

describe("palette", () => {
  document.body.innerHTML = `<input id="outil" type="text"><textarea></textarea><div contenteditable="true" id="ed">x</div>
    <button type="button" data-palette><span>Rechercher</span><kbd data-raccourci>?</kbd></button>`;
  const { dialog, champ, liste } = brancherPalette("fr", { chercher: "Rechercher un outil", aide: "↑↓ puis Entrée", rien: "Aucun outil" });
  const aide = dialog.querySelector(".palette-aide");
  const selection = () => [...liste.children].findIndex((li) => li.classList.contains("sel"));

  test("is built once, as a labelled modal dialog with its field, list and help line", () => {
    assert.equal(brancherPalette("fr", {}).dialog, dialog);
    assert.equal(document.querySelectorAll("dialog.palette").length, 1);
    assert.equal(dialog.parentNode, document.body);
    assert.equal(dialog.getAttribute("aria-label"), "Rechercher un outil");
    assert.equal(champ.className, "palette-champ");
    assert.equal(champ.placeholder, "Rechercher un outil");
    assert.equal(champ.getAttribute("autocomplete"), "off");
    assert.equal(champ.getAttribute("spellcheck"), "false");
    assert.equal(champ.getAttribute("aria-controls"), "palette-liste");
    assert.equal(liste.id, "palette-liste");
    assert.equal(liste.getAttribute("role"), "listbox");
    assert.equal(aide.textContent, "↑↓ puis Entrée");
    assert.equal(dialog.open, false);
  });

  test("the key hints show this platform's key: Ctrl K where there is no Mac (node has no navigator)", () => {
    assert.equal(document.querySelector("[data-raccourci]").textContent, "Ctrl K");
  });

  test("opening keys: Ctrl+K and Cmd+K anywhere, / outside text fields only", () => {
    const cas = [
      [document.body, "k", { ctrlKey: true }, true],
      [document.getElementById("outil"), "K", { metaKey: true }, true],
      [document.body, "/", {}, true],
      [document.getElementById("outil"), "/", {}, false],
      [document.querySelector("textarea"), "/", {}, false],
      [document.getElementById("ed"), "/", {}, false],
      [document.body, "k", {}, false],
    ];
    for (const [cible, key, mods, ouvre] of cas) {
      dialog.close();
      const e = touche(cible, key, mods);
      const quoi = `${key} ${JSON.stringify(mods)} on ${cible.localName}`;
      assert.equal(dialog.open, ouvre, quoi);
      // An opening key is consumed; "/" in a field types its character.
      assert.equal(e.defaultPrevented, ouvre, quoi);
    }
    dialog.close();
    document.querySelector("[data-palette] span").click();
    assert.equal(dialog.open, true);
  });

  test("typing ranks the catalogue, at most ten, the first selected", async () => {
    await saisir(champ, "fusionner des pdf");
    const premier = liste.children[0];
    assert.equal(premier.className, "sel");
    const lien = premier.querySelector("a");
    assert.equal(lien.getAttribute("href"), "/fusionner-pdf");
    assert.equal(lien.getAttribute("role"), "option");
    assert.equal(lien.getAttribute("aria-selected"), "true");
    assert.equal(lien.querySelector("b").textContent, "Fusionner des PDF");
    assert.equal(lien.querySelector("span").textContent, "PDF");
    assert.equal(aide.textContent, "↑↓ puis Entrée");
    await saisir(champ, "pdf");
    assert.equal(liste.children.length, 10);
  });

  test("arrows move the selection with wrap-around", async () => {
    await saisir(champ, "pdf");
    const n = liste.children.length;
    touche(champ, "ArrowUp");
    assert.equal(selection(), n - 1);
    assert.equal(liste.children[n - 1].querySelector("a").getAttribute("aria-selected"), "true");
    assert.equal(liste.querySelectorAll("[aria-selected=true]").length, 1);
    touche(champ, "ArrowDown");
    assert.equal(selection(), 0);
    touche(champ, "ArrowDown");
    touche(champ, "ArrowDown");
    assert.equal(selection(), 2);
  });

  test("Enter opens the selected tool's page", async () => {
    const ouvertes = [];
    window.location.assign = (adresse) => ouvertes.push(adresse);
    await saisir(champ, "fusionner des pdf");
    touche(champ, "ArrowDown");
    touche(champ, "Enter");
    assert.deepEqual(ouvertes, [liste.children[1].querySelector("a").getAttribute("href")]);
  });

  test("no result shows the 'nothing' line; arrows and Enter then do nothing; an empty query clears", async () => {
    const ouvertes = [];
    window.location.assign = (adresse) => ouvertes.push(adresse);
    await saisir(champ, "zzqxw");
    assert.equal(liste.children.length, 0);
    assert.equal(aide.textContent, "Aucun outil");
    touche(champ, "ArrowDown");
    touche(champ, "Enter");
    assert.deepEqual(ouvertes, []);
    await saisir(champ, "pdf");
    await saisir(champ, "   ");
    assert.equal(liste.children.length, 0);
    assert.equal(aide.textContent, "↑↓ puis Entrée");
  });
});

describe("home filter", () => {
  const page = (valeur = "") => {
    const carte = (slug, fam) => `<a class="tool-card" data-fam="${fam}" href="/${slug}"><span class="n">${slug}</span></a>`;
    document.body.innerHTML = `<input id="q" type="search" value="${valeur}"><p id="empty" hidden>Rien</p>
      <h3 class="cat-head">Images</h3><div class="cards">${carte("convertir-image", "images")}${carte("compresser-image", "images")}</div>
      <h3 class="cat-head">PDF</h3><div class="cards">${carte("compresser-pdf", "pdf")}${carte("fusionner-pdf", "pdf")}
      <div class="tool-card"><a href="/fr/diviser-pdf/">diviser</a></div></div><h4 class="cat-sub">Sous-groupe</h4>`;
    return { q: document.getElementById("q"), empty: document.getElementById("empty") };
  };
  const visibles = () => [...document.querySelectorAll(".tool-card")].filter((c) => !c.hidden).map((c) => c.textContent);
  const titresCaches = () => [...document.querySelectorAll(".cat-head, .cat-sub")].map((t) => t.hidden);

  test("hides the cards that do not match, every heading, and shows the empty message when nothing is left", async () => {
    const { q, empty } = page();
    brancherFiltre(q, empty, "fr");
    await saisir(q, "pdf");
    assert.deepEqual(visibles(), ["compresser-pdf", "fusionner-pdf", "diviser"]);
    assert.deepEqual(titresCaches(), [true, true, true]);
    assert.equal(empty.hidden, true);
    await saisir(q, "compresser");
    assert.deepEqual(visibles(), ["compresser-image", "compresser-pdf"]); // page order, not rank
    await saisir(q, "zzqxw");
    assert.deepEqual(visibles(), []);
    assert.equal(empty.hidden, false);
    await saisir(q, " ");
    assert.equal(visibles().length, 5);
    assert.deepEqual(titresCaches(), [false, false, false]);
    assert.equal(empty.hidden, true);
  });

  test("a query already in the field applies at once", async () => {
    const { q, empty } = page("fusionner");
    await brancherFiltre(q, empty, "fr");
    assert.deepEqual(visibles(), ["fusionner-pdf"]);
  });

  test("does nothing without the search input or without cards", () => {
    assert.doesNotThrow(() => brancherFiltre(null, null, "fr"));
    document.body.innerHTML = `<input id="q" value="pdf"><p id="empty" hidden></p>`;
    assert.equal(brancherFiltre(document.getElementById("q"), document.getElementById("empty"), "fr"), undefined);
  });
});

test("key hint: ⌘ K only on a Mac, from the user agent's platform or the older navigator.platform", () => {
  const page = new Window({ url: "https://orvane.test/" });
  page.document.body.innerHTML = `<button data-palette>Rechercher <kbd data-raccourci>Ctrl K</kbd></button>
    <div class="search-band"><kbd class="hint" data-raccourci>Ctrl K</kbd></div>`;
  const cases = [
    [{ userAgentData: { platform: "macOS" }, platform: "MacIntel" }, "⌘ K"],
    [{ userAgentData: { platform: "" }, platform: "MacIntel" }, "⌘ K"],
    [{ platform: "MacIntel" }, "⌘ K"],
    [{ platform: "iPad" }, "⌘ K"],
    [{ userAgentData: { platform: "Linux" }, platform: "Linux x86_64" }, "Ctrl K"],
    [{ userAgentData: { platform: "Windows" }, platform: "Win32" }, "Ctrl K"],
    [{ platform: "Linux x86_64" }, "Ctrl K"],
    [{ userAgentData: { platform: "Chrome OS" } }, "Ctrl K"],
    [{}, "Ctrl K"],
  ];
  for (const [nav, expected] of cases) {
    ecrireRaccourci(page.document, nav);
    const hints = [...page.document.querySelectorAll("[data-raccourci]")].map((kbd) => kbd.textContent);
    assert.deepEqual(hints, [expected, expected], JSON.stringify(nav));
  }
  page.happyDOM.close();
});
