// base64: UTF-8 text to standard Base64 and back (the text engine encodes
// and decodes; invalid UTF-8 in decoded bytes becomes replacement characters).
import { button, copy, el, err, field, replace, root, row, t, tr } from "/tools/_ui?v=1";
import { PrivacyError, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "encode": "Encoder en Base64",
  "decode": "Décoder",
  "encodeFailed": "Encodage impossible.",
  "invalid": "Ce n'est pas du Base64 valide."
};

/** { text } or { message }: `direction` "encode" takes the text's UTF-8, "decode" the trimmed input. */
export function convert(engine, direction, input, T) {
  try {
    if (direction === "encode") {
      if (!input.isWellFormed()) return { message: T("encodeFailed") };
      return { text: engine.callText("orvane_textdev_base64_encode", new TextEncoder().encode(input)) };
    }
    return { text: engine.callText("orvane_textdev_base64_decode", input.trim()) };
  } catch (error) {
    if (error instanceof PrivacyError) return { message: direction === "encode" ? T("encodeFailed") : T("invalid") };
    throw error;
  }
}

function buildPage(host, engine) {
  const T = tr("base64", FR);
  const input = el("textarea", { rows: "6", spellcheck: "false" });
  const output = el("textarea", { rows: "6", readonly: true, class: "base64-result", dir: "auto" });
  const message = el("div", { "aria-live": "polite" });
  const run = (direction) => {
    const answer = convert(engine, direction, input.value, T);
    output.value = answer.text ?? "";
    replace(message, answer.message && err(answer.message));
  };
  const copyButton = button(t("copy"), () => copy(output.value, copyButton), true);
  host.append(field(t("input"), input), row([button(T("encode"), () => run("encode")), button(T("decode"), () => run("decode"), true)], true), message, field(t("result"), output), copyButton);
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
