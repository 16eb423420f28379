// org-chart: an organisation chart or decision tree drawn from an indented
// outline. The data engine reads the outline, lays the boxes out (one slot
// per leaf, parents centred) and writes the SVG and the landscape PDF; the
// page holds the settings, shows the SVG as a picture and draws the PNG on a
// canvas at twice its size.
import { EngineError, loadEngine, randomId } from "/tools/_engine?v=1";
import { button, canvasToBlob, copy, download, el, field, fill, replace, root, row, stats, tr } from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "title": "Titre",
  "direction": "Sens de lecture",
  "directionDown": "De haut en bas",
  "directionRight": "De gauche à droite",
  "colourByLevel": "Couleur par niveau",
  "boxWidth": "Largeur des blocs",
  "boxHeight": "Hauteur des blocs",
  "gapX": "Espacement horizontal",
  "gapY": "Espacement vertical",
  "outline": "Plan indenté",
  "outlineHint": "Une ligne par case, deux espaces de plus pour descendre d’un niveau ; un rôle ou un effectif après une barre verticale « | ».",
  "nodes": "éléments",
  "roots": "racines",
  "levels": "niveaux",
  "leaves": "feuilles",
  "preview": "Aperçu de l’organigramme",
  "downloadSvg": "Télécharger le SVG",
  "downloadPng": "Télécharger le PNG",
  "downloadPdf": "Télécharger le PDF",
  "copySvg": "Copier le code SVG",
  "pdfUnprintable": "Certains caractères ne peuvent pas être écrits au format PDF avec des polices standard ({chars}) : le PDF les remplacera par « ? ». Téléchargez le SVG ou le PNG pour les conserver.",
  "emptyOutline": "Le plan n’a pas pu être lu.",
  "pngFailed": "Échec de l’export PNG.",
  "pdfFailed": "Échec de l’export PDF.",
  "renderFailed": "Rendu impossible.",
  "defaultName": "Organigramme",
  "fileStem": "organigramme",
  "exampleTitle": "Organisation de l’entreprise",
  "exampleOutline": "Direction générale | Claire Martin\n  Commercial | Julien Petit\n    Ventes France | 8 personnes\n    Export | 4 personnes\n    Service client\n  Production | Sophie Bernard\n    Atelier | 12 personnes\n    Qualité | 3 personnes\n    Logistique\n  Finance | Marc Durand\n    Comptabilité | 3 personnes\n    Contrôle de gestion\n  Ressources humaines | Nadia Roux\n    Recrutement | 2 personnes\n    Formation"
};

/** The data engine's errors, translated in this module's dictionary section. */
export class OrgChartError extends EngineError {
  static labels = "org-chart";
}

/** The measures of the settings: [key, min, max, default, step]. */
export const MEASURES = [
  ["boxWidth", 90, 340, 180, 10],
  ["boxHeight", 40, 160, 62, 4],
  ["gapX", 6, 120, 26, 2],
  ["gapY", 16, 200, 48, 4],
];

/** The settings a page starts with, its language's example included. */
export function defaults(T) {
  const settings = { title: T("exampleTitle"), horizontal: false, colourByLevel: true };
  for (const [key, , , value] of MEASURES) settings[key] = value;
  return { outline: T("exampleOutline"), settings };
}

/** The engine's request: the outline, the settings and the texts it writes. */
export function request(outline, settings, T) {
  return { outline, settings, texts: { defaultName: T("defaultName"), empty: T("emptyOutline") } };
}

/** The chart: { svg, width, height, nodes, roots, levels, leaves, unprintable }. */
export function drawChart(engine, outline, settings, T) {
  const frame = engine.callFrame("orvane_data_org_chart", request(outline, settings, T));
  const chart = JSON.parse(frame.text());
  chart.svg = new TextDecoder().decode(frame.rest());
  return chart;
}

/** The chart's PDF bytes (one landscape A4 page). */
export function chartPdf(engine, outline, settings, T, now = Date.now(), id = randomId()) {
  return engine.callBytes("orvane_data_org_chart_pdf", { ...request(outline, settings, T), now: Math.floor(now / 1000), id });
}

/** The exported files' name: the title made safe, or the default stem. */
export function fileStem(title, T) {
  const safe = String(title ?? "")
    .trim()
    .replace(/[\\/:*?"<>|]+/g, "-")
    .replace(/\s+/g, "-");
  return Array.from(safe).slice(0, 60).join("") || T("fileStem");
}

/** The warning shown before the PDF when it would print "?", or null. */
export function pdfWarning(chart, T) {
  return chart.unprintable.length === 0 ? null : fill(T("pdfUnprintable"), { chars: chart.unprintable.join(" ") });
}

/** The SVG as a data address (its UTF-8 bytes in Base64), as the PNG export draws it. */
export function svgAddress(svg) {
  const bytes = new TextEncoder().encode(svg);
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return "data:image/svg+xml;base64," + btoa(binary);
}

// ---- the page ---------------------------------------------------------------

async function pngOf(chart, T) {
  const picture = new Image();
  try {
    picture.src = svgAddress(chart.svg);
    await picture.decode();
  } catch {
    throw new Error(T("renderFailed"));
  }
  const canvas = el("canvas", { width: Math.ceil(chart.width * 2), height: Math.ceil(chart.height * 2) });
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  return canvasToBlob(canvas, "image/png");
}

function buildPage(host, engine) {
  const T = tr("org-chart", FR);
  const start = defaults(T);
  const title = el("input", { type: "text", name: "title", maxlength: "120", value: start.settings.title });
  const direction = el("select", { name: "direction" }, [
    el("option", { value: "v" }, T("directionDown")),
    el("option", { value: "h" }, T("directionRight")),
  ]);
  const colours = el("input", { type: "checkbox", name: "colourByLevel", checked: true });
  const measures = MEASURES.map(([key, min, max, value, step]) => [
    key,
    el("input", { type: "number", name: key, min, max, step, value, inputmode: "numeric" }),
  ]);
  const outline = el("textarea", { name: "outline", rows: "14", spellcheck: "false" });
  outline.value = start.outline;

  const figures = el("div");
  const warning = el("div", { "aria-live": "polite" });
  const picture = el("img", { alt: T("preview") });
  // The kit has no class for a picture wider than the column: it scrolls.
  picture.style.maxWidth = "none";
  picture.style.display = "block";
  const failure = el("div");
  const frame = el("div", null, picture);
  frame.style.overflow = "auto";
  frame.style.maxHeight = "70vh";
  frame.style.border = "1px solid #dde3ec";
  frame.style.borderRadius = "8px";
  frame.style.margin = "12px 0";
  frame.setAttribute("role", "region");
  frame.setAttribute("aria-label", T("preview"));
  frame.tabIndex = 0;
  let chart = null;
  // The first drawing is shown centred (its root above the middle); later
  // ones keep the place the user scrolled to.
  picture.addEventListener(
    "load",
    () => {
      const middle = (frame.scrollWidth - frame.clientWidth) / 2;
      frame.scrollLeft = getComputedStyle(frame).direction === "rtl" ? -middle : middle;
    },
    { once: true },
  );

  const settings = () => {
    const s = { title: title.value, horizontal: direction.value === "h", colourByLevel: colours.checked };
    for (const [key, input] of measures) s[key] = Number(input.value);
    return s;
  };
  const redraw = () => {
    replace(failure);
    try {
      chart = drawChart(engine, outline.value, settings(), T);
    } catch (error) {
      chart = null;
      replace(figures);
      replace(warning);
      replace(failure, el("p", { class: "err" }, error instanceof EngineError ? error.message : T("emptyOutline")));
      return;
    }
    picture.src = svgAddress(chart.svg);
    picture.alt = settings().title.trim() || T("defaultName");
    replace(figures, stats([[chart.nodes, T("nodes")], [chart.roots, T("roots")], [chart.levels, T("levels")], [chart.leaves, T("leaves")]]));
    const text = pdfWarning(chart, T);
    replace(warning, text ? el("p", { class: "warning" }, text) : null);
  };
  const fail = (text) => replace(failure, el("p", { class: "err" }, text));
  const stem = () => fileStem(title.value, T);

  const downloads = row(
    [
      button(T("downloadSvg"), () => chart && download(new Blob([chart.svg], { type: "image/svg+xml;charset=utf-8" }), stem() + ".svg")),
      button(T("downloadPng"), async () => {
        if (!chart) return;
        try {
          download(await pngOf(chart, T), stem() + ".png");
        } catch (error) {
          fail(error?.message === T("renderFailed") ? T("renderFailed") : T("pngFailed"));
        }
      }, true),
      button(T("downloadPdf"), () => {
        if (!chart) return;
        try {
          download(new Blob([chartPdf(engine, outline.value, settings(), T)], { type: "application/pdf" }), stem() + ".pdf");
        } catch {
          fail(T("pdfFailed"));
        }
      }, true),
      el("button", { type: "button", class: "ghost", on: { click: (event) => chart && copy(chart.svg, event.currentTarget) } }, T("copySvg")),
    ],
    true,
  );

  host.append(
    row([field(T("title"), title), field(T("direction"), direction), field(T("colourByLevel"), colours)]),
    row(measures.map(([key, input]) => field(T(key), input))),
    field(T("outline"), outline, T("outlineHint")),
    figures,
    frame,
    warning,
    downloads,
    failure,
  );
  for (const input of [title, direction, colours, outline, ...measures.map(([, input]) => input)]) input.addEventListener("input", redraw);
  direction.addEventListener("change", redraw);
  colours.addEventListener("change", redraw);
  redraw();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await loadEngine("data", OrgChartError);
  buildPage(host, engine);
}
