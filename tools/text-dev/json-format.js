// json-format: validates, indents or compacts JSON. The text engine works on
// the tokens, so numbers stay exactly as written (12345678901234567890, 1e400),
// members keep their order, and duplicate keys are reported instead of
// silently merged; an error names its line and column.
import { button, copy, counted, el, field, fill, NUMBER_TAG, replace, root, row, t, tr } from "/tools/_ui?v=1";
import { choiceGroup, engineText, textEngine } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "placeholder": "Collez votre JSON ici…",
  "validateOnly": "Valider seulement",
  "mode": "Opération",
  "valid": "JSON valide",
  "invalid": "JSON invalide",
  "place": " — ligne {line}, colonne {column}",
  "errorLine": "{status}{place} : {message}",
  "duplicatesOne": "Une clé apparaît deux fois dans le même objet : la plupart des lecteurs JSON n'en garderaient que la dernière valeur. Les deux sont conservées ici.",
  "duplicatesMany": "{count} clés apparaissent plusieurs fois dans leur objet : la plupart des lecteurs JSON n'en garderaient que la dernière valeur. Toutes sont conservées ici.",
  "duplicateAt": "« {key} » ligne {line}, colonne {column}",
  "copyResult": "Copier le résultat",
  "keptNote": "Les nombres sont recopiés tels qu'ils sont écrits, sans arrondi, et les clés gardent leur ordre."
};
const T = tr("json-format", FR);

/** The layouts of the engine, by the page's operation. */
export const LAYOUTS = { format: 0, compact: 1, validate: 2 };

/** The engine's reading of a JSON text: { error, duplicates, duplicateCount, output }. */
export async function formatText(text, operation) {
  const frame = (await textEngine()).callFrame("orvane_textdev_json_format", text, LAYOUTS[operation]);
  const header = JSON.parse(frame.text());
  return { ...header, output: new TextDecoder().decode(frame.rest()) };
}

/** The status line of a result, in the page's language. */
export function statusLine(result) {
  if (result.error === null) return T("valid");
  const { code, params, message, line, column } = result.error;
  return fill(T("errorLine"), {
    status: T("invalid"),
    place: fill(T("place"), { line, column }),
    message: engineText(T, code, params, message),
  });
}

function buildPage(host) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  const input = el("textarea", { rows: "12", spellcheck: "false", placeholder: T("placeholder"), class: "json-input", dir: "ltr" });
  const output = el("textarea", { rows: "12", readonly: true, class: "json-output", dir: "ltr" });
  const status = el("div", { class: "json-status", "aria-live": "polite" });
  let operation = "format";
  const choices = choiceGroup([["format", t("beautify")], ["compact", t("minify")], ["validate", T("validateOnly")]], T("mode"), (name) => {
    operation = name;
    update();
  });
  const copyButton = button(T("copyResult"), () => copy(output.value, copyButton), true);
  let run = 0;

  async function update() {
    const mine = ++run;
    choices.choose(operation);
    if (input.value.trim() === "") {
      output.value = "";
      replace(status);
      return;
    }
    const result = await formatText(input.value, operation);
    if (mine !== run) return;
    output.value = result.output;
    const line = el("p", { class: result.error === null ? "result-lead json-ok" : "err json-error" }, statusLine(result));
    if (result.error === null) line.style.color = "var(--accent)";
    const duplicates = result.duplicateCount > 0
      ? el("div", { class: "warning json-duplicates" }, [
          el("p", null, fill(counted(T, "duplicates", result.duplicateCount), { count: number.format(result.duplicateCount) })),
          el("p", null, result.duplicates.map((d) => fill(T("duplicateAt"), d)).join(" · ")),
        ])
      : null;
    replace(status, line, duplicates);
  }

  input.addEventListener("input", update);
  host.append(field(t("input"), input), choices.node, status, field(t("result"), output), row([copyButton], true), el("p", { class: "note" }, T("keptNote")));
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
