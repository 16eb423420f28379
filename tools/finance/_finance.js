// _finance: the finance base shared by the money tools. The same number,
// money and date formatting per language, the same fields, screen table and
// key figures, the three exports of a table (PDF, CSV, clipboard) and the
// prudence notices. It never builds a page by itself: tools call it.
//
// The computation is the finance engine's (/engines/finance): the schedule,
// the rate solver, the table's CSV and its PDF. This module formats, reads
// fields through the kit's readNumber, and hands the engine plain values.
import { EngineError, loadEngine, randomId } from "/tools/_engine?v=1";
import { LOCALE, button, copy, download, el, fill, readNumber, tr } from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "csv": "Télécharger le tableau (CSV)",
  "pdf": "Télécharger le tableau (PDF)",
  "copy": "Copier le tableau",
  "empty": "Renseignez d'abord les données à exporter.",
  "failed": "Export impossible : {message}",
  "page": "Page",
  "unprintable": "Les polices standard du PDF ne savent pas imprimer ces caractères, qui y apparaîtront comme « ? » : {characters}. Cliquez à nouveau pour télécharger quand même.",
  "mentionCompta": "Ce calcul est un outil de simulation. Il n'est ni un conseil comptable, ni un conseil fiscal, ni un conseil en investissement, et il ne remplace pas l'examen de votre situation par un expert-comptable ou un conseil qualifié. Les montants, taux et durées employés sont ceux que vous avez saisis : ils n'ont pas été vérifiés. Faites valider tout résultat avant de l'utiliser dans une déclaration, un contrat, un dossier de financement ou une décision de gestion.",
  "mentionBareme": "Aucun taux de cotisation, aucune tranche d'imposition et aucun coefficient fiscal n'est pré-rempli à une valeur légale : ces barèmes changent au moins chaque année et diffèrent selon le pays. Vous saisissez les taux applicables à votre situation, à la date qui vous concerne. Un calcul fondé sur un barème périmé donne un résultat crédible et faux.",
  "removeRow": "Retirer cette ligne",
  "mentionTaux": "Aucun taux de change n'est fourni par cette page. Le site ne fait aucun appel réseau : il ne peut donc pas connaître le cours du jour, et il refuse d'afficher un taux figé qui ressemblerait à un cours actuel. Saisissez le taux de votre relevé bancaire, de votre contrat ou de votre facture — c'est celui qui vous sera appliqué."
};

// The frame of a finance PDF on Arabic pages: the standard PDF fonts cannot
// print Arabic, so the page word, the notice and the date are in English
// there (the note's frame does the same). The English notice is the one of
// site/i18n/_finance/en.json.
const PDF_FRAME_EN = {
  page: "Page",
  mentionCompta:
    "This calculation is a simulation tool. It is neither accounting, tax nor investment advice, and it does not replace a review of your situation by a chartered accountant or a qualified adviser. The amounts, rates and terms used are the ones you entered: they have not been checked. Have any result validated before using it in a return, a contract, a financing application or a management decision.",
};

/** The finance engine's error kind for the loan calls: its codes are translated in this module's dictionary section. */
export class LoanError extends EngineError {
  static labels = "_finance";
}

// Engine codes that mean "enter something else": shown as a sentence in place of the result.
export const INPUT_CODES = ["loanCapitalOutOfRange", "loanRateOutOfRange", "loanPeriodsOutOfRange", "loanInsuranceOutOfRange", "loanFeesOutOfRange", "tableTooLarge"];

/** The engine's answer, or { code, texte } for a refused input (its sentence in the page's language). */
export function ask(engine, name, request) {
  try {
    return { resultat: engine.callJson(name, request) };
  } catch (error) {
    if (error instanceof EngineError && INPUT_CODES.includes(error.code)) return { code: error.code, texte: error.message };
    throw error;
  }
}

const TAGS = { fr: "fr-FR", en: "en-GB", es: "es-ES", ar: "ar-MA", pt: "pt-PT", de: "de-DE" };
/** The regional tag of a page language (fr-FR for any other). */
export const tagOf = (locale) => TAGS[locale] ?? "fr-FR";
export const TAG = tagOf(LOCALE);

export const CURRENCIES = ["EUR", "MAD", "USD", "GBP", "CHF", "CAD", "XOF", "XAF", "AED", "TND"];

/**
 * The number formats of a tag (Latin digits everywhere, Arabic pages
 * included): nf (exact decimals, grouping; not a number gives 0), ni
 * (integer, half up), money (currency; not finite gives "—"; a refused code
 * gives the number, a space and the code), pct (number, space, "%").
 */
export function formats(tag) {
  const cache = new Map();
  const numberFormat = (decimals) => {
    const key = "n" + decimals;
    if (!cache.has(key)) cache.set(key, new Intl.NumberFormat(tag, { minimumFractionDigits: decimals, maximumFractionDigits: decimals, signDisplay: "negative", numberingSystem: "latn" }));
    return cache.get(key);
  };
  // signDisplay "negative": a value that rounds to zero never reads "-0,00".
  const nf = (value, decimals = 2) => numberFormat(decimals).format(typeof value === "number" && Number.isFinite(value) ? value : 0);
  const ni = (value) => nf(typeof value === "number" && Number.isFinite(value) ? Math.round(value) : 0, 0);
  const money = (value, currency = "EUR", decimals = 2) => {
    if (typeof value !== "number" || !Number.isFinite(value)) return "—";
    const key = `m${currency}${decimals}`;
    if (!cache.has(key)) {
      try {
        cache.set(key, new Intl.NumberFormat(tag, { style: "currency", currency, minimumFractionDigits: decimals, maximumFractionDigits: decimals, signDisplay: "negative", numberingSystem: "latn" }));
      } catch {
        cache.set(key, null);
      }
    }
    const format = cache.get(key);
    return format ? format.format(value) : nf(value, decimals) + " " + currency;
  };
  const pct = (value, decimals = 2) => nf(value, decimals) + " %";
  return { nf, ni, money, pct };
}

export const { nf, ni, money, pct } = formats(TAG);

/** A field's text read as the page's language writes numbers (the kit's readNumber). */
export const readField = (input, locale = LOCALE) => readNumber(input.value, locale);

/**
 * Several fields' texts read as numbers: { values }, or { missing: name } for
 * the first required field that is empty or unreadable, or { ambiguous:
 * invitation } for a number that reads two ways. An empty field listed in
 * `optional` takes the value given there.
 */
export function readNumbers(texts, names, { optional = {}, locale = LOCALE } = {}) {
  const values = {};
  for (const name of names) {
    const reading = readNumber(texts[name] ?? "", locale);
    if (reading.state === "ambiguous") return { ambiguous: reading.invitation };
    if (reading.state === "number") values[name] = reading.value;
    else if (reading.state === "empty" && name in optional) values[name] = optional[name];
    else return { missing: name };
  }
  return { values };
}

// ---- dates (the device's local calendar) ------------------------------------

const pad = (n, width = 2) => String(n).padStart(width, "0");

/** "YYYY-MM-DD" (trimmed) to a local date at noon; another shape or a day that does not exist gives null. */
export function parseISO(text) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text ?? "").trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  const date = new Date(year, month, day, 12);
  return date.getFullYear() === year && date.getMonth() === month && date.getDate() === day ? date : null;
}

/** Today's local date, YYYY-MM-DD. */
export function isoToday(now = new Date()) {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** n months later, the day kept when it exists, else the month's last day; at noon. */
export function addMonths(date, n) {
  const target = new Date(date.getFullYear(), date.getMonth() + n, 1, 12);
  const last = new Date(target.getFullYear(), target.getMonth() + 1, 0, 12).getDate();
  target.setDate(Math.min(date.getDate(), last));
  return target;
}

/** Calendar days from a to b (positive when b is later). */
export const daysBetween = (a, b) => Math.round((b - a) / 86400000);

// Date formats, made once per tag and style (a schedule formats a date per row).
const dateFormats = new Map();
function dateFormat(tag, options) {
  const key = tag + JSON.stringify(options);
  if (!dateFormats.has(key)) dateFormats.set(key, new Intl.DateTimeFormat(tag, { ...options, numberingSystem: "latn" }));
  return dateFormats.get(key);
}
export const dateShort = (date, tag = TAG) => dateFormat(tag, { dateStyle: "short" }).format(date);
export const dateLong = (date, tag = TAG) => dateFormat(tag, { dateStyle: "long" }).format(date);
export const monthLabel = (year, month, offset = 0, tag = TAG) => dateFormat(tag, { month: "long", year: "numeric" }).format(new Date(year, month + offset, 1, 12));
export const monthShort = (year, month, offset = 0, tag = TAG) => dateFormat(tag, { month: "short", year: "2-digit" }).format(new Date(year, month + offset, 1, 12));

// ---- fields -------------------------------------------------------------------

/** A warning box holding the text. */
export const note = (text) => el("p", { class: "note" }, text);

/** A number field read with the kit's readNumber: text, decimal keyboard; an absent value leaves it empty. */
export function numIn(value, { name, placeholder } = {}) {
  return el("input", { type: "text", name, inputmode: "decimal", autocomplete: "off", placeholder, value: value ?? "" });
}

/** A drop-down list of [value, label] pairs, `value` selected. */
export function selectIn(options, value, name) {
  const select = el("select", { name }, options.map(([optionValue, label]) => el("option", { value: optionValue }, label)));
  select.value = value;
  return select;
}

export const currencyIn = (value = "EUR") => selectIn(CURRENCIES.map((code) => [code, code]), value, "devise");

/** A check box wrapped in its label (the whole label is the click target). */
export function checkIn(label, checked = false, name) {
  const box = el("input", { type: "checkbox", name, checked });
  return { box, wrap: el("label", { class: "fin-check" }, [box, " ", label]) };
}

// ---- screen output --------------------------------------------------------------

// The table's look: one constructed style sheet adopted by the document
// (a style element would need the page's nonce), on the theme's variables,
// so that the cells of a 1,200-row table share their styles instead of
// carrying one inline style each. Printed, the frame neither scrolls nor
// clips: every row is on paper.
const TABLE_CSS = `
.fin-table { overflow: auto; max-height: 70vh; margin: 12px 0; border: 1px solid var(--line); border-radius: var(--radius-s); }
.fin-table table { border-collapse: collapse; width: 100%; font-size: .92rem; }
.fin-table caption { text-align: start; padding: 8px 10px; font-weight: 600; }
.fin-table th, .fin-table td { padding: 6px 10px; border-bottom: 1px solid var(--line); white-space: nowrap; text-align: start; }
.fin-table th { position: sticky; top: 0; background: var(--surface); font-weight: 700; }
.fin-table tbody tr:nth-child(even), .fin-table tfoot tr { background: var(--surface-2); }
.fin-table tfoot td { font-weight: 700; }
.fin-table .fin-n { text-align: end; font-variant-numeric: tabular-nums; }
.fin-table .fin-hi { font-weight: 700; color: var(--accent); }
@media print {
  .fin-table { max-height: none; overflow: visible; }
  .fin-table th { position: static; }
}`;

function adoptTableStyles() {
  if (typeof document === "undefined" || typeof CSSStyleSheet === "undefined" || !("adoptedStyleSheets" in document)) return;
  if (document.adoptedStyleSheets.some((sheet) => sheet.orvaneFinance)) return;
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(TABLE_CSS);
  sheet.orvaneFinance = true;
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
}

// Rows written on each animation frame once those in view are (150 schedule rows
// of six amounts took about 9 ms of layout in the shell), and rows written beyond
// the view on each side.
const ROWS_PER_FRAME = 200;
const VIEW_MARGIN_ROWS = 10;

// The live tables with rows still to write: what reads the whole page finishes them first.
const PENDING_TABLES = new Set();
const finishTables = () => {
  for (const finish of [...PENDING_TABLES]) finish();
};
if (typeof window !== "undefined") {
  document.addEventListener("copy", finishTables, true);
  window.addEventListener("beforeprint", finishTables);
}

/**
 * An accessible table in its own horizontally scrolling frame. Columns:
 * { label, align ("n": numeric, end-aligned), hi (highlighted), w }. Cells
 * are written as text; a missing cell is empty.
 */
export const table = (columns, rows, foot, caption) => liveTable().show(columns, rows, foot, caption);

/**
 * The same table kept on the page across recomputations: `show(columns,
 * rows, foot, caption)` writes the new figures into the cells already there,
 * changing only the texts that differ, and returns the frame (`element`).
 * Rebuilding a 1,200-row schedule on every keystroke cost more in making and
 * laying out 7,200 new cells than the schedule itself; written in place, the
 * cells keep their boxes, and the frame its scroll position and the reader's
 * selection. A change in the columns' number or kinds builds a new table.
 *
 * Laying out every changed row still cost about four frames, so when the
 * frame is on the page the rows in its view are written at once and the
 * others in batches on the next animation frames (`aria-busy` on the table
 * until the last one). Every row stays in the document, and anything that
 * reads them first finishes the writing: a copy, printing, a scroll of the
 * frame, or the next `show`, whose figures then replace the pending ones.
 */
export function liveTable() {
  adoptTableStyles();
  const frame = el("div", { class: "fin-table" });
  let built = null; // { kinds, classes, table, head, body, lines (the body's), foot, caption }
  let pending = null; // { rows, next, frameRequest }: the body rows not yet written, from row `next`

  // A row and the text nodes of its cells, which later shows write into.
  const line = (tag, classes) => {
    const element = document.createElement("tr");
    const texts = classes.map((name) => {
      const cell = document.createElement(tag);
      if (name) cell.className = name;
      if (tag === "th") cell.scope = "col";
      const text = document.createTextNode("");
      cell.append(text);
      element.append(cell);
      return text;
    });
    return { element, texts };
  };
  const write = ({ texts }, values) => {
    for (let index = 0; index < texts.length; index++) {
      const text = String(values[index] ?? "");
      if (texts[index].data !== text) texts[index].data = text;
    }
  };
  const build = (classes, kinds) => {
    const head = line("th", classes);
    const body = document.createElement("tbody");
    const tableElement = el("table", null, [el("thead", null, head.element), body]);
    frame.replaceChildren(tableElement);
    return { kinds, classes, table: tableElement, head, body, lines: [], foot: null, caption: null };
  };

  // The range [first, end) of the body rows the frame shows, a few more on each
  // side; null when the frame is not laid out on the page (a hidden frame, a
  // table not yet placed). Rows are one line each: one row's height places them all.
  const rowsInView = (lines) => {
    const height = frame.isConnected && !frame.hidden && lines.length > 0 ? lines[0].element.offsetHeight : 0;
    if (height === 0) return null;
    const first = Math.max(0, Math.floor((frame.scrollTop - lines[0].element.offsetTop) / height) - VIEW_MARGIN_ROWS);
    return { first, end: first + Math.ceil(frame.clientHeight / height) + 2 * VIEW_MARGIN_ROWS };
  };
  const cancel = () => {
    if (pending === null) return;
    cancelAnimationFrame(pending.frameRequest);
    pending = null;
    built.table.removeAttribute("aria-busy");
    PENDING_TABLES.delete(finish);
  };
  // Writes the waiting rows from pending.next on, at most `limit` of them.
  const writeWaiting = (limit) => {
    const { rows, waits } = pending;
    let index = pending.next;
    for (let written = 0; index < rows.length && written < limit; index++) {
      if (!waits(index)) continue;
      write(built.lines[index], rows[index]);
      written++;
    }
    pending.next = index;
    return index === rows.length;
  };
  const finish = () => {
    if (pending === null) return;
    writeWaiting(Infinity);
    cancel();
  };
  const batch = () => {
    if (writeWaiting(ROWS_PER_FRAME)) cancel();
    else pending.frameRequest = requestAnimationFrame(batch);
  };
  // Rows [0, kept) were there before this show: those outside the view wait.
  // The others are written at once (new rows must be made anyway).
  const writeBody = (rows, view, kept) => {
    cancel();
    const waits = (index) => view !== null && index < kept && (index < view.first || index >= view.end);
    let waiting = false;
    for (let index = 0; index < rows.length; index++) {
      if (waits(index)) waiting = true;
      else write(built.lines[index], rows[index]);
    }
    if (!waiting) return;
    pending = { rows, waits, next: 0, frameRequest: requestAnimationFrame(batch) };
    built.table.setAttribute("aria-busy", "true");
    PENDING_TABLES.add(finish);
  };
  frame.addEventListener("scroll", finish, { passive: true });

  const show = (columns, rows, foot, caption) => {
    const classes = columns.map((column) => [column.align === "n" ? "fin-n" : "", column.hi ? "fin-hi" : ""].join(" ").trim());
    const kinds = classes.join("|");
    if (built === null || built.kinds !== kinds) {
      if (built !== null) cancel();
      built = build(classes, kinds);
    }
    const parts = built;
    if (caption) {
      if (parts.caption === null) parts.table.prepend((parts.caption = el("caption")));
      if (parts.caption.textContent !== caption) parts.caption.textContent = caption;
    } else if (parts.caption !== null) {
      parts.caption.remove();
      parts.caption = null;
    }
    write(parts.head, columns.map((column) => column.label));
    const { lines } = parts;
    const view = rowsInView(lines);
    const kept = Math.min(lines.length, rows.length);
    while (lines.length > rows.length) lines.pop().element.remove();
    const added = document.createDocumentFragment();
    while (lines.length < rows.length) {
      const made = line("td", parts.classes);
      lines.push(made);
      added.append(made.element);
    }
    parts.body.append(added);
    writeBody(rows, view, kept);
    if (foot) {
      if (parts.foot === null) {
        parts.foot = line("td", parts.classes);
        parts.table.append(el("tfoot", null, parts.foot.element));
      }
      write(parts.foot, foot);
    } else if (parts.foot !== null) {
      parts.foot.element.parentNode.remove();
      parts.foot = null;
    }
    return frame;
  };
  return { element: frame, show };
}

/**
 * An editable list of rows (invoices, bills, receivables): `make(values)`
 * returns { element, read() } for one row; each row gets a remove button,
 * disabled while it is the only row, so that the list is never empty.
 * `changed` is called after a row is added or removed.
 */
export function rowList(make, changed) {
  const element = el("div", { class: "fin-rows" });
  const rows = [];
  const refresh = () => {
    for (const entry of rows) entry.remove.disabled = rows.length === 1;
  };
  const add = (values) => {
    const made = make(values);
    const entry = { made, remove: button(T()("removeRow"), () => {
      if (rows.length === 1) return;
      rows.splice(rows.indexOf(entry), 1);
      made.element.remove();
      refresh();
      changed();
    }, true) };
    made.element.append(entry.remove);
    rows.push(entry);
    element.append(made.element);
    refresh();
    return made;
  };
  return { element, add, read: () => rows.map((entry) => entry.made.read()), count: () => rows.length };
}

/** Label/value pairs as a definition list; a pair whose label is null is skipped. */
export function keyValues(pairs) {
  return el(
    "dl",
    { class: "fin-kv", style: { display: "grid", gridTemplateColumns: "1fr auto", gap: "4px 16px", margin: "12px 0" } },
    pairs.filter(([label]) => label !== null && label !== undefined).flatMap(([label, value]) => [
      el("dt", { style: { color: "var(--muted)" } }, label),
      el("dd", { style: { margin: "0", textAlign: "end", fontWeight: "700", fontVariantNumeric: "tabular-nums" } }, value),
    ]),
  );
}

export const lead = () => el("p", { class: "result-lead" });
export const sub = () => el("p", { class: "note" });

// ---- exports ----------------------------------------------------------------------

const T = () => tr("_finance", FR);

/** The export description as the engine reads it (cells as text). */
function engineTable(description, { mention } = {}) {
  const arabic = LOCALE === "ar";
  return {
    columns: description.columns.map(({ label, align, w }) => ({ label, align: align ?? "", w: w ?? 1 })),
    rows: description.rows.map((row) => row.map((cell) => (cell === null || cell === undefined ? "" : String(cell)))),
    foot: description.foot ? description.foot.map((cell) => String(cell ?? "")) : null,
    title: description.title ?? "",
    subtitle: description.subtitle ?? "",
    meta: (description.meta ?? []).map(([label, value]) => [String(label), String(value)]),
    landscape: Boolean(description.landscape),
    notes: description.notes ?? [],
    mention: arabic ? PDF_FRAME_EN.mentionCompta : description.mention ?? mention ?? T()("mentionCompta"),
    page: arabic ? PDF_FRAME_EN.page : T()("page"),
    date: dateLong(new Date(), arabic ? "en-GB" : TAG),
    lang: arabic ? "en-GB" : TAG,
  };
}

/** The CSV text of a description (semicolons, CR LF, byte-order mark, formula guard). */
export function toCsv(engine, description) {
  // The byte-order mark is part of the text (TextDecoder would drop it by default).
  return new TextDecoder("utf-8", { ignoreBOM: true }).decode(engine.callBytes("orvane_finance_table_csv", engineTable(description)));
}

/**
 * The PDF of a description: { bytes, unprintable (characters the standard
 * fonts would print as "?"), name }. `now` and `id` are the file's time and
 * identifier (the engine reads no clock and no random source).
 */
export function pdfTable(engine, description, { mention, now = Date.now(), id = randomId() } = {}) {
  const reader = engine.callFrame("orvane_finance_table_pdf", { ...engineTable(description, { mention }), now: Math.floor(now / 1000), id });
  const header = JSON.parse(reader.text());
  return { bytes: reader.rest(), unprintable: header.unprintable, name: "tableau.pdf" };
}


/** The tab-separated copy: labels, rows and totals. */
export function toTsv(description) {
  const lines = [description.columns.map((column) => column.label), ...description.rows];
  if (description.foot) lines.push(description.foot);
  return lines.map((cells) => cells.map((cell) => String(cell ?? "")).join("\t")).join("\n");
}

const utcDay = () => new Date().toISOString().slice(0, 10);

/**
 * The bar of the three exports (PDF, CSV, copy) and its status. `build` is
 * called at each click and returns the export description, or nothing while
 * the inputs are incomplete. A PDF whose texts hold characters the standard
 * fonts cannot print is refused once with a warning naming them; the next
 * click on the same content downloads it.
 */
export function exportBar(engine, build, { base = "tableau", mention } = {}) {
  const labels = T();
  const status = el("span", { class: "fin-status", role: "status" });
  let warnedFor = null;
  const run = async (action) => {
    const description = build();
    if (!description || !description.rows || description.rows.length === 0) {
      status.textContent = labels("empty");
      return;
    }
    status.textContent = "";
    try {
      await action(description, `${description.base ?? base}-${utcDay()}`);
    } catch (error) {
      status.textContent = fill(labels("failed"), { message: error?.message ?? String(error) });
    }
  };
  const pdfButton = button(labels("pdf"), () =>
    run(async (description, stem) => {
      pdfButton.disabled = true;
      try {
        const pdf = pdfTable(engine, description, { mention });
        const characters = pdf.unprintable.join(" ");
        if (characters && warnedFor !== characters) {
          warnedFor = characters;
          status.textContent = fill(labels("unprintable"), { characters });
          return;
        }
        download(new Blob([pdf.bytes], { type: "application/pdf" }), stem + ".pdf");
      } finally {
        pdfButton.disabled = false;
      }
    }),
  );
  const csvButton = button(labels("csv"), () => run((description, stem) => download(new Blob([toCsv(engine, description)], { type: "text/csv;charset=utf-8" }), stem + ".csv")), true);
  const copyButton = button(labels("copy"), () => run((description) => copy(toTsv(description), copyButton)), true);
  return el("div", { class: "row tight fin-export" }, [pdfButton, csvButton, copyButton, status]);
}

/** The finance engine, once per page. */
export const financeEngine = () => loadEngine("finance", LoanError);
