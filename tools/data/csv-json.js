// csv-json: CSV to JSON and back on a text area. The engine parses RFC 4180
// fields, guesses the separator, types numbers only when no digit is lost
// ("007" and 16-digit identifiers stay texts) and writes CSV through the
// shared writer (formula guard, CR LF). Large texts convert in a worker.
import { EngineError } from "/tools/_engine?v=1";
import { button, copy, download, el, field, fill, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox } from "/tools/_text?v=1";
import { tableFrame, tableJob, WORKER_BYTES } from "/tools/_tables?v=1";

export const FR = /* libellés */ {
  "direction": "Sens de la conversion",
  "c2j": "CSV vers JSON",
  "j2c": "JSON vers CSV",
  "separator": "Séparateur",
  "sepAuto": "Détection automatique",
  "sepCommaChoice": "Virgule ( , )",
  "sepSemicolonChoice": "Point-virgule ( ; ) — Excel français",
  "sepTabChoice": "Tabulation",
  "sepPipeChoice": "Barre verticale ( | )",
  "header": "La première ligne contient les noms de colonnes",
  "typed": "Convertir les nombres et booléens",
  "typedHint": "Sans cette option, toutes les valeurs restent des chaînes de caractères.",
  "bom": "Ajouter la marque d'ordre des octets (BOM)",
  "bomHint": "Nécessaire pour qu'Excel affiche correctement les accents à l'ouverture du fichier.",
  "failed": "Conversion impossible : {message}",
  "copyResult": "Copier le résultat",
  "records": "enregistrements",
  "columns": "colonnes",
  "sepUsed": "séparateur retenu",
  "lines": "lignes",
  "prefix": "colonne",
  "sepComma": "virgule",
  "sepSemicolon": "point-virgule",
  "sepTab": "tabulation",
  "sepPipe": "barre verticale",
  "working": "Conversion en cours…",
  "sampleCsv": "nom;ville;âge\nAnna Martin;Lyon;34\nKarim Benali;Liège;41",
  "sampleJson": "[\n  {\n    \"nom\": \"Anna Martin\",\n    \"ville\": \"Lyon\",\n    \"âge\": 34\n  }\n]"
};
const T = tr("csv-json", FR);

/** The converter's error kind: its engine messages are translated in this module's section. */
export class CsvJsonError extends EngineError {
  static labels = "csv-json";
}

export const SEPARATORS = [["auto", "sepAuto"], [",", "sepCommaChoice"], [";", "sepSemicolonChoice"], ["\t", "sepTabChoice"], ["|", "sepPipeChoice"]];
const SEP_NAMES = { ",": "sepComma", ";": "sepSemicolon", "\t": "sepTab", "|": "sepPipe" };

/** The engine's options for the page's settings. */
export function request({ direction, sep, header, typed }) {
  return { direction, sep, header, typed, prefix: T("prefix") };
}

const encoder = new TextEncoder();

/** The conversion: { output, records|lines, columns, sep }; a large text converts in a worker, so the page stays responsive. */
export async function convert(settings) {
  const answer = await tableJob("orvane_data_convert", tableFrame(request(settings), encoder.encode(settings.text)), "frame", CsvJsonError);
  return { ...answer.header, output: new TextDecoder().decode(answer.body) };
}

/** The figures shown under the result, as [value, label] pairs. */
export function figures(direction, answer) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  if (direction === "j2c") return [[number.format(answer.lines), T("lines")], [number.format(answer.columns), T("columns")]];
  return [[number.format(answer.records), T("records")], [number.format(answer.columns), T("columns")], [T(SEP_NAMES[answer.sep] ?? "sepComma"), T("sepUsed")]];
}

/** The downloaded file: { blob, name }; the CSV gets the byte-order mark when asked. */
export function downloadable(direction, output, bom) {
  if (direction === "c2j") return { blob: new Blob([output], { type: "application/json" }), name: "donnees.json" };
  return { blob: new Blob([bom ? "\ufeff" : "", output], { type: "text/csv;charset=utf-8" }), name: "donnees.csv" };
}

function buildPage(host) {
  const state = { direction: "c2j", sep: "auto", header: true, typed: true, bom: true };
  const direction = el("select", { class: "csvjson-direction" }, [["c2j", T("c2j")], ["j2c", T("j2c")]].map(([v, l]) => el("option", { value: v }, l)));
  const sep = el("select", { class: "csvjson-sep" }, SEPARATORS.map(([v, key]) => el("option", { value: v }, T(key))));
  const input = el("textarea", { rows: "10", spellcheck: "false", class: "csvjson-input", dir: "ltr", placeholder: T("sampleCsv") });
  const output = el("textarea", { rows: "12", readonly: true, class: "csvjson-output", dir: "ltr" });
  const status = el("div", { class: "csvjson-status", "aria-live": "polite" });
  const header = checkbox(T("header"), true);
  const typed = checkbox(T("typed"), true, T("typedHint"));
  const bom = checkbox(T("bom"), true, T("bomHint"));
  for (const option of [header, typed, bom]) option.input.addEventListener("change", () => update());
  input.value = T("sampleCsv");
  const copyButton = button(T("copyResult"), () => copy(result, copyButton), true);
  const saveButton = button(t("download"), () => {
    const file = downloadable(state.direction, result, state.bom);
    download(file.blob, file.name);
  });
  let run = 0;
  let result = ""; // the engine's text: a text area's value would turn its CR LF into LF

  async function update() {
    const mine = ++run;
    Object.assign(state, { direction: direction.value, sep: sep.value, header: header.input.checked, typed: typed.input.checked, bom: bom.input.checked });
    header.node.hidden = typed.node.hidden = state.direction !== "c2j";
    bom.node.hidden = state.direction !== "j2c";
    if (input.value.length > WORKER_BYTES) replace(status, el("p", { class: "note" }, T("working")));
    try {
      const answer = await convert({ ...state, text: input.value });
      if (mine !== run) return;
      result = answer.output;
      output.value = result;
      saveButton.disabled = answer.output === "";
      replace(status, answer.output === "" ? null : stats(figures(state.direction, answer)));
    } catch (error) {
      if (mine !== run) return;
      if (!(error instanceof CsvJsonError)) throw error;
      result = "";
      output.value = "";
      saveButton.disabled = true;
      replace(status, el("p", { class: "err" }, fill(T("failed"), { message: error.message })));
    }
  }

  direction.addEventListener("change", () => {
    // The sample of the other direction replaces an untouched sample.
    if (input.value === T("sampleCsv") || input.value === T("sampleJson")) input.value = direction.value === "c2j" ? T("sampleCsv") : T("sampleJson");
    input.placeholder = direction.value === "c2j" ? T("sampleCsv") : T("sampleJson");
    update();
  });
  sep.addEventListener("change", update);
  input.addEventListener("input", update);
  host.append(
    row([field(T("direction"), direction), field(T("separator"), sep)]),
    header.node, typed.node, bom.node,
    field(t("input"), input),
    status,
    field(t("result"), output),
    row([copyButton, saveButton], true),
  );
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
