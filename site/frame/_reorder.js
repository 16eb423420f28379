// Home family ordering: the user moves the family cards of the home grid into
// the order they use most (keyboard or pointer), and the order stays on the
// device. Loaded only by pages that have the family grid.

export const CLE_ORDRE = "orvane:families-order:v1";

/** The stored value repaired: an array of distinct non-empty strings, else empty. */
export function reparerOrdre(valeur) {
  if (!Array.isArray(valeur)) return [];
  const vus = new Set();
  for (const cle of valeur) if (typeof cle === "string" && cle !== "") vus.add(cle);
  return [...vus];
}

function lireOrdre(stockage) {
  try {
    const brut = stockage?.getItem(CLE_ORDRE);
    return brut == null ? [] : reparerOrdre(JSON.parse(brut));
  } catch {
    return []; // storage refused or damaged value: the page order stays
  }
}

function ecrireOrdre(stockage, cles) {
  try {
    stockage?.setItem(CLE_ORDRE, JSON.stringify(cles));
  } catch {
    // Storage refused: the order still holds for this page.
  }
}

function stockageDe(fenetre) {
  try {
    return fenetre.localStorage;
  } catch {
    return null;
  }
}

const DISTANCE_RANGEE = 0.45; // share of the target's height around its centre line counted as "its row"

/**
 * Wires the family grid (data-reorder-grid): applies the saved order, and lets
 * the toggle (data-reorder-toggle) switch the reorder mode, in which cards
 * move by keyboard or pointer and every move is saved.
 */
export function brancherReorganisation(grid) {
  if (!grid) return;
  const doc = grid.ownerDocument;
  const fenetre = doc.defaultView;
  const bascule = doc.querySelector("[data-reorder-toggle]");
  if (!bascule) return;
  const statut = doc.querySelector("[data-reorder-status]");
  const indication = statut ? statut.textContent : "";
  const stockage = stockageDe(fenetre);

  const cartes = () => [...grid.children].filter((el) => el.hasAttribute("data-reorder-item"));
  const sauver = () => ecrireOrdre(stockage, cartes().map((c) => c.getAttribute("data-fam")));

  // The saved order first (unknown keys skipped), then the other cards in page order.
  const sauve = lireOrdre(stockage);
  if (sauve.length > 0) {
    const rang = new Map(sauve.map((cle, i) => [cle, i]));
    const actuelles = cartes();
    const enListe = actuelles
      .filter((c) => rang.has(c.getAttribute("data-fam")))
      .sort((a, b) => rang.get(a.getAttribute("data-fam")) - rang.get(b.getAttribute("data-fam")));
    const autres = actuelles.filter((c) => !rang.has(c.getAttribute("data-fam")));
    for (const carte of [...enListe, ...autres]) grid.append(carte);
  }

  const avecPointeur = typeof fenetre.PointerEvent === "function";
  for (const carte of cartes()) {
    // With pointer events, native dragging never drives the same gesture.
    if (avecPointeur) carte.setAttribute("draggable", "false");
  }

  let actif = false;
  let glisse = null; // the drag in progress: { carte, place, pointeur, dx, dy }

  const etiquette = () => {
    const elements = bascule.querySelectorAll("*");
    for (let i = elements.length - 1; i >= 0; i--) {
      if (elements[i].children.length === 0) return elements[i];
    }
    return bascule;
  };

  function basculer(on) {
    actif = on;
    grid.classList.toggle("is-reordering", on);
    bascule.classList.toggle("is-active", on);
    bascule.setAttribute("aria-pressed", on ? "true" : "false");
    etiquette().textContent = on
      ? bascule.getAttribute("data-done") || "Done"
      : bascule.getAttribute("data-label") || "Reorder";
    if (statut) {
      statut.textContent = indication;
      statut.hidden = !on;
    }
    if (!avecPointeur) for (const carte of cartes()) carte.setAttribute("draggable", on ? "true" : "false");
    // Leaving during a drag puts the card where its placeholder stands, unsaved.
    if (!on && glisse) finirGlisse(false);
  }
  bascule.addEventListener("click", (e) => {
    e.preventDefault();
    basculer(!actif);
  });

  const carteDe = (cible) => {
    const el = cible instanceof fenetre.Element ? cible.closest("[data-reorder-item]") : null;
    return el && el.parentElement === grid ? el : null;
  };

  // In reorder mode a card is something to move, not a link to follow.
  grid.addEventListener("click", (e) => {
    if (actif && carteDe(e.target)) e.preventDefault();
  });

  const droiteAGauche = () =>
    doc.documentElement.getAttribute("dir")?.toLowerCase() === "rtl" ||
    doc.body?.getAttribute("dir")?.toLowerCase() === "rtl";

  grid.addEventListener("keydown", (e) => {
    if (!actif || e.altKey || e.ctrlKey || e.metaKey) return;
    const carte = carteDe(e.target);
    if (!carte || glisse) return;
    const liste = cartes();
    const ici = liste.indexOf(carte);
    const colonnes = Math.max(
      1,
      Math.round(grid.getBoundingClientRect().width / (carte.getBoundingClientRect().width + 15)) || 1,
    );
    const sens = droiteAGauche() ? -1 : 1;
    let cible;
    switch (e.key) {
      case "ArrowLeft": cible = ici - sens; break;
      case "ArrowRight": cible = ici + sens; break;
      case "ArrowUp": cible = ici - colonnes; break;
      case "ArrowDown": cible = ici + colonnes; break;
      case "Home": cible = 0; break;
      case "End": cible = liste.length - 1; break;
      default: return;
    }
    e.preventDefault();
    cible = Math.min(liste.length - 1, Math.max(0, cible));
    if (cible === ici) return;
    if (cible > ici) liste[cible].after(carte);
    else liste[cible].before(carte);
    sauver();
    carte.focus({ preventScroll: true });
  });

  // Placement shared by pointer and native drags: next to the card whose
  // centre is nearest. On its row, the side of its centre decides (the
  // leading side, left or right to left, puts it before); off its row, before
  // it when the pointer is above its centre, after it otherwise.
  function placer(place, deplacee, x, y) {
    // Over the placeholder: it is already where the pointer is. (Without this,
    // the reflow that follows each move could send it back and forth.)
    const ici = place.getBoundingClientRect();
    if (ici.width > 0 && x >= ici.left && x <= ici.right && y >= ici.top && y <= ici.bottom) return;
    let cible = null;
    let meilleure = Infinity;
    let rect = null;
    for (const autre of cartes()) {
      if (autre === deplacee) continue;
      const r = autre.getBoundingClientRect();
      const dx = x - (r.left + r.width / 2);
      const dy = y - (r.top + r.height / 2);
      const d = dx * dx + dy * dy;
      if (d < meilleure) {
        meilleure = d;
        cible = autre;
        rect = r;
      }
    }
    if (!cible) return;
    const cx = rect.left + rect.width / 2;
    const cy = rect.top + rect.height / 2;
    const surSaRangee = Math.abs(y - cy) <= DISTANCE_RANGEE * rect.height;
    const avant = surSaRangee ? (droiteAGauche() ? x > cx : x < cx) : y < cy;
    const voisin = (el, pas) => {
      let v = pas < 0 ? el.previousElementSibling : el.nextElementSibling;
      if (v === deplacee) v = pas < 0 ? v.previousElementSibling : v.nextElementSibling;
      return v;
    };
    if (avant) {
      if (voisin(cible, -1) !== place) cible.before(place);
    } else if (voisin(cible, 1) !== place) {
      cible.after(place);
    }
  }

  function nouvellePlace(carte) {
    const r = carte.getBoundingClientRect();
    const place = doc.createElement("div");
    place.className = "reorder-placeholder";
    place.setAttribute("aria-hidden", "true");
    place.style.width = r.width + "px";
    place.style.height = r.height + "px";
    return { place, r };
  }

  // Pointer drag.
  function deplacer(e) {
    if (!glisse || e.pointerId !== glisse.pointeur) return;
    const { carte, place, dx, dy, largeur, hauteur } = glisse;
    const g = grid.getBoundingClientRect();
    const gauche = Math.min(Math.max(e.clientX - dx, g.left), Math.max(g.left, g.right - largeur));
    const haut = Math.min(Math.max(e.clientY - dy, g.top), Math.max(g.top, g.bottom - hauteur));
    carte.style.left = gauche + "px";
    carte.style.top = haut + "px";
    placer(place, carte, e.clientX, e.clientY);
  }
  function lacher(e) {
    if (glisse && e.pointerId === glisse.pointeur) finirGlisse(true);
  }

  function finirGlisse(enregistrer) {
    const { carte, place, pointeur } = glisse;
    glisse = null;
    carte.removeEventListener("pointermove", deplacer);
    carte.removeEventListener("pointerup", lacher);
    carte.removeEventListener("pointercancel", lacher);
    if (place.parentNode) place.replaceWith(carte);
    carte.classList.remove("is-dragging");
    carte.setAttribute("aria-grabbed", "false");
    for (const p of ["position", "left", "top", "width", "height"]) carte.style.removeProperty(p);
    try {
      if (pointeur !== null && carte.hasPointerCapture?.(pointeur)) carte.releasePointerCapture(pointeur);
    } catch {
      // The capture is already gone.
    }
    if (enregistrer) sauver();
  }

  grid.addEventListener("pointerdown", (e) => {
    if (!actif || glisse || e.button !== 0 || !e.isPrimary) return;
    const carte = carteDe(e.target);
    if (!carte) return;
    e.preventDefault(); // no text selection, no native drag
    const { place, r } = nouvellePlace(carte);
    carte.before(place);
    glisse = { carte, place, pointeur: e.pointerId, dx: e.clientX - r.left, dy: e.clientY - r.top, largeur: r.width, hauteur: r.height };
    carte.classList.add("is-dragging");
    carte.setAttribute("aria-grabbed", "true");
    carte.style.width = r.width + "px";
    carte.style.height = r.height + "px";
    carte.style.position = "fixed";
    carte.style.left = r.left + "px";
    carte.style.top = r.top + "px";
    try {
      carte.setPointerCapture(e.pointerId);
    } catch {
      // Capture refused: the card still follows the events that reach it.
    }
    carte.addEventListener("pointermove", deplacer);
    carte.addEventListener("pointerup", lacher);
    carte.addEventListener("pointercancel", lacher);
  });

  if (avecPointeur) {
    grid.addEventListener("dragstart", (e) => {
      if (carteDe(e.target)) e.preventDefault();
    });
    return;
  }

  // Engines without pointer events: the native drag and drop, same placeholder and placement.
  grid.addEventListener("dragstart", (e) => {
    const carte = carteDe(e.target);
    if (!actif || !carte || glisse) return;
    const { place } = nouvellePlace(carte);
    e.dataTransfer?.setData("text/plain", carte.getAttribute("data-fam"));
    if (e.dataTransfer) e.dataTransfer.effectAllowed = "move";
    glisse = { carte, place, pointeur: null };
    carte.classList.add("is-dragging");
    carte.setAttribute("aria-grabbed", "true");
    // Hidden once the engine has taken its drag image.
    fenetre.setTimeout(() => {
      if (glisse?.carte !== carte) return;
      carte.before(place);
      carte.style.position = "fixed";
      carte.style.left = "-10000px";
    }, 0);
  });
  grid.addEventListener("dragover", (e) => {
    if (!glisse) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = "move";
    if (glisse.place.parentNode) placer(glisse.place, glisse.carte, e.clientX, e.clientY);
  });
  grid.addEventListener("drop", (e) => {
    if (glisse) e.preventDefault();
  });
  grid.addEventListener("dragend", () => {
    if (glisse) finirGlisse(true);
  });
}
