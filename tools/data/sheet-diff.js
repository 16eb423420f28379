// sheet-diff: compares two versions of a table (first sheet of a workbook,
// or CSV) cell by cell. The engine reads both files whole, in a worker,
// pairs rows by a key column or by position, and writes the report.
import { EngineError } from "/tools/_engine?v=1";
import { button, counted, download, el, field, filePicker, fill, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox } from "/tools/_text?v=1";
import { createdNow, fileBytes, TABLE_ACCEPT, tableFrame, tableJob } from "/tools/_tables?v=1";

export const FR = /* libellés */ {
  "fileA": "Fichier A (version de référence)",
  "fileB": "Fichier B (version à comparer)",
  "mode": "Mode de comparaison",
  "modeKey": "Associer les lignes par une colonne clé (recommandé)",
  "modePos": "Comparer position par position",
  "keyColumn": "Colonne clé",
  "header": "La première ligne contient les noms des colonnes",
  "trim": "Ignorer les espaces au début et à la fin",
  "numbers": "Comparer les nombres selon leur valeur",
  "numbersHint": "Ainsi, « 1.50 » et « 1,5 » sont identiques.",
  "compare": "Comparer",
  "working": "Comparaison en cours…",
  "sheetLoaded": "Feuille « {name} » chargée.",
  "rowsLeftOutOne": "1 ligne au-delà de la 1 048 576e n'a pas été lue : les résultats portent sur les lignes lues.",
  "rowsLeftOutMany": "{count} lignes au-delà de la 1 048 576e n'ont pas été lues : les résultats portent sur les lignes lues.",
  "unreadable": "Fichier illisible.",
  "changedCells": "cellules modifiées",
  "addedRows": "lignes ajoutées",
  "removedRows": "lignes supprimées",
  "duplicateRows": "lignes en double dans B",
  "differentColumns": "colonnes différentes",
  "same": "Les deux fichiers contiennent exactement les mêmes valeurs selon les options sélectionnées. La mise en forme n’a pas été comparée.",
  "columnsLine": "Colonnes : {added} — {addedNames}. {removed} — {removedNames}.",
  "none": "aucune",
  "key": "Clé",
  "column": "Colonne",
  "beforeA": "Avant (A)",
  "afterB": "Après (B)",
  "moreDiffs": "{count} différences supplémentaires ne sont pas affichées ici afin de préserver la lisibilité ; le rapport téléchargé les contient toutes.",
  "removedTitle": "Lignes présentes uniquement dans A (supprimées)",
  "addedTitle": "Lignes présentes uniquement dans B (ajoutées)",
  "duplicatesTitle": "Lignes en double dans B, sous une clé que A contient déjà",
  "moreRows": "{count} lignes supplémentaires figurent dans le rapport téléchargé.",
  "downloadXlsx": "Télécharger le rapport (.xlsx)",
  "downloadCsv": "Télécharger le rapport (.csv)",
  "rowWord": "ligne",
  "addedWord": "ajoutées",
  "removedWord": "supprimées",
  "reportType": "Nature",
  "reportKey": "Clé",
  "reportColumn": "Colonne",
  "reportA": "Valeur dans A",
  "reportB": "Valeur dans B",
  "changedCell": "Cellule modifiée",
  "removedRow": "Ligne supprimée",
  "addedRow": "Ligne ajoutée",
  "duplicateRow": "Ligne en double dans B",
  "removedColumn": "Colonne supprimée",
  "addedColumn": "Colonne ajoutée",
  "present": "présent",
  "absent": "absent",
  "reportTitle": "Rapport de comparaison",
  "reportSheet": "Différences"
};
const T = tr("sheet-diff", FR);

/** The comparison's error kind: its engine messages are translated in this module's section. */
export class SheetDiffError extends EngineError {
  static labels = "sheet-diff";
}

/** The engine's request for the page's settings. */
export function request(settings, names) {
  return {
    nameA: names[0], nameB: names[1], mode: settings.mode, key: settings.key,
    header: settings.header, trim: settings.trim, numbers: settings.numbers, rowWord: T("rowWord"),
  };
}

/** The report's words in the page's language. */
export function reportWords() {
  return {
    columns: [T("reportType"), T("reportKey"), T("reportColumn"), T("reportA"), T("reportB")],
    changed: T("changedCell"), removed: T("removedRow"), added: T("addedRow"), duplicate: T("duplicateRow"),
    colRemoved: T("removedColumn"), colAdded: T("addedColumn"), present: T("present"), absent: T("absent"),
  };
}

/** What a file gives the form: { headers, letters, rows, sheetName, rowsLeftOut }. */
export function inspect(file) {
  return tableJob("orvane_data_table_info", tableFrame({ name: file.name }, file.bytes), "json", SheetDiffError);
}

/** The comparison of the two loaded files (objects { name, bytes }). */
export function compare(settings, a, b) {
  return tableJob("orvane_data_compare", tableFrame(request(settings, [a.name, b.name]), a.bytes, b.bytes), "json", SheetDiffError);
}

/** The report's file: { blob, name }. */
export async function report(settings, a, b, format) {
  const req = { ...request(settings, [a.name, b.name]), format, words: reportWords(), title: T("reportTitle"), sheet: T("reportSheet"), created: createdNow() };
  const bytes = await tableJob("orvane_data_compare_report", tableFrame(req, a.bytes, b.bytes), "bytes", SheetDiffError);
  return format === "csv"
    ? { blob: new Blob([bytes], { type: "text/csv;charset=utf-8" }), name: "comparaison-tableurs.csv" }
    : { blob: new Blob([bytes], { type: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" }), name: "comparaison-tableurs.xlsx" };
}

/** The figures of a comparison, as [value, label] pairs. */
export function figures(result) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  const c = result.counts;
  const pairs = [[c.diffs, T("changedCells")], [c.added, T("addedRows")], [c.removed, T("removedRows")]];
  if (c.duplicates > 0) pairs.push([c.duplicates, T("duplicateRows")]);
  pairs.push([c.columns, T("differentColumns")]);
  return pairs.map(([v, l]) => [number.format(v), l]);
}

/** Whether anything differs. */
export function differs(result) {
  return Object.values(result.counts).some((count) => count > 0);
}

/** The sentence on the columns that appeared or vanished, or null. */
export function columnsLine(result) {
  if (result.counts.columns === 0) return null;
  const names = (list) => (list.length ? list.join(", ") : T("none"));
  return fill(T("columnsLine"), { added: T("addedWord"), addedNames: names(result.colsAdded), removed: T("removedWord"), removedNames: names(result.colsRemoved) });
}

function table(head, rows) {
  return el("table", { class: "diff-table" }, [
    el("thead", null, el("tr", null, head.map((h) => el("th", null, h)))),
    el("tbody", null, rows.map((cells) => el("tr", null, cells.map((c) => el("td", null, c))))),
  ]);
}

function rowList(title, rows, count) {
  if (count === 0) return null;
  const number = new Intl.NumberFormat(NUMBER_TAG);
  return el("section", { class: "diff-rows" }, [
    el("h3", null, title),
    el("ul", null, rows.map((r) => el("li", null, [el("strong", null, r.key), " — ", r.line]))),
    count > rows.length ? el("p", { class: "note" }, fill(T("moreRows"), { count: number.format(count - rows.length) })) : null,
  ]);
}

/** The result block's children for a comparison. */
export function resultNodes(result) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  if (!differs(result)) return [stats(figures(result)), el("p", { class: "result-lead diff-same" }, T("same"))];
  const nodes = [stats(figures(result))];
  const cols = columnsLine(result);
  if (cols) nodes.push(el("p", { class: "warning" }, cols));
  if (result.diffs.length > 0) {
    nodes.push(table([T("key"), T("column"), T("beforeA"), T("afterB")], result.diffs.map((d) => [d.key, d.column, d.before, d.after])));
    if (result.counts.diffs > result.diffs.length) nodes.push(el("p", { class: "note" }, fill(T("moreDiffs"), { count: number.format(result.counts.diffs - result.diffs.length) })));
  }
  nodes.push(rowList(T("removedTitle"), result.removed, result.counts.removed));
  nodes.push(rowList(T("addedTitle"), result.added, result.counts.added));
  nodes.push(rowList(T("duplicatesTitle"), result.duplicates, result.counts.duplicates));
  return nodes;
}

function loadNotes(info) {
  const notes = [];
  if (info.sheetName) notes.push(el("p", { class: "note" }, fill(T("sheetLoaded"), { name: info.sheetName })));
  if (info.rowsLeftOut > 0) notes.push(el("p", { class: "warning" }, fill(counted(T, "rowsLeftOut", info.rowsLeftOut), { count: new Intl.NumberFormat(NUMBER_TAG).format(info.rowsLeftOut) })));
  return notes;
}

function buildPage(host) {
  const files = [null, null];
  const infos = [null, null];
  const notes = [el("div", { class: "diff-notes", "aria-live": "polite" }), el("div", { class: "diff-notes", "aria-live": "polite" })];
  const mode = el("select", { class: "diff-mode" }, [["key", T("modeKey")], ["pos", T("modePos")]].map(([v, l]) => el("option", { value: v }, l)));
  const key = el("select", { class: "diff-key", disabled: true });
  const header = checkbox(T("header"), true);
  const trim = checkbox(T("trim"), true);
  const numbers = checkbox(T("numbers"), true, T("numbersHint"));
  const result = el("div", { class: "diff-result", "aria-live": "polite" });
  const go = button(T("compare"), () => run());
  go.disabled = true;
  const settings = () => ({ mode: mode.value, key: Number(key.value || 0), header: header.input.checked, trim: trim.input.checked, numbers: numbers.input.checked });

  function refreshKey() {
    const info = infos[0];
    const names = info ? (header.input.checked ? info.headers : info.letters) : [];
    const chosen = key.value;
    key.replaceChildren(...names.map((name, i) => el("option", { value: String(i) }, name)));
    if (chosen !== "" && Number(chosen) < names.length) key.value = chosen;
    key.disabled = mode.value === "pos" || names.length === 0;
    go.disabled = !(files[0] && files[1]);
  }

  async function load(side, list) {
    const file = list[0];
    files[side] = null;
    infos[side] = null;
    refreshKey();
    try {
      const loaded = { name: file.name, bytes: await fileBytes(file) };
      infos[side] = await inspect({ name: loaded.name, bytes: loaded.bytes.slice() });
      files[side] = loaded;
      replace(notes[side], ...loadNotes(infos[side]));
    } catch (error) {
      if (!(error instanceof EngineError)) throw error;
      replace(notes[side], el("p", { class: "err" }, error.code === "internal" ? T("unreadable") : error.message));
    }
    refreshKey();
  }

  async function downloadReport(format) {
    const file = await report(settings(), files[0], files[1], format);
    download(file.blob, file.name);
  }

  async function run() {
    if (!(files[0] && files[1])) return;
    go.disabled = true;
    replace(result, el("p", { class: "note" }, T("working")));
    try {
      const answer = await compare(settings(), files[0], files[1]);
      const nodes = resultNodes(answer);
      if (differs(answer)) nodes.push(row([button(T("downloadXlsx"), () => downloadReport("xlsx")), button(T("downloadCsv"), () => downloadReport("csv"), true)], true));
      replace(result, ...nodes);
    } catch (error) {
      if (!(error instanceof SheetDiffError) || error.code === "internal") throw error;
      replace(result, el("p", { class: "err" }, error.message));
    } finally {
      go.disabled = false;
    }
  }

  mode.addEventListener("change", refreshKey);
  header.input.addEventListener("change", refreshKey);
  host.append(
    row([field(T("fileA"), filePicker(TABLE_ACCEPT, (list) => load(0, list))), field(T("fileB"), filePicker(TABLE_ACCEPT, (list) => load(1, list)))]),
    row([notes[0], notes[1]]),
    row([field(T("mode"), mode), field(T("keyColumn"), key)]),
    header.node, trim.node, numbers.node,
    row([go], true),
    result,
  );
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
