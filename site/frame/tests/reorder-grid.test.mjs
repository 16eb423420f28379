// Home family ordering in a DOM (happy-dom): saved order and its repair,
// reorder mode, keyboard moves (mirrored right to left) and pointer drag.
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { Window } from "happy-dom";

import { CLE_ORDRE, brancherReorganisation } from "/tools/_reorder?v=1";

const FAMILLES = ["images", "pdf", "texte", "calcul", "musique", "couture"];
let window;
afterEach(() => window?.happyDOM.close());

// A home page with its toggle, status line and family grid; three columns of
// 100 × 50 cards (15 px apart) when `geometrie` is set.
function accueil({ stocke, bascule = true, dir = "ltr", geometrie = false } = {}) {
  window = new Window({ url: "https://orvane.test/" });
  const doc = window.document;
  if (stocke !== undefined) window.localStorage.setItem(CLE_ORDRE, stocke);
  doc.documentElement.setAttribute("dir", dir);
  doc.body.innerHTML =
    (bascule ? `<button type="button" data-reorder-toggle data-label="Réorganiser" data-done="Terminer"><svg></svg><span>Réorganiser</span></button>` : "") +
    `<p data-reorder-status hidden>Déplacez les familles.</p><div class="family-grid" data-reorder-grid>` +
    FAMILLES.map((f) => `<a class="family-card" href="/c/${f}" data-reorder-item="${f}" data-fam="${f}">${f}</a>`).join("") +
    `</div>`;
  const grid = doc.querySelector("[data-reorder-grid]");
  if (geometrie) {
    // Each card's box follows its current place in the grid's flow, which a
    // dragged card (fixed) has left and its placeholder has taken.
    grid.getBoundingClientRect = () => ({ left: 0, top: 0, width: 330, height: 115, right: 330, bottom: 115 });
    for (const carte of grid.children) {
      carte.getBoundingClientRect = () => {
        const i = [...grid.children].filter((el) => el.style.position !== "fixed").indexOf(carte);
        const left = (i % 3) * 115;
        const top = Math.floor(i / 3) * 65;
        return { left, top, width: 100, height: 50, right: left + 100, bottom: top + 50 };
      };
    }
  }
  return { doc, grid, toggle: doc.querySelector("[data-reorder-toggle]"), status: doc.querySelector("[data-reorder-status]") };
}
const ordre = (grid) => [...grid.children].map((c) => c.getAttribute("data-fam") ?? `<${c.className}>`);
const stocke = () => window.localStorage.getItem(CLE_ORDRE);
const carte = (grid, fam) => grid.querySelector(`[data-fam="${fam}"]`);
const touche = (el, key) => {
  const e = new window.KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  el.dispatchEvent(e);
  return e;
};

describe("saved order", () => {
  test("is applied, repaired, and ignored when damaged", () => {
    const cas = [
      // [stored value, order shown]
      [JSON.stringify(["musique", "images"]), ["musique", "images", "pdf", "texte", "calcul", "couture"]],
      // A family that no longer exists is skipped; a new one comes after the saved ones.
      [JSON.stringify(["couture", "ancienne", "texte", "pdf", "images", "calcul"]), ["couture", "texte", "pdf", "images", "calcul", "musique"]],
      // Non-strings, empty keys and duplicates are dropped (first occurrence kept).
      [JSON.stringify([3, "", "calcul", null, "pdf", "calcul", ["images"]]), ["calcul", "pdf", "images", "texte", "musique", "couture"]],
      ["{pas du json", FAMILLES],
      [JSON.stringify({ 0: "couture" }), FAMILLES],
      [JSON.stringify("couture"), FAMILLES],
      [JSON.stringify([]), FAMILLES],
    ];
    for (const [valeur, attendu] of cas) {
      const { grid } = accueil({ stocke: valeur });
      brancherReorganisation(grid);
      assert.deepEqual(ordre(grid), attendu, valeur);
      assert.equal(stocke(), valeur, "reading never writes");
      window.happyDOM.close();
    }
  });

  test("without the toggle nothing is done, not even applying the saved order", () => {
    const { grid } = accueil({ stocke: JSON.stringify(["couture"]), bascule: false });
    brancherReorganisation(grid);
    assert.deepEqual(ordre(grid), FAMILLES);
  });

  test("storage refusals are ignored both ways", () => {
    const { grid, toggle } = accueil();
    Object.defineProperty(window, "localStorage", { get() { throw new Error("refusé"); } });
    brancherReorganisation(grid);
    toggle.click();
    touche(carte(grid, "images"), "End");
    assert.deepEqual(ordre(grid), ["pdf", "texte", "calcul", "musique", "couture", "images"]);
  });
});

test("reorder mode: toggle, label, status line, and clicks on cards", () => {
  const { grid, toggle, status } = accueil();
  brancherReorganisation(grid);
  const clic = () => {
    const e = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    carte(grid, "pdf").dispatchEvent(e);
    return e.defaultPrevented;
  };
  assert.equal(clic(), false);
  toggle.click();
  assert.ok(grid.classList.contains("is-reordering"));
  assert.ok(toggle.classList.contains("is-active"));
  assert.equal(toggle.getAttribute("aria-pressed"), "true");
  assert.equal(toggle.querySelector("span").textContent, "Terminer");
  assert.equal(status.hidden, false);
  assert.equal(status.textContent, "Déplacez les familles.");
  assert.equal(clic(), true, "a card is not followed in reorder mode");
  toggle.click();
  assert.ok(!grid.classList.contains("is-reordering"));
  assert.ok(!toggle.classList.contains("is-active"));
  assert.equal(toggle.getAttribute("aria-pressed"), "false");
  assert.equal(toggle.querySelector("span").textContent, "Réorganiser");
  assert.equal(status.hidden, true);
  assert.equal(clic(), false);
  // Without its labels the toggle says Done / Reorder.
  toggle.removeAttribute("data-label");
  toggle.removeAttribute("data-done");
  toggle.click();
  assert.equal(toggle.querySelector("span").textContent, "Done");
  toggle.click();
  assert.equal(toggle.querySelector("span").textContent, "Reorder");
});

describe("keyboard", () => {
  test("moves by place, row, to the ends, clamped, saving each move", () => {
    const { grid, toggle } = accueil({ geometrie: true });
    brancherReorganisation(grid);
    const images = carte(grid, "images");
    // Outside reorder mode keys do nothing.
    assert.equal(touche(images, "ArrowRight").defaultPrevented, false);
    assert.deepEqual(ordre(grid), FAMILLES);
    toggle.click();
    const pas = [
      // [card, key, order after]
      ["images", "ArrowRight", ["pdf", "images", "texte", "calcul", "musique", "couture"]],
      ["images", "ArrowDown", ["pdf", "texte", "calcul", "musique", "images", "couture"]], // three columns
      ["images", "ArrowDown", ["pdf", "texte", "calcul", "musique", "couture", "images"]], // clamped to the end
      ["images", "Home", ["images", "pdf", "texte", "calcul", "musique", "couture"]],
      ["musique", "ArrowUp", ["images", "musique", "pdf", "texte", "calcul", "couture"]],
      ["pdf", "End", ["images", "musique", "texte", "calcul", "couture", "pdf"]],
      ["pdf", "ArrowLeft", ["images", "musique", "texte", "calcul", "pdf", "couture"]],
    ];
    for (const [fam, key, attendu] of pas) {
      const el = carte(grid, fam);
      assert.equal(touche(el, key).defaultPrevented, true);
      assert.deepEqual(ordre(grid), attendu, `${fam} ${key}`);
      assert.deepEqual(JSON.parse(stocke()), attendu, "saved");
      assert.equal(window.document.activeElement, el, "the card keeps the focus");
    }
  });

  test("Home on the first card and End on the last change and save nothing", () => {
    const { grid, toggle } = accueil();
    brancherReorganisation(grid);
    toggle.click();
    touche(carte(grid, "images"), "Home");
    touche(carte(grid, "couture"), "End");
    touche(carte(grid, "images"), "ArrowUp");
    assert.deepEqual(ordre(grid), FAMILLES);
    assert.equal(stocke(), null);
  });

  test("right to left: Left moves one place later, Right one earlier", () => {
    for (const where of ["html", "body"]) {
      const { grid, toggle, doc } = accueil({ dir: where === "html" ? "rtl" : "ltr" });
      if (where === "body") doc.body.setAttribute("dir", "rtl");
      brancherReorganisation(grid);
      toggle.click();
      touche(carte(grid, "pdf"), "ArrowLeft");
      assert.deepEqual(ordre(grid), ["images", "texte", "pdf", "calcul", "musique", "couture"], where);
      touche(carte(grid, "pdf"), "ArrowRight");
      touche(carte(grid, "pdf"), "ArrowRight");
      assert.deepEqual(ordre(grid), ["pdf", "images", "texte", "calcul", "musique", "couture"], where);
      window.happyDOM.close();
    }
  });
});

describe("pointer drag", () => {
  const pointeur = (el, type, x, y, extra = {}) =>
    el.dispatchEvent(new window.PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 7, isPrimary: true, button: 0, clientX: x, clientY: y, ...extra }));

  test("a placeholder takes the card's place, follows the pointer's target, and the card lands there on release", () => {
    const { grid, toggle } = accueil({ geometrie: true });
    brancherReorganisation(grid);
    toggle.click();
    const images = carte(grid, "images");
    assert.equal(images.getAttribute("draggable"), "false", "native dragging is off with pointer events");
    pointeur(images, "pointerdown", 10, 20);
    assert.deepEqual(ordre(grid), ["<reorder-placeholder>", "images", "pdf", "texte", "calcul", "musique", "couture"]);
    const place = grid.querySelector(".reorder-placeholder");
    assert.equal(place.getAttribute("aria-hidden"), "true");
    assert.equal(place.style.width, "100px");
    assert.equal(place.style.height, "50px");
    assert.ok(images.classList.contains("is-dragging"));
    assert.equal(images.getAttribute("aria-grabbed"), "true");
    assert.equal(images.style.width, "100px");
    assert.ok(images.hasPointerCapture(7));

    // Right of texte's centre on its row: after texte (the card follows, keeping its grab offset).
    pointeur(images, "pointermove", 280, 30);
    assert.equal(images.style.left, "230px"); // 280 - 10 grabbed, then clamped to 330 - 100
    assert.equal(images.style.top, "10px");
    assert.deepEqual(ordre(grid).filter((f) => f !== "images"), ["pdf", "texte", "<reorder-placeholder>", "calcul", "musique", "couture"]);
    // Above musique's centre: before musique.
    pointeur(images, "pointermove", 160, 70);
    assert.deepEqual(ordre(grid).filter((f) => f !== "images"), ["pdf", "texte", "calcul", "<reorder-placeholder>", "musique", "couture"]);
    // On musique's row, left of its centre: still before it (nothing moves).
    pointeur(images, "pointermove", 150, 95);
    assert.deepEqual(ordre(grid).filter((f) => f !== "images"), ["pdf", "texte", "calcul", "<reorder-placeholder>", "musique", "couture"]);
    assert.equal(stocke(), null, "nothing saved before the release");

    pointeur(images, "pointerup", 150, 95);
    assert.deepEqual(ordre(grid), ["pdf", "texte", "calcul", "images", "musique", "couture"]);
    assert.deepEqual(JSON.parse(stocke()), ["pdf", "texte", "calcul", "images", "musique", "couture"]);
    assert.ok(!images.classList.contains("is-dragging"));
    assert.equal(images.getAttribute("aria-grabbed"), "false");
    assert.equal(images.getAttribute("style"), null, "fixed geometry removed");
    assert.equal(images.hasPointerCapture(7), false);
  });

  test("leaving reorder mode during a drag puts the card at its placeholder without saving", () => {
    const { grid, toggle } = accueil({ geometrie: true, stocke: JSON.stringify(FAMILLES) });
    brancherReorganisation(grid);
    toggle.click();
    const pdf = carte(grid, "pdf");
    pointeur(pdf, "pointerdown", 120, 10);
    pointeur(pdf, "pointermove", 300, 100);
    toggle.click();
    assert.deepEqual(ordre(grid), ["images", "texte", "calcul", "musique", "couture", "pdf"]);
    assert.equal(stocke(), JSON.stringify(FAMILLES));
    assert.equal(pdf.getAttribute("aria-grabbed"), "false");
    // The drag is over: a later release does nothing.
    pointeur(pdf, "pointerup", 0, 0);
    assert.equal(stocke(), JSON.stringify(FAMILLES));
  });

  test("only the main button, in reorder mode, starts a drag", () => {
    const { grid, toggle } = accueil({ geometrie: true });
    brancherReorganisation(grid);
    pointeur(carte(grid, "pdf"), "pointerdown", 120, 10);
    toggle.click();
    pointeur(carte(grid, "pdf"), "pointerdown", 120, 10, { button: 2 });
    assert.equal(grid.querySelector(".reorder-placeholder"), null);
  });
});
