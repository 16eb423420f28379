// slides-maker: a written outline turned into a 16:9 .pptx (cover, one slide
// per heading, bullets, slide numbers, the coloured theme) by the Office
// writer, with a preview that places the file's boxes at the same relative
// positions and sizes.
import { copy, download, el, fill, field, humanSize, replace, root, row, stats, button, tr } from "/tools/_ui?v=1";
import { writePptx } from "/tools/_ooxml?v=1";

export const FR = /* libellés */ {
  "titleLabel": "Titre de la présentation",
  "subtitleLabel": "Sous-titre de couverture",
  "outlineLabel": "Plan",
  "outlineHint": "Une ligne commençant par « # » ouvre une diapositive. Les lignes suivantes deviennent ses puces ; le tiret initial est facultatif. Les lignes vides sont ignorées.",
  "exampleTitle": "Lancement du nouveau site",
  "exampleSubtitle": "Comité de direction — point d’étape",
  "exampleOutline": "# Où en sommes-nous\n- Maquettes validées par les équipes\n- Contenus rédigés à 80 %\n- Hébergement choisi et commandé\n\n# Ce qui reste à faire\n- Relecture juridique des mentions\n- Tests sur mobile et tablette\n- Formation des rédacteurs\n\n# Calendrier\n- Recette le 15 mars\n- Mise en ligne le 1er avril\n- Bilan à trois mois",
  "fallbackTitle": "Présentation",
  "previewLabel": "Aperçu des diapositives",
  "coverCaption": "Couverture",
  "slideCaption": "Diapositive {n} / {total}",
  "slidesFigure": "diapositives",
  "pointsFigure": "points",
  "minutesFigure": "minutes estimées",
  "denseWarning": "{count} diapositive(s) dépassent six points. Le texte est automatiquement réduit, mais une diapositive surchargée reste difficile à lire dans une salle : scindez-la plutôt.",
  "noSlide": "Aucune diapositive : écrivez un titre ou une ligne commençant par « # ».",
  "downloadPptx": "Télécharger le .pptx",
  "copyOutline": "Copier le plan",
  "nothingToExport": "Rien à exporter.",
  "fileSize": "taille du fichier",
  "slidesCreated": "diapositives créées",
  "writeFailed": "Échec de l’écriture."
};

export const PPTX_TYPE = "application/vnd.openxmlformats-officedocument.presentationml.presentation";
export const TITLE_MAX = 140;
export const SUBTITLE_MAX = 180;
const NAME_MAX = 70;
const DENSE_BULLETS = 6; // more than this and the writer drops to 15-point text

// Slide geometry of the file, in points (the writer's 720 × 405 slide).
export const SLIDE_W = 720;
export const SLIDE_H = 405;
export const THUMB_W = 300;

const MARKER = /^[-*•]\s*/u;
const HEADING = /^#{1,3}\s*(.*)$/u;

/**
 * The outline's slides: { title, bullets }. Lines are trimmed, blank ones
 * ignored; "#", "##" or "###" then text opens a slide; a line before any
 * slide opens one with it as title; any other line is a bullet. A leading
 * "-", "*" or "•" is dropped from titles met before a slide and from bullets.
 */
export function parseOutline(text) {
  const slides = [];
  for (const raw of String(text ?? "").split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === "") continue;
    const heading = HEADING.exec(line);
    if (heading && heading[1].trim() !== "" && !line.startsWith("####")) {
      slides.push({ title: heading[1].trim(), bullets: [] });
    } else if (slides.length === 0) {
      slides.push({ title: line.replace(MARKER, ""), bullets: [] });
    } else {
      slides[slides.length - 1].bullets.push(line.replace(MARKER, ""));
    }
  }
  return slides;
}

/** The deck: a cover when the title is not blank, then the outline's slides. */
export function buildDeck(title, subtitle, outline) {
  const cover = String(title ?? "").trim();
  const slides = parseOutline(outline);
  return cover === "" ? slides : [{ cover: true, title: cover, subtitle: String(subtitle ?? "").trim() }, ...slides];
}

const shownBullets = (slide) => (slide.bullets ?? []).filter((b) => b.trim() !== "");

/** Slides (cover included), bullets, estimated minutes and slides above six bullets. */
export function deckFigures(slides) {
  return {
    slides: slides.length,
    points: slides.reduce((sum, s) => sum + (s.cover ? 0 : shownBullets(s).length), 0),
    minutes: Math.round(0.75 * slides.length),
    dense: slides.filter((s) => !s.cover && shownBullets(s).length > DENSE_BULLETS).length,
  };
}

/** "NAME.pptx": runs of \ / : * ? " < > | become "_", cut to 70 characters. */
export function pptxName(title) {
  const base = String(title ?? "").trim() === "" ? "presentation" : String(title).trim();
  return Array.from(base.replace(/[\\/:*?"<>|]+/g, "_")).slice(0, NAME_MAX).join("") + ".pptx";
}

/**
 * The boxes of a slide as the writer places them, in points: { kind, x, y, w,
 * h, size, text | lines, bold, align, color, fill }. `number` is the slide's
 * position in the whole deck (the cover counting as 1), which the file prints.
 */
export function slideBoxes(slide, number) {
  if (slide.cover) {
    return [
      { kind: "bar", x: 56, y: 108, w: 64, h: 6, fill: "#16a07d" },
      { kind: "text", x: 56, y: 130, w: 608, h: 90, size: 40, bold: true, text: slide.title },
      slide.subtitle ? { kind: "text", x: 56, y: 232, w: 608, h: 60, size: 18, color: "#6b7686", text: slide.subtitle } : null,
    ].filter(Boolean);
  }
  const bullets = shownBullets(slide);
  return [
    { kind: "text", x: 56, y: 44, w: 608, h: 54, size: 28, bold: true, text: slide.title },
    { kind: "bar", x: 56, y: 100, w: 40, h: 4, fill: "#16a07d" },
    bullets.length > 0 ? { kind: "bullets", x: 56, y: 120, w: 608, h: 235, size: bullets.length > DENSE_BULLETS ? 15 : 18, lines: bullets } : null,
    { kind: "text", x: 630, y: 365, w: 44, h: 20, size: 11, color: "#6b7686", align: "right", text: String(number) },
  ].filter(Boolean);
}

// One thumbnail: the file's boxes scaled by 300 / 720, placed from the
// physical left (slides are laid out left to right whatever the page's direction).
function thumbnail(slide, number, caption) {
  const scale = THUMB_W / SLIDE_W;
  const px = (v) => (v * scale).toFixed(2) + "px";
  const face = el("div", { class: "slide-thumb", dir: "ltr", style: { position: "relative", width: THUMB_W + "px", height: px(SLIDE_H), overflow: "hidden", background: "#ffffff", border: "1px solid #d5dbe3", borderRadius: "4px" } });
  for (const box of slideBoxes(slide, number)) {
    const style = { position: "absolute", left: px(box.x), top: px(box.y), width: px(box.w), height: px(box.h), overflow: "hidden" };
    if (box.kind === "bar") {
      face.append(el("div", { class: "slide-bar", style: { ...style, background: box.fill } }));
      continue;
    }
    Object.assign(style, { fontSize: px(box.size), lineHeight: "1.15", color: box.color ?? "#1d2733", fontWeight: box.bold ? "700" : "400", textAlign: box.align ?? "left" });
    if (box.kind === "bullets") {
      face.append(el("ul", { class: "slide-bullets", dir: "auto", style: { ...style, margin: "0", paddingLeft: px(22) } }, box.lines.map((line) => el("li", { dir: "auto" }, line))));
    } else {
      face.append(el("div", { class: box.align === "right" ? "slide-number" : "slide-text", dir: box.align === "right" ? "ltr" : "auto", style }, box.text));
    }
  }
  return el("figure", { class: "slide-preview", style: { margin: "0", display: "inline-block", verticalAlign: "top" } }, [face, el("figcaption", { class: "note" }, caption)]);
}

/** The captions: "Couverture", or "Diapositive N / TOTAL" among the slides that are not the cover. */
export function captions(slides, T) {
  const total = slides.filter((s) => !s.cover).length;
  let n = 0;
  return slides.map((s) => (s.cover ? T("coverCaption") : fill(T("slideCaption"), { n: ++n, total })));
}

function build(host) {
  const T = tr("slides-maker", FR);
  const title = el("input", { type: "text", name: "title", maxlength: TITLE_MAX, value: T("exampleTitle"), autocomplete: "off" });
  const subtitle = el("input", { type: "text", name: "subtitle", maxlength: SUBTITLE_MAX, value: T("exampleSubtitle"), autocomplete: "off" });
  const outline = el("textarea", { name: "outline", rows: 14, spellcheck: "true" });
  outline.value = T("exampleOutline");
  const figures = el("div", { class: "slides-figures", "aria-live": "polite" });
  const preview = el("div", { class: "slides-preview", role: "group", "aria-label": T("previewLabel"), style: { display: "flex", flexWrap: "wrap", gap: "12px" } });
  const saved = el("div", { class: "slides-saved", "aria-live": "polite" });

  const current = () => buildDeck(title.value, subtitle.value, outline.value);
  const refresh = () => {
    const slides = current();
    const f = deckFigures(slides);
    if (slides.length === 0) {
      replace(figures, el("p", { class: "warning" }, T("noSlide")));
      replace(preview);
      return;
    }
    replace(
      figures,
      stats([[f.slides, T("slidesFigure")], [f.points, T("pointsFigure")], [f.minutes, T("minutesFigure")]]),
      f.dense > 0 && el("p", { class: "warning" }, fill(T("denseWarning"), { count: f.dense })),
    );
    const names = captions(slides, T);
    replace(preview, slides.map((s, i) => thumbnail(s, i + 1, names[i])));
  };

  const save = async () => {
    const slides = current();
    if (slides.length === 0) {
      replace(saved, el("p", { class: "err" }, T("nothingToExport")));
      return;
    }
    const deckTitle = title.value.trim() === "" ? T("fallbackTitle") : title.value.trim();
    try {
      const bytes = await writePptx({ title: deckTitle, slides });
      const blob = new Blob([bytes], { type: PPTX_TYPE });
      download(blob, pptxName(deckTitle));
      replace(saved, stats([[humanSize(blob.size), T("fileSize")], [slides.length, T("slidesCreated")]]));
    } catch (failure) {
      const text = failure && typeof failure.message === "string" && failure.message.trim() !== "" && failure.name !== "TypeError" ? failure.message : T("writeFailed");
      replace(saved, el("p", { class: "err" }, text));
    }
  };

  for (const input of [title, subtitle, outline]) input.addEventListener("input", refresh);
  const copyButton = button(T("copyOutline"), () => copy(outline.value, copyButton), true);
  host.append(
    row([field(T("titleLabel"), title), field(T("subtitleLabel"), subtitle)]),
    field(T("outlineLabel"), outline, T("outlineHint")),
    figures,
    row([button(T("downloadPptx"), save), copyButton], true),
    saved,
    preview,
  );
  refresh();
}

if (typeof document !== "undefined" && document.getElementById("tool")) build(root());
