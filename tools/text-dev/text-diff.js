// text-diff: compares two versions of a text line by line, the modified
// lines word by word, at every keystroke. The text engine computes the
// minimal difference; rows go into the page as text nodes only.
import { copy, counted, el, field, fill, NUMBER_TAG, replace, root, row, stats, t, tr, button } from "/tools/_ui?v=1";
import { checkbox, monospace, textEngine, tint, tone } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "original": "Version d'origine",
  "modified": "Version modifiée",
  "ignoreSpace": "Ignorer les différences d'espaces",
  "showWords": "Montrer les mots modifiés à l'intérieur d'une ligne",
  "copyReport": "Copier le rapport",
  "limit": "Comparaison limitée à {count} lignes par côté. Découpez vos textes pour comparer des documents plus longs.",
  "summary": "{added} {addedLabel}, {removed} {removedLabel}.",
  "addedOne": "ligne ajoutée",
  "addedMany": "lignes ajoutées",
  "removedOne": "ligne supprimée",
  "removedMany": "lignes supprimées",
  "identical": "Les deux textes sont identiques.",
  "additions": "ajouts",
  "removals": "suppressions",
  "unchanged": "lignes inchangées",
  "longLinesOne": "Une paire de lignes est trop longue pour la comparaison mot à mot : elle est montrée entière.",
  "longLinesMany": "{count} paires de lignes sont trop longues pour la comparaison mot à mot : elles sont montrées entières.",
  "sampleOriginal": "Contrat de prestation de services\nArticle 1 : Le prestataire assure la maintenance du site internet du client.\nArticle 2 : Les factures sont payables à quinze jours à compter de leur réception.\nArticle 3 : Le contrat est conclu pour une durée d'un an, renouvelable par tacite reconduction.\nArticle 4 : Chaque partie peut y mettre fin par lettre recommandée avec un préavis de deux mois.",
  "sampleModified": "Contrat de prestation de services\nArticle 1 : Le prestataire assure la maintenance du site internet du client.\nArticle 2 : Les factures sont payables à trente jours à compter de leur réception.\nTout retard de paiement entraîne une pénalité égale à trois fois le taux d'intérêt légal.\nArticle 3 : Le contrat est conclu pour une durée d'un an, renouvelable par tacite reconduction.\nArticle 4 : Chaque partie peut y mettre fin par lettre recommandée avec un préavis de deux mois."
};
const T = tr("text-diff", FR);

/**
 * The engine's comparison of two texts: { limit } or { added, removed, kept,
 * longPairs, rows: [[mark, number, text | [[text, changed]…]]…], report }.
 * "Ignore case" compares lower-cased copies; the rows show the texts as typed.
 */
export async function compareTexts(original, modified, { ignoreCase = false, ignoreSpace = true, words = true } = {}) {
  const request = { original, modified, ignoreSpace, words };
  if (ignoreCase) Object.assign(request, { originalKeys: original.toLowerCase(), modifiedKeys: modified.toLowerCase() });
  return (await textEngine()).callJson("orvane_textdev_diff", request);
}

/** One row of the view: number, mark and text, the changed words highlighted. */
function rowNode([mark, number, shown]) {
  const text = monospace(el("span", { class: "diff-text" }));
  if (typeof shown === "string") {
    text.append(shown === "" ? " " : shown);
  } else {
    for (const [part, changed] of shown) text.append(changed ? tone(el("span", null, part), mark === "+" ? "added" : "removed") : part);
  }
  const markNode = el("span", { class: "diff-mark" }, mark);
  const numberNode = el("span", { class: "diff-number" }, String(number));
  for (const [node, width] of [[numberNode, "4ch"], [markNode, "2ch"]]) {
    node.style.display = "inline-block";
    node.style.minWidth = width;
    node.style.fontFamily = "var(--mono)";
    node.style.flex = "none";
  }
  numberNode.style.textAlign = "end";
  numberNode.style.color = "var(--muted)";
  markNode.style.textAlign = "center";
  markNode.style.color = mark === "-" ? "var(--danger)" : "var(--accent)";
  const line = el("div", { class: "diff-row", "data-mark": mark }, [numberNode, markNode, text]);
  line.style.display = "flex";
  line.style.gap = "6px";
  line.style.padding = "1px 6px";
  if (mark === "+") tint(line, "added");
  if (mark === "-") tint(line, "removed");
  return line;
}

/** The summary, the figures, the note on long lines and the rows of a comparison. */
export function presentDiff(result, number = new Intl.NumberFormat(NUMBER_TAG)) {
  if (result.limit !== undefined) return { blocks: [el("p", { class: "err diff-limit" }, fill(T("limit"), { count: number.format(result.limit) }))], report: "" };
  const changed = result.added + result.removed > 0;
  const lead = changed
    ? el("p", { class: "result-lead diff-summary" }, fill(T("summary"), {
        added: number.format(result.added), addedLabel: counted(T, "added", result.added),
        removed: number.format(result.removed), removedLabel: counted(T, "removed", result.removed),
      }))
    : el("p", { class: "result-lead diff-summary ok" }, T("identical"));
  if (!changed) lead.style.color = "var(--accent)";
  const figures = stats([
    [number.format(result.added), T("additions")],
    [number.format(result.removed), T("removals")],
    [number.format(result.kept), T("unchanged")],
  ]);
  const long = result.longPairs > 0
    ? el("p", { class: "note" }, fill(counted(T, "longLines", result.longPairs), { count: number.format(result.longPairs) }))
    : null;
  const view = el("div", { class: "diff-view out" }, result.rows.map(rowNode));
  view.style.padding = "6px 0";
  return { blocks: [lead, figures, long, view], report: result.report };
}

function buildPage(host) {
  const original = el("textarea", { rows: "10", spellcheck: "false", class: "diff-original" });
  const modified = el("textarea", { rows: "10", spellcheck: "false", class: "diff-modified" });
  // Loaded by a workbench switch (its address carries "atelier"), the tool
  // starts empty, so that the text brought from the previous tool lands in
  // the original version; opened as a page, it shows the example pair.
  if (!new URL(import.meta.url).searchParams.has("atelier")) {
    original.value = T("sampleOriginal");
    modified.value = T("sampleModified");
  }
  const ignoreCase = checkbox(t("ignoreCase"), false);
  const ignoreSpace = checkbox(T("ignoreSpace"), true);
  const words = checkbox(T("showWords"), true);
  const result = el("div", { class: "diff-result", "aria-live": "polite" });
  let report = "";
  const copyButton = button(T("copyReport"), () => copy(report, copyButton), true);
  let run = 0;

  async function update() {
    const mine = ++run;
    const answer = await compareTexts(original.value, modified.value, {
      ignoreCase: ignoreCase.input.checked, ignoreSpace: ignoreSpace.input.checked, words: words.input.checked,
    });
    if (mine !== run) return; // a later keystroke has been compared meanwhile
    const shown = presentDiff(answer);
    report = shown.report;
    copyButton.disabled = report === "";
    replace(result, shown.blocks);
  }

  host.addEventListener("input", update);
  host.addEventListener("change", update);
  host.append(
    row([field(T("original"), original), field(T("modified"), modified)]),
    row([ignoreCase.node, ignoreSpace.node, words.node], true),
    result,
    row([copyButton], true),
  );
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
