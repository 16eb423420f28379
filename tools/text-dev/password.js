// password: a random password from the chosen character classes (none of the
// easily confused characters), with its entropy. The page draws the random
// bytes; the text engine picks each character without bias.
import { button, copy, el, err, field, fill, replace, root, row, t, tr } from "/tools/_ui?v=1";
import { PrivacyError, randomBytes, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "length": "Longueur",
  "characters": "{length} caractères",
  "upper": "Majuscules",
  "lower": "Minuscules",
  "digits": "Chiffres",
  "symbols": "Symboles",
  "entropy": "Entropie ≈ {bits} bits — {rating}",
  "excellent": "excellent",
  "solide": "solide",
  "correct": "correct",
  "faible": "faible"
};

/**
 * A password for { length, upper, lower, digits, symbols }: { password, bits,
 * rating } or { message } when no class is checked. Two 32-bit words are
 * drawn per character; a skipped word is rare, and a shortfall draws again.
 */
export function generate(engine, settings, random = randomBytes) {
  for (let words = 2 * settings.length; ; words *= 2) {
    try {
      return engine.callJson("orvane_textdev_password", settings, random(4 * words));
    } catch (error) {
      if (!(error instanceof PrivacyError)) throw error;
      if (error.code !== "passwordRandomShort") return { message: error.message };
    }
  }
}

function buildPage(host, engine) {
  const T = tr("password", FR);
  const length = el("input", { type: "range", min: "8", max: "64", value: "20" });
  const lengthText = el("span", { class: "password-length" });
  const boxes = Object.fromEntries(["upper", "lower", "digits", "symbols"].map((name) => [name, el("input", { type: "checkbox", checked: true })]));
  const output = el("input", { type: "text", readonly: true, class: "password-result", spellcheck: "false", dir: "ltr" });
  const strength = el("div", { "aria-live": "polite" });
  const run = () => {
    const settings = { length: Number(length.value), ...Object.fromEntries(Object.entries(boxes).map(([name, box]) => [name, box.checked])) };
    lengthText.textContent = fill(T("characters"), { length: settings.length });
    const answer = generate(engine, settings);
    if (answer.message) {
      output.value = "";
      replace(strength, err(answer.message));
      return;
    }
    output.value = answer.password;
    const line = el("p", { class: "password-entropy" }, fill(T("entropy"), { bits: answer.bits, rating: T(answer.rating) }));
    line.style.color = answer.bits >= 75 ? "var(--accent)" : answer.bits >= 60 ? "#c98a1f" : "var(--danger)";
    replace(strength, line);
  };
  const copyButton = button(t("copy"), () => copy(output.value, copyButton), true);
  length.addEventListener("input", run);
  for (const box of Object.values(boxes)) box.addEventListener("change", run);
  host.append(
    field(T("length"), length),
    lengthText,
    row(Object.entries(boxes).map(([name, box]) => el("label", null, [box, " ", T(name)])), true),
    field(t("password"), output),
    row([button(t("generate"), run), copyButton], true),
    strength,
  );
  run();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
