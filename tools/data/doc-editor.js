// doc-editor: a .docx opened into the web engine's rich-text editable
// surface, edited (headings 1–3, paragraphs, lists, tables, bold, italic,
// underline, alignment) and written back through the Office writer as a clean
// .docx, or as text. What the rewrite does not keep is named on opening,
// before anything can be saved.
import { button, download, el, field, fill, filePicker, humanSize, replace, root, row, stats, tr } from "/tools/_ui?v=1";
import { readDocx, writeDocx } from "/tools/_ooxml?v=1";

export const FR = /* libellés */ {
  "docTitle": "Titre du document (propriétés du fichier)",
  "defaultTitle": "Document",
  "scopeTitle": "Périmètre exact.",
  "scopeText": "Sont lus et réécrits : titres de niveaux 1 à 3, paragraphes, listes à puces et numérotées, tableaux, gras, italique, soulignement et alignement. Ne sont PAS conservés lors de la réécriture : images, en-têtes et pieds de page, notes de bas de page, commentaires, révisions, styles nommés du modèle d’origine, colonnes et sections multiples.",
  "scopeAdvice": "Enregistrez sous un nouveau nom. Le document produit est propre et valide, mais ne constitue pas une copie fidèle d’un document complexe.",
  "toolbar": "Mise en forme",
  "blockStyle": "Style du paragraphe",
  "styleParagraph": "Paragraphe",
  "styleHeading1": "Titre 1",
  "styleHeading2": "Titre 2",
  "styleHeading3": "Titre 3",
  "bold": "Gras",
  "italic": "Italique",
  "underline": "Souligné",
  "bulletList": "Liste à puces",
  "numberedList": "Liste numérotée",
  "alignLeft": "Aligner à gauche",
  "alignCenter": "Centrer",
  "alignJustify": "Justifier",
  "insertTable": "Tableau 3 × 3",
  "clearFormatting": "Effacer la mise en forme",
  "tableColumn": "Colonne {n}",
  "editorLabel": "Texte du document",
  "reading": "Lecture du document…",
  "unreadable": "Impossible de lire ce document.",
  "documentRead": "Document lu : {size}.",
  "blocksRead": "blocs lus",
  "saveDocx": "Enregistrer en .docx",
  "saveTxt": "Enregistrer en .txt",
  "clearDocument": "Effacer le document",
  "fileSize": "poids du fichier",
  "blocksWritten": "blocs écrits",
  "headingsFigure": "titres",
  "tablesFigure": "tableaux",
  "wordsFigure": "mots",
  "charactersFigure": "caractères sans espaces",
  "pagesFigure": "pages estimées",
  "writeFailed": "Échec de l’écriture.",
  "missingDocumentFeatures": "Ce document contient {items}. L’éditeur reprend son texte et sa structure ; les éléments précédents ne figureront pas dans le fichier téléchargé. Conservez l’original.",
  "listSeparator": ", ",
  "pendingRevisionOne": "une révision en attente",
  "pendingRevisionMany": "{count} révisions en attente",
  "comments": "des commentaires",
  "footnotes": "des notes de bas de page",
  "endnotes": "des notes de fin",
  "headers": "des en-têtes",
  "footers": "des pieds de page",
  "embeddedImageOne": "une image",
  "embeddedImageMany": "{count} images",
  "links": "des liens",
  "formFields": "des champs de formulaire",
  "chartOne": "un graphique",
  "chartMany": "{count} graphiques",
  "embeddedObjects": "des objets incorporés",
  "diagrams": "des diagrammes",
  "textBoxes": "des zones de texte ou des formes",
  "equations": "des équations",
  "layoutSections": "plusieurs sections de mise en page",
  "sampleHeading": "Contrat de prestation de services",
  "sampleIntroBefore": "Ce modèle s’ouvre et s’enregistre au format ",
  "sampleIntroAfter": " : remplacez le texte, ajoutez des articles, puis enregistrez.",
  "sampleArticle1": "Article 1 — Objet",
  "sampleObject": "Le prestataire réalise pour le client le site internet décrit en annexe, dans les délais convenus.",
  "sampleBullet1": "conception et développement des pages",
  "sampleBullet2": "mise en ligne et formation d’une demi-journée",
  "sampleArticle2": "Article 2 — Prix",
  "sampleItem": "Poste",
  "sampleAmount": "Montant HT",
  "sampleDevelopment": "Développement",
  "sampleDevelopmentAmount": "4 500,00 €",
  "sampleHosting": "Hébergement",
  "sampleHostingAmount": "300,00 €",
  "sampleClosing": "Fait à ______, le ______."
};

export const DOCX_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
export const TITLE_MAX = 120;
const NAME_MAX = 80;
const WORDS_PER_PAGE = 500;
const WALK_DEPTH = 64; // nesting followed inside the area; deeper content is read as text

// ---- from the editing area to document blocks ----------------------------------

const NBSP = /[\u00a0\u202f\u2007]/g;
const BLOCKISH = new Set(["P", "DIV", "H1", "H2", "H3", "UL", "OL", "TABLE"]);
const HEADINGS = { H1: "h1", H2: "h2", H3: "h3", H4: "h3", H5: "h3", H6: "h3" };

function boldOf(node) {
  if (node.tagName === "B" || node.tagName === "STRONG") return true;
  const weight = String(node.style?.fontWeight ?? "");
  return weight === "bold" || weight === "bolder" || (/^\d+$/.test(weight) && Number(weight) >= 600 && Number(weight) <= 900);
}
const italicOf = (node) => node.tagName === "I" || node.tagName === "EM" || String(node.style?.fontStyle ?? "") === "italic";
const underlineOf = (node) =>
  node.tagName === "U" || node.tagName === "INS" || /underline/.test(String(node.style?.textDecoration ?? "") + " " + String(node.style?.textDecorationLine ?? ""));
const monoOf = (node) => node.tagName === "CODE" || node.tagName === "KBD" || node.tagName === "SAMP";

/** The runs of a node: text pieces with the marks of their ancestors, line breaks as "\n". */
export function runsOf(node, marks = {}, depth = 0) {
  const runs = [];
  const push = (text, m) => {
    if (text === "") return;
    const last = runs[runs.length - 1];
    const same = last && Boolean(last.b) === Boolean(m.b) && Boolean(last.i) === Boolean(m.i) && Boolean(last.u) === Boolean(m.u) && Boolean(last.mono) === Boolean(m.mono);
    if (same && text !== "\n" && last.text !== "\n") last.text += text;
    else runs.push({ text, ...(m.b && { b: true }), ...(m.i && { i: true }), ...(m.u && { u: true }), ...(m.mono && { mono: true }) });
  };
  const walk = (n, m, d) => {
    for (const child of n.childNodes) {
      if (child.nodeType === 3) {
        // The area keeps white space as typed: a line feed in its text (Shift+Enter) is a line break.
        child.nodeValue.replace(NBSP, " ").split("\n").forEach((piece, k) => {
          if (k > 0) push("\n", m);
          push(piece, m);
        });
      }
      else if (child.nodeType === 1) {
        if (child.tagName === "BR") push("\n", m);
        else if (d >= WALK_DEPTH) push(child.textContent ?? "", m);
        else {
          const inner = { b: m.b || boldOf(child), i: m.i || italicOf(child), u: m.u || underlineOf(child), mono: m.mono || monoOf(child) };
          walk(child, inner, d + 1);
        }
      }
    }
  };
  walk(node, marks, depth);
  while (runs.length > 0 && runs[runs.length - 1].text === "\n") runs.pop();
  return runs;
}

/** The alignment of a block: center, right, justify, left ("start" as left, "end" as right), or none. */
export function alignOf(node) {
  const value = String(node.style?.textAlign || node.getAttribute?.("align") || "").toLowerCase();
  if (value === "center" || value === "right" || value === "justify" || value === "left") return value;
  if (value === "start") return "left";
  if (value === "end") return "right";
  return "";
}

const withAlign = (block, node) => {
  const align = alignOf(node);
  return align ? { ...block, align } : block;
};

const cellText = (cell) => cell.textContent.replace(NBSP, " ").trim();

function tableBlock(table) {
  const rows = [];
  for (const tr of table.querySelectorAll("tr")) {
    if (tr.closest("table") !== table) continue; // a nested table's rows stay in their cell's text
    const cells = [...tr.children].filter((c) => c.tagName === "TD" || c.tagName === "TH").map(cellText);
    if (cells.length > 0) rows.push(cells);
  }
  if (rows.length === 0) return null;
  const header = table.getAttribute("data-header") === "1" || table.querySelector("thead") !== null;
  return { type: "table", rows, ...(header && { header: true }) };
}

const hasBlockChild = (node) => [...node.children].some((c) => BLOCKISH.has(c.tagName));

/** The document blocks of the editing area, in order (one empty paragraph when it holds nothing). */
export function areaBlocks(area) {
  const blocks = [];
  const walk = (parent, depth) => {
    for (const node of parent.childNodes) {
      if (node.nodeType === 3) {
        const text = node.nodeValue.replace(NBSP, " ");
        if (text.trim() !== "") blocks.push({ type: "p", runs: [{ text }] });
        continue;
      }
      if (node.nodeType !== 1) continue;
      const tag = node.tagName;
      if (HEADINGS[tag]) {
        const block = { type: HEADINGS[tag], runs: runsOf(node) };
        blocks.push(tag === "H1" || tag === "H2" || tag === "H3" ? withAlign(block, node) : block);
      } else if (tag === "UL" || tag === "OL") {
        for (const item of node.children) {
          if (item.tagName === "LI") blocks.push(withAlign({ type: tag === "UL" ? "li" : "ol", runs: runsOf(item) }, item));
        }
      } else if (tag === "TABLE") {
        const block = tableBlock(node);
        if (block) blocks.push(block);
      } else if (tag === "HR") {
        blocks.push({ type: "p", align: "center", runs: [{ text: "———" }] });
      } else if (tag === "BR") {
        // a bare line break between blocks carries nothing
      } else if (tag === "BLOCKQUOTE") {
        blocks.push({ type: "p", runs: runsOf(node, { i: true }) });
      } else if ((tag === "P" || tag === "DIV") && hasBlockChild(node) && depth < WALK_DEPTH) {
        walk(node, depth + 1);
      } else if (tag === "P" || tag === "DIV") {
        blocks.push(withAlign({ type: "p", runs: runsOf(node) }, node));
      } else {
        const runs = runsOf(node);
        if (runs.length > 0) blocks.push({ type: "p", runs });
      }
    }
  };
  walk(area, 0);
  return blocks.length > 0 ? blocks : [{ type: "p", runs: [] }];
}

// ---- from document blocks to the editing area ----------------------------------

function runNodes(runs) {
  const nodes = [];
  for (const run of runs ?? []) {
    const pieces = String(run.text ?? "").split("\n");
    pieces.forEach((piece, k) => {
      if (k > 0) nodes.push(el("br"));
      if (piece === "") return;
      let node = document.createTextNode(piece);
      if (run.mono) node = el("code", null, node);
      if (run.u) node = el("u", null, node);
      if (run.i) node = el("em", null, node);
      if (run.b) node = el("strong", null, node);
      nodes.push(node);
    });
  }
  return nodes.length > 0 ? nodes : [el("br")];
}

function aligned(node, align) {
  if (align && align !== "left") node.style.textAlign = align;
  return node;
}

// The frame's style sheet is not this directory's: the area's tables are drawn through the style object.
const CELL_STYLE = { border: "1px solid #c8d0da", padding: "4px 10px", minWidth: "90px", textAlign: "start", verticalAlign: "top" };

/** A table marked as having a header row; cells keep their line breaks. */
export function tableNode(rows) {
  const cell = (tag, text) => el(tag, { style: CELL_STYLE }, runNodes([{ text }]));
  const [head, ...body] = rows;
  return el("table", { "data-header": "1", style: { borderCollapse: "collapse", margin: "8px 0" } }, [
    el("thead", null, el("tr", null, head.map((text) => cell("th", text)))),
    el("tbody", null, body.map((r) => el("tr", null, r.map((text) => cell("td", text))))),
  ]);
}

/** The area's content for blocks: consecutive list items of one kind in one list. */
export function blockNodes(blocks) {
  const nodes = [];
  let list = null;
  for (const block of blocks) {
    const kind = block.type === "li" ? "ul" : block.type === "ol" ? "ol" : null;
    if (kind === null) list = null;
    if (kind) {
      if (list === null || list.tagName.toLowerCase() !== kind) nodes.push((list = el(kind)));
      list.append(aligned(el("li", null, runNodes(block.runs)), block.align));
    } else if (block.type === "table") {
      if ((block.rows ?? []).length > 0) nodes.push(tableNode(block.rows));
    } else {
      const tag = { h1: "h1", h2: "h2", h3: "h3", title: "h1" }[block.type] ?? "p";
      nodes.push(aligned(el(tag, null, runNodes(block.runs)), block.align));
    }
  }
  return nodes.length > 0 ? nodes : [el("p", null, el("br"))];
}

// ---- texts and names ----------------------------------------------------------

const blockText = (block) => (block.runs ?? []).map((r) => r.text).join("");

/** The .txt of blocks: tables as tab-separated rows, "- " and "1. " items, blocks separated by an empty line. */
export function blocksText(blocks) {
  return blocks
    .map((block) => {
      if (block.type === "table") return block.rows.map((r) => r.join("\t")).join("\n");
      if (block.type === "li") return "- " + blockText(block);
      if (block.type === "ol") return "1. " + blockText(block);
      return blockText(block);
    })
    .join("\n\n");
}

/** "NAME.ext": runs of \ / : * ? " < > | become "_", cut to 80 characters. */
export function docName(title, ext) {
  const base = String(title ?? "").trim() === "" ? "document" : String(title).trim();
  return Array.from(base.replace(/[\\/:*?"<>|]+/g, "_")).slice(0, NAME_MAX).join("") + "." + ext;
}

/** The title field's value for an opened file: its name without the extension, cut to 120. */
export function titleOfFile(name, fallback) {
  const base = String(name ?? "").replace(/^.*[\\/]/, "");
  const dot = base.lastIndexOf(".");
  const stem = Array.from(dot >= 0 ? base.slice(0, dot) : base).slice(0, TITLE_MAX).join("");
  return stem.trim() === "" ? fallback : stem;
}

/** Words, characters without whitespace and estimated pages of a text. */
export function textCounts(text) {
  const words = String(text).split(/\s+/u).filter((w) => w !== "").length;
  const characters = Array.from(String(text).replace(/\s+/gu, "")).length;
  return { words, characters, pages: Math.max(1, Math.ceil(words / WORDS_PER_PAGE)) };
}

/**
 * The sentence naming what an opened document holds that the rewrite loses,
 * in the tool's words, or null when nothing is.
 */
export function missingNote(absent, T) {
  if (!absent) return null;
  const items = [];
  const many = (count, one, several) => (count === 1 ? T(one) : fill(T(several), { count }));
  if (absent.revisions > 0) items.push(many(absent.revisions, "pendingRevisionOne", "pendingRevisionMany"));
  for (const key of ["comments", "footnotes", "endnotes", "headers", "footers"]) if (absent[key]) items.push(T(key));
  if (absent.images > 0) items.push(many(absent.images, "embeddedImageOne", "embeddedImageMany"));
  for (const key of ["links", "formFields"]) if (absent[key]) items.push(T(key));
  if (absent.charts > 0) items.push(many(absent.charts, "chartOne", "chartMany"));
  for (const key of ["embeddedObjects", "diagrams", "textBoxes", "equations"]) if (absent[key]) items.push(T(key));
  if (absent.sections > 1) items.push(T("layoutSections"));
  return items.length === 0 ? null : fill(T("missingDocumentFeatures"), { items: items.join(T("listSeparator")) });
}

/** The sample service contract the page opens on, in the page's language. */
export function sampleBlocks(T) {
  return [
    { type: "h1", runs: [{ text: T("sampleHeading") }] },
    { type: "p", runs: [{ text: T("sampleIntroBefore") }, { text: ".docx", b: true }, { text: T("sampleIntroAfter") }] },
    { type: "h2", runs: [{ text: T("sampleArticle1") }] },
    { type: "p", runs: [{ text: T("sampleObject") }] },
    { type: "li", runs: [{ text: T("sampleBullet1") }] },
    { type: "li", runs: [{ text: T("sampleBullet2") }] },
    { type: "h2", runs: [{ text: T("sampleArticle2") }] },
    { type: "table", header: true, rows: [[T("sampleItem"), T("sampleAmount")], [T("sampleDevelopment"), T("sampleDevelopmentAmount")], [T("sampleHosting"), T("sampleHostingAmount")]] },
    { type: "p", runs: [{ text: T("sampleClosing") }] },
  ];
}

// ---- the page -------------------------------------------------------------------

const STYLE_TAGS = { p: "styleParagraph", h1: "styleHeading1", h2: "styleHeading2", h3: "styleHeading3" };

function failureMessage(failure, fallback) {
  return failure && failure.name === "OoxmlError" && typeof failure.message === "string" && failure.message.trim() !== "" ? fallback + " " + failure.message : fallback;
}

function build(host) {
  const T = tr("doc-editor", FR);
  const title = el("input", { type: "text", name: "title", maxlength: TITLE_MAX, value: T("defaultTitle"), autocomplete: "off" });
  const area = el("div", {
    class: "doc-area",
    contenteditable: "true",
    role: "textbox",
    "aria-multiline": "true",
    "aria-label": T("editorLabel"),
    dir: "auto",
    spellcheck: "true",
    style: { minHeight: "420px", padding: "24px 32px", border: "1px solid #d5dbe3", borderRadius: "6px", background: "#ffffff", color: "#1d2733", whiteSpace: "pre-wrap", lineHeight: "1.5", overflowWrap: "anywhere" },
  });
  const info = el("div", { class: "doc-info", "aria-live": "polite" });
  const counter = el("div", { class: "doc-counter", "aria-live": "polite" });
  const saved = el("div", { class: "doc-saved", "aria-live": "polite" });

  const show = (blocks) => {
    replace(area, blockNodes(blocks));
    count();
  };
  const count = () => {
    const c = textCounts(area.innerText ?? area.textContent);
    replace(counter, stats([[c.words, T("wordsFigure")], [c.characters, T("charactersFigure")], [c.pages, T("pagesFigure")]]));
  };

  // Toolbar: the engine's standard rich-text commands on the current selection.
  const command = (name, value) => () => {
    area.focus();
    document.execCommand(name, false, value);
    count();
    follow();
  };
  const style = el(
    "select",
    { name: "block-style", on: { change: () => command("formatBlock", "<" + style.value + ">")() } },
    Object.entries(STYLE_TAGS).map(([tag, key]) => el("option", { value: tag }, T(key))),
  );
  const insertTable = () => {
    area.focus();
    const header = [1, 2, 3].map((n) => fill(T("tableColumn"), { n }));
    const table = tableNode([header, ["", "", ""], ["", "", ""]]);
    const after = el("p", null, el("br"));
    const selection = document.getSelection();
    const range = selection && selection.rangeCount > 0 && area.contains(selection.getRangeAt(0).startContainer) ? selection.getRangeAt(0) : null;
    let top = range ? range.startContainer : null;
    while (top && top.parentNode !== area) top = top.parentNode;
    if (top) top.after(table, after);
    else area.append(table, after);
    const caret = document.createRange();
    caret.setStart(after, 0);
    selection?.removeAllRanges();
    selection?.addRange(caret);
    count();
  };
  const toolbar = el("div", { class: "doc-toolbar row tight", role: "toolbar", "aria-label": T("toolbar") }, [
    field(T("blockStyle"), style),
    button(T("bold"), command("bold"), true),
    button(T("italic"), command("italic"), true),
    button(T("underline"), command("underline"), true),
    button(T("bulletList"), command("insertUnorderedList"), true),
    button(T("numberedList"), command("insertOrderedList"), true),
    button(T("alignLeft"), command("justifyLeft"), true),
    button(T("alignCenter"), command("justifyCenter"), true),
    button(T("alignJustify"), command("justifyFull"), true),
    button(T("insertTable"), insertTable, true),
    button(T("clearFormatting"), command("removeFormat"), true),
  ]);

  // The style selector follows the caret: a level 1–3 heading shows its level, anything else "Paragraphe".
  const follow = () => {
    const selection = document.getSelection();
    if (!selection || selection.rangeCount === 0 || !area.contains(selection.anchorNode)) return;
    let node = selection.anchorNode;
    if (node.nodeType === 3) node = node.parentNode;
    const heading = node.closest?.("h1, h2, h3");
    style.value = heading && area.contains(heading) ? heading.tagName.toLowerCase() : "p";
  };
  document.addEventListener("selectionchange", follow);
  area.addEventListener("input", count);

  const open = async (file) => {
    replace(info, el("p", { class: "note" }, T("reading")));
    replace(saved);
    let doc;
    try {
      doc = await readDocx(new Uint8Array(await file.arrayBuffer()));
    } catch (failure) {
      replace(info, el("p", { class: "err" }, failureMessage(failure, T("unreadable"))));
      return;
    }
    show(doc.blocks);
    title.value = titleOfFile(file.name, T("defaultTitle"));
    const headings = doc.blocks.filter((b) => /^h[123]$/.test(b.type)).length;
    const tables = doc.blocks.filter((b) => b.type === "table").length;
    const note = missingNote(doc.absent, T);
    replace(
      info,
      el("p", { class: "result-lead" }, fill(T("documentRead"), { size: humanSize(file.size) })),
      stats([[doc.blocks.length, T("blocksRead")], [headings, T("headingsFigure")], [tables, T("tablesFigure")]]),
      note && el("p", { class: "warning doc-missing" }, note),
    );
  };

  const saveAs = async (kind) => {
    const blocks = areaBlocks(area);
    const docTitle = title.value.trim() === "" ? T("defaultTitle") : title.value.trim();
    try {
      if (kind === "docx") {
        const blob = new Blob([await writeDocx({ title: docTitle, blocks })], { type: DOCX_TYPE });
        download(blob, docName(title.value, "docx"));
        const headings = blocks.filter((b) => /^h[123]$/.test(b.type)).length;
        const tables = blocks.filter((b) => b.type === "table").length;
        replace(saved, stats([[humanSize(blob.size), T("fileSize")], [blocks.length, T("blocksWritten")], [headings, T("headingsFigure")], [tables, T("tablesFigure")]]));
      } else {
        const blob = new Blob(["\ufeff" + blocksText(blocks)], { type: "text/plain;charset=utf-8" });
        download(blob, docName(title.value, "txt"));
        replace(saved, stats([[humanSize(blob.size), T("fileSize")], [blocks.length, T("blocksWritten")]]));
      }
    } catch (failure) {
      replace(saved, el("p", { class: "err" }, failureMessage(failure, T("writeFailed"))));
    }
  };

  const scope = el("p", { class: "note doc-scope" }, [el("strong", null, T("scopeTitle")), " ", T("scopeText"), el("br"), T("scopeAdvice")]);
  host.append(
    scope,
    filePicker(".docx," + DOCX_TYPE, (files) => open(files[0])),
    info,
    field(T("docTitle"), title),
    toolbar,
    area,
    counter,
    row([button(T("saveDocx"), () => saveAs("docx")), button(T("saveTxt"), () => saveAs("txt"), true), button(T("clearDocument"), () => show([]), true)], true),
    saved,
  );
  show(sampleBlocks(T));
}

if (typeof document !== "undefined" && document.getElementById("tool")) build(root());
