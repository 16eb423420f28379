// The formula engine for the pages: a grid of typed cell texts evaluated the
// way a spreadsheet does (errors as values, cycles shown as "#CYCLE!", both
// reading styles of formulas), kept in the data engine behind a handle so
// that a page asks only for the rows it shows and a change re-evaluates only
// what depends on it. The French texts of the limits are here; the editor's
// dictionary translates them.
import { EngineError, FrameWriter, Handle, loadEngine } from "/tools/_engine?v=1";
import { LOCALE, fill, tr } from "/tools/_ui?v=1";

export { colIndex, colName } from "/tools/_ooxml?v=1";

/**
 * The data engine's error kind: its messages (sheetEmpty …) are the engine's
 * French sentences, translated in the sheet-editor section by code; the
 * workbook reader's (notWorkbook, the archive errors …) in _ooxml's.
 */
export class SheetError extends EngineError {
  static labels = "sheet-editor";

  constructor(message, options) {
    super(message, options);
    const T = tr("_ooxml");
    if (this.code !== "internal" && !Object.hasOwn(tr("sheet-editor"), this.code) && typeof T[this.code] === "string") {
      this.message = fill(T[this.code], this.params);
    }
  }
}

export const engine = await loadEngine("data", SheetError);

/** What the engine cannot carry, shown word for word on the editor's page. */
export const SHEET_LIMITS = Object.freeze([
  "une seule feuille par classeur à l'enregistrement",
  "aucun graphique, aucune mise en forme conditionnelle, aucune macro",
  "pas de référence entre feuilles ni de plage nommée",
  "pas de formule matricielle dynamique",
  "la mise en forme d'un fichier importé n'est pas conservée à l'enregistrement",
]);

/** The recognised function names (English and French), sorted. */
export const FUNCTIONS = Object.freeze(engine.callJson("orvane_data_functions"));

const ERROR_CODES = ["#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#N/A", "#NUM!", "#CYCLE!"];

/** One shared, frozen instance per error code, so that "#N/A" is recognised by identity. */
export const Err = Object.freeze(Object.fromEntries(ERROR_CODES.map((code) => [code, Object.freeze({ code })])));

/** Whether a value is one of the error values. */
export function isErr(v) {
  return v !== null && typeof v === "object" && Err[v.code] === v;
}

// An engine value ({ error } for an error, null for empty) as the page's value.
function fromEngine(v) {
  if (v === null) return "";
  if (typeof v === "object") return Err[v.error];
  return v;
}

/** The first n column letters: A, B … Z, AA … */
export function headerLetters(n) {
  const out = [];
  for (let i = 0; i < n; i++) {
    let k = i + 1;
    let s = "";
    while (k > 0) {
      k -= 1;
      s = String.fromCharCode(65 + (k % 26)) + s;
      k = Math.floor(k / 26);
    }
    out.push(s);
  }
  return out;
}

const MS_PER_DAY = 86400000;
const EPOCH_1899 = Date.UTC(1899, 11, 31);

/**
 * What TODAY, NOW and RANDBETWEEN read: the local day's serial, that serial
 * plus the local time of day as a fraction, and a random seed (the engine
 * reads no clock and no random source of its own).
 */
export function clockOf(date = new Date(), seed = crypto.getRandomValues(new Uint32Array(1))[0]) {
  const day = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate());
  const today = Math.round((day - EPOCH_1899) / MS_PER_DAY) + 1;
  const seconds = date.getHours() * 3600 + date.getMinutes() * 60 + date.getSeconds();
  return { today, now: today + seconds / 86400, seed };
}

/**
 * The whole grid evaluated once: { values, rows, cols }, every row `cols`
 * long; values are numbers, texts, booleans, "" (empty) or an Err.
 */
export function evaluateGrid(raw, { locale = LOCALE, clock = clockOf() } = {}) {
  const result = engine.callJson("orvane_data_evaluate_grid", { rows: raw.map((row) => Array.from(row, (t) => String(t ?? ""))), locale, clock });
  return { rows: result.rows, cols: result.cols, values: result.values.map((row) => row.map(fromEngine)) };
}

/** Whether a formula (without its "=") can be read: { file } (written in the file format's syntax) or null. */
export function compile(src) {
  return engine.callJson("orvane_data_compile", String(src ?? ""));
}

/** The text shown for a value in a column of that format (auto int num2 money pct date text). */
export function display(value, format = "auto") {
  const v = isErr(value) ? { error: value.code } : value === "" || value === undefined ? null : value;
  return engine.callText("orvane_data_display", { value: v, format: String(format) });
}

/** A formula (without "=") written in the page's style, or in the file format's with `file`. */
export function translateFormula(formula, { locale = LOCALE, file = false } = {}) {
  return engine.callText("orvane_data_translate", { formula: String(formula), locale, file });
}

/**
 * A grid kept in the engine. `view(r0, r1, formats)` gives, per row, its
 * cells as [raw text, shown text, kind] (kind n s b e or ""); `set` commits
 * one cell and re-evaluates what depends on it.
 */
export class SheetModel extends Handle {
  constructor(handle, { rows, locale }) {
    super(engine, handle, "orvane_data_sheet_close");
    this.rows = rows;
    this.locale = locale;
  }

  /** A grid of typed texts (rows of up to `columns` texts). */
  static open(raw, { columns = 16, locale = LOCALE, clock = clockOf() } = {}) {
    const rows = raw.map((row) => Array.from(row, (t) => String(t ?? "")));
    const handle = Number(engine.callText("orvane_data_sheet_open", { rows, columns, locale, clock }));
    return new SheetModel(handle, { rows: rows.length, locale });
  }

  /**
   * A file opened as the editor opens it: { model, sheetName, sheetCount,
   * columnsNotLoaded, encoding, formats, widths }. Fails with the reader's error.
   */
  static load(bytes, name, { locale = LOCALE, clock = clockOf(), labels = {} } = {}) {
    const header = JSON.stringify({ name: String(name), locale, clock, labels });
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const frame = new FrameWriter(8 + 3 * header.length + data.length).text(header).raw(data).finish();
    const loaded = engine.callJson("orvane_data_sheet_load", frame);
    const model = new SheetModel(loaded.handle, { rows: loaded.rows, locale });
    return { ...loaded, model };
  }

  view(r0, r1, formats) {
    return engine.callJson("orvane_data_sheet_view", this, { r0, r1, formats }).rows;
  }

  /** Commits a cell's text: { evaluated, figures }. */
  set(r, c, text, clock = clockOf()) {
    const answer = engine.callJson("orvane_data_sheet_set", this, { r, c, text: String(text ?? ""), clock });
    this.rows = answer.figures.rows;
    return answer;
  }

  addRows(count) {
    const figures = engine.callJson("orvane_data_sheet_add_rows", this, count);
    this.rows = figures.rows;
    return figures;
  }

  figures() {
    return engine.callJson("orvane_data_sheet_figures", this);
  }

  /** The workbook's bytes: { formats, widths, bold, sheetName, created, labels }. */
  saveXlsx(options) {
    return engine.callBytes("orvane_data_sheet_save_xlsx", this, options);
  }

  /** The CSV's bytes (UTF-8 with its byte-order mark, ";", CR LF); as bytes, since decoding would drop the mark. */
  saveCsv(formats) {
    return engine.callBytes("orvane_data_sheet_save_csv", this, { formats });
  }
}
