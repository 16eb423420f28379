// uuid: random version-4 UUIDs, one per line. The page draws the random bytes
// (crypto.getRandomValues); the text engine sets the version and variant bits
// and writes them.
import { button, copy, el, field, root, row, t, tr } from "/tools/_ui?v=1";
import { randomBytes, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "count": "Nombre d'identifiants (1 à 500)"
};

export const MAX_COUNT = 500;

/** The count typed, clamped to 1 … 500, fractions cut; 5 when unreadable. */
export function countOf(text) {
  const value = Math.trunc(Number(String(text).trim().replace(",", ".")));
  if (!Number.isFinite(value) || String(text).trim() === "") return 5;
  return Math.min(MAX_COUNT, Math.max(1, value));
}

export function generate(engine, count, random = randomBytes) {
  return engine.callText("orvane_textdev_uuid", random(16 * count));
}

function buildPage(host, engine) {
  const T = tr("uuid", FR);
  const count = el("input", { type: "number", min: "1", max: String(MAX_COUNT), step: "1", value: "5", inputmode: "numeric" });
  const output = el("textarea", { rows: "8", readonly: true, class: "uuid-result", spellcheck: "false", dir: "ltr" });
  const run = () => {
    const n = countOf(count.value);
    count.value = String(n);
    output.value = generate(engine, n);
  };
  const copyButton = button(t("copy"), () => copy(output.value, copyButton), true);
  host.append(row([field(T("count"), count)]), row([button(t("generate"), run), copyButton], true), field(t("result"), output));
  run();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
