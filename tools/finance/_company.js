// _company: what the company performance pages share on top of the finance
// base: a form of number fields read at once (the kit's readNumber, the
// engine's bound on amounts) and "—" for a figure the engine leaves undefined.
import { LOCALE, fill, readNumber, tr } from "/tools/_ui?v=1";
import { numIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "missing": "Renseignez le champ « {field} ».",
  "unreadable": "Le champ « {field} » ne contient pas un nombre lisible.",
  "tooLarge": "Saisissez dans « {field} » un nombre inférieur à mille milliards.",
  "negative": "Le champ « {field} » n'accepte pas de nombre négatif.",
  "range": "Saisissez dans « {field} » un nombre compris entre {min} et {max}."
};

// The engine refuses larger amounts (performance.h, kPerformanceMaxAmount).
export const MAX_AMOUNT = 1e12;

/** One number field per name, opened with its default value as the page writes numbers. */
export function numberInputs(defaults, format) {
  return Object.fromEntries(
    Object.entries(defaults).map(([name, value]) => [name, numIn(typeof value === "number" ? format.nf(value, Number.isInteger(value) ? 0 : 2) : value, { name })]),
  );
}

/**
 * The numbers typed in `saisie` (field name → text) for the given names:
 * { valeurs } or { invite: { code, texte } }, the sentence naming the field
 * (its label is `label(name)`). An empty field is 0 when its name is in
 * `optional`, otherwise missing; `positive` names refuse a negative number,
 * and `ranges` ({ name: [min, max] }) a number outside its bounds.
 */
export function readValues(saisie, names, label, { optional = [], positive = [], ranges = {}, locale = LOCALE } = {}) {
  const T = tr("_company", FR);
  const valeurs = {};
  const invite = (code, name, bounds = {}) => ({ invite: { code, champ: name, texte: fill(T(code), { field: label(name), ...bounds }) } });
  for (const name of names) {
    const reading = readNumber(saisie[name] ?? "", locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", champ: name, texte: reading.invitation } };
    if (reading.state === "empty" && optional.includes(name)) {
      valeurs[name] = 0;
      continue;
    }
    if (reading.state === "empty") return invite("missing", name);
    if (reading.state !== "number") return invite("unreadable", name);
    if (Math.abs(reading.value) > MAX_AMOUNT) return invite("tooLarge", name);
    if (reading.value < 0 && positive.includes(name)) return invite("negative", name);
    const [min, max] = ranges[name] ?? [-Infinity, Infinity];
    if (reading.value < min || reading.value > max) return invite("range", name, { min: String(min).replace("-", "−"), max: String(max) });
    valeurs[name] = reading.value;
  }
  return { valeurs };
}

/** A figure the engine may leave undefined (null): "—", otherwise its formatted text. */
export const orDash = (value, write) => (typeof value === "number" && Number.isFinite(value) ? write(value) : "—");
