// sort-lines: sorts the non-blank lines of a text five ways. Alphabetical
// order is the French collation of the page's Intl service: the rules stay
// in JavaScript.
import { button, copy, el, field, root, row, t, tr } from "/tools/_ui?v=1";
import { choiceGroup } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "placeholder": "Collez une ligne par élément…",
  "order": "Ordre",
  "ascending": "A → Z",
  "descending": "Z → A",
  "numeric": "Numérique",
  "byLength": "Par longueur",
  "reverse": "Inverser",
  "copyResult": "Copier le résultat"
};
const T = tr("sort-lines", FR);

const COLLATOR = new Intl.Collator("fr");
// The number a line starts with (after blanks): a sign, digits, a decimal part with a point or a comma.
const LEADING_NUMBER = /^\s*([+\-−]?)(\d+(?:[.,]\d+)?)/u;

function leadingNumber(line) {
  const found = LEADING_NUMBER.exec(line);
  if (found === null) return 0;
  const value = Number(found[2].replace(",", "."));
  return found[1] === "" || found[1] === "+" ? value : -value;
}

/** The orders; sorts are stable, so ties keep their order. */
export const ORDERS = {
  ascending: (lines) => lines.sort(COLLATOR.compare),
  descending: (lines) => lines.sort((a, b) => COLLATOR.compare(b, a)),
  numeric: (lines) => lines.map((line) => [leadingNumber(line), line]).sort((a, b) => a[0] - b[0]).map(([, line]) => line),
  byLength: (lines) => lines.sort((a, b) => a.length - b.length),
  reverse: (lines) => lines.reverse(),
};

/** The non-blank lines of the text in the chosen order. */
export function sortLines(text, order) {
  return ORDERS[order](text.split(/\r?\n/u).filter((line) => line.trim() !== ""));
}

function buildPage(host) {
  const input = el("textarea", { rows: "10", spellcheck: "false", placeholder: T("placeholder"), class: "sort-input" });
  const output = el("textarea", { rows: "10", readonly: true, class: "sort-output" });
  let chosen = "ascending";
  const choices = choiceGroup(Object.keys(ORDERS).map((name) => [name, T(name)]), T("order"), (name) => {
    chosen = name;
    update();
  });
  const copyButton = button(T("copyResult"), () => copy(output.value, copyButton), true);

  function update() {
    choices.choose(chosen);
    output.value = sortLines(input.value, chosen).join("\n");
  }

  input.addEventListener("input", update);
  host.append(field(t("yourList"), input), choices.node, field(t("result"), output), row([copyButton], true));
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
