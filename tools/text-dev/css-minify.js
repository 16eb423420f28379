// css-minify: minifies a style sheet as it is typed. The text engine keeps
// strings, unquoted addresses and /*! licence comments, and every space whose
// removal would change the sheet (".nav :hover", "and (", calc()'s "+").
import { button, copy, download, el, field, message, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox, textEngine } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "sheet": "Feuille de style",
  "shorten": "Raccourcir les couleurs et les décimales",
  "minified": "Feuille minifiée",
  "commentsRemoved": "commentaires retirés",
  "copyResult": "Copier le résultat",
  "licenceNote": "Les commentaires ouverts par /*! sont conservés : c'est la convention des mentions de licence.",
  "sample": "/* Carte de présentation */\n.carte {\n  background: #ffffff;\n  border-radius: 12px;\n  padding: 0.75rem 1.25rem;\n  box-shadow: 0 2px 8px rgba(0, 0, 0, 0.15);\n}\n\n.carte:hover {\n  box-shadow: 0 4px 16px rgba(0, 0, 0, 0.25);\n}\n"
};
const T = tr("css-minify", FR);

/** The engine's minification: { css, commentsRemoved }. */
export async function minify(sheet, shorten) {
  const frame = (await textEngine()).callFrame("orvane_textdev_css_minify", sheet, shorten ? 1 : 0);
  const commentsRemoved = frame.u32();
  return { css: new TextDecoder().decode(frame.rest()), commentsRemoved };
}

/** The figures: sizes in kibibytes of UTF-8 with one decimal, the gain in whole percent, comments removed. */
export function figures(sheet, result) {
  const encoder = new TextEncoder();
  const before = encoder.encode(sheet).length;
  const after = encoder.encode(result.css).length;
  const size = new Intl.NumberFormat(NUMBER_TAG, { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const whole = new Intl.NumberFormat(NUMBER_TAG);
  const ko = (bytes) => size.format(bytes / 1024) + " " + message("kilobyte");
  const gain = before === 0 ? 0 : Math.round((1 - after / before) * 100);
  return [
    [ko(before), t("before")],
    [ko(after), t("after")],
    [whole.format(gain) + " %", t("saving")],
    [whole.format(result.commentsRemoved), T("commentsRemoved")],
  ];
}

function buildPage(host) {
  const input = el("textarea", { rows: "12", spellcheck: "false", class: "css-input", dir: "ltr" });
  input.value = T("sample");
  const shorten = checkbox(T("shorten"), true);
  const output = el("textarea", { rows: "8", readonly: true, class: "css-output", dir: "ltr" });
  const summary = el("div", { class: "css-figures", "aria-live": "polite" });
  const copyButton = button(T("copyResult"), () => copy(output.value, copyButton), true);
  const downloadButton = button(t("download"), () => download(new Blob([output.value], { type: "text/css" }), "style.min.css"), true);
  let run = 0;

  async function update() {
    const mine = ++run;
    if (input.value === "") {
      output.value = "";
      replace(summary);
      return;
    }
    const result = await minify(input.value, shorten.input.checked);
    if (mine !== run) return;
    output.value = result.css;
    replace(summary, stats(figures(input.value, result)));
  }

  host.addEventListener("input", update);
  host.addEventListener("change", update);
  host.append(field(T("sheet"), input), row([shorten.node], true), summary, field(T("minified"), output),
    row([copyButton, downloadButton], true), el("p", { class: "note" }, T("licenceNote")));
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
