// mail-merge: a text template with {{fields}} filled with each row of a
// table, one document per row: one PDF, a ZIP of PDFs or a ZIP of .docx
// files. The data engine reads the table, links the fields to the columns,
// classifies the template's lines into blocks before any value is put in,
// checks every record for characters the PDF cannot print, and composes the
// documents; the page holds the texts and shows the first document.
import { EngineError, loadEngine, randomId } from "/tools/_engine?v=1";
import { LOCALE, button, counted, download, el, field, fill, filePicker, humanSize, numberMarks, replace, root, row, stats, tr } from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "template": "Modèle du document",
  "templateHint": "La première ligne non vide devient le titre. Une ligne en majuscule devient un en-tête de section. Une ligne commençant par un tiret devient une puce.",
  "table": "Tableau des destinataires (CSV ou classeur .xlsx)",
  "paste": "… ou collez directement le tableau",
  "pastePlaceholder": "Nom;Société;Montant\nDupont;Atelier Martin;1 250,00",
  "sheetLoaded": "Feuille '{name}' chargée : destinataires {count}.",
  "rowsLeftOutOne": "1 ligne au-delà des {max} premiers destinataires n’a pas été reprise : scindez le tableau pour la traiter.",
  "rowsLeftOutMany": "{count} lignes au-delà des {max} premiers destinataires n’ont pas été reprises : scindez le tableau pour les traiter.",
  "fieldsTitle": "Champs du modèle",
  "fieldLinked": "{field} → {column}",
  "fieldMissing": "{field} — colonne manquante",
  "blockedOne": "Génération bloquée : 1 champ du modèle n'a pas de colonne correspondante ({fields}). Sans cette correspondance, le document afficherait le nom du champ en clair.",
  "blockedMany": "Génération bloquée : {count} champs du modèle n'ont pas de colonne correspondante ({fields}). Sans ces correspondances, les documents afficheraient les noms des champs en clair.",
  "noFields": "Pas de champ dans le modèle : tous les documents seraient identiques. Ajoutez au moins un champ entre doubles accolades.",
  "recipients": "destinataires",
  "columns": "colonnes",
  "fields": "champs du modèle",
  "output": "Sortie",
  "outputPdf1": "Un PDF, un document par page",
  "outputPdfZip": "Archive ZIP de PDF séparés",
  "outputDocxZip": "Archive ZIP des fichiers .docx",
  "namingColumn": "Colonne utilisée pour nommer les fichiers",
  "namingHint": "Utilisé pour les archives ZIP.",
  "previewTitle": "APERÇU DU PREMIER DOCUMENT",
  "unprintable": "Certains caractères ne peuvent pas être écrits au format PDF avec des polices standard ({chars}). Ils seront remplacés par « ? ». Choisissez la sortie .docx pour les conserver.",
  "unprintableRecords": "Destinataires concernés : {records}.",
  "unprintableMore": "{list} et {count} autres",
  "unprintableTemplate": "Le modèle lui-même en contient.",
  "recordName": "{name} (destinataire {number})",
  "generate": "Générer les documents",
  "generating": "Génération de documents {count}…",
  "generated": "documents générés",
  "pages": "pages produites",
  "size": "taille",
  "archiveFiles": "fichiers en archives",
  "archiveSize": "taille des archives",
  "generationFailed": "Génération impossible.",
  "pdfTitle": "Fusion et publipostage",
  "pdfSubject": "Documents {count}",
  "columnLabel": "Colonne {index}",
  "exampleTemplate": ["Relance : facture impayée", "{{Société}}", "À l’attention de {{Nom}}", "", "Sauf erreur de notre part, la facture {{Facture}} d’un montant de {{Montant}}, échue le {{Date}}, reste impayée à ce jour.", "", "POUR RÉGULARISER", "- par virement sur le compte indiqué sur la facture", "- par chèque à l’ordre de notre société", "- en nous contactant pour convenir d’un échéancier", "", "Si votre règlement a été envoyé entre-temps, merci de ne pas tenir compte de ce courrier.", "Nous vous prions d’agréer nos salutations distinguées."],
  "exampleTable": ["Nom;Société;Facture;Montant;Date", "Mme Dupont;Atelier Dupont;F-2026-014;1 250,00 €;15/01/2026", "M. Benali;Transports Benali;F-2026-021;860,40 €;22/01/2026", "Mme Lefèvre;Boulangerie Lefèvre;F-2026-030;312,00 €;31/01/2026"]
};

/** The data engine's errors, translated in this module's dictionary section. */
export class MergeError extends EngineError {
  static labels = "mail-merge";
}

/** The three outputs: value, label key, downloaded file's name, type. */
export const OUTPUTS = [
  ["pdf1", "outputPdf1", "publipostage.pdf", "application/pdf"],
  ["pdfzip", "outputPdfZip", "publipostage-pdf.zip", "application/zip"],
  ["docxzip", "outputDocxZip", "publipostage-docx.zip", "application/zip"],
];

/**
 * A text the dictionary keeps as a list of lines (the example template and
 * table, whose "{{field}}" names are translated with the text).
 */
export function lines(value) {
  return Array.isArray(value) ? value.join("\n") : String(value ?? "");
}

/** The table's source for the engine: { table } from a workbook, or { text } pasted. */
export function source(state) {
  return state.table ? { table: state.table } : { text: state.text };
}

/** What the engine finds: headers, records, fields with their columns, the preview, the unprintable characters. */
export function inspect(engine, tpl, state, T, namingColumn = "") {
  return engine.callJson("orvane_data_merge_inspect", { tpl, ...source(state), namingColumn, labels: { columnLabel: T("columnLabel") } });
}

/** A table file: a workbook's first sheet as { table, sheetName }, or a text file's decoded text. */
export function readTableFile(engine, bytes, T, locale = LOCALE) {
  if (bytes[0] === 0x50 && bytes[1] === 0x4b) {
    const t = engine.callJson("orvane_data_merge_read_file", bytes, { decimal: numberMarks(locale).decimal, labels: { columnLabel: T("columnLabel") } });
    return { table: { headers: t.headers, records: t.records, rowsLeftOut: t.rowsLeftOut }, sheetName: t.sheetName };
  }
  return { text: engine.callJson("orvane_data_decode", bytes).text };
}

/**
 * The texts shown about the fields and the table: one line per field, the
 * sentence blocking generation (or the one about a template without
 * fields), the rows left out, the unprintable characters and the records
 * holding them, and whether generation is possible.
 */
export function present(found, T) {
  const lines = found.fields.map((f) => (f.column === null ? fill(T("fieldMissing"), { field: f.name }) : fill(T("fieldLinked"), { field: f.name, column: f.column })));
  const missing = found.fields.filter((f) => f.column === null).map((f) => f.name);
  const blocked = missing.length === 0 ? null : fill(T(missing.length === 1 ? "blockedOne" : "blockedMany"), { count: missing.length, fields: missing.join(", ") });
  const noFields = found.fields.length === 0 ? T("noFields") : null;
  const leftOut = found.rowsLeftOut > 0 ? fill(counted(T, "rowsLeftOut", found.rowsLeftOut), { count: found.rowsLeftOut, max: (20000).toLocaleString(LOCALE) }) : null;
  let unprintable = null;
  const u = found.unprintable;
  if (u.chars.length > 0) {
    const parts = [fill(T("unprintable"), { chars: u.chars.join(" ") })];
    if (u.inTemplate) parts.push(T("unprintableTemplate"));
    if (u.count > 0) {
      const list = u.records.map((r) => fill(T("recordName"), { name: r.name, number: r.index + 1 })).join(", ");
      const more = u.count - u.records.length;
      parts.push(fill(T("unprintableRecords"), { records: more > 0 ? fill(T("unprintableMore"), { list, count: more }) : list }));
    }
    unprintable = parts.join(" ");
  }
  return { lines, blocked, noFields, leftOut, unprintable, canGenerate: found.records > 0 && missing.length === 0 };
}

/** Generates the chosen output: { blob, name, documents, pages, names }. */
export function generate(engine, tpl, state, output, namingColumn, T, { now = Date.now(), id = randomId(), locale = LOCALE } = {}) {
  const frame = engine.callFrame("orvane_data_merge_run", {
    tpl,
    ...source(state),
    output,
    namingColumn,
    locale,
    now: Math.floor(now / 1000),
    created: new Date(now).toISOString().slice(0, 19) + "Z",
    id,
    labels: { columnLabel: T("columnLabel"), pdfTitle: T("pdfTitle"), pdfSubject: T("pdfSubject") },
  });
  const header = JSON.parse(frame.text());
  const [, , name, type] = OUTPUTS.find(([value]) => value === output);
  return { blob: new Blob([frame.rest().slice()], { type }), name, ...header };
}

// ---- the page ---------------------------------------------------------------

function previewBlock(block) {
  const text = block.text;
  switch (block.kind) {
    case "gap": return el("div", { "aria-hidden": "true" }, "\u00a0");
    case "title": return el("h3", null, text);
    case "head": return el("h4", null, text);
    case "bullet": return el("p", null, "• " + text);
    default: return el("p", null, text);
  }
}

function buildPage(host, engine) {
  const T = tr("mail-merge", FR);
  const state = { text: lines(T("exampleTable")), table: null };
  const tpl = el("textarea", { name: "template", rows: "14", spellcheck: "false" });
  tpl.value = lines(T("exampleTemplate"));
  const paste = el("textarea", { name: "table", rows: "6", spellcheck: "false", placeholder: T("pastePlaceholder") });
  paste.value = state.text;
  const loaded = el("div", { "aria-live": "polite" });
  const output = el("select", { name: "output" }, OUTPUTS.map(([value, label]) => el("option", { value }, T(label))));
  const naming = el("input", { type: "text", name: "namingColumn", autocomplete: "off" });
  const report = el("div", { "aria-live": "polite" });
  const preview = el("div", { class: "out" });
  preview.style.whiteSpace = "pre-line";
  preview.style.fontFamily = "inherit";
  const result = el("div", { "aria-live": "polite" });
  const go = button(T("generate"), () => run());
  let found = null;
  const refresh = () => {
    try {
      found = inspect(engine, tpl.value, state, T, naming.value);
    } catch (error) {
      found = null;
      go.disabled = true;
      replace(report, el("p", { class: "err" }, error instanceof EngineError ? error.message : T("generationFailed")));
      replace(preview);
      return;
    }
    naming.placeholder = found.headers[0] ?? "";
    const shown = present(found, T);
    go.disabled = !shown.canGenerate;
    replace(
      report,
      stats([[found.records, T("recipients")], [found.headers.length, T("columns")], [found.fields.length, T("fields")]]),
      el("p", { class: "note" }, T("fieldsTitle")),
      el("ul", null, shown.lines.map((line) => el("li", null, line))),
      shown.blocked ? el("p", { class: "err" }, shown.blocked) : null,
      shown.noFields ? el("p", { class: "warning" }, shown.noFields) : null,
      shown.leftOut ? el("p", { class: "warning" }, shown.leftOut) : null,
      shown.unprintable ? el("p", { class: "warning" }, shown.unprintable) : null,
    );
    replace(preview, found.preview.map(previewBlock));
  };
  const run = () => {
    if (!found) return;
    go.disabled = true;
    replace(result, el("p", { class: "note" }, fill(T("generating"), { count: found.records })));
    // One frame for the sentence to show before the engine takes the thread.
    setTimeout(() => {
      try {
        const made = generate(engine, tpl.value, state, output.value, naming.value, T);
        download(made.blob, made.name);
        const archive = output.value !== "pdf1";
        replace(
          result,
          stats(
            archive
              ? [[made.documents, T("archiveFiles")], [humanSize(made.blob.size), T("archiveSize")]]
              : [[made.documents, T("generated")], [made.pages, T("pages")], [humanSize(made.blob.size), T("size")]],
          ),
        );
      } catch (error) {
        replace(result, el("p", { class: "err" }, error instanceof EngineError ? error.message : T("generationFailed")));
      }
      refresh();
    }, 20);
  };

  const picker = filePicker(".csv,.xlsx,text/csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", async (files) => {
    try {
      const bytes = new Uint8Array(await files[0].arrayBuffer());
      const read = readTableFile(engine, bytes, T);
      if (read.table) {
        state.table = read.table;
        paste.value = "";
        refresh();
        replace(loaded, el("p", { class: "note" }, fill(T("sheetLoaded"), { name: read.sheetName, count: found?.records ?? 0 })));
        return;
      }
      state.table = null;
      state.text = paste.value = read.text;
      replace(loaded);
      refresh();
    } catch (error) {
      replace(loaded, el("p", { class: "err" }, error instanceof EngineError ? error.message : T("generationFailed")));
    }
  });
  paste.addEventListener("input", () => {
    state.table = null;
    state.text = paste.value;
    replace(loaded);
    refresh();
  });
  tpl.addEventListener("input", refresh);
  naming.addEventListener("input", refresh);

  host.append(
    field(T("template"), tpl, T("templateHint")),
    field(T("table"), picker),
    loaded,
    field(T("paste"), paste),
    row([field(T("output"), output), field(T("namingColumn"), naming, T("namingHint"))]),
    report,
    el("p", { class: "note" }, el("strong", null, T("previewTitle"))),
    preview,
    row([go]),
    result,
  );
  refresh();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await loadEngine("data", MergeError);
  buildPage(host, engine);
}
