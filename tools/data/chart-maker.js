// chart-maker: draws a chart from a table as SVG. The engine reads the
// table (each column's decimal mark decided from all its values), lays out
// scales, bars, lines, sectors and legends, and writes the SVG; the page
// shows it and turns it into a PNG at twice its size through a canvas.
import { EngineError, loadEngine } from "/tools/_engine?v=1";
import { button, canvasToBlob, copy, counted, download, el, field, filePicker, fill, loadImage, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox } from "/tools/_text?v=1";
import { fileBytes, TABLE_ACCEPT, tableFrame, tableJob } from "/tools/_tables?v=1";

export const FR = /* libellés */ {
  "formatTitle": "Format des données.",
  "formatNote": "Première ligne : noms des séries. Première colonne : libellés de l’axe. Les nombres européens, pourcentages et montants monétaires sont reconnus. Le SVG est vectoriel : il reste net à l’impression et modifiable dans un logiciel de dessin.",
  "data": "Données",
  "kind": "Type de graphique",
  "bar": "Barres verticales",
  "barh": "Barres horizontales",
  "stack": "Barres empilées",
  "line": "Courbes",
  "area": "Aires",
  "pie": "Secteurs",
  "donut": "Anneau",
  "scatter": "Nuage de points",
  "unit": "Unité affichée",
  "unitPlaceholder": "€, %, kg…",
  "title": "Titre",
  "subtitle": "Sous-titre",
  "defaultTitle": "Chiffre d’affaires par trimestre",
  "defaultSubtitle": "En milliers d’euros — exercice 2026",
  "width": "Largeur (px)",
  "height": "Hauteur (px)",
  "grid": "Quadrillage",
  "values": "Afficher les valeurs",
  "legend": "Légende",
  "fromZero": "L’axe commence à zéro",
  "series": "séries",
  "categories": "catégories",
  "plotted": "valeurs tracées",
  "noData": "Aucune donnée numérique exploitable",
  "zeroTotal": "Total nul : aucun secteur à tracer",
  "scatterNeedsTwo": "Un nuage de points demande au moins deux colonnes numériques",
  "total": "total",
  "chart": "Graphique",
  "item": "Élément",
  "negativesDroppedOne": "1 valeur négative n’est pas empilée : les barres empilées n’additionnent que les valeurs positives.",
  "negativesDroppedMany": "{count} valeurs négatives ne sont pas empilées : les barres empilées n’additionnent que les valeurs positives.",
  "absoluteValuesOne": "1 valeur négative est tracée par sa valeur absolue : un secteur ne peut pas être négatif.",
  "absoluteValuesMany": "{count} valeurs négatives sont tracées par leur valeur absolue : un secteur ne peut pas être négatif.",
  "categoriesLeftOutMany": "{count} lignes au-delà des 20 000 premières catégories ne sont pas tracées.",
  "categoriesLeftOutOne": "1 ligne au-delà des 20 000 premières catégories n’est pas tracée.",
  "unreadable": "Impossible de lire ce fichier.",
  "sheetLoaded": "Feuille « {name} » chargée.",
  "downloadSvg": "Télécharger le SVG",
  "downloadPng": "Télécharger le PNG",
  "copySvg": "Copier le code SVG",
  "pngFailed": "Impossible d’exporter le PNG.",
  "fileName": "graphique",
  "sample": "Trimestre;Abonnements;Prestations;Formation\nT1 2026;182;96;24\nT2 2026;214;88;31\nT3 2026;265;104;28\nT4 2026;318;121;42"
};
const T = tr("chart-maker", FR);

export const KINDS = ["bar", "barh", "stack", "line", "area", "pie", "donut", "scatter"];

/** The chart's error kind. */
export class ChartError extends EngineError {
  static labels = "chart-maker";
}

/** The engine's request for the page's settings and the text of the data. */
export function request(settings, text) {
  return {
    ...settings, text, itemWord: T("item"), decimalComma: new Intl.NumberFormat(NUMBER_TAG).format(1.5).includes(","),
    words: { noData: T("noData"), zeroTotal: T("zeroTotal"), scatterNeedsTwo: T("scatterNeedsTwo"), total: T("total"), chart: T("chart") },
  };
}

/** The chart: { svg, width, height, series, categories, plotted, negativesDropped, absoluteValues, categoriesLeftOut }. */
export async function draw(settings, text) {
  const engine = await loadEngine("data", ChartError);
  return engine.callJson("orvane_data_chart", JSON.stringify(request(settings, text)));
}

/** The file name of the exports: the title with the characters files refuse replaced, at most 60 characters. */
export function fileName(title, extension) {
  const base = (title.trim() || T("fileName")).replace(/[\\/:*?"<>|]+/g, "-").replace(/\s+/g, "-").slice(0, 60);
  return base + "." + extension;
}

/** The sentences about values drawn differently from the table. */
export function notices(chart) {
  const number = new Intl.NumberFormat(NUMBER_TAG);
  const out = [];
  for (const key of ["negativesDropped", "absoluteValues", "categoriesLeftOut"]) {
    if (chart[key] > 0) out.push(fill(counted(T, key, chart[key]), { count: number.format(chart[key]) }));
  }
  return out;
}

/** The PNG of a chart at twice its size, drawn on a white canvas. */
export async function pngOf(chart) {
  const image = await loadImage(new Blob([chart.svg], { type: "image/svg+xml" }));
  const canvas = el("canvas", { width: String(chart.width * 2), height: String(chart.height * 2) });
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  return canvasToBlob(canvas, "image/png");
}

function svgNode(svg) {
  const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
  return document.importNode(parsed.documentElement, true);
}

function buildPage(host) {
  const kind = el("select", { class: "chart-kind" }, KINDS.map((k) => el("option", { value: k }, T(k))));
  const unit = el("input", { type: "text", maxlength: "12", placeholder: T("unitPlaceholder") });
  const title = el("input", { type: "text", maxlength: "120", value: T("defaultTitle") });
  const subtitle = el("input", { type: "text", maxlength: "160", value: T("defaultSubtitle") });
  const width = el("input", { type: "number", min: "320", max: "2400", step: "20", value: "900" });
  const height = el("input", { type: "number", min: "240", max: "1600", step: "20", value: "520" });
  const boxes = Object.fromEntries(["grid", "values", "legend", "fromZero"].map((k) => [k, checkbox(T(k), true)]));
  const data = el("textarea", { rows: "8", spellcheck: "false", class: "chart-data", dir: "ltr" });
  data.value = T("sample");
  const loadNote = el("div", { class: "chart-load", "aria-live": "polite" });
  const preview = el("div", { class: "chart-preview" });
  const info = el("div", { class: "chart-info", "aria-live": "polite" });
  const exportNote = el("div", { class: "chart-export", "aria-live": "polite" });
  let current = null;
  let run = 0;

  const settings = () => ({
    kind: kind.value, unit: unit.value, title: title.value, subtitle: subtitle.value,
    width: Number(width.value) || 900, height: Number(height.value) || 520,
    ...Object.fromEntries(Object.entries(boxes).map(([k, b]) => [k, b.input.checked])),
  });

  async function redraw() {
    const mine = ++run;
    const chart = await draw(settings(), data.value);
    if (mine !== run) return;
    current = chart;
    const number = new Intl.NumberFormat(NUMBER_TAG);
    replace(preview, svgNode(chart.svg));
    replace(info, stats([[number.format(chart.series), T("series")], [number.format(chart.categories), T("categories")], [number.format(chart.plotted), T("plotted")]]),
      ...notices(chart).map((text) => el("p", { class: "warning" }, text)));
  }

  const picker = filePicker(TABLE_ACCEPT, async (files) => {
    try {
      const answer = await tableJob("orvane_data_table_text", tableFrame({ name: files[0].name }, await fileBytes(files[0])), "json", ChartError);
      data.value = answer.text;
      replace(loadNote, answer.sheetName ? el("p", { class: "note" }, fill(T("sheetLoaded"), { name: answer.sheetName })) : null);
    } catch (error) {
      if (!(error instanceof EngineError)) throw error;
      replace(loadNote, el("p", { class: "err" }, T("unreadable")));
      return;
    }
    redraw();
  });

  const saveSvg = button(T("downloadSvg"), () => current && download(new Blob([current.svg], { type: "image/svg+xml;charset=utf-8" }), fileName(title.value, "svg")));
  const savePng = button(T("downloadPng"), async () => {
    if (!current) return;
    try {
      download(await pngOf(current), fileName(title.value, "png"));
      replace(exportNote);
    } catch {
      replace(exportNote, el("p", { class: "err" }, T("pngFailed")));
    }
  }, true);
  const copyButton = button(T("copySvg"), () => current && copy(current.svg, copyButton), true);

  for (const input of [kind, unit, title, subtitle, width, height, data]) input.addEventListener("input", redraw);
  kind.addEventListener("change", redraw);
  for (const b of Object.values(boxes)) b.input.addEventListener("change", redraw);
  host.append(
    el("p", { class: "note" }, [el("strong", null, T("formatTitle")), " ", T("formatNote")]),
    field(t("file"), picker), loadNote,
    field(T("data"), data),
    row([field(T("kind"), kind), field(T("unit"), unit)]),
    row([field(T("title"), title), field(T("subtitle"), subtitle)]),
    row([field(T("width"), width), field(T("height"), height)]),
    row(Object.values(boxes).map((b) => b.node), true),
    preview, info,
    row([saveSvg, savePng, copyButton], true), exportNote,
  );
  redraw();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
