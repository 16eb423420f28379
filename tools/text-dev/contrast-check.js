// contrast-check: the WCAG 2.1 contrast ratio of a text colour on a
// background, the four verdicts and, below 4.5 : 1, the nearest colours of the
// same hue and saturation that pass. The page reads any CSS colour through a
// 2D canvas (the platform's colour parser); the text engine computes.
import { button, copy, el, err, field, fill, replace, root, row, tr } from "/tools/_ui?v=1";
import { textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "text": "Couleur du texte",
  "background": "Couleur du fond",
  "unreadable": "Couleur non reconnue. Formats acceptés : #a1b2c3, rgb(), hsl() ou un nom CSS.",
  "ratio": "{ratio} : 1",
  "sample": "Texte courant à 15 pixels : voici comment il se lit réellement sur ce fond.",
  "sampleLarge": "Grand texte à 24 pixels",
  "pass": "Conforme",
  "fail": "Insuffisant",
  "aaNormal": "AA texte courant",
  "aaNormalHint": "Seuil 4,5 : 1 pour le texte de lecture.",
  "aaLarge": "AA grand texte",
  "aaLargeHint": "Seuil 3 : 1 à partir de 24 pixels, ou 18,66 pixels en gras.",
  "aaaNormal": "AAA texte courant",
  "aaaNormalHint": "Seuil 7 : 1, le niveau renforcé.",
  "interface": "Éléments d'interface",
  "interfaceHint": "Seuil 3 : 1 pour les bordures de champs, icônes et repères de focus.",
  "fixes": "Corrections possibles",
  "byText": "En modifiant le texte",
  "byBackground": "En modifiant le fond",
  "fixLine": "{label} : {hex} — rapport {ratio}:1, teinte conservée.",
  "apply": "Appliquer {hex}",
  "copyCss": "Copier {text} sur {background}"
};

/** [r, g, b] of a CSS colour as the platform's 2D context reads it, or null when refused. */
export function readColour(value, context) {
  const text = String(value).trim();
  if (text === "") return null;
  context.fillStyle = "#000000";
  context.fillStyle = text;
  const afterBlack = context.fillStyle;
  context.fillStyle = "#ffffff";
  context.fillStyle = text;
  if (context.fillStyle !== afterBlack) return null;
  context.clearRect(0, 0, 1, 1);
  context.fillRect(0, 0, 1, 1);
  const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
  return [r, g, b];
}

export function contrast(engine, text, background) {
  return engine.callJson("orvane_textdev_contrast", { text, background });
}

function buildPage(host, engine) {
  const T = tr("contrast-check", FR);
  const canvas = el("canvas", { width: "1", height: "1" });
  const context = canvas.getContext("2d", { willReadFrequently: true });
  const side = (initial) => {
    const textInput = el("input", { type: "text", value: initial, spellcheck: "false", autocomplete: "off" });
    const picker = el("input", { type: "color", value: initial });
    return { textInput, picker };
  };
  const fg = side("#5b8def");
  const bg = side("#ffffff");
  const result = el("div", { class: "contrast-result", "aria-live": "polite" });

  function render() {
    const text = readColour(fg.textInput.value, context);
    const background = readColour(bg.textInput.value, context);
    if (!text || !background) return replace(result, el("p", { class: "result-lead" }, "—"), err(T("unreadable")));
    const answer = contrast(engine, text, background);
    fg.picker.value = answer.text;
    bg.picker.value = answer.background;
    const ratio = el("p", { class: "result-lead contrast-ratio" }, fill(T("ratio"), { ratio: answer.ratioText }));
    ratio.style.color = answer.ratio >= 4.5 ? "var(--accent)" : answer.ratio >= 3 ? "#c98a1f" : "var(--danger)";
    const preview = el("div", { class: "contrast-preview" }, [el("p", null, T("sample")), el("p", null, T("sampleLarge"))]);
    Object.assign(preview.style, { color: answer.text, background: answer.background, padding: "12px 16px", borderRadius: "var(--radius-s)" });
    preview.firstChild.style.fontSize = "15px";
    Object.assign(preview.lastChild.style, { fontSize: "24px", fontWeight: "700" });
    const verdicts = el("ul", { class: "contrast-verdicts" }, answer.verdicts.map((v) => el("li", null, [el("strong", null, (v.pass ? T("pass") : T("fail")) + " — " + T(v.key)), el("div", { class: "note" }, T(v.key + "Hint"))])));
    let after;
    if (answer.corrections) {
      const fix = (correction, label, target) =>
        correction &&
        el("div", { class: "contrast-fix" }, [
          el("span", { class: "contrast-swatch", "aria-hidden": "true" }),
          " ",
          fill(T("fixLine"), { label, hex: correction.hex, ratio: correction.ratioText }),
          " ",
          button(fill(T("apply"), { hex: correction.hex }), () => {
            target.textInput.value = correction.hex;
            render();
          }, true),
        ]);
      after = el("div", null, [el("h3", null, T("fixes")), fix(answer.corrections.text, T("byText"), fg), fix(answer.corrections.background, T("byBackground"), bg)]);
      for (const [swatch, correction] of [...after.querySelectorAll(".contrast-swatch")].map((s, i) => [s, [answer.corrections.text, answer.corrections.background].filter(Boolean)[i]]))
        Object.assign(swatch.style, { display: "inline-block", width: "1em", height: "1em", background: correction.hex, border: "1px solid var(--line)" });
    } else {
      const css = `color: ${answer.text}; background: ${answer.background};`;
      const copyButton = button(fill(T("copyCss"), { text: answer.text, background: answer.background }), () => copy(css, copyButton), true);
      after = copyButton;
    }
    replace(result, ratio, preview, verdicts, after);
  }

  for (const s of [fg, bg]) {
    s.textInput.addEventListener("input", render);
    s.picker.addEventListener("input", () => {
      s.textInput.value = s.picker.value;
      render();
    });
  }
  host.append(row([field(T("text"), fg.textInput), fg.picker, field(T("background"), bg.textInput), bg.picker]), result);
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
