// sheet-editor: a spreadsheet in the page. The grid of typed texts lives in
// the data engine (_sheet's SheetModel); the page shows only the rows on
// screen, commits a cell when it is left, and the engine re-evaluates what
// depends on it. Files: .xlsx (first sheet) and .csv (encoding detected) in,
// a clean .xlsx (formulas in the file format's syntax with their values) or
// a .csv for continental spreadsheets out.
import { LOCALE, button, counted, download, el, field, fill, filePicker, humanSize, replace, root, row, stats, tr } from "/tools/_ui?v=1";
import { FUNCTIONS, SheetModel, clockOf, headerLetters } from "/tools/_sheet?v=1";

export const FR = /* libellés */ {
  "limitsTitle": "Ce que cet outil fait, et ne fait pas.",
  "limitsLead": "Il lit et écrit de véritables fichiers .xlsx : valeurs, formules, largeurs de colonnes et formats numériques.",
  "limitSingleSheet": "une seule feuille par classeur à l'enregistrement",
  "limitNoRichFeatures": "aucun graphique, aucune mise en forme conditionnelle, aucune macro",
  "limitNoCrossSheet": "pas de référence entre feuilles ni de plage nommée",
  "limitNoDynamicArrays": "pas de formule matricielle dynamique",
  "limitNoFormattingRoundTrip": "la mise en forme d'un fichier importé n'est pas conservée à l'enregistrement",
  "limitsAdvice": "Conséquence pratique : n’écrasez pas votre fichier d’origine. L’enregistrement crée un nouveau classeur propre, dépourvu des fonctions que cet outil ne sait pas relire.",
  "sheetName": "Nom de la feuille",
  "columnFormat": "Format de la colonne sélectionnée",
  "columnFormatHint": "Format appliqué à toute la colonne et au fichier enregistré.",
  "boldFirstRow": "Première ligne en gras (en-tête)",
  "formatAuto": "Automatique",
  "formatInt": "Nombre entier",
  "formatNum2": "Nombre à 2 décimales",
  "formatMoney": "Montant en euros",
  "formatPct": "Pourcentage",
  "formatDate": "Date",
  "formatText": "Texte",
  "formulaPlaceholder": "Valeur ou formule, par exemple =SOMME(B2:B20)",
  "formulaLabel": "Contenu de la cellule sélectionnée",
  "cellLabel": "Cellule {ref}",
  "gridLabel": "Grille de la feuille",
  "saveXlsx": "Enregistrer en .xlsx",
  "saveCsv": "Enregistrer en .csv",
  "addRows": "Ajouter 20 lignes",
  "clearAll": "Tout effacer",
  "functionsCount": "{count} fonctions reconnues",
  "functionsNote": "Les noms français et anglais conduisent à la même fonction. Le séparateur d’arguments accepte le point-virgule et la virgule : une formule copiée depuis un fichier français est évaluée sans réécriture.",
  "filledOne": "cellule remplie",
  "filledMany": "cellules remplies",
  "formulaOne": "formule",
  "formulaMany": "formules",
  "rowOne": "ligne",
  "rowMany": "lignes",
  "errorOne": "erreur",
  "errorMany": "erreurs",
  "errorsWarning": "Certaines cellules affichent une erreur de calcul. Elles sont enregistrées telles quelles ; corrigez-les avant de diffuser le fichier.",
  "reading": "Lecture du fichier…",
  "unreadable": "Fichier illisible.",
  "otherSheets": "Ce classeur contient {count} feuilles ; seule la première (« {name} ») est ouverte ici. Les autres ne sont pas modifiées et le fichier d’origine reste intact.",
  "columnsNotLoadedOne": "Une colonne au-delà de P n’est pas ouverte ici : elle ne sera pas dans le fichier enregistré. Le fichier d’origine reste intact.",
  "columnsNotLoadedMany": "{count} colonnes au-delà de P ne sont pas ouvertes ici : elles ne seront pas dans le fichier enregistré. Le fichier d’origine reste intact.",
  "fileSize": "taille du fichier",
  "rowsWritten": "lignes écrites",
  "colsWritten": "colonnes écrites",
  "defaultSheetName": "Feuille1",
  "defaultFileName": "classeur",
  "valueTrue": "VRAI",
  "valueFalse": "FAUX",
  "demoItem": "Poste",
  "demoQuantity": "Quantité",
  "demoUnitPrice": "Prix unitaire",
  "demoTotal": "Total HT",
  "demoDevelopment": "Développement",
  "demoHosting": "Hébergement annuel",
  "demoMaintenance": "Maintenance",
  "demoSumFormula": "=SOMME(D2:D4)",
  "demoVat": "TVA 20 %",
  "demoVatFormula": "=D5*0,2",
  "demoTotalTtc": "Total TTC"
};

export const COLUMNS = 16;
export const START_ROWS = 60;
const FORMATS = ["auto", "int", "num2", "money", "pct", "date", "text"];
const FORMAT_LABELS = { auto: "formatAuto", int: "formatInt", num2: "formatNum2", money: "formatMoney", pct: "formatPct", date: "formatDate", text: "formatText" };
export const LIMIT_KEYS = ["limitSingleSheet", "limitNoRichFeatures", "limitNoCrossSheet", "limitNoDynamicArrays", "limitNoFormattingRoundTrip"];
const ACCEPT = ".xlsx,.csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet,text/csv";
const XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const ROW_HEIGHT = 30; // pixels of a grid row
const OVERSCAN = 8; // rows rendered beyond each edge of the view

/** The demonstration table (typed texts), its column formats and bold header. */
export function demoTable(T) {
  const raw = Array.from({ length: START_ROWS }, () => Array(COLUMNS).fill(""));
  const put = (r, values) => values.forEach((v, c) => (raw[r][c] = v));
  put(0, [T("demoItem"), T("demoQuantity"), T("demoUnitPrice"), T("demoTotal")]);
  put(1, [T("demoDevelopment"), "12", "480", "=B2*C2"]);
  put(2, [T("demoHosting"), "1", "3000", "=B3*C3"]);
  put(3, [T("demoMaintenance"), "6", "250", "=B4*C4"]);
  put(4, ["", "", T("demoTotal"), T("demoSumFormula")]);
  put(5, ["", "", T("demoVat"), T("demoVatFormula")]);
  put(6, ["", "", T("demoTotalTtc"), "=D5+D6"]);
  const formats = Array(COLUMNS).fill("auto");
  formats[2] = formats[3] = "money";
  return { raw, formats, bold: true };
}

/** The name of an opened file without its last extension, cut to 60 characters (the default when empty). */
export function fileStem(name, fallback) {
  const base = String(name ?? "").replace(/^.*[\\/]/, "");
  const dot = base.lastIndexOf(".");
  const stem = Array.from(dot >= 0 ? base.slice(0, dot) : base).slice(0, 60).join("");
  return stem.trim() === "" ? fallback : stem;
}

/** Column width in pixels from a workbook width in characters (0: the default). */
export function columnPixels(width) {
  return width > 0 ? Math.min(320, Math.max(72, width * 7.5)) : 108;
}

/** The figures after an evaluation, as [value, label] pairs, and whether errors warrant the warning. */
export function figurePairs(figures, T) {
  return [
    [figures.filled, counted(T, "filled", figures.filled)],
    [figures.formulas, counted(T, "formula", figures.formulas)],
    [figures.rows, counted(T, "row", figures.rows)],
    [figures.errors, counted(T, "error", figures.errors)],
  ];
}

const pageRtl = () => document.documentElement.dir === "rtl";

// The _ooxml labels the engine writes with (the default sheet name), in the page's language.
function ooxmlLabels() {
  const T = tr("_ooxml");
  return Object.hasOwn(T, "defaultSheet") ? { defaultSheet: T("defaultSheet") } : {};
}

function buildEditor(host) {
  const T = tr("sheet-editor", FR);
  const letters = headerLetters(COLUMNS);
  const state = {
    model: null,
    formats: Array(COLUMNS).fill("auto"),
    widths: Array(COLUMNS).fill(0),
    bold: false,
    sheetName: "",
    fileName: T("defaultFileName"),
    selected: { r: 0, c: 0 },
    figures: null,
    notices: [], // messages of the last opening
  };

  // ---- the limits note ---------------------------------------------------------
  const limits = el("div", { class: "note sheet-limits" }, [
    el("strong", null, T("limitsTitle")),
    " ",
    T("limitsLead"),
    " ",
    LIMIT_KEYS.map((key) => T(key)).join(" ; ") + ".",
    el("br"),
    T("limitsAdvice"),
  ]);

  // ---- settings ------------------------------------------------------------------
  const sheetName = el("input", { type: "text", maxlength: "31", autocomplete: "off" });
  const format = el("select", null, FORMATS.map((f) => el("option", { value: f }, T(FORMAT_LABELS[f]))));
  const bold = el("input", { type: "checkbox" });
  const boldLabel = el("label", { class: "sheet-bold" }, [bold, " ", T("boldFirstRow")]);

  // ---- formula bar -------------------------------------------------------------------
  const reference = el("span", { class: "sheet-ref", "aria-live": "polite" }, "A1");
  reference.style.minWidth = "3.5em";
  reference.style.fontWeight = "600";
  const formula = el("input", { type: "text", class: "sheet-formula", placeholder: T("formulaPlaceholder"), "aria-label": T("formulaLabel"), autocomplete: "off", spellcheck: "false" });
  formula.style.flex = "1";
  const formulaBar = el("div", { class: "row tight sheet-formula-bar" }, [reference, formula]);
  formulaBar.style.alignItems = "center";
  formulaBar.style.gap = "10px";

  // ---- the grid: a scrolling box with the rows on screen only -------------------------
  const scroller = el("div", { class: "sheet-grid", role: "group", "aria-label": T("gridLabel") });
  Object.assign(scroller.style, { overflow: "auto", maxHeight: "min(560px, 70vh)", border: "1px solid var(--line, #d4d4d8)", borderRadius: "8px", position: "relative" });
  const table = el("table");
  Object.assign(table.style, { borderCollapse: "separate", borderSpacing: "0", tableLayout: "fixed" });
  const colgroup = el("colgroup");
  const headRow = el("tr");
  const corner = el("th");
  const tbody = el("tbody");
  table.append(colgroup, el("thead", null, headRow), tbody);
  scroller.append(table);

  const stickyHead = (th) => Object.assign(th.style, { position: "sticky", top: "0", zIndex: "2", background: "var(--surface, #f4f4f5)", height: ROW_HEIGHT + "px", fontWeight: "600", cursor: "pointer" });
  stickyHead(corner);
  corner.style.insetInlineStart = "0";
  corner.style.zIndex = "3";
  const columnHeads = letters.map((letter, c) => {
    const th = el("th", { scope: "col", on: { click: () => focusCell(0, c) } }, letter);
    stickyHead(th);
    return th;
  });
  headRow.append(corner, ...columnHeads);

  function layoutColumns() {
    colgroup.replaceChildren(el("col"), ...state.widths.map(() => el("col")));
    colgroup.children[0].style.width = "48px";
    state.widths.forEach((w, c) => (colgroup.children[c + 1].style.width = columnPixels(w) + "px"));
    table.style.width = 48 + state.widths.reduce((sum, w) => sum + columnPixels(w), 0) + "px";
  }

  // Rendered rows by index: { tr, head, inputs }.
  const rendered = new Map();
  const spacerTop = el("tr", { "aria-hidden": "true" });
  const spacerBottom = el("tr", { "aria-hidden": "true" });
  let drafts = new Map(); // "r,c" → text typed and not yet committed

  function cellInput(r, c) {
    const input = el("input", { type: "text", "aria-label": fill(T("cellLabel"), { ref: letters[c] + (r + 1) }), autocomplete: "off", spellcheck: "false" });
    Object.assign(input.style, { width: "100%", boxSizing: "border-box", height: ROW_HEIGHT + "px", border: "0", borderInlineEnd: "1px solid var(--line, #e4e4e7)", borderBottom: "1px solid var(--line, #e4e4e7)", borderRadius: "0", padding: "0 6px", background: "transparent", font: "inherit" });
    input.dataset.r = r;
    input.dataset.c = c;
    return input;
  }

  function makeRow(r) {
    const head = el("th", { scope: "row" }, String(r + 1));
    Object.assign(head.style, { position: "sticky", insetInlineStart: "0", zIndex: "1", background: "var(--surface, #f4f4f5)", fontWeight: "500", height: ROW_HEIGHT + "px", padding: "0 6px" });
    const inputs = [];
    const tr = el("tr", null, [head]);
    for (let c = 0; c < COLUMNS; c++) {
      const input = cellInput(r, c);
      inputs.push(input);
      const td = el("td", null, input);
      td.style.padding = "0";
      tr.append(td);
    }
    return { tr, head, inputs };
  }

  let lastRange = null;
  let painting = false;
  let paintAgain = false;

  // Paints the rows on screen (and a margin). Rows that stay are never moved
  // in the document (moving a focused field would take its focus away): rows
  // leaving the range are removed and new ones inserted in their place.
  function paint(force = false) {
    if (painting) {
      paintAgain = true; // a commit from a field leaving the document: once this paint is done
      return;
    }
    painting = true;
    try {
      const model = state.model;
      const total = model.rows;
      const first = Math.max(0, Math.floor(scroller.scrollTop / ROW_HEIGHT) - OVERSCAN);
      const visible = Math.ceil((scroller.clientHeight || 560) / ROW_HEIGHT);
      const last = Math.min(total, first + visible + 2 * OVERSCAN);
      if (!force && lastRange && lastRange[0] === first && lastRange[1] === last && lastRange[2] === total) return;
      lastRange = [first, last, total];
      const cells = model.view(first, last, state.formats);
      if (!spacerTop.isConnected) tbody.replaceChildren(spacerTop, spacerBottom);
      for (const [r, entry] of rendered) {
        if (r < first || r >= last) {
          rendered.delete(r);
          entry.tr.remove();
        }
      }
      let next = null; // the row element the next new row goes before
      for (let r = last - 1; r >= first; r--) {
        let entry = rendered.get(r);
        if (!entry) {
          rendered.set(r, (entry = makeRow(r)));
          tbody.insertBefore(entry.tr, next ?? spacerBottom);
        }
        next = entry.tr;
        cells[r - first].forEach(([rawText, shownText, kind], c) => paintCell(entry.inputs[c], r, c, rawText, shownText, kind));
      }
      spacerTop.style.height = first * ROW_HEIGHT + "px";
      spacerBottom.style.height = (total - last) * ROW_HEIGHT + "px";
      paintSelection();
    } finally {
      painting = false;
    }
    if (paintAgain) {
      paintAgain = false;
      paint(true);
    }
  }

  function paintCell(input, r, c, rawText, shown, kind) {
    input.dataset.raw = rawText;
    const key = r + "," + c;
    if (input === document.activeElement) return; // being edited: keeps what is typed
    input.value = drafts.has(key) ? drafts.get(key) : kind === "b" ? (shown === "VRAI" ? T("valueTrue") : T("valueFalse")) : shown;
    // Numbers read left to right on every page (so "€" stays after them) and sit at the page's end side.
    const numeric = kind === "n" && state.formats[c] !== "text";
    input.dir = numeric ? "ltr" : "auto";
    input.style.textAlign = numeric ? (pageRtl() ? "left" : "right") : pageRtl() ? "right" : "left";
    input.style.color = kind === "e" ? "var(--danger, #b91c1c)" : "";
    input.style.fontWeight = state.bold && r === 0 ? "700" : "";
    input.dataset.kind = kind;
  }

  function paintSelection() {
    const { r: sr, c: sc } = state.selected;
    columnHeads.forEach((th, c) => (th.style.background = c === sc ? "var(--accent-soft, #dbeafe)" : "var(--surface, #f4f4f5)"));
    for (const [r, { head, inputs }] of rendered) {
      head.style.background = r === sr ? "var(--accent-soft, #dbeafe)" : "var(--surface, #f4f4f5)";
      inputs.forEach((input, c) => {
        input.style.background = r === sr && c === sc ? "" : r === sr || c === sc ? "color-mix(in srgb, var(--accent-soft, #dbeafe) 45%, transparent)" : "transparent";
      });
    }
  }

  // ---- selection, editing, committing ---------------------------------------------------
  function rawOf(r, c) {
    const entry = rendered.get(r);
    if (entry) return entry.inputs[c].dataset.raw ?? "";
    return state.model.view(r, r + 1, state.formats)[0]?.[c]?.[0] ?? "";
  }

  function select(r, c) {
    state.selected = { r, c };
    reference.textContent = letters[c] + (r + 1);
    const key = r + "," + c;
    formula.value = drafts.has(key) ? drafts.get(key) : rawOf(r, c);
    format.value = state.formats[c];
    paintSelection();
  }

  function commit(r, c, text) {
    const key = r + "," + c;
    drafts.delete(key);
    if (text === rawOf(r, c)) return false;
    const answer = state.model.set(r, c, text, clockOf());
    state.figures = answer.figures;
    paint(true);
    showInfo();
    return true;
  }

  // Brings row r on screen and focuses its cell in column c.
  function focusCell(r, c) {
    const top = r * ROW_HEIGHT;
    const headHeight = ROW_HEIGHT;
    if (top < scroller.scrollTop) scroller.scrollTop = top;
    else if (top + ROW_HEIGHT > scroller.scrollTop + scroller.clientHeight - headHeight) scroller.scrollTop = top - scroller.clientHeight + 2 * ROW_HEIGHT;
    paint();
    const entry = rendered.get(r);
    if (entry) entry.inputs[c].focus();
    else select(r, c);
  }

  function addRows(count) {
    state.figures = state.model.addRows(count);
    paint(true);
    showInfo();
  }

  tbody.addEventListener("focusin", (event) => {
    const input = event.target;
    if (!(input instanceof HTMLInputElement) || input.dataset.r === undefined) return;
    const r = Number(input.dataset.r), c = Number(input.dataset.c);
    const key = r + "," + c;
    input.value = drafts.has(key) ? drafts.get(key) : input.dataset.raw ?? "";
    input.dir = "auto";
    input.style.textAlign = pageRtl() ? "right" : "left";
    select(r, c);
  });
  tbody.addEventListener("input", (event) => {
    const input = event.target;
    if (input.dataset.r === undefined) return;
    drafts.set(input.dataset.r + "," + input.dataset.c, input.value);
    formula.value = input.value;
  });
  tbody.addEventListener("focusout", (event) => {
    const input = event.target;
    if (input.dataset.r === undefined) return;
    const r = Number(input.dataset.r), c = Number(input.dataset.c);
    const key = r + "," + c;
    if (drafts.has(key)) commit(r, c, drafts.get(key));
    else paint(true);
  });
  tbody.addEventListener("keydown", (event) => {
    const input = event.target;
    if (input.dataset.r === undefined) return;
    const r = Number(input.dataset.r), c = Number(input.dataset.c);
    if (event.key === "Escape") {
      drafts.delete(r + "," + c);
      input.value = input.dataset.raw ?? "";
      formula.value = input.value;
      input.blur();
      event.preventDefault();
    } else if (event.key === "Enter") {
      event.preventDefault();
      moveDown(r, c, input.value);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const next = event.key === "ArrowDown" ? Math.min(state.model.rows - 1, r + 1) : Math.max(0, r - 1);
      focusCell(next, c);
    }
  });

  // Enter: commit, ten more rows on the last row, then the cell below.
  function moveDown(r, c, text) {
    commit(r, c, text);
    if (r === state.model.rows - 1) addRows(10);
    focusCell(Math.min(state.model.rows - 1, r + 1), c);
  }

  formula.addEventListener("input", () => {
    const { r, c } = state.selected;
    drafts.set(r + "," + c, formula.value);
    const entry = rendered.get(r);
    if (entry && entry.inputs[c] !== document.activeElement) entry.inputs[c].value = formula.value;
  });
  formula.addEventListener("change", () => commit(state.selected.r, state.selected.c, formula.value));
  formula.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    const { r, c } = state.selected;
    moveDown(r, c, formula.value);
  });

  scroller.addEventListener("scroll", () => paint());

  format.addEventListener("change", () => {
    state.formats[state.selected.c] = format.value;
    paint(true);
  });
  bold.addEventListener("change", () => {
    state.bold = bold.checked;
    paint(true);
  });
  sheetName.addEventListener("input", () => {
    state.sheetName = Array.from(sheetName.value).slice(0, 31).join("");
  });

  // ---- information area and help -------------------------------------------------------------
  const info = el("div", { class: "sheet-info", "aria-live": "polite" });
  const saved = el("div", { class: "sheet-saved" });

  function showInfo(extra = []) {
    const f = state.figures;
    replace(
      info,
      ...state.notices.map((text) => el("p", { class: "err" }, text)),
      ...extra,
      f && stats(figurePairs(f, T)),
      f && f.errors > 0 && el("p", { class: "warning" }, T("errorsWarning")),
    );
  }

  const help = el("details", { class: "sheet-help" }, [
    el("summary", null, fill(T("functionsCount"), { count: FUNCTIONS.length })),
    el("p", null, FUNCTIONS.join(" · ")),
    el("p", { class: "note" }, T("functionsNote")),
  ]);

  // ---- the grid's content -------------------------------------------------------------
  function install(model, { formats, widths, boldRow, name }) {
    state.model?.free();
    state.model = model;
    state.formats = formats.slice(0, COLUMNS);
    while (state.formats.length < COLUMNS) state.formats.push("auto");
    state.widths = widths.slice(0, COLUMNS).map((w) => (typeof w === "number" && w > 0 ? w : 0));
    while (state.widths.length < COLUMNS) state.widths.push(0);
    state.bold = boldRow;
    bold.checked = boldRow;
    state.sheetName = name;
    sheetName.value = name;
    drafts = new Map();
    for (const { tr: rowElement } of rendered.values()) rowElement.remove();
    rendered.clear();
    lastRange = null;
    state.figures = model.figures();
    layoutColumns();
    scroller.scrollTop = 0;
    paint(true);
    select(0, 0);
    showInfo();
  }

  function startDemo() {
    const demo = demoTable(T);
    state.notices = [];
    install(SheetModel.open(demo.raw, { columns: COLUMNS, locale: LOCALE, clock: clockOf() }), { formats: demo.formats, widths: [], boldRow: demo.bold, name: T("defaultSheetName") });
  }

  async function open(files) {
    const file = files[0];
    if (!file) return;
    replace(info, el("p", { class: "note" }, T("reading")));
    let loaded;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      loaded = SheetModel.load(bytes, file.name, { locale: LOCALE, clock: clockOf(), labels: ooxmlLabels() });
    } catch (failure) {
      // The grid stays as it was.
      const text = failure && typeof failure.message === "string" && failure.message.trim() !== "" && failure.name !== "TypeError" ? failure.message : T("unreadable");
      state.notices = [text];
      showInfo();
      return;
    }
    state.fileName = fileStem(file.name, T("defaultFileName"));
    const notices = [];
    if (loaded.sheetCount > 1) notices.push(fill(T("otherSheets"), { count: loaded.sheetCount, name: loaded.sheetName }));
    if (loaded.columnsNotLoaded > 0) notices.push(fill(counted(T, "columnsNotLoaded", loaded.columnsNotLoaded), { count: loaded.columnsNotLoaded }));
    state.notices = notices;
    install(loaded.model, { formats: loaded.formats, widths: loaded.widths, boldRow: false, name: Array.from(loaded.sheetName || state.fileName).slice(0, 31).join("") });
  }

  // ---- saving ----------------------------------------------------------------------------
  function flushDraft() {
    const active = document.activeElement;
    if (active instanceof HTMLInputElement && active.dataset.r !== undefined) active.blur();
  }

  function save(kind) {
    flushDraft();
    const name = state.sheetName.trim() === "" ? T("defaultSheetName") : state.sheetName;
    let blob;
    try {
      if (kind === "xlsx") {
        const bytes = state.model.saveXlsx({ formats: state.formats, widths: state.widths, bold: state.bold, sheetName: name, created: new Date().toISOString().slice(0, 19) + "Z", labels: ooxmlLabels() });
        blob = new Blob([bytes], { type: XLSX_TYPE });
      } else {
        blob = new Blob([state.model.saveCsv(state.formats)], { type: "text/csv;charset=utf-8" });
      }
    } catch (failure) {
      if (failure?.code === "sheetEmpty") {
        replace(saved, el("p", { class: "err" }, failure.message));
        return;
      }
      throw failure;
    }
    download(blob, state.fileName + "." + kind);
    const f = state.model.figures();
    replace(saved, stats([[humanSize(blob.size), T("fileSize")], [f.usedRows, T("rowsWritten")], [f.usedCols, T("colsWritten")]]));
  }

  function clearAll() {
    state.notices = [];
    const empty = Array.from({ length: START_ROWS }, () => Array(COLUMNS).fill(""));
    const widths = state.widths;
    const name = state.sheetName;
    install(SheetModel.open(empty, { columns: COLUMNS, locale: LOCALE, clock: clockOf() }), { formats: [], widths, boldRow: false, name });
    replace(saved);
  }

  host.append(
    limits,
    filePicker(ACCEPT, open),
    row([
      field(T("sheetName"), sheetName),
      field(T("columnFormat"), format, T("columnFormatHint")),
      el("div", { class: "field" }, boldLabel),
    ]),
    formulaBar,
    scroller,
    row([button(T("saveXlsx"), () => save("xlsx")), button(T("saveCsv"), () => save("csv"), true), button(T("addRows"), () => addRows(20), true), button(T("clearAll"), clearAll, true)], true),
    info,
    saved,
    help,
  );
  startDemo();
  return { state, open, commit, focusCell };
}

// In a page: the host exists. Imported elsewhere (node tests), nothing is built.
if (typeof document !== "undefined" && document.getElementById("tool")) {
  buildEditor(root());
}
