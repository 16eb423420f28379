// atelier-pdf-ui: the PDF workshop page. Twelve catalogue pages load it, each
// with its mode in the host's data-op; the user loads one or more PDFs once,
// chains modes (tabs) that only change the workshop plan, and exports once.
// The plan and every file operation live in the workshop engine
// (_atelier-pdf); this module reads the forms, shows the plan's summary,
// follows the workbench event, and hands results to the kit's download.
import {
  NUMBER_TAG, button, counted, download, el, field, fill, filePicker, humanSize, replace, root, row, stats, t, tr,
} from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "modeMerge": "Fusionner",
  "modeExtract": "Extraire des pages",
  "modeDelete": "Supprimer des pages",
  "modeOrganize": "Réorganiser",
  "modeRotate": "Pivoter",
  "modeNumber": "Numéroter",
  "modeWatermark": "Filigrane",
  "modeCompression": "Compression",
  "modeSplit": "Diviser",
  "modeText": "Texte",
  "modeImages": "Images",
  "modeMetadata": "Métadonnées",
  "modeForms": "Champs",
  "modeSignature": "Signature (preuve visuelle)",
  "modeEdit": "Modifier",
  "modeRedact": "Caviardage",
  "modesLabel": "Modes de l'atelier",
  "exportPdf": "Exporter le PDF",
  "startOver": "Recommencer",
  "apply": "Appliquer",
  "cancel": "Annuler",
  "cancelled": "Opération annulée : rien n'a été modifié.",
  "loading": "Lecture des fichiers {done} / {total}…",
  "summaryEmpty": "Ajoutez un PDF pour commencer.",
  "documentOne": "document",
  "documentMany": "documents",
  "pageOne": "page",
  "pageMany": "pages",
  "ready": "Le document est prêt. Vous pouvez enchaîner plusieurs modes avant l'export.",
  "removedOne": "{count} page retirée",
  "removedMany": "{count} pages retirées",
  "rotatedOne": "{count} page pivotée",
  "rotatedMany": "{count} pages pivotées",
  "reordered": "ordre modifié",
  "treatmentsActive": "à l'export : {names}",
  "treatmentNumerotation": "numérotation",
  "treatmentFiligrane": "filigrane",
  "treatmentCompression": "compression",
  "treatmentMetadonnees": "métadonnées",
  "treatmentSignature": "preuve visuelle",
  "treatmentCaviardage": "caviardage",
  "treatmentFormulaires": "remplissage des champs",
  "treatmentEdition": "ajouts de texte",
  "applied": "C'est noté : le changement sera appliqué à l'export.",
  "mergeNote": "Les documents seront réunis dans l'ordre d'ajout.",
  "pagesLabel": "Pages concernées",
  "pagesPlaceholder": "1-3, 7, 12-",
  "pagesHint": "Exemple : 1-3, 7, 12-.",
  "orderLabel": "Nouvel ordre",
  "orderPlaceholder": "3, 1, 2",
  "orderHint": "Exemple : 3, 1, 2. Les pages non citées seront retirées.",
  "angle": "Angle",
  "angleRight": "90° à droite",
  "angleLeft": "90° à gauche",
  "angleHalf": "180°",
  "position": "Position",
  "positionBc": "En bas, centré",
  "positionBd": "En bas, à droite",
  "positionBg": "En bas, à gauche",
  "positionHc": "En haut, centré",
  "positionHd": "En haut, à droite",
  "positionHg": "En haut, à gauche",
  "positionBx": "En bas, alterné (recto/verso)",
  "format": "Format",
  "firstNumber": "Premier numéro",
  "startPage": "Commencer à la page",
  "textSize": "Taille du texte",
  "margin": "Marge en points",
  "pageWord": "Page",
  "ofWord": "sur",
  "watermarkText": "Texte du filigrane",
  "watermarkDefault": "CONFIDENTIEL",
  "layout": "Disposition",
  "layoutDiag": "En diagonale, au centre",
  "layoutHoriz": "À l'horizontale, au centre",
  "layoutMosaique": "Répété sur toute la page",
  "colour": "Couleur",
  "colourGrey": "Gris",
  "colourRed": "Rouge",
  "colourBlue": "Bleu",
  "colourBlack": "Noir",
  "opacity": "Opacité",
  "watermarkSizeHint": "0 : taille automatique.",
  "placement": "Placement",
  "placementOver": "Par-dessus le contenu",
  "placementUnder": "Sous le contenu",
  "applyTo": "Appliquer à",
  "allPages": "Toutes les pages",
  "chosenPages": "Pages choisies",
  "imageQuality": "Qualité des images",
  "maxDimensions": "Dimensions maximales",
  "dimKeep": "Ne pas réduire les dimensions",
  "dim2000": "Réduire au-delà de 2000 pixels",
  "dim1500": "Réduire au-delà de 1500 pixels",
  "dim1000": "Réduire au-delà de 1000 pixels",
  "compressProgress": "Optimisation des images ({done})…",
  "notSmaller": "Le résultat n'est pas plus léger : l'original n'a pas été remplacé.",
  "splitMode": "Découpage",
  "splitPage": "Un fichier par page",
  "splitLot": "Un fichier tous les N pages",
  "splitRanges": "Un fichier par plage",
  "pagesPerFile": "Pages par fichier",
  "rangesLabel": "Plages",
  "rangesHint": "Exemple : 1-4; 5-9; 10-.",
  "splitButton": "Diviser et télécharger",
  "splitProgress": "Fichier {done} sur {total}…",
  "fileOne": "fichier produit",
  "fileMany": "fichiers produits",
  "invalidSelection": "Sélection de pages invalide.",
  "separator": "Séparation des pages",
  "separatorTitle": "Séparer par un titre",
  "separatorLine": "Séparer par une ligne vide",
  "separatorNone": "Texte continu",
  "layoutText": "Mise en forme",
  "keepLines": "Garder les retours à la ligne",
  "joinParagraphs": "Recoller les lignes en paragraphes",
  "extractText": "Extraire le texte",
  "pageReadOne": "page lue",
  "pageReadMany": "pages lues",
  "textProgress": "{label} {done} / {total}…",
  "statusText": "Texte détecté (texte natif / OCR textuel).",
  "statusPartial": "Texte partiel détecté : certaines pages sont sans texte natif.",
  "statusNone": "Aucun texte détecté dans les pages sélectionnées (probable scan).",
  "allEmpty": "Aucun texte trouvé : le document est probablement un scan.",
  "emptyPagesOne": "{count} page sans texte.",
  "emptyPagesMany": "{count} pages sans texte.",
  "ocrButton": "OCR du document scanné",
  "ocrLanguage": "Langue du document",
  "ocrNote": "Reconnaissance locale du texte imprimé. L'écriture manuscrite, les tableaux et l'ordre de lecture complexe ne sont pas garantis.",
  "ocrProgress": "OCR local {page} / {pages} · {percent}%",
  "confidence": "confiance moyenne",
  "percentValue": "{value} %",
  "ocrDone": "OCR terminé localement. Relisez les noms, montants et références avant usage.",
  "downloadText": "Télécharger le texte (.txt)",
  "copyText": "Copier le texte",
  "textCopied": "Texte copié dans le presse-papiers.",
  "copyFailed": "Copie indisponible : sélectionnez le texte affiché puis copiez-le.",
  "downloadSearchable": "Télécharger le PDF recherchable",
  "searchableNote": "PDF recherchable créé localement. Vous pouvez maintenant rechercher, sélectionner et copier son texte.",
  "layerPartial": "Le texte brut est disponible, mais le calque PDF n'a pas pu intégrer toutes les écritures de cette langue.",
  "ocrFailed": "Le moteur OCR local n'a pas pu traiter ce document. Vérifiez qu'il s'agit d'un PDF lisible puis réessayez.",
  "recognisedText": "Texte reconnu",
  "sizeFilter": "Filtre de taille",
  "filterAll": "Toutes les images",
  "filter100": "Ignorer celles de moins de 100 pixels de côté",
  "filter300": "Ignorer celles de moins de 300 pixels de côté",
  "extractImages": "Extraire les images",
  "imagesProgress": "Recherche des images… {done} / {total}…",
  "unsupportedCodecs": "Codages non exportables: {names} non décodables dans ce navigateur.",
  "noImage": "Aucune image exploitable n'a été trouvée.",
  "imageOne": "image",
  "imageMany": "images",
  "filteredOne": "{count} image écartée par le filtre de taille.",
  "filteredMany": "{count} images écartées par le filtre de taille.",
  "unsupportedOne": "{count} image non exportable",
  "unsupportedMany": "{count} images non exportables",
  "cappedOne": "{count} image n'a pas été extraite : au plus 300 fichiers par extraction.",
  "cappedMany": "{count} images n'ont pas été extraites : au plus 300 fichiers par extraction.",
  "metaTitle": "Titre",
  "metaAuthor": "Auteur",
  "metaSubject": "Sujet",
  "metaKeywords": "Mots-clés",
  "metaCreator": "Créateur",
  "formsNote": "Les champs texte, choix et cases à cocher sont remplissables. Les champs signature sont en lecture seule.",
  "columnName": "Nom",
  "columnType": "Type",
  "columnValue": "Valeur",
  "typeTx": "Texte",
  "typeCh": "Liste",
  "typeBtn": "Case",
  "typeRadio": "Choix unique",
  "typeSig": "Signature",
  "typeUnknown": "Inconnu",
  "readOnly": "Lecture seule",
  "noChoice": "—",
  "noFields": "Aucun champ de formulaire détecté.",
  "saveForms": "Enregistrer le remplissage",
  "formsUnchanged": "Aucun champ modifié : le formulaire reste tel quel.",
  "signatureNote": "La preuve visuelle est un marqueur local non qualifié. Pas de signature électronique cryptographique.",
  "signatureMode": "Mode de preuve",
  "signatureVisual": "Visuel",
  "signatureProof": "Preuve locale (cartouche)",
  "signatureDate": "Date",
  "signatureName": "Nom affiché",
  "signatureReason": "Motif (facultatif)",
  "addProof": "Ajouter la preuve",
  "signatureNameMissing": "Indiquez le nom affiché de la signature.",
  "editNote": "Ajoute du texte au PDF puis l'aplatit. Les objets existants ne sont pas modifiés. Pour supprimer une information, utilisez Caviardage.",
  "editText": "Texte à ajouter",
  "editPage": "Page",
  "editX": "X",
  "editY": "Y",
  "editSize": "Taille",
  "addToDocument": "Ajouter au document",
  "editItem": "Page {page} · {text}",
  "remove": "Retirer",
  "noEdits": "Aucun ajout préparé.",
  "editProgress": "Modifier {done} / {total}…",
  "edited": "Modifications appliquées. Le PDF final a été aplati.",
  "flattenWarning": "Les pages deviennent des images : les liens, les signets, les champs de formulaire, les pièces jointes et le texte natif ne sont pas conservés.",
  "pictureQuality": "Qualité des images",
  "qualityHigh": "Haute (92 %)",
  "qualityMedium": "Moyenne (80 %)",
  "qualityLight": "Légère (65 %)",
  "redactMode": "Mode",
  "redactFull": "Pages entières",
  "redactZone": "Zones (x,y,w,h)",
  "zonePage": "Page",
  "zoneX": "X",
  "zoneY": "Y",
  "zoneWidth": "Largeur",
  "zoneHeight": "Hauteur",
  "zoneUnit": "Unité",
  "unitPt": "pt",
  "unitPct": "%",
  "deleteZone": "Supprimer",
  "addZone": "Ajouter une zone",
  "noZone": "Ajoute au moins une zone pour le mode zones.",
  "irreversible": "Action irréversible : le contenu masqué ne peut pas être restauré.",
  "zoneNote": "Coordonnées depuis le coin supérieur gauche. Le PDF final est aplati : le texte ne reste ni sélectionnable ni récupérable derrière les zones.",
  "applyRedaction": "Appliquer le caviardage",
  "redactProgress": "Aplatissement sécurisé {done} / {total}…",
  "redactedFlat": "Caviardage sécurisé appliqué. Le PDF a été aplati et ne contient plus les objets source.",
  "redacted": "Caviardage appliqué.",
  "outputName": "orvane-document.pdf",
  "pdfReady": "PDF prêt à télécharger.",
  "charsReplaced": "Certains caractères ne sont pas disponibles dans la police PDF standard et seront remplacés.",
  "defaultTitle": "document",
  "bookmarkKeptOne": "signet conservé et repointé vers la bonne page",
  "bookmarkKeptMany": "{count} signets conservés et repointés vers les bonnes pages",
  "keptSentence": "Conservé : {items}.",
  "bookmarkLostOne": "un signet visait une page retirée ({items})",
  "bookmarkLostMany": "{count} signets visaient une page retirée ({items})",
  "bookmarkLostMore": "{count} signets visaient une page retirée ({items}, …)",
  "bookmarkTitle": "« {title} »",
  "keysDropped": "{items} — le jeu de pages a changé, ces éléments ne seraient plus justes",
  "droppedSentence": "Non repris : {items}.",
  "listSeparator": ", "
};

/** The modes in tab order, with the key of their tab label. */
export const MODES = [
  ["merge", "modeMerge"], ["extract", "modeExtract"], ["delete", "modeDelete"], ["organize", "modeOrganize"],
  ["rotate", "modeRotate"], ["number", "modeNumber"], ["watermark", "modeWatermark"],
  ["compression", "modeCompression"], ["split", "modeSplit"], ["text", "modeText"], ["images", "modeImages"],
  ["metadata", "modeMetadata"], ["forms", "modeForms"], ["signature", "modeSignature"], ["edit", "modeEdit"],
  ["redact", "modeRedact"],
];
const KNOWN = new Set(MODES.map(([mode]) => mode));

export const IMPL = "atelier-pdf-ui";

/** The mode a page starts in: its data-op when it is a known mode, else merge. */
export function initialMode(op) {
  return KNOWN.has(op) ? op : "merge";
}

/** Whether a workbench-mode event's detail is for this module and names one of its modes. */
export function modeOfEvent(detail) {
  return detail && detail.impl === IMPL && KNOWN.has(detail.op) ? detail.op : null;
}

const TREATMENT_KEYS = {
  numerotation: "treatmentNumerotation", filigrane: "treatmentFiligrane", compression: "treatmentCompression",
  metadonnees: "treatmentMetadonnees", signature: "treatmentSignature", caviardage: "treatmentCaviardage",
  formulaires: "treatmentFormulaires", edition: "treatmentEdition",
};

/** A number formatter for the page's locale (Latin digits, Arabic pages included). */
export function numberFormat(tag = NUMBER_TAG) {
  const format = new Intl.NumberFormat(tag, { numberingSystem: "latn" });
  return (value) => format.format(value);
}

/**
 * Whether the plan's pages (its `pages` entries) left the order of the files:
 * a page before one that came earlier in the files. Removing pages alone
 * keeps the order.
 */
export function pagesReordered(pages) {
  for (let i = 1; i < pages.length; i++) {
    const before = pages[i - 1];
    const page = pages[i];
    if (page.src < before.src || (page.src === before.src && page.page < before.page)) return true;
  }
  return false;
}

/**
 * What the summary shows for the engine's `resume` of the plan: { empty } (the
 * invitation to add a file) or { figures, changes, phrase }. It reads only the
 * resume and whether the pages were reordered: nothing is parsed again.
 */
export function summaryView(resume, T, format = numberFormat(), reordered = false) {
  if (!resume || resume.documents === 0) return { empty: T("summaryEmpty") };
  const changes = [];
  if (resume.retirees > 0) changes.push(fill(counted(T, "removed", resume.retirees), { count: format(resume.retirees) }));
  if (resume.pivotees > 0) changes.push(fill(counted(T, "rotated", resume.pivotees), { count: format(resume.pivotees) }));
  if (reordered) changes.push(T("reordered"));
  const active = (resume.traitements ?? []).filter((name) => TREATMENT_KEYS[name]).map((name) => T(TREATMENT_KEYS[name]));
  if (active.length > 0) changes.push(fill(T("treatmentsActive"), { names: active.join(T("listSeparator")) }));
  return {
    figures: [
      [format(resume.documents), counted(T, "document", resume.documents)],
      [format(resume.pagesSortantes), counted(T, "page", resume.pagesSortantes)],
      [humanSize(resume.poidsEntrant), t("size")],
    ],
    changes: changes.join(" · "),
    phrase: T("ready"),
  };
}

/**
 * The sentence of the structure report (bilan: { signetsConserves,
 * signetsPerdus (titles), repris, perdus (names in the page's language) }),
 * or null when there is nothing to say.
 */
export function reportSentence(bilan, T, format = numberFormat()) {
  if (!bilan) return null;
  const sentences = [];
  const kept = [];
  const keptCount = bilan.signetsConserves ?? 0;
  if (keptCount === 1) kept.push(T("bookmarkKeptOne"));
  else if (keptCount > 1) kept.push(fill(T("bookmarkKeptMany"), { count: format(keptCount) }));
  kept.push(...(bilan.repris ?? []));
  if (kept.length > 0) sentences.push(fill(T("keptSentence"), { items: kept.join(T("listSeparator")) }));

  const missing = [];
  const lost = bilan.signetsPerdus ?? [];
  if (lost.length > 0) {
    const items = lost.slice(0, 3).map((title) => fill(T("bookmarkTitle"), { title })).join(T("listSeparator"));
    const key = lost.length === 1 ? "bookmarkLostOne" : lost.length > 3 ? "bookmarkLostMore" : "bookmarkLostMany";
    missing.push(fill(T(key), { count: format(lost.length), items }));
  }
  if ((bilan.perdus ?? []).length > 0) missing.push(fill(T("keysDropped"), { items: bilan.perdus.join(T("listSeparator")) }));
  if (missing.length > 0) sentences.push(fill(T("droppedSentence"), { items: missing.join(" ; ") }));
  return sentences.length > 0 ? sentences.join(" ") : null;
}

/**
 * Which export the Export button runs, by the first rule that applies:
 * redaction (the mode, or a redaction set), text additions (the mode, or
 * items prepared), the split, text and images modes, else the document
 * ("compressed" when compression is on).
 */
export function exportKind(mode, traitements = {}, editItems = 0) {
  if (mode === "redact" || traitements.caviardage) return "redact";
  if (mode === "edit" || editItems > 0 || traitements.edition) return "edit";
  if (mode === "split" || mode === "text" || mode === "images") return mode;
  return traitements.compression ? "compressed" : "document";
}

/**
 * The groups of a split (setting: { mode: page | lot | plages, every, spec })
 * over `total` plan pages: { label, pages } each (zero-based plan indexes).
 * Typed ranges are read by `parseRanges` (the PDF engine's grammar, whose
 * errors pass through in the page's language); an empty range text is
 * `invalidSelection`.
 */
export function splitGroups(setting, total, T, parseRanges) {
  if (setting.mode === "page") return Array.from({ length: total }, (_, i) => ({ label: String(i + 1), pages: [i] }));
  if (setting.mode === "lot") {
    const every = clampInteger(setting.every, 1, 500, 10);
    const groups = [];
    for (let first = 0; first < total; first += every) {
      const last = Math.min(first + every, total);
      groups.push({ label: `${first + 1}-${last}`, pages: Array.from({ length: last - first }, (_, i) => first + i) });
    }
    return groups;
  }
  const parts = String(setting.spec ?? "").split(/[,;]/u).map((part) => part.trim()).filter((part) => part !== "");
  if (parts.length === 0) throw new Error(T("invalidSelection"));
  return parts.map((part) => ({ label: part.replace(/\s+/gu, ""), pages: parseRanges(part, total) }));
}

/** An integer field's value: the typed whole number brought into [min, max], or the default when not a number. */
export function clampInteger(text, min, max, fallback) {
  const value = Number(String(text ?? "").trim());
  if (String(text ?? "").trim() === "" || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.floor(value)));
}

// Errors of the language itself are faults: they go to the kit's safety net.
const PROGRAMMING_ERRORS = ["TypeError", "ReferenceError", "RangeError", "SyntaxError"];

/**
 * The sentence shown for a failed operation. Engine errors arrive in the
 * page's language (translated by code in their module's dictionary); one
 * without a message reads as an invalid page selection. A programming error
 * is raised again, for the kit's safety net.
 */
export function errorText(error, T) {
  if (error && PROGRAMMING_ERRORS.includes(error.constructor?.name)) throw error;
  const text = typeof error === "string" ? error : error?.message;
  return typeof text === "string" && text.trim() !== "" ? text : T("invalidSelection");
}

/** The options of the page-number treatment from the form's values. */
export function numberingOptions(values, T) {
  return {
    position: values.position,
    format: values.format,
    firstNumber: clampInteger(values.firstNumber, 0, 1e6, 1),
    startPage: clampInteger(values.startPage, 1, 1e6, 1),
    size: clampInteger(values.size, 6, 36, 10),
    margin: clampInteger(values.margin, 8, 120, 28),
    pageLabel: T("pageWord"),
    ofLabel: T("ofWord"),
  };
}

/** The example each page-number format shows in its list, in the page's words. */
export function formatExamples(T) {
  const page = T("pageWord");
  const of = T("ofWord");
  return [["n", "1"], ["pn", `${page} 1`], ["nsn", "1 / 12"], ["pnsn", `${page} 1 ${of} 12`], ["tiret", "- 1 -"]];
}

export const COLOURS = [["0.5 0.5 0.5", "colourGrey"], ["0.75 0.11 0.11", "colourRed"], ["0.11 0.33 0.75", "colourBlue"], ["0 0 0", "colourBlack"]];

/** File name of a split download ("TITLE-split.zip", or .pdf for a single file). */
export function splitFileName(title, archive) {
  return `${title}-split.${archive ? "zip" : "pdf"}`;
}

/** File name of an image extraction holding the files named `names`: one file, or several in a ZIP. */
export function imagesFileName(title, names) {
  if (names.length !== 1) return `${title}-images.zip`;
  const extension = /\.png$/iu.test(names[0]) ? "png" : "jpg";
  return `${title}-images.${extension}`;
}

/** Whether a button field is a radio group: its widgets name several on-states. */
export function isRadio(field) {
  return field.type === "Btn" && (field.onStates ?? []).length > 1;
}

/** Whether a form value reads as a checked box. */
export function readsOn(value) {
  return ["1", "true", "on", "yes", "oui", "check", "checked"].includes(String(value ?? "").trim().toLowerCase());
}

// ---- the page ---------------------------------------------------------------

const PDF_TYPES = "application/pdf,.pdf";

function select(name, options, value) {
  const node = el("select", { name }, options.map(([optionValue, label]) => el("option", { value: optionValue }, label)));
  if (value !== undefined) node.value = value;
  return node;
}

function numberInput(name, value, min, max, step) {
  return el("input", { type: "number", name, value: String(value), min: String(min), max: max === undefined ? null : String(max), step: step ?? null });
}

function textInput(name, { value = "", placeholder, maxlength } = {}) {
  return el("input", { type: "text", name, value, placeholder: placeholder ?? null, maxlength: maxlength ? String(maxlength) : null, autocomplete: "off" });
}

function today() {
  return new Date().toISOString().slice(0, 10);
}

/** A slider with its value shown beside its label. */
function slider(label, name, min, max, value, format) {
  const input = el("input", { type: "range", name, min: String(min), max: String(max), value: String(value) });
  const shown = el("output", { class: "atelier-slider-value" }, format(value));
  input.addEventListener("input", () => (shown.textContent = format(Number(input.value))));
  const block = field(label, input);
  block.querySelector("label").append(" ", shown);
  return block;
}

/**
 * A running task's strip: its text, a progress bar and the Cancel button.
 * `update(text, done, total)`; `signal` aborts when Cancel is pressed.
 */
function progressStrip(T) {
  const controller = new AbortController();
  const text = el("span", { class: "atelier-progress-text" });
  const bar = el("progress", { max: "1", value: "0" });
  const cancel = button(T("cancel"), () => controller.abort(), true);
  const node = el("div", { class: "atelier-progress", role: "status" }, [text, bar, cancel]);
  return {
    node,
    signal: controller.signal,
    update(label, done, total) {
      text.textContent = label;
      if (total > 0) {
        bar.max = total;
        bar.value = Math.min(done, total);
      } else {
        bar.removeAttribute("value");
      }
    },
  };
}

// The engine's documents of a plan that is replaced.
function freePlan(plan) {
  for (const source of plan?.sources ?? []) source.doc.free();
}

/**
 * Builds the workshop in the host at once; `enginesLoading` (the imports of
 * _atelier-pdf and _pdfkit, whose engines take a moment to compile) is
 * awaited only by what needs it, so the page shows its interface meanwhile.
 */
function buildWorkshop(host, enginesLoading) {
  const T = tr(IMPL, FR);
  const format = numberFormat();

  const state = {
    plan: null, // the engine's plan, made once the engine is loaded
    originals: [],
    mode: initialMode(host.getAttribute("data-op")),
    busy: false,
    editItems: [],
    zones: [],
  };

  const summary = el("div", { class: "atelier-summary", "aria-live": "polite" });
  const tabs = el("div", { class: "atelier-tabs", role: "tablist", "aria-label": T("modesLabel") });
  const panelHost = el("div", { class: "atelier-panel", role: "tabpanel" });
  const info = el("div", { class: "atelier-info", "aria-live": "polite" });
  const exportButton = button(T("exportPdf"), () => runExport());
  exportButton.classList.add("atelier-export");
  const startOver = button(T("startOver"), () => restart(), true);
  startOver.classList.add("atelier-restart");
  const tabButtons = new Map();
  for (const [mode, key] of MODES) {
    const tab = el("button", { type: "button", role: "tab", class: "ghost", "data-mode": mode }, T(key));
    tab.addEventListener("click", () => setMode(mode));
    tabButtons.set(mode, tab);
    tabs.append(tab);
  }
  const picker = filePicker(PDF_TYPES, (files) => addFiles(files), true);

  // Panels are built once per mode and kept, so a mode's settings survive a
  // tab switch; `refresh` redraws what depends on the plan.
  const panels = new Map();

  let A = null; // _atelier-pdf
  let pdf = null; // _pdfkit: page selections and file-name stems
  const engineReady = enginesLoading.then(([workshop, pdfkit]) => {
    A = workshop;
    pdf = pdfkit;
    state.plan = A.nouveauPlan();
  });

  const pageCount = () => state.plan?.pages.length ?? 0;
  const title = () => (state.originals.length > 0 ? pdf.baseName(state.originals[0].name) : T("defaultTitle"));

  // ---- information area -----------------------------------------------------

  const say = (...nodes) => replace(info, ...nodes);
  const sayText = (text, kind = "note") => say(el("p", { class: kind === "error" ? "err" : "result-lead" }, text));
  const sayError = (error) => sayText(errorText(error, T), "error");
  // The JPEG quality, in percent, of the pages a flattened file re-renders.
  const qualitySelect = (name) => select(name, [["92", T("qualityHigh")], ["80", T("qualityMedium")], ["65", T("qualityLight")]], "92");

  const drawSummary = () => {
    const view = state.plan ? summaryView(A.resume(state.plan), T, format, pagesReordered(state.plan.pages)) : summaryView(null, T);
    if (view.empty) return replace(summary, el("p", { class: "note" }, view.empty));
    replace(summary, stats(view.figures), view.changes !== "" && el("p", { class: "atelier-changes" }, view.changes),
      el("p", { class: "note" }, view.phrase));
  };

  /**
   * Runs a plan operation: on failure the plan is as it was (the engine
   * changes nothing when it refuses) and the reason shows.
   */
  const operate = (work) => {
    if (state.busy) return;
    if (state.originals.length === 0) return sayText(T("summaryEmpty"), "error");
    try {
      work();
    } catch (error) {
      sayError(error);
      return;
    }
    drawSummary();
    refreshPanel();
    sayText(T("applied"));
  };

  /**
   * Long work with a progress strip and Cancel: `work(strip)` gets the strip
   * (its `signal` and `update`). Export buttons wait meanwhile.
   */
  const longTask = (work) => {
    if (state.busy) return;
    if (state.originals.length === 0) return sayText(T("summaryEmpty"), "error");
    state.busy = true;
    const strip = progressStrip(T);
    say(strip.node);
    setBusy(true);
    running = (async () => {
      try {
        await work(strip);
      } catch (error) {
        if (strip.signal.aborted) sayText(T("cancelled"));
        else sayError(error);
      } finally {
        state.busy = false;
        setBusy(false);
      }
    })();
  };
  // The load or export under way: files chosen meanwhile are loaded after it.
  let running = Promise.resolve();

  const setBusy = (busy) => {
    for (const node of host.querySelectorAll("button[data-export]")) node.disabled = busy;
    exportButton.disabled = busy;
    startOver.disabled = busy;
  };

  // ---- files ----------------------------------------------------------------

  // Every load rebuilds the plan from all the files, in order: earlier page
  // operations and treatments are dropped and the new pages follow the old.
  // A file that fails to load is left out and the plan stays as it was.
  const addFiles = (files) => {
    const pdfs = files.filter((file) => /\.pdf$/iu.test(file.name) || file.type === "application/pdf");
    if (pdfs.length === 0) return;
    running = running.catch(() => {}).then(() => loadFiles(pdfs));
  };
  const loadFiles = async (pdfs) => {
    state.busy = true;
    setBusy(true);
    try {
      await engineReady;
      const added = [];
      for (const file of pdfs) added.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
      const all = [...state.originals, ...added];
      const plan = A.nouveauPlan();
      try {
        for (let i = 0; i < all.length; i++) {
          sayText(fill(T("loading"), { done: format(i + 1), total: format(all.length) }));
          await A.ajouterDocument(plan, all[i].bytes, all[i].name);
        }
      } catch (error) {
        freePlan(plan);
        sayError(error);
        return;
      }
      freePlan(state.plan);
      state.plan = plan;
      state.originals = all;
      say();
      drawSummary();
      refreshPanel();
    } finally {
      state.busy = false;
      setBusy(false);
    }
  };

  const restart = () => {
    if (state.busy) return;
    freePlan(state.plan);
    state.plan = A && A.nouveauPlan();
    state.originals = [];
    state.editItems = [];
    state.zones = [];
    panels.clear();
    say();
    drawSummary();
    showPanel();
  };

  // ---- modes ----------------------------------------------------------------

  const setMode = (mode) => {
    state.mode = mode;
    host.setAttribute("data-op", mode);
    showPanel();
  };

  const showPanel = () => {
    for (const [mode, tab] of tabButtons) {
      const current = mode === state.mode;
      tab.setAttribute("aria-selected", current ? "true" : "false");
      tab.classList.toggle("is-current", current);
    }
    if (!panels.has(state.mode)) panels.set(state.mode, BUILDERS[state.mode]());
    const panel = panels.get(state.mode);
    replace(panelHost, panel.node);
    panel.refresh?.();
  };
  const refreshPanel = () => panels.get(state.mode)?.refresh?.();

  const rangeField = (name) => field(T("pagesLabel"), textInput(name, { placeholder: T("pagesPlaceholder") }), T("pagesHint"));
  const applyButton = (label, onClick) => row([el("button", { type: "button", class: "atelier-apply", on: { click: onClick } }, label)], true);
  const selection = (input) => pdf.parseRanges(input.value, pageCount());

  const BUILDERS = {
    merge: () => ({ node: el("p", { class: "note" }, T("mergeNote")) }),

    extract() {
      const range = rangeField("pages");
      const input = range.querySelector("input");
      return { node: el("div", null, [row([range]), applyButton(T("apply"), () => operate(() => A.garder(state.plan, selection(input))))]) };
    },

    delete() {
      const range = rangeField("pages");
      const input = range.querySelector("input");
      return { node: el("div", null, [row([range]), applyButton(T("apply"), () => operate(() => A.retirer(state.plan, selection(input))))]) };
    },

    organize() {
      const input = textInput("order", { placeholder: T("orderPlaceholder") });
      return {
        node: el("div", null, [
          row([field(T("orderLabel"), input, T("orderHint"))]),
          applyButton(T("apply"), () => operate(() => A.garder(state.plan, selection(input)))),
        ]),
      };
    },

    rotate() {
      const range = rangeField("pages");
      const input = range.querySelector("input");
      const angle = select("angle", [["90", T("angleRight")], ["270", T("angleLeft")], ["180", T("angleHalf")]], "90");
      return {
        node: el("div", null, [
          row([range, field(T("angle"), angle)]),
          applyButton(T("apply"), () => operate(() => A.pivoter(state.plan, selection(input), Number(angle.value)))),
        ]),
      };
    },

    number() {
      const position = select("position", [
        ["bc", T("positionBc")], ["bd", T("positionBd")], ["bg", T("positionBg")], ["hc", T("positionHc")],
        ["hd", T("positionHd")], ["hg", T("positionHg")], ["bx", T("positionBx")],
      ], "bc");
      const formatList = select("format", formatExamples(T), "n");
      const first = numberInput("firstNumber", 1, 0);
      const start = numberInput("startPage", 1, 1);
      const size = numberInput("size", 10, 6, 36);
      const margin = numberInput("margin", 28, 8, 120);
      const apply = () => operate(() => A.traiter(state.plan, "numerotation", numberingOptions({
        position: position.value, format: formatList.value, firstNumber: first.value, startPage: start.value,
        size: size.value, margin: margin.value,
      }, T)));
      return {
        node: el("div", null, [
          row([field(T("position"), position), field(T("format"), formatList)]),
          row([field(T("firstNumber"), first), field(T("startPage"), start), field(T("textSize"), size), field(T("margin"), margin)]),
          applyButton(T("apply"), apply),
        ]),
      };
    },

    watermark() {
      const text = textInput("watermark", { value: T("watermarkDefault"), maxlength: 60 });
      const layout = select("layout", [["diag", T("layoutDiag")], ["horiz", T("layoutHoriz")], ["mosaique", T("layoutMosaique")]], "diag");
      const colour = select("colour", COLOURS.map(([value, key]) => [value, T(key)]), COLOURS[0][0]);
      const opacity = slider(T("opacity"), "opacity", 5, 80, 18, (value) => `${format(value)} %`);
      const size = numberInput("size", 0, 0, 200);
      const placement = select("placement", [["over", T("placementOver")], ["under", T("placementUnder")]], "over");
      const scope = select("scope", [["all", T("allPages")], ["chosen", T("chosenPages")]], "all");
      const range = rangeField("pages");
      range.hidden = true;
      scope.addEventListener("change", () => (range.hidden = scope.value !== "chosen"));
      const apply = () => operate(() => A.traiter(state.plan, "filigrane", {
        text: text.value,
        layout: layout.value,
        color: colour.value,
        opacity: Number(opacity.querySelector("input").value) / 100,
        size: clampInteger(size.value, 0, 200, 0),
        under: placement.value === "under",
        pages: scope.value === "chosen" ? selection(range.querySelector("input")) : null,
      }));
      return {
        node: el("div", null, [
          row([field(T("watermarkText"), text), field(T("layout"), layout), field(T("colour"), colour)]),
          row([opacity, field(T("textSize"), size, T("watermarkSizeHint")), field(T("placement"), placement)]),
          row([field(T("applyTo"), scope), range]),
          applyButton(T("apply"), apply),
        ]),
      };
    },

    compression() {
      const quality = slider(T("imageQuality"), "quality", 35, 92, 68, format);
      const maxDim = select("maxDim", [["0", T("dimKeep")], ["2000", T("dim2000")], ["1500", T("dim1500")], ["1000", T("dim1000")]], "0");
      const apply = () => operate(() => A.traiter(state.plan, "compression", {
        quality: Number(quality.querySelector("input").value),
        maxDim: Number(maxDim.value),
      }));
      return { node: el("div", null, [row([quality, field(T("maxDimensions"), maxDim)]), applyButton(T("apply"), apply)]) };
    },

    split() {
      const mode = select("splitMode", [["page", T("splitPage")], ["lot", T("splitLot")], ["plages", T("splitRanges")]], "lot");
      const every = numberInput("every", 10, 1, 500);
      const spec = textInput("ranges", { placeholder: "1-4; 5-9; 10-" });
      const everyField = field(T("pagesPerFile"), every);
      const specField = field(T("rangesLabel"), spec, T("rangesHint"));
      const sync = () => {
        everyField.hidden = mode.value !== "lot";
        specField.hidden = mode.value !== "plages";
      };
      mode.addEventListener("change", sync);
      sync();
      panelsSettings.split = () => ({ mode: mode.value, every: every.value, spec: spec.value });
      const run = button(T("splitButton"), () => runExport("split"));
      run.setAttribute("data-export", "split");
      return { node: el("div", null, [row([field(T("splitMode"), mode), everyField, specField]), row([run], true)]) };
    },

    text() {
      const separator = select("separator", [["titre", T("separatorTitle")], ["ligne", T("separatorLine")], ["aucun", T("separatorNone")]], "titre");
      const formatting = select("formatting", [["garder", T("keepLines")], ["paragraphes", T("joinParagraphs")]], "garder");
      const language = select("ocrLanguage", [
        ["fra", "Français"], ["eng", "English"], ["spa", "Español"], ["ara", "العربية"], ["por", "Português"], ["deu", "Deutsch"],
      ], "fra");
      panelsSettings.text = () => ({ separator: separator.value, formatting: formatting.value, lang: language.value });
      const extract = button(T("extractText"), () => runExport("text"));
      extract.setAttribute("data-export", "text");
      const ocr = button(T("ocrButton"), () => runExport("ocr"), true);
      ocr.setAttribute("data-export", "ocr");
      return {
        node: el("div", null, [
          row([field(T("separator"), separator), field(T("layoutText"), formatting)]),
          row([extract], true),
          row([field(T("ocrLanguage"), language)]),
          el("p", { class: "note" }, T("ocrNote")),
          row([ocr], true),
        ]),
      };
    },

    images() {
      const filter = select("sizeFilter", [["0", T("filterAll")], ["100", T("filter100")], ["300", T("filter300")]], "0");
      panelsSettings.images = () => ({ minDimension: Number(filter.value) });
      const extract = button(T("extractImages"), () => runExport("images"));
      extract.setAttribute("data-export", "images");
      return { node: el("div", null, [row([field(T("sizeFilter"), filter)]), row([extract], true)]) };
    },

    metadata() {
      const inputs = [["Title", "metaTitle"], ["Author", "metaAuthor"], ["Subject", "metaSubject"], ["Keywords", "metaKeywords"], ["Creator", "metaCreator"]]
        .map(([key, label]) => [key, label, textInput(key)]);
      const apply = () => operate(() => A.traiter(state.plan, "metadonnees", Object.fromEntries(inputs.map(([key, , input]) => [key, input.value]))));
      return {
        node: el("div", null, [
          row(inputs.slice(0, 3).map(([, label, input]) => field(T(label), input))),
          row(inputs.slice(3).map(([, label, input]) => field(T(label), input))),
          applyButton(T("apply"), apply),
        ]),
      };
    },

    forms: () => formsPanel(),

    signature() {
      const mode = select("signatureMode", [["visual", T("signatureVisual")], ["proof", T("signatureProof")]], "visual");
      const date = el("input", { type: "date", name: "date", value: today() });
      const name = textInput("name", { maxlength: 120 });
      const reason = textInput("reason", { maxlength: 160 });
      const apply = () => {
        if (name.value.trim() === "") return sayText(T("signatureNameMissing"), "error");
        operate(() => A.traiter(state.plan, "signature", { name: name.value, date: date.value, reason: reason.value, mode: mode.value }));
      };
      return {
        node: el("div", null, [
          el("p", { class: "note" }, T("signatureNote")),
          row([field(T("signatureMode"), mode), field(T("signatureDate"), date)]),
          row([field(T("signatureName"), name), field(T("signatureReason"), reason)]),
          applyButton(T("addProof"), apply),
        ]),
      };
    },

    edit: () => editPanel(),
    redact: () => redactPanel(),
  };

  // Readers of the settings of the split, text and images panels (set when built).
  const panelsSettings = {};
  const settingsOf = (mode) => {
    if (!panels.has(mode)) panels.set(mode, BUILDERS[mode]());
    return panelsSettings[mode]();
  };

  // ---- forms ----------------------------------------------------------------

  // The fields of every source, one row each; a radio group is one choice.
  // Saving sends only the fields whose value the user changed.
  function formsPanel() {
    const body = el("div");
    let rows = [];
    const typeLabel = (f) => T(isRadio(f) ? "typeRadio" : { Tx: "typeTx", Ch: "typeCh", Btn: "typeBtn", Sig: "typeSig" }[f.type] ?? "typeUnknown");
    const inputFor = (f) => {
      if (f.type === "Sig") return el("span", { class: "note" }, T("readOnly"));
      if (f.type === "Tx") return textInput(f.key, { value: f.value ?? "" });
      const radio = isRadio(f);
      const choices = radio ? f.onStates : f.options ?? [];
      if (f.type === "Ch" || radio) {
        if (choices.length === 0) return select(f.key, [["", T("noChoice")]], "");
        const list = select(f.key, [...(radio ? [["Off", T("noChoice")]] : []), ...choices.map((c) => [c, c])]);
        list.value = choices.includes(f.value) ? f.value : radio ? "Off" : choices[0];
        return list;
      }
      if (f.type === "Btn") {
        const on = (f.onStates ?? []).length > 0 ? f.onStates.includes(f.value) : readsOn(f.value);
        return el("input", { type: "checkbox", name: f.key, checked: on });
      }
      return el("input", { type: "text", name: f.key, value: f.value ?? "", disabled: true });
    };
    const valueOf = (input) => (input.type === "checkbox" ? input.checked : input.value);
    const draw = () => {
      let fields;
      try {
        fields = state.originals.length > 0 ? A.inspecterFormulaires(state.plan) : [];
      } catch (error) {
        replace(body, el("p", { class: "err" }, errorText(error, T)));
        return;
      }
      if (fields.length === 0) {
        rows = [];
        replace(body, el("p", { class: "note" }, T("noFields")));
        return;
      }
      rows = fields.map((f) => {
        const input = inputFor(f);
        return { f, input, initial: input.tagName === "SPAN" || input.disabled ? undefined : valueOf(input) };
      });
      replace(body, el("table", { class: "atelier-fields" }, [
        el("thead", null, el("tr", null, [el("th", null, T("columnName")), el("th", null, T("columnType")), el("th", null, T("columnValue"))])),
        el("tbody", null, rows.map(({ f, input }) => el("tr", null, [el("td", null, f.name), el("td", null, typeLabel(f)), el("td", null, input)]))),
      ]));
    };
    const save = () => {
      const changed = rows.filter(({ input, initial }) => initial !== undefined && valueOf(input) !== initial);
      if (changed.length === 0) return sayText(T("formsUnchanged"));
      const values = Object.fromEntries(changed.map(({ f, input }) => [f.key, valueOf(input)]));
      operate(() => A.traiter(state.plan, "formulaires", { values }));
    };
    let drawnFor; // the plan the fields were read from
    return {
      node: el("div", null, [el("p", { class: "note" }, T("formsNote")), body, applyButton(T("saveForms"), save)]),
      // The fields are read again only when other files were loaded.
      refresh() {
        if (drawnFor === state.plan) return;
        drawnFor = state.plan;
        draw();
      },
    };
  }

  // ---- text additions -------------------------------------------------------

  function editPanel() {
    const text = el("textarea", { name: "editText", maxlength: "1000", rows: "3" });
    const page = numberInput("editPage", Math.max(1, pageCount()), 1);
    const x = numberInput("editX", 10, 0, 100);
    const y = numberInput("editY", 10, 0, 100);
    const size = numberInput("editSize", 14, 6, 144);
    const colour = el("input", { type: "color", name: "editColour", value: "#111111" });
    const quality = qualitySelect("editQuality");
    const list = el("div", { class: "atelier-edits" });
    const setTreatment = () =>
      operate(() => A.traiter(state.plan, "edition", state.editItems.length > 0 ? { items: state.editItems, quality: Number(quality.value) } : null));
    quality.addEventListener("change", () => state.editItems.length > 0 && setTreatment());
    const draw = () => {
      if (state.editItems.length === 0) return replace(list, el("p", { class: "note" }, T("noEdits")));
      replace(list, el("ul", null, state.editItems.map((item, index) => el("li", null, [
        fill(T("editItem"), { page: format(item.page), text: item.text.slice(0, 80) }), " ",
        button(T("remove"), () => {
          state.editItems.splice(index, 1);
          draw();
          setTreatment();
        }, true),
      ]))));
    };
    const add = () => {
      const typed = text.value.trim();
      if (typed === "") return sayText(T("editText"), "error");
      state.editItems.push({
        type: "text", page: clampInteger(page.value, 1, Math.max(1, pageCount()), pageCount()),
        x: clampInteger(x.value, 0, 100, 10), y: clampInteger(y.value, 0, 100, 10), unit: "pct",
        size: clampInteger(size.value, 6, 144, 14), color: colour.value, text: typed,
      });
      draw();
      setTreatment();
    };
    draw();
    return {
      node: el("div", null, [
        el("p", { class: "note" }, T("editNote")),
        el("p", { class: "warning" }, T("flattenWarning")),
        row([field(T("editText"), text)]),
        row([field(T("editPage"), page), field(T("editX"), x), field(T("editY"), y), field(T("editSize"), size), field(t("color"), colour)]),
        row([field(T("pictureQuality"), quality)]),
        applyButton(T("addToDocument"), add),
        list,
      ]),
      refresh() {
        page.max = String(Math.max(1, pageCount()));
        draw();
      },
    };
  }

  // ---- redaction ------------------------------------------------------------

  function redactPanel() {
    const mode = select("redactMode", [["full", T("redactFull")], ["zone", T("redactZone")]], "full");
    const rowsHost = el("div", { class: "atelier-zones" });
    const addZone = button(T("addZone"), () => {
      state.zones.push({ page: String(Math.max(1, pageCount())), x: "0", y: "0", w: "0", h: "0", unit: "pt" });
      drawZones();
    }, true);
    const quality = qualitySelect("redactQuality");
    const zoneBlock = el("div", null, [
      el("p", { class: "note" }, T("zoneNote")),
      el("p", { class: "warning" }, T("flattenWarning")),
      rowsHost,
      row([addZone], true),
      row([field(T("pictureQuality"), quality)]),
    ]);
    const drawZones = () => {
      if (state.zones.length === 0) return replace(rowsHost, el("p", { class: "note" }, T("noZone")));
      replace(rowsHost, state.zones.map((zone, index) => {
        const input = (key, label, step) => {
          const node = numberInput(`zone-${key}`, zone[key], 0, undefined, step);
          node.addEventListener("input", () => (zone[key] = node.value));
          return field(T(label), node);
        };
        const unit = select("zone-unit", [["pt", T("unitPt")], ["pct", T("unitPct")]], zone.unit);
        unit.addEventListener("change", () => (zone.unit = unit.value));
        return row([
          input("page", "zonePage", "1"), input("x", "zoneX", "0.5"), input("y", "zoneY", "0.5"),
          input("w", "zoneWidth", "0.5"), input("h", "zoneHeight", "0.5"), field(T("zoneUnit"), unit),
          button(T("deleteZone"), () => {
            state.zones.splice(index, 1);
            drawZones();
          }, true),
        ]);
      }));
    };
    const sync = () => (zoneBlock.hidden = mode.value !== "zone");
    mode.addEventListener("change", sync);
    if (state.zones.length === 0) state.zones.push({ page: String(Math.max(1, pageCount())), x: "0", y: "0", w: "0", h: "0", unit: "pt" });
    drawZones();
    sync();
    const apply = () => {
      if (mode.value === "full") return operate(() => A.traiter(state.plan, "caviardage", { mode: "full", confirmed: true, zones: [] }));
      const zones = state.zones
        .map((zone) => ({
          page: clampInteger(zone.page, 1, 1e6, 0), x: Number(zone.x), y: Number(zone.y), w: Number(zone.w), h: Number(zone.h), unit: zone.unit,
        }))
        .filter((zone) => zone.w > 0 && zone.h > 0 && zone.page >= 1 && zone.page <= pageCount() && Number.isFinite(zone.x + zone.y));
      if (zones.length === 0) return sayText(T("noZone"), "error");
      operate(() => A.traiter(state.plan, "caviardage", { mode: "zone", confirmed: true, zones, quality: Number(quality.value) }));
    };
    return {
      node: el("div", null, [
        row([field(T("redactMode"), mode)]),
        el("p", { class: "warning", role: "note" }, T("irreversible")),
        zoneBlock,
        applyButton(T("applyRedaction"), apply),
      ]),
    };
  }

  // ---- exports --------------------------------------------------------------

  const figures = (pairs) => stats(pairs.map(([value, key, count]) => [format(value), counted(T, key, count ?? value)]));

  const EXPORTS = {
    async redact(strip) {
      const treatment = state.plan.traitements.caviardage;
      if (!treatment || !treatment.confirmed) throw new Error(T("irreversible"));
      const result = await A.construireCaviardage(state.plan, {
        titre: `${title()}-caviarde`, signal: strip.signal,
        onProgress: (done, total) => strip.update(fill(T("redactProgress"), { done: format(done), total: format(total) }), done, total),
      });
      download(result.blob, `${title()}-redacted.pdf`);
      say(
        figures([[result.pages, "page"]]),
        el("p", { class: "result-lead" }, result.flattened ? T("redactedFlat") : T("redacted")),
        result.flattened && el("p", { class: "note" }, T("flattenWarning")),
      );
    },

    async edit(strip) {
      const result = await A.construireEdite(state.plan, {
        titre: `${title()}-modifie`, signal: strip.signal,
        onProgress: (done, total) => strip.update(fill(T("editProgress"), { done: format(done), total: format(total) }), done, total),
      });
      download(result.blob, `${title()}-edited.pdf`);
      say(figures([[result.pages, "page"]]), el("p", { class: "result-lead" }, T("edited")), el("p", { class: "note" }, T("flattenWarning")));
    },

    async ocr(strip) {
      const { lang } = settingsOf("text");
      let result;
      try {
        result = await A.extraireTexteOcr(state.plan, {
          lang, titre: title(), pageLabel: T("zonePage"), signal: strip.signal,
          onProgress: (m) => strip.update(
            fill(T("ocrProgress"), { page: format(m.page), pages: format(m.pages), percent: format(Math.round(100 * (m.progress ?? 0))) }),
            m.page - 1 + (m.progress ?? 0), m.pages),
        });
      } catch (error) {
        // The engines' own refusals arrive translated; anything else gets the OCR's sentence.
        if (error instanceof A.AtelierError || PROGRAMMING_ERRORS.includes(error?.constructor?.name)) throw error;
        throw new Error(T("ocrFailed"));
      }
      const shown = el("textarea", { class: "atelier-ocr-text", readonly: true, rows: "10", "aria-label": T("recognisedText") });
      shown.value = result.text;
      const copied = el("p", { class: "note", role: "status" });
      const copyButton = button(T("copyText"), async () => {
        try {
          await navigator.clipboard.writeText(result.text);
          copied.textContent = T("textCopied");
        } catch {
          copied.textContent = T("copyFailed");
        }
      }, true);
      const actions = [
        button(T("downloadText"), () => download(result.blob, `${title()}-ocr.txt`), true),
        copyButton,
        result.searchablePages > 0 && button(T("downloadSearchable"), () => download(result.searchablePdf, `${title()}-recherchable.pdf`), true),
      ];
      say(
        stats([
          [format(result.pages.length), counted(T, "pageRead", result.pages.length)],
          [format(result.words), t("words")],
          [fill(T("percentValue"), { value: format(Math.round(result.confidence)) }), T("confidence")],
        ]),
        el("p", { class: "result-lead" }, T("ocrDone")),
        row(actions.filter(Boolean), true),
        copied,
        result.searchablePages > 0 && el("p", { class: "note" }, T("searchableNote")),
        result.unsupportedPages.length > 0 && el("p", { class: "warning" }, T("layerPartial")),
        shown,
      );
    },

    async split(strip) {
      const groups = splitGroups(settingsOf("split"), pageCount(), T, pdf.parseRanges);
      const result = await A.decouper(state.plan, {
        groups, titre: title(), signal: strip.signal,
        onProgress: (done, total) => strip.update(fill(T("splitProgress"), { done: format(done), total: format(total) }), done, total),
      });
      download(result.blob, splitFileName(title(), result.archive));
      const pages = groups.reduce((sum, group) => sum + group.pages.length, 0);
      say(figures([[result.files.length, "file"], [pages, "page"]]));
    },

    async text(strip) {
      const { separator, formatting } = settingsOf("text");
      const result = await A.extraireTexte(state.plan, {
        separator, formatting, signal: strip.signal,
        onProgress: (done, total) => strip.update(
          fill(T("textProgress"), { label: counted(T, "pageRead", done), done: format(done), total: format(total) }), done, total),
      });
      const empty = result.emptyPages ?? 0;
      if (result.pages > 0 && empty >= result.pages) throw new Error(T("allEmpty"));
      download(result.blob, `${title()}.txt`);
      const status = { text: "statusText", ocrPartial: "statusPartial", ocrUnavailable: "statusNone" }[result.ocrStatus] ?? "statusText";
      say(
        stats([[format(result.pages), counted(T, "pageRead", result.pages)], [format(result.words), t("words")], [format(result.characters), t("characters")]]),
        el("p", { class: "note" }, T(status)),
        empty > 0 && el("p", { class: "note" }, fill(counted(T, "emptyPages", empty), { count: format(empty) })),
      );
    },

    async images(strip) {
      const { minDimension } = settingsOf("images");
      const result = await A.extraireImages(state.plan, {
        minDimension, titre: title(), signal: strip.signal,
        onProgress: (done, total) => strip.update(fill(T("imagesProgress"), { done: format(done), total: format(total) }), done, total),
      });
      const notes = [];
      if (result.filtered > 0) notes.push(fill(counted(T, "filtered", result.filtered), { count: format(result.filtered) }));
      if (result.unsupported > 0) notes.push(fill(counted(T, "unsupported", result.unsupported), { count: format(result.unsupported) }));
      const leftOut = result.leftOut ?? 0;
      if (leftOut > 0) notes.push(fill(counted(T, "capped", leftOut), { count: format(leftOut) }));
      if (!result.blob || result.files === 0) {
        const codecs = result.codecs ?? [];
        const nothing = codecs.length > 0 ? fill(T("unsupportedCodecs"), { names: codecs.join(", ") }) : T("noImage");
        return say(el("p", { class: "err" }, nothing), ...notes.map((note) => el("p", { class: "note" }, note)));
      }
      download(result.blob, imagesFileName(title(), result.names));
      say(figures([[result.files, "image"], [result.pages, "page"]]), ...notes.map((note) => el("p", { class: "note" }, note)));
    },

    async document(strip) {
      const result = A.construire(state.plan, { titre: title() });
      finishDocument(await result, strip);
    },

    async compressed(strip) {
      const result = await A.construireAvecCompression(state.plan, {
        titre: title(), signal: strip.signal,
        onProgress: (done) => strip.update(fill(T("compressProgress"), { done: format(done) }), done, 0),
      });
      if (result.blob.size >= A.resume(state.plan).poidsEntrant) return sayText(T("notSmaller"), "error");
      finishDocument(result, strip);
    },
  };

  const finishDocument = (result) => {
    download(result.blob, T("outputName"));
    const report = reportSentence(result.bilan, T, format);
    say(
      el("p", { class: "result-lead" }, T("pdfReady")),
      report && el("p", { class: "note atelier-report" }, report),
      (result.avertissements ?? []).length > 0 && el("p", { class: "warning" }, T("charsReplaced")),
    );
  };

  const runExport = (kind = exportKind(state.mode, state.plan?.traitements, state.editItems.length)) =>
    longTask((strip) => EXPORTS[kind](strip));

  // ---- the page ---------------------------------------------------------------

  host.append(
    picker,
    summary,
    tabs,
    panelHost,
    info,
    row([exportButton, startOver], true),
  );
  globalThis.addEventListener("orvane:workbench-mode", (event) => {
    const mode = modeOfEvent(event.detail);
    if (mode !== null) setMode(mode);
  });
  drawSummary();
  showPanel();
}

// In a page: the host exists. Imported elsewhere (node tests), nothing is built.
if (typeof document !== "undefined" && document.getElementById("tool")) {
  buildWorkshop(root(), Promise.all([import("/tools/_atelier-pdf?v=1"), import("/tools/_pdfkit?v=1")]));
}
