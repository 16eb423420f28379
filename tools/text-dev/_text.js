// The text tools' shared base: the text engine (/engines/text-dev), its error
// kind, a labelled check box, the texts the engine gives in French, and the
// highlight tones of differences, matches and detected characters.
import { EngineError, loadEngine } from "/tools/_engine?v=1";
import { button, el, fill, row } from "/tools/_ui?v=1";

/** The text engine's error kind (its failures are the generic one). */
export class TextError extends EngineError {}

let engine = null;
/** The text engine, loaded once per page. */
export function textEngine() {
  engine ??= loadEngine("text-dev", TextError);
  return engine;
}

/** A check box with its label; `note` is a sentence shown beside it. */
export function checkbox(label, checked, note) {
  const input = el("input", { type: "checkbox", checked });
  const node = el("div", { class: "field text-option" }, [
    el("label", null, [input, " ", label]),
    note ? el("div", { class: "hint" }, note) : null,
  ]);
  return { node, input };
}

/**
 * A row of buttons of which one is chosen (`aria-pressed`), for the choice of
 * an operation: `options` are [name, label] pairs; `choose(name)` marks one.
 */
export function choiceGroup(options, label, onChoose) {
  const buttons = options.map(([name, text]) => {
    const b = button(text, () => onChoose(name));
    b.dataset.choice = name;
    return b;
  });
  const node = row(buttons, true);
  node.classList.add("choices");
  node.setAttribute("role", "group");
  node.setAttribute("aria-label", label);
  const choose = (chosen) => {
    for (const b of buttons) {
      const on = b.dataset.choice === chosen;
      b.classList.toggle("ghost", !on);
      b.setAttribute("aria-pressed", String(on));
    }
  };
  return { node, choose };
}

/**
 * An engine text in the page's language: the module dictionary's wording of
 * `code` (its {names} filled from `params`), else the engine's French.
 */
export function engineText(T, code, params, french) {
  return Object.hasOwn(T, code) && typeof T[code] === "string" ? fill(T[code], params) : french;
}

// The tones are set through the style object: the shared style sheet has no
// classes for them yet, and each marked node also carries its class name
// (text-added, text-removed, text-space) for tests and a later style rule.
const TONES = {
  added: "color-mix(in srgb, var(--accent) 16%, transparent)",
  removed: "color-mix(in srgb, var(--danger) 14%, transparent)",
  space: "color-mix(in srgb, #c98a1f 20%, transparent)",
};

/** Marks a node with a tone: a light background of the accent, danger or amber colour. */
export function tone(node, name) {
  node.classList.add("text-" + name);
  return tint(node, name);
}

/** The tone's background alone (a row holding marked words). */
export function tint(node, name) {
  node.style.background = TONES[name];
  node.style.borderRadius = "3px";
  return node;
}

/** A block of text in the monospaced face, line breaks and wrapping kept. */
export function monospace(node) {
  node.style.fontFamily = "var(--mono)";
  node.style.whiteSpace = "pre-wrap";
  node.style.overflowWrap = "anywhere";
  return node;
}
