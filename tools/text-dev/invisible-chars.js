// invisible-chars: finds and removes invisible characters, direction marks,
// exotic spaces and look-alike letters, keeping French typographic spaces by
// default. The text engine holds the table and cleans; a look-alike counts
// only inside a word that mixes it with Latin letters, so real Russian or
// Greek and formulas are left alone.
import { button, copy, el, field, fill, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox, textEngine, tone } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "placeholder": "Collez le texte à inspecter…",
  "parasites": "Retirer les caractères invisibles parasites",
  "parasitesNote": "Parmi eux, le liant sans chasse (U+200D), l'antiliant (U+200C) et les caractères d'étiquette (U+E0000 à U+E007F) servent aussi à composer des émojis (familles, drapeaux régionaux) et à écrire correctement le persan : les retirer défait ces séquences. Décochez cette case pour un tel texte.",
  "direction": "Retirer les marques de direction (bidi)",
  "spaceVariants": "Remplacer les espaces exotiques par une espace normale",
  "typographic": "Remplacer aussi les espaces insécables françaises",
  "typographicHint": "Décoché par défaut : l'espace insécable et l'espace fine insécable sont des espaces typographiques légitimes en français.",
  "lookAlikes": "Corriger les lettres non latines trompeuses",
  "lookAlikesNote": "Seules les lettres cyrilliques ou grecques glissées dans un mot en lettres latines sont corrigées : un mot russe, grec ou une formule (ρ, α) restent intacts.",
  "summaryBoth": "{parasites} caractère(s) parasite(s) et {deceptive} lettre(s) trompeuse(s) dans ce texte.",
  "summaryParasites": "{parasites} caractère(s) parasite(s) dans ce texte.",
  "clean": "Aucun caractère parasite. Ce texte est propre.",
  "afterCleaning": "après nettoyage",
  "parasitesFigure": "parasites",
  "typographicKept": "espaces typographiques",
  "familyParasite": "Caractère invisible",
  "familyDirection": "Marque de direction",
  "familyTypographic": "Espace typographique",
  "familySpaceVariant": "Variante d'espace",
  "lookAlike": "Lettre non latine au tracé de « {latin} »",
  "cleaned": "Texte nettoyé",
  "copyCleaned": "Copier le texte nettoyé",
  "preview": "Aperçu"
};
const T = tr("invisible-chars", FR);

const OPTION_NAMES = ["parasites", "direction", "spaceVariants", "typographic", "lookAlikes"];

/** The engine's scan: { found, parasites, deceptive, typographic, before, after, cleaned, preview }. */
export async function scanText(text, options) {
  return (await textEngine()).callJson("orvane_textdev_invisible", text, options);
}

/** The summary sentence and whether the text is clean. */
export function summary(scan) {
  if (scan.deceptive > 0) return { text: fill(T("summaryBoth"), scan), clean: false };
  if (scan.parasites > 0) return { text: fill(T("summaryParasites"), scan), clean: false };
  return { text: T("clean"), clean: true };
}

const FAMILY_LABELS = {
  parasite: "familyParasite", direction: "familyDirection", typographic: "familyTypographic", spaceVariant: "familySpaceVariant",
};

/** The label of a detected character's row. */
export function detailLabel(item) {
  return item.family === "lookAlike" ? fill(T("lookAlike"), { latin: item.latin }) : T(FAMILY_LABELS[item.family]);
}

// The first characters of the text, each detected one shown as a small token.
function previewNode(text, scan) {
  const families = new Map(scan.found.map((item) => [item.codePoint, item]));
  const block = el("div", { class: "out invisible-preview", dir: "auto" });
  let at = 0;
  for (const [unit, codePoint] of scan.preview) {
    if (unit > at) block.append(text.slice(at, unit));
    const item = families.get(codePoint);
    const shown = item.family === "lookAlike" ? String.fromCodePoint(codePoint) : item.code;
    const token = tone(el("span", { class: "invisible-token" }, shown), item.family === "typographic" || item.family === "spaceVariant" ? "space" : "removed");
    token.style.border = "1px solid var(--line)";
    token.style.fontSize = ".78em";
    token.style.padding = "0 3px";
    block.append(token);
    at = unit + (codePoint > 0xffff ? 2 : 1);
  }
  block.append(text.slice(at, 4000));
  return block;
}

function buildPage(host) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  const input = el("textarea", { rows: "8", spellcheck: "false", placeholder: T("placeholder"), class: "invisible-input" });
  const options = {
    parasites: checkbox(T("parasites"), true, T("parasitesNote")),
    direction: checkbox(T("direction"), true),
    spaceVariants: checkbox(T("spaceVariants"), true),
    typographic: checkbox(T("typographic"), false, T("typographicHint")),
    lookAlikes: checkbox(T("lookAlikes"), true, T("lookAlikesNote")),
  };
  const report = el("div", { class: "invisible-report", "aria-live": "polite" });
  const output = el("textarea", { rows: "8", readonly: true, class: "invisible-output" });
  const copyButton = button(T("copyCleaned"), () => copy(output.value, copyButton), true);
  let run = 0;

  async function update() {
    const mine = ++run;
    if (input.value === "") {
      output.value = "";
      replace(report);
      return;
    }
    const chosen = Object.fromEntries(OPTION_NAMES.map((name) => [name, options[name].input.checked]));
    const scan = await scanText(input.value, chosen);
    if (mine !== run) return;
    output.value = scan.cleaned;
    const said = summary(scan);
    const lead = el("p", { class: said.clean ? "result-lead ok" : "err invisible-summary" }, said.text);
    if (said.clean) lead.style.color = "var(--accent)";
    const rows = scan.found.map((item) => {
      const label = el("span", null, detailLabel(item));
      if (item.family === "typographic") label.style.color = "var(--muted)";
      return el("li", { class: "invisible-row" }, [el("code", null, item.code), " — ", label, " — ", number.format(item.count)]);
    });
    replace(report,
      lead,
      stats([
        [number.format(scan.before), t("characters")],
        [number.format(scan.after), T("afterCleaning")],
        [number.format(scan.parasites), T("parasitesFigure")],
        [number.format(scan.typographic), T("typographicKept")],
      ]),
      rows.length > 0 ? el("ul", { class: "invisible-details" }, rows) : null,
      scan.found.length > 0 ? field(T("preview"), previewNode(input.value, scan)) : null);
  }

  host.addEventListener("input", update);
  host.addEventListener("change", update);
  host.append(
    field(t("yourText"), input),
    ...OPTION_NAMES.map((name) => options[name].node),
    report,
    field(T("cleaned"), output),
    row([copyButton], true),
  );
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
