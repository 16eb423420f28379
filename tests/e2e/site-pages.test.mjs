// The built site in the real shell (build/bin/orvane-desktop), driven by
// WebKitWebDriver with real X input: the search palette and the home filter,
// workbench switching, the family grid ordering, the kit's safety net and
// the VAT calculator in French and Arabic.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { centreOf, click, drag, key, openShell, type } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";

// One shell for the whole file: each test navigates to the page it needs.
let shell;
let session;
before(async () => {
  shell = await openShell(privateUser(), [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
});

/** Loads a page and waits until its bootstrap has wired the palette. */
async function open(path) {
  await session.navigate(APP + path);
  await session.waitFor("return document.readyState === 'complete' && document.querySelector('dialog.palette') !== null");
}

const paletteState = () =>
  session.execute(`
    const d = document.querySelector("dialog.palette");
    const items = [...d.querySelectorAll(".palette-liste li")];
    return { open: d.open, focused: document.activeElement === d.querySelector(".palette-champ"),
             value: d.querySelector(".palette-champ").value, count: items.length,
             selected: items.findIndex((li) => li.classList.contains("sel")),
             hrefs: items.map((li) => li.querySelector("a").getAttribute("href")) };`);

describe("search palette", () => {
  test('"/" opens it outside text fields and types itself inside one; Escape closes it', async () => {
    await open("/");
    await click(session, "h1");
    await key("slash");
    await session.waitFor("return document.querySelector('dialog.palette').open");
    const opened = await paletteState();
    assert.equal(opened.focused, true, "the field has the focus");
    assert.equal(opened.value, "", "the / that opened it is not in the field");
    await key("Escape");
    await session.waitFor("return !document.querySelector('dialog.palette').open");

    await click(session, "#q");
    type("a/b");
    await session.waitFor("return document.getElementById('q').value === 'a/b'");
    assert.equal((await paletteState()).open, false, "a / typed in a field stays in the field");
  });

  test("Ctrl+K opens it, arrows wrap around the results, Enter opens the selected tool", async () => {
    await open("/compter-mots");
    await click(session, "#tool textarea");
    await key("ctrl+k");
    await session.waitFor("return document.querySelector('dialog.palette').open");
    assert.equal(await session.execute("return document.querySelector('#tool textarea').value"), "", "the shortcut typed nothing");
    type("calcul");
    await session.waitFor(`return document.querySelectorAll(".palette-liste li").length > 2`);
    const first = await paletteState();
    assert.equal(first.value, "calcul");
    assert.equal(first.selected, 0, "the first result is selected");

    await key("Up");
    assert.equal((await paletteState()).selected, first.count - 1, "Up from the first goes to the last");
    await key("Down");
    assert.equal((await paletteState()).selected, 0, "Down from the last comes back to the first");
    await key("Down", "Down");
    const chosen = await paletteState();
    assert.equal(chosen.selected, 2);
    await key("Return");
    const target = decodeURI(chosen.hrefs[2]);
    await session.waitFor("return decodeURI(location.pathname) === arguments[0]", { args: [target] });
    assert.notEqual(target, "/compter-mots");
  });
});

describe("home filter", () => {
  test("hides the cards that do not match, then shows the empty message when none is left", async () => {
    await open("/");
    const total = await session.execute("return document.querySelectorAll('.tool-card').length");
    assert.equal(total, 151);
    await click(session, "#q");
    type("tva");
    await session.waitFor("return document.querySelectorAll('.tool-card[hidden]').length > 0");
    const matched = await session.execute(`
      const shown = [...document.querySelectorAll(".tool-card:not([hidden])")].map((a) => a.getAttribute("href"));
      return { shown, headingsShown: document.querySelectorAll(".cat-head:not([hidden]), .cat-sub:not([hidden])").length,
               emptyHidden: document.getElementById("empty").hidden };`);
    assert.ok(matched.shown.includes("/calcul-tva"), matched.shown.join(" "));
    assert.ok(matched.shown.length < 20, `${matched.shown.length} cards still shown`);
    assert.equal(matched.headingsShown, 0, "headings hide while filtering");
    assert.equal(matched.emptyHidden, true);

    await key("ctrl+a");
    type("qqxzqqxz");
    await session.waitFor("return !document.getElementById('empty').hidden");
    assert.equal(await session.execute("return document.querySelectorAll('.tool-card:not([hidden])').length"), 0);

    await key("ctrl+a", "BackSpace");
    await session.waitFor("return document.getElementById('empty').hidden");
    assert.equal(await session.execute("return document.querySelectorAll('.tool-card:not([hidden])').length"), total);
  });
});

describe("workbench switching", () => {
  const wordCount = "return document.querySelector('#tool .word-count .v')?.textContent";

  test("word count → case conversion carries the text, each mode keeps its state, Back reloads the previous mode", async () => {
    await open("/compter-mots");
    await click(session, "#tool textarea");
    type("un deux trois");
    await session.waitFor(`${wordCount} === "3"`);
    await session.execute(`
      window.__samePage = true;
      window.__inputs = [];
      document.addEventListener("input", (e) => window.__inputs.push(e.target.closest("#tool") !== null && e.isTrusted === false), true);`);

    await click(session, 'a[data-workbench-mode][data-impl="text-case"]');
    await session.waitFor("return document.querySelector('#tool .case-result')?.value === 'UN DEUX TROIS'");
    const switched = await session.execute(`
      return { path: location.pathname, same: window.__samePage === true, inputs: window.__inputs,
               impl: document.getElementById("tool").dataset.impl,
               current: document.querySelector("a[data-workbench-mode].is-current")?.dataset.impl,
               text: document.querySelector("#tool textarea").value };`);
    assert.deepEqual(switched, {
      path: "/changer-casse", same: true, inputs: [true], impl: "text-case", current: "text-case", text: "un deux trois",
    });

    await click(session, "#tool textarea");
    await key("ctrl+End");
    type(" quatre");
    await session.waitFor("return document.querySelector('#tool .case-result').value === 'UN DEUX TROIS QUATRE'");

    await click(session, 'a[data-workbench-mode][data-impl="word-count"]');
    await session.waitFor("return location.pathname === '/compter-mots' && document.querySelector('#tool .word-count') !== null");
    assert.deepEqual(await session.execute(`
      return { same: window.__samePage === true, text: document.querySelector("#tool textarea").value,
               words: document.querySelector("#tool .word-count .v").textContent,
               caseGone: document.querySelector("#tool .case-result") === null };`),
    { same: true, text: "un deux trois", words: "3", caseGone: true }, "word count shows its own text and figures");

    await session.execute("history.back()");
    await session.waitFor("return location.pathname === '/changer-casse' && window.__samePage === undefined && document.querySelector('#tool .case-result') !== null");
    assert.deepEqual(await session.execute(`
      return { impl: document.getElementById("tool").dataset.impl, text: document.querySelector("#tool textarea").value };`),
    { impl: "text-case", text: "" }, "Back loads the case conversion page afresh");
  });
});

describe("family grid ordering", () => {
  const order = () => session.execute("return [...document.querySelectorAll('[data-reorder-grid] > [data-reorder-item]')].map((c) => c.dataset.fam)");
  const focusCard = (fam) => session.execute(`document.querySelector('[data-reorder-item="${fam}"]').focus()`);

  async function openGrid(path) {
    await open(path);
    await session.waitFor("return document.querySelector('[data-reorder-item]')?.getAttribute('draggable') === 'false'");
  }
  async function reorderMode() {
    await click(session, "[data-reorder-toggle]");
    await session.waitFor("return document.querySelector('[data-reorder-grid]').classList.contains('is-reordering')");
  }

  // Arrow keys follow the reading direction; a drop on the trailing half of a
  // card (right in French, left in Arabic) puts the card after it.
  for (const { path, forward, backward, trailing } of [
    { path: "/", forward: "Right", backward: "Left", trailing: 1 },
    { path: "/ar/", forward: "Left", backward: "Right", trailing: -1 },
  ]) {
    test(`keyboard and pointer moves on ${path}, kept after a reload`, async () => {
      await openGrid(path);
      await session.execute("localStorage.clear()");
      await openGrid(path);
      const start = await order();
      assert.equal(start.length, 15);
      const [a, b, c] = start;
      await reorderMode();

      await focusCard(a);
      await key("End");
      assert.deepEqual(await order(), [...start.slice(1), a], "End: last");
      await key("Home");
      assert.deepEqual(await order(), start, "Home: first");
      await key(forward);
      assert.deepEqual((await order()).slice(0, 3), [b, a, c], `${forward}: one place on in reading order`);
      await key(backward);
      assert.deepEqual(await order(), start, `${backward}: back`);
      // Down moves by one row of the layout as shown.
      const columns = await session.execute(`
        const cards = [...document.querySelectorAll("[data-reorder-item]")];
        return cards.filter((card) => Math.abs(card.getBoundingClientRect().top - cards[0].getBoundingClientRect().top) < 2).length;`);
      assert.ok(columns > 1 && columns < 15, `${columns} columns`);
      await key("Down");
      const down = await order();
      assert.equal(down.indexOf(a), columns, "Down: one row lower");
      await key("Up");
      assert.deepEqual(await order(), start, "Up: back");
      await key("Down");

      await openGrid(path);
      assert.deepEqual(await order(), down, "the keyboard order survives a reload");

      await reorderMode();
      const moved = down[0];
      const from = await centreOf(session, "[data-reorder-item]", 0);
      const target = await centreOf(session, "[data-reorder-item]", 2);
      await drag(from, { x: target.x + (trailing * target.width) / 4, y: target.y });
      await session.waitFor("return document.querySelector('.reorder-placeholder') === null && document.querySelector('.is-dragging') === null");
      const dropped = await order();
      assert.deepEqual(dropped, [down[1], down[2], moved, ...down.slice(3)], "dropped after the third card");

      await openGrid(path);
      assert.deepEqual(await order(), dropped, "the dragged order survives a reload");
      await session.execute("localStorage.clear()");
    });
  }
});

describe("tool kit and tools", () => {
  test("two failures leave one error paragraph, the latest", async () => {
    await open("/compter-mots");
    await session.execute(`setTimeout(() => { null.boom(); });`);
    await session.waitFor("return document.querySelectorAll('#tool p.err').length === 1");
    const generic = await session.text("#tool p.err");
    assert.ok(generic.length > 10 && !generic.includes("boom"), "a programming error shows the kit's own sentence");
    await session.execute(`Promise.reject(new Error("Le fichier est illisible."));`);
    await session.waitFor("return document.querySelector('#tool p.err')?.textContent === 'Le fichier est illisible.'");
    assert.equal(await session.execute("return document.querySelectorAll('p.err').length"), 1);
  });

  const figures = "[...document.querySelectorAll('.vat-result .stat .v')].map((v) => v.textContent.replace(/[^0-9]/g, ''))";
  for (const path of ["/calcul-tva", "/ar/hisab-daribat-alqima-almudafa"]) {
    test(`vat-calc computes on input on ${path}`, async () => {
      await open(path);
      await session.waitFor(`return (${figures}).join() === '100000,20000,120000'`);
      await click(session, "input[name=montant]");
      await key("ctrl+a");
      type("250");
      await session.waitFor(`return (${figures}).join() === '25000,5000,30000'`);
      await click(session, "input[name=taux]");
      await key("ctrl+a");
      type("10");
      await session.waitFor(`return (${figures}).join() === '25000,2500,27500'`);
      assert.equal(await session.execute("return document.querySelector('select[name=preset]').value"), "", "a typed rate clears the preset");
    });
  }
});
