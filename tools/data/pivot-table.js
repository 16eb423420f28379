// pivot-table: groups a flat list by a row field and an optional column
// field and aggregates a value. The engine reads the whole table (a file or
// the paste area), decides each value column's decimal mark from all its
// values, excludes non-numbers (counted, never zeros) and writes the exports;
// the page orders the keys with its language's collation.
import { EngineError } from "/tools/_engine?v=1";
import { button, counted, download, el, field, filePicker, fill, LOCALE, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox } from "/tools/_text?v=1";
import { createdNow, fileBytes, TABLE_ACCEPT, tableFrame, tableJob } from "/tools/_tables?v=1";

export const FR = /* libellés */ {
  "file": "Chargez un fichier",
  "paste": "… ou collez vos données",
  "pasteHint": "La première ligne doit contenir les noms des colonnes.",
  "placeholder": "Région;Mois;Montant\nNord;Janvier;1240",
  "rowField": "Champ en ligne",
  "colField": "Champ en colonne",
  "valueField": "Valeur à agréger",
  "operation": "Opération",
  "noColumn": "Aucune — une seule colonne de valeurs",
  "noValue": "Aucune — compter les lignes",
  "sum": "Somme",
  "count": "Nombre de lignes",
  "countUnique": "Valeurs distinctes",
  "avg": "Moyenne",
  "min": "Minimum",
  "max": "Maximum",
  "median": "Médiane",
  "totals": "Afficher les totaux",
  "showEmpty": "Afficher les croisements vides",
  "showEmptyHint": "Sinon, les cellules sans données restent vides.",
  "title": "{operation} de {header}",
  "crossed": " — croisé par {column}",
  "total": "Total",
  "rowsRead": "lignes lues",
  "rowKeys": "modalités en ligne",
  "colKeys": "modalités en colonne",
  "grandTotal": "total général",
  "excludedOne": "1 ligne écartée : la valeur à agréger n'y était pas un nombre. Elle n'est pas comptée comme un zéro.",
  "excludedMany": "{count} lignes écartées : la valeur à agréger n'y était pas un nombre. Elles ne sont pas comptées comme des zéros.",
  "ambiguousComma": "Dans la colonne « {column} », des valeurs comme « 1.085 » se lisent de deux façons : le point y est lu comme séparateur des milliers (1.085 = 1085), selon l'usage de cette page. Écrivez 1085 ou 1,085 pour lever le doute.",
  "ambiguousPoint": "Dans la colonne « {column} », des valeurs comme « 1.085 » se lisent de deux façons : le point y est lu comme séparateur décimal (1.085 = 1,085), selon l'usage de cette page. Écrivez 1085 ou 1,085 pour lever le doute.",
  "empty": "Chargez ou collez un tableau pour construire le croisement.",
  "sheetLoaded": "Feuille « {name} » chargée.",
  "rowsLeftOutOne": "1 ligne au-delà de la 1 048 576e n'a pas été lue : le croisement porte sur les lignes lues.",
  "rowsLeftOutMany": "{count} lignes au-delà de la 1 048 576e n'ont pas été lues : le croisement porte sur les lignes lues.",
  "unreadable": "Fichier illisible.",
  "nothing": "Rien à exporter.",
  "downloadXlsx": "Télécharger (.xlsx)",
  "downloadCsv": "Télécharger (.csv)",
  "emptyKey": "(vide)",
  "valueKey": "Valeur",
  "sheetName": "Croisement",
  "sample": "Région;Mois;Commercial;Montant\nNord;Janvier;Claire;12 400,00\nNord;Février;Claire;9 850,50\nSud;Janvier;Youssef;15 200,00\nSud;Février;Youssef;11 300,00\nEst;Janvier;Inès;8 720,00\nEst;Février;Inès;10 050,00\nOuest;Janvier;Marc;7 480,00\nOuest;Février;Marc;9 100,00\nNord;Mars;Claire;13 050,00\nSud;Mars;Youssef;14 400,00\nNord;Mars;Claire;non communiqué"
};
const T = tr("pivot-table", FR);

export const OPERATIONS = ["sum", "count", "countUnique", "avg", "min", "max", "median"];

/** The pivot's error kind. */
export class PivotError extends EngineError {
  static labels = "pivot-table";
}

/** The engine's request: fields as column indexes (-1: none). */
export function request(settings, name) {
  return {
    name, rowField: settings.rowField, colField: settings.colField, valueField: settings.valueField, op: settings.op,
    decimalComma: new Intl.NumberFormat(NUMBER_TAG).format(1.5).includes(","), emptyKey: T("emptyKey"), valueKey: T("valueKey"),
  };
}

/** The pivot of a table ({ name, bytes }). */
export function pivot(settings, table) {
  return tableJob("orvane_data_pivot", tableFrame(request(settings, table.name), table.bytes), "json", PivotError);
}

/** The display order of keys: "(vide)" last; numeric when every other key is a number, else the language's collation. */
export function keyOrder(keys) {
  const empty = T("emptyKey");
  const numeric = keys.every((k) => k === empty || /^[+-]?\d+(?:[.,]\d+)?$/.test(k));
  const value = (k) => Number(k.replace(",", "."));
  const collator = new Intl.Collator(LOCALE, { numeric: true });
  return keys.map((_, i) => i).sort((a, b) => {
    const ea = keys[a] === empty, eb = keys[b] === empty;
    if (ea !== eb) return ea ? 1 : -1;
    return numeric ? value(keys[a]) - value(keys[b]) : collator.compare(keys[a], keys[b]);
  });
}

/** The title of the pivot. */
export function title(settings, headers) {
  const base = settings.valueField < 0 ? T("count") : fill(T("title"), { operation: T(settings.op), header: headers[settings.valueField] });
  return settings.colField < 0 ? base : base + fill(T("crossed"), { column: headers[settings.colField] });
}

/** A number as the page shows it: no decimals when integral, else two. */
export function shown(value) {
  const digits = Number.isInteger(value) ? 0 : 2;
  return new Intl.NumberFormat(NUMBER_TAG, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value).replace(/[\u202f\u00a0]/g, " ");
}

/** Field defaults: row = first column, column = second when more than two, value = last. */
export function defaults(headers) {
  return { rowField: 0, colField: headers.length > 2 ? 1 : -1, valueField: headers.length - 1 };
}

/** The table shown: { head, rows } of texts, in display order. */
export function tableOf(result, settings) {
  const rows = keyOrder(result.rowKeys), cols = keyOrder(result.colKeys);
  const cell = (v) => (v === null ? (settings.showEmpty ? "0" : "") : shown(v));
  const head = [result.headers[settings.rowField], ...cols.map((c) => result.colKeys[c]), ...(settings.totals ? [T("total")] : [])];
  const body = rows.map((r) => [result.rowKeys[r], ...cols.map((c) => cell(result.cells[r][c])), ...(settings.totals ? [cell(result.rowTotals[r])] : [])]);
  if (settings.totals) body.push([T("total"), ...cols.map((c) => cell(result.colTotals[c])), cell(result.grand)]);
  return { head, rows: body, rowOrder: rows, colOrder: cols };
}

/** The export's file: { blob, name }. */
export async function exported(settings, table, result, format) {
  const shape = tableOf(result, settings);
  const req = {
    ...request(settings, table.name), rowOrder: shape.rowOrder, colOrder: shape.colOrder, totals: settings.totals, showEmpty: settings.showEmpty,
    format, title: title(settings, result.headers), sheet: T("sheetName"), totalLabel: T("total"), created: createdNow(),
  };
  const bytes = await tableJob("orvane_data_pivot_report", tableFrame(req, table.bytes), "bytes", PivotError);
  return format === "csv"
    ? { blob: new Blob([bytes], { type: "text/csv;charset=utf-8" }), name: "tableau-croise.csv" }
    : { blob: new Blob([bytes], { type: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" }), name: "tableau-croise.xlsx" };
}

/** The notes under the pivot: excluded rows and an ambiguous value column. */
export function notes(result, settings) {
  const out = [];
  const number = new Intl.NumberFormat(NUMBER_TAG);
  if (result.excluded > 0) out.push(["warning", fill(counted(T, "excluded", result.excluded), { count: number.format(result.excluded) })]);
  if (result.ambiguous) out.push(["note", fill(T(result.decimalComma ? "ambiguousComma" : "ambiguousPoint"), { column: result.headers[settings.valueField] })]);
  return out;
}

const encoder = new TextEncoder();

function buildPage(host) {
  const settings = { rowField: 0, colField: 1, valueField: 3, op: "sum", totals: true, showEmpty: false };
  let table = null; // { name, bytes } of the file, or of the paste area
  let headers = [];
  let last = null;
  const paste = el("textarea", { rows: "8", spellcheck: "false", placeholder: T("placeholder"), class: "pivot-input" });
  paste.value = T("sample");
  const loadNote = el("div", { class: "pivot-load", "aria-live": "polite" });
  const selects = Object.fromEntries(["rowField", "colField", "valueField", "op"].map((k) => [k, el("select", { class: "pivot-" + k })]));
  selects.op.replaceChildren(...OPERATIONS.map((op) => el("option", { value: op }, T(op))));
  const totals = checkbox(T("totals"), true);
  const showEmpty = checkbox(T("showEmpty"), false, T("showEmptyHint"));
  const result = el("div", { class: "pivot-result", "aria-live": "polite" });
  let run = 0;

  function fillFields() {
    const options = (withNone) => [...(withNone ? [el("option", { value: "-1" }, withNone)] : []), ...headers.map((h, i) => el("option", { value: String(i) }, h))];
    const valid = (v, none) => (none && v === -1) || (v >= 0 && v < headers.length);
    const d = defaults(headers);
    if (!valid(settings.rowField, false)) settings.rowField = d.rowField;
    if (!valid(settings.colField, true)) settings.colField = d.colField;
    if (!valid(settings.valueField, true)) settings.valueField = d.valueField;
    selects.rowField.replaceChildren(...options(null));
    selects.colField.replaceChildren(...options(T("noColumn")));
    selects.valueField.replaceChildren(...options(T("noValue")));
    for (const k of ["rowField", "colField", "valueField", "op"]) selects[k].value = String(settings[k]);
  }

  async function rebuild() {
    const mine = ++run;
    if (table === null) {
      replace(result, el("p", { class: "note" }, T("empty")));
      return;
    }
    try {
      const answer = await pivot(settings, table);
      if (mine !== run) return;
      if (answer.rowsRead === 0) {
        last = null;
        replace(result, el("p", { class: "note" }, T("empty")));
        return;
      }
      last = answer;
      const shape = tableOf(answer, settings);
      const number = new Intl.NumberFormat(NUMBER_TAG);
      replace(result,
        el("h3", { class: "pivot-title" }, title(settings, answer.headers)),
        stats([[number.format(answer.rowsRead), T("rowsRead")], [number.format(answer.rowKeys.length), T("rowKeys")], [number.format(answer.colKeys.length), T("colKeys")], [answer.grand === null ? "—" : shown(answer.grand), T("grandTotal")]]),
        ...notes(answer, settings).map(([kind, text]) => el("p", { class: kind }, text)),
        el("div", { class: "pivot-scroll" }, el("table", { class: "pivot-table" }, [
          el("thead", null, el("tr", null, shape.head.map((h) => el("th", null, h)))),
          el("tbody", null, shape.rows.map((cells) => el("tr", null, cells.map((c, i) => el(i === 0 ? "th" : "td", null, c))))),
        ])),
        row([button(T("downloadXlsx"), () => save("xlsx")), button(T("downloadCsv"), () => save("csv"), true)], true),
      );
    } catch (error) {
      if (mine !== run) return;
      if (!(error instanceof EngineError)) throw error;
      last = null;
      replace(result, el("p", { class: "err" }, error.code === "internal" ? T("unreadable") : error.message));
    }
  }

  async function save(format) {
    if (last === null || table === null) {
      replace(loadNote, el("p", { class: "err" }, T("nothing")));
      return;
    }
    const file = await exported(settings, table, last, format);
    download(file.blob, file.name);
  }

  async function take(next) {
    table = next;
    try {
      const info = await tableJob("orvane_data_table_info", tableFrame({ name: next.name }, next.bytes), "json", PivotError);
      headers = info.headers;
      const lines = [];
      if (info.sheetName) lines.push(el("p", { class: "note" }, fill(T("sheetLoaded"), { name: info.sheetName })));
      if (info.rowsLeftOut > 0) lines.push(el("p", { class: "warning" }, fill(counted(T, "rowsLeftOut", info.rowsLeftOut), { count: new Intl.NumberFormat(NUMBER_TAG).format(info.rowsLeftOut) })));
      replace(loadNote, ...lines);
    } catch (error) {
      if (!(error instanceof EngineError)) throw error;
      table = null;
      headers = [];
      replace(loadNote, el("p", { class: "err" }, error.code === "internal" ? T("unreadable") : error.message));
    }
    fillFields();
    await rebuild();
  }

  const fromPaste = () => take(paste.value.trim() === "" ? null : { name: "collage.csv", bytes: encoder.encode(paste.value) });
  const picker = filePicker(TABLE_ACCEPT, async (files) => {
    const bytes = await fileBytes(files[0]);
    await take({ name: files[0].name, bytes });
  });
  for (const k of ["rowField", "colField", "valueField"]) selects[k].addEventListener("change", () => { settings[k] = Number(selects[k].value); rebuild(); });
  selects.op.addEventListener("change", () => { settings.op = selects.op.value; rebuild(); });
  totals.input.addEventListener("change", () => { settings.totals = totals.input.checked; rebuild(); });
  showEmpty.input.addEventListener("change", () => { settings.showEmpty = showEmpty.input.checked; rebuild(); });
  paste.addEventListener("input", fromPaste);
  host.append(
    field(T("file"), picker), loadNote,
    field(T("paste"), paste, T("pasteHint")),
    row([field(T("rowField"), selects.rowField), field(T("colField"), selects.colField), field(T("valueField"), selects.valueField), field(T("operation"), selects.op)]),
    totals.node, showEmpty.node,
    result,
  );
  if (!table) fromPaste();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
