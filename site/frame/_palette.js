// The search palette (Ctrl+K, Cmd+K or "/" on any page) and the home filter.
// Both use the search engine and the page language's index, loaded once, on
// first need: nothing is downloaded on a page where nobody searches.

const LANGUES = new Set(["fr", "en", "es", "ar", "pt", "de"]);
const MAX_PALETTE = 10;
const MAX_FILTRE = 999; // the filter hides, it never shortens the catalogue

// The asset version the page requested this module with: the engine and the
// index are requested with the same one.
const VERSION = new URL(import.meta.url).searchParams.get("v") || "1";
const requete = (chemin) => chemin + "?" + new URLSearchParams({ v: VERSION });

const moteurs = new Map(); // locale → Promise<{ chercher(requete, maximum) }>

/** The engine with the locale's prepared index, loaded once per page and shared. */
export function chargerMoteur(locale) {
  const langue = LANGUES.has(locale) ? locale : "fr";
  let moteur = moteurs.get(langue);
  if (moteur === undefined) {
    moteur = Promise.all([import(requete("/tools/_recherche")), import(requete("/recherche/" + langue))]).then(
      ([recherche, index]) => {
        const entrees = recherche.preparer(index.OUTILS);
        return { chercher: (texte, maximum) => recherche.chercher(entrees, texte, maximum) };
      },
    );
    // A failed load (network gone) may be tried again by the next search.
    moteur.catch(() => moteurs.delete(langue));
    moteurs.set(langue, moteur);
  }
  return moteur;
}

function estChampDeTexte(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.isContentEditable) return true;
  const nom = el.localName;
  if (nom === "textarea" || nom === "select") return true;
  if (nom !== "input") return false;
  const type = (el.getAttribute("type") || "text").toLowerCase();
  return !["button", "submit", "reset", "checkbox", "radio", "range", "color", "file", "image", "hidden"].includes(type);
}

/** Whether the page runs where the palette's key is ⌘ (a Mac, an iPad, an iPhone) rather than Ctrl. */
export function surMac(nav = globalThis.navigator) {
  const plateforme = nav?.userAgentData?.platform || nav?.platform || "";
  return /^(mac|iphone|ipad|ipod)/i.test(plateforme);
}

/**
 * Writes the palette's key as this keyboard labels it into every key hint of
 * the page ([data-raccourci]): "⌘ K" on a Mac, "Ctrl K" elsewhere (what the
 * built page says, so that a page without scripts is right on the desktop).
 */
export function ecrireRaccourci(doc = document, nav = globalThis.navigator) {
  const texte = surMac(nav) ? "⌘ K" : "Ctrl K";
  for (const indice of doc.querySelectorAll("[data-raccourci]")) {
    if (indice.textContent !== texte) indice.textContent = texte;
  }
}

let palette = null;

/**
 * Builds the palette once and wires its shortcuts: Ctrl+K or Cmd+K anywhere,
 * "/" outside text fields, and a click on any element carrying data-palette;
 * the page's key hints show the key of this platform.
 */
export function brancherPalette(locale, labels = {}) {
  if (palette !== null) return palette;
  const doc = document;
  ecrireRaccourci(doc);
  const chercherLibelle = labels.chercher ?? "Rechercher";
  const aide = labels.aide ?? "";
  const rien = labels.rien ?? "";

  const dialog = doc.createElement("dialog");
  dialog.className = "palette";
  dialog.setAttribute("aria-label", chercherLibelle);
  const champ = doc.createElement("input");
  // A text field, not a search field: Escape in a search field clears it
  // instead of closing the dialog.
  champ.type = "text";
  champ.className = "palette-champ";
  champ.placeholder = chercherLibelle;
  champ.setAttribute("autocomplete", "off");
  champ.setAttribute("autocorrect", "off");
  champ.setAttribute("autocapitalize", "off");
  champ.spellcheck = false;
  champ.setAttribute("spellcheck", "false");
  champ.setAttribute("aria-controls", "palette-liste");
  const liste = doc.createElement("ul");
  liste.className = "palette-liste";
  liste.id = "palette-liste";
  liste.setAttribute("role", "listbox");
  const ligneAide = doc.createElement("p");
  ligneAide.className = "palette-aide";
  ligneAide.textContent = aide;
  dialog.append(champ, liste, ligneAide);
  doc.body.append(dialog);

  let resultats = [];
  let choisi = -1;
  let tour = 0; // the latest input; an older search finishing late is dropped

  function peindre() {
    const items = resultats.map((outil, i) => {
      const li = doc.createElement("li");
      li.setAttribute("role", "none");
      if (i === choisi) li.className = "sel";
      const lien = doc.createElement("a");
      lien.href = outil.href;
      lien.setAttribute("role", "option");
      lien.setAttribute("aria-selected", i === choisi ? "true" : "false");
      const nom = doc.createElement("b");
      nom.textContent = outil.nom;
      const famille = doc.createElement("span");
      famille.textContent = outil.famille;
      lien.append(nom, famille);
      li.append(lien);
      return li;
    });
    liste.replaceChildren(...items);
    ligneAide.textContent = champ.value.trim() !== "" && resultats.length === 0 ? rien : aide;
  }

  async function surSaisie() {
    const mon = ++tour;
    const texte = champ.value;
    if (texte.trim() === "") {
      resultats = [];
      choisi = -1;
      peindre();
      return;
    }
    let moteur;
    try {
      moteur = await chargerMoteur(locale);
    } catch {
      return; // nothing to search with; the next input tries again
    }
    if (mon !== tour) return;
    resultats = moteur.chercher(texte, MAX_PALETTE);
    choisi = resultats.length > 0 ? 0 : -1;
    peindre();
  }

  function ouvrir() {
    if (!dialog.open) dialog.showModal();
    champ.focus();
    champ.select();
    chargerMoteur(locale).catch(() => {});
  }

  function deplacer(pas) {
    if (resultats.length === 0) return;
    choisi = (((choisi + pas) % resultats.length) + resultats.length) % resultats.length;
    peindre();
    liste.children[choisi]?.scrollIntoView?.({ block: "nearest" });
  }

  champ.addEventListener("input", surSaisie);
  champ.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "Down") {
      e.preventDefault();
      deplacer(1);
    } else if (e.key === "ArrowUp" || e.key === "Up") {
      e.preventDefault();
      deplacer(-1);
    } else if (e.key === "Enter" && choisi >= 0 && !e.isComposing) {
      e.preventDefault();
      doc.defaultView.location.assign(resultats[choisi].href);
    }
    // Escape: the dialog's own behaviour closes it and gives the focus back.
  });

  // A click on the backdrop (outside the panel) closes the palette. The press
  // must start there too, so that selecting text in the field never closes it.
  const dehors = (e) => {
    if (e.target !== dialog) return false;
    const r = dialog.getBoundingClientRect();
    return e.clientX < r.left || e.clientX > r.right || e.clientY < r.top || e.clientY > r.bottom;
  };
  let pressionDehors = false;
  dialog.addEventListener("mousedown", (e) => {
    pressionDehors = dehors(e);
  });
  dialog.addEventListener("click", (e) => {
    const fermer = pressionDehors && dehors(e);
    pressionDehors = false;
    if (fermer) dialog.close();
  });

  doc.addEventListener("keydown", (e) => {
    if (e.defaultPrevented) return;
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key === "k" || e.key === "K")) {
      e.preventDefault(); // the engine's own shortcut
      ouvrir();
    } else if (e.key === "/" && !e.ctrlKey && !e.metaKey && !e.altKey && !dialog.open && !estChampDeTexte(e.target)) {
      e.preventDefault(); // the "/" must not land in the palette's field
      ouvrir();
    }
  });
  doc.addEventListener("click", (e) => {
    const declencheur = e.target instanceof doc.defaultView.Element ? e.target.closest("[data-palette]") : null;
    if (declencheur === null) return;
    e.preventDefault();
    ouvrir();
  });

  palette = { dialog, champ, liste, ouvrir };
  return palette;
}

function slugDe(carte) {
  const lien = carte.localName === "a" && carte.hasAttribute("href") ? carte : carte.querySelector("a[href]");
  if (!lien) return "";
  let chemin;
  try {
    chemin = new URL(lien.getAttribute("href"), "https://x.invalid/").pathname;
  } catch {
    return "";
  }
  const segments = chemin.split("/").filter((s) => s !== "");
  return segments.length > 0 ? decodeURIComponent(segments[segments.length - 1]) : "";
}

/**
 * Filters the page's tool cards as the user types in `input`: only the cards
 * of the matching tools stay, in their own order; headings hide while a query
 * is active; `empty` shows when no card is left.
 */
export function brancherFiltre(input, empty, locale) {
  if (!input) return;
  const doc = input.ownerDocument;
  const cartes = [...doc.querySelectorAll(".tool-card")].map((el) => ({ el, slug: slugDe(el) }));
  if (cartes.length === 0) return;
  const titres = [...doc.querySelectorAll(".cat-head, .cat-sub")];
  let tour = 0;

  const montrer = (el, visible) => {
    if (el.hidden === visible) el.hidden = !visible;
  };

  async function appliquer() {
    const mon = ++tour;
    const texte = input.value;
    if (texte.trim() === "") {
      for (const c of cartes) montrer(c.el, true);
      for (const t of titres) montrer(t, true);
      if (empty) montrer(empty, false);
      return;
    }
    let moteur;
    try {
      moteur = await chargerMoteur(locale);
    } catch {
      return;
    }
    if (mon !== tour) return;
    const trouves = new Set(moteur.chercher(texte, MAX_FILTRE).map((o) => o.slug));
    let montrees = 0;
    for (const c of cartes) {
      const visible = trouves.has(c.slug);
      montrer(c.el, visible);
      if (visible) montrees++;
    }
    for (const t of titres) montrer(t, false);
    if (empty) montrer(empty, montrees === 0);
  }

  input.addEventListener("input", appliquer);
  // Text restored by the engine (form restoring, going back) applies at once.
  if (input.value.trim() !== "") return appliquer();
}
