// dedupe-lines: removes duplicate lines, keeping the first of each in order.
// Comparison uses French lower case and the optional sort French collation,
// both the page's Intl services: the rules stay in JavaScript.
import { copy, el, field, button, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "placeholder": "Collez une ligne par élément…",
  "trimEdges": "Ignorer les espaces de bord",
  "copyResult": "Copier le résultat"
};
const T = tr("dedupe-lines", FR);

const COLLATOR = new Intl.Collator("fr");

/**
 * The non-blank lines without duplicates: the first occurrence of each is
 * kept in order (trimmed when `trimEdges`), compared in French lower case
 * when `ignoreCase`, then sorted the French way when `sort`.
 */
export function dedupe(text, { ignoreCase = true, trimEdges = true, sort = false } = {}) {
  const lines = text.split(/\r?\n/u).filter((line) => line.trim() !== "");
  const seen = new Set();
  const kept = [];
  for (const line of lines) {
    const shown = trimEdges ? line.trim() : line;
    const key = ignoreCase ? shown.toLocaleLowerCase("fr-FR") : shown;
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(shown);
  }
  if (sort) kept.sort(COLLATOR.compare);
  return { lines: lines.length, kept, removed: lines.length - kept.length };
}

function buildPage(host) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  const input = el("textarea", { rows: "10", spellcheck: "false", placeholder: T("placeholder"), class: "dedupe-input" });
  const ignoreCase = checkbox(t("ignoreCase"), true);
  const trimEdges = checkbox(T("trimEdges"), true);
  const sort = checkbox(t("sortResult"), false);
  const output = el("textarea", { rows: "10", readonly: true, class: "dedupe-output" });
  const figures = el("div", { class: "dedupe-figures", "aria-live": "polite" });
  const copyButton = button(T("copyResult"), () => copy(output.value, copyButton), true);

  function update() {
    const result = dedupe(input.value, { ignoreCase: ignoreCase.input.checked, trimEdges: trimEdges.input.checked, sort: sort.input.checked });
    output.value = result.kept.join("\n");
    replace(figures, stats([
      [number.format(result.lines), t("lines")],
      [number.format(result.kept.length), t("kept")],
      [number.format(result.removed), t("removed")],
    ]));
  }

  host.addEventListener("input", update);
  host.addEventListener("change", update);
  host.append(field(t("yourList"), input), row([ignoreCase.node, trimEdges.node, sort.node], true), figures,
    field(t("result"), output), row([copyButton], true));
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
