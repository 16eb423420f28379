// url-encode: percent-encoding of a whole address (encodeURI's rules) or of a
// parameter value (encodeURIComponent's), and decoding (decodeURIComponent's),
// computed by the text engine on the text's UTF-8.
import { button, copy, el, err, field, replace, root, row, t, tr } from "/tools/_ui?v=1";
import { PrivacyError, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "encodeAddress": "Encoder (URL entière)",
  "encodeValue": "Encoder (valeur de paramètre)",
  "decode": "Décoder",
  "invalid": "Entrée invalide."
};

/** { text } or { message }; `action` is "address", "value" or "decode". */
export function convert(engine, action, input, T) {
  // A lone surrogate has no UTF-8 form: encodeURI would throw.
  if (!input.isWellFormed()) return { message: T("invalid") };
  try {
    if (action === "decode") return { text: engine.callText("orvane_textdev_url_decode", input) };
    return { text: engine.callText("orvane_textdev_url_encode", input, { part: action }) };
  } catch (error) {
    if (error instanceof PrivacyError) return { message: T("invalid") };
    throw error;
  }
}

function buildPage(host, engine) {
  const T = tr("url-encode", FR);
  const input = el("textarea", { rows: "5", spellcheck: "false" });
  const output = el("textarea", { rows: "5", readonly: true, class: "url-result", dir: "ltr" });
  const message = el("div", { "aria-live": "polite" });
  const run = (action) => {
    const answer = convert(engine, action, input.value, T);
    output.value = answer.text ?? "";
    replace(message, answer.message && err(answer.message));
  };
  const copyButton = button(t("copy"), () => copy(output.value, copyButton), true);
  host.append(
    field(t("input"), input),
    row([button(T("encodeAddress"), () => run("address")), button(T("encodeValue"), () => run("value")), button(T("decode"), () => run("decode"), true)], true),
    message,
    field(t("result"), output),
    copyButton,
  );
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
