// vat-calc: adds VAT to an amount excluding tax or removes it from an amount
// including tax, at a typed rate or a preset one. The module reads the two
// fields as the page's language writes numbers, the finance engine computes
// from the numbers, and the module formats the figures and recomputes on
// every input.
import { EngineError, loadEngine } from "/tools/_engine?v=1";
import { LOCALE, NUMBER_TAG, el, field, fill, out, readNumber, replace, root, row, stats, tr } from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "mode": "Opération",
  "modeAdd": "Ajouter la TVA (HT → TTC)",
  "modeRemove": "Retirer la TVA (TTC → HT)",
  "amountExcl": "Montant hors taxe (HT)",
  "amountIncl": "Montant toutes taxes comprises (TTC)",
  "rate": "Taux de TVA (%)",
  "presets": "Taux courants",
  "presetChoose": "Choisir un taux…",
  "presetOption": "{country}, {kind} : {rate}",
  "presetNote": "Taux donnés à titre indicatif : vérifiez celui qui s'applique à votre opération et à sa date. Le calcul utilise toujours le taux inscrit dans le champ « Taux de TVA ».",
  "countryFR": "France",
  "countryBE": "Belgique",
  "countryLU": "Luxembourg",
  "countryCH": "Suisse",
  "countryMA": "Maroc",
  "countryCA": "Canada",
  "kindNormal": "taux normal",
  "kindIntermediate": "taux intermédiaire",
  "kindReduced": "taux réduit",
  "kindSuperReduced": "taux super-réduit",
  "kindGst": "TPS (taxe fédérale)",
  "excl": "Hors taxe (HT)",
  "vat": "TVA",
  "incl": "Toutes taxes comprises (TTC)",
  "leadAdd": "{ht} HT + {tva} de TVA à {rate} = {ttc} TTC.",
  "leadRemove": "Sur {ttc} TTC, la TVA à {rate} représente {tva} : le montant hors taxe est de {ht}.",
  "formulaIncl": "TTC = HT × (1 + taux) = {ht} × {factor} = {ttc}",
  "formulaExcl": "HT = TTC ÷ (1 + taux) = {ttc} ÷ {factor} = {ht}",
  "formulaVat": "TVA = TTC − HT = {ttc} − {ht} = {tva}",
  "shortcutTitle": "Attention à l'erreur courante",
  "shortcut": "Retrancher {rate} du montant TTC ne donne pas le hors-taxe : {ttc} × (1 − {rate}) = {wrongHt}, soit {gap} de moins que le vrai HT ({ht}), et une TVA gonflée à {wrongTva} au lieu de {tva}. La TVA se calcule sur le HT : c'est pourquoi on divise le TTC par {factor}.",
  "amountMissing": "Saisissez le montant à convertir.",
  "amountUnreadable": "Le montant saisi n'est pas un nombre : écrivez par exemple 1250 ou 1 250,50.",
  "rateMissing": "Saisissez le taux de TVA, ou choisissez-en un dans la liste.",
  "rateUnreadable": "Le taux saisi n'est pas un nombre : écrivez par exemple 20 ou 5,5."
};

/**
 * The finance engine's error kind. Its messages (amountTooLarge, rateOutOfRange
 * …) are the engine's French sentences, translated in this module's dictionary
 * section by code.
 */
export class FinanceError extends EngineError {
  static labels = "vat-calc";
}

// Engine codes that mean "enter something else": shown as a sentence in place
// of the result. Any other failure is a fault and goes to the kit's safety net.
export const INPUT_CODES = ["amountTooLarge", "rateOutOfRange"];

/** The preset rates, in percent. Choosing one writes it into the rate field, which prevails. */
export const PRESETS = [
  { country: "countryFR", rates: [["kindNormal", 20], ["kindIntermediate", 10], ["kindReduced", 5.5], ["kindSuperReduced", 2.1]] },
  { country: "countryBE", rates: [["kindNormal", 21], ["kindIntermediate", 12], ["kindReduced", 6]] },
  { country: "countryLU", rates: [["kindNormal", 17], ["kindIntermediate", 14], ["kindReduced", 8]] },
  { country: "countryCH", rates: [["kindNormal", 8.1], ["kindReduced", 2.6]] },
  { country: "countryMA", rates: [["kindNormal", 20], ["kindIntermediate", 14], ["kindReduced", 10]] },
  { country: "countryCA", rates: [["kindGst", 5]] },
];

export const DEFAULTS = { mode: "ajouter", montant: "1000", taux: "20" };

// The sentences for a field left empty or not read as a number.
const FIELD_CODES = {
  montant: { empty: "amountMissing", unreadable: "amountUnreadable" },
  taux: { empty: "rateMissing", unreadable: "rateUnreadable" },
};

/**
 * The engine's request for what the user typed ({ mode, montant, taux }, the
 * fields' text, read as a page in `locale` writes numbers): { demande }, or
 * { invite: { code, texte } }, the sentence shown in place of the result
 * (code "numberAmbiguous" for the kit's invitation to rewrite a number that
 * reads two ways).
 */
export function lire(saisie, T, locale = LOCALE) {
  const demande = { mode: saisie.mode };
  for (const [name, codes] of Object.entries(FIELD_CODES)) {
    const reading = readNumber(saisie[name], locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: reading.invitation } };
    if (reading.state !== "number") return { invite: { code: codes[reading.state], texte: T(codes[reading.state]) } };
    demande[name] = reading.value;
  }
  return { demande };
}

/**
 * The engine's answer for a request ({ mode, montant, taux } as numbers), or
 * { code, texte } when the engine refuses the amount or the rate (texte: its
 * sentence in the page's language).
 */
export function calculer(engine, demande) {
  try {
    return { resultat: engine.callJson("orvane_finance_vat", demande) };
  } catch (error) {
    if (error instanceof EngineError && INPUT_CODES.includes(error.code)) return { code: error.code, texte: error.message };
    throw error;
  }
}

/** Number formatters for a regional tag (Latin digits everywhere, Arabic pages included). */
export function formatters(tag) {
  const money = new Intl.NumberFormat(tag, { minimumFractionDigits: 2, maximumFractionDigits: 2, numberingSystem: "latn" });
  const plain = new Intl.NumberFormat(tag, { maximumFractionDigits: 6, numberingSystem: "latn" });
  const typed = new Intl.NumberFormat(tag, { maximumFractionDigits: 6, useGrouping: false, numberingSystem: "latn" });
  return {
    // The engine's figures are already rounded to the cent; + 0 turns −0 into 0.
    money: (value) => money.format(value + 0),
    rate: (percent) => plain.format(percent) + " %",
    factor: (percent) => plain.format(1 + percent / 100),
    // A rate as the user would type it in this language ("5,5" in French).
    typed: (percent) => typed.format(percent),
  };
}

/**
 * What the result block shows, as plain texts: the sentence, the three
 * figures, the calculation lines and, when removing VAT, the warning about
 * subtracting the rate from the amount including tax.
 */
export function presenter(resultat, T, format) {
  const shown = resultat.affiche;
  const values = {
    ht: format.money(shown.ht),
    tva: format.money(shown.tva),
    ttc: format.money(shown.ttc),
    rate: format.rate(resultat.taux),
    factor: format.factor(resultat.taux),
  };
  const adding = resultat.mode === "ajouter";
  const view = {
    phrase: fill(adding ? T("leadAdd") : T("leadRemove"), values),
    chiffres: [
      [values.ht, T("excl")],
      [values.tva, T("vat")],
      [values.ttc, T("incl")],
    ],
    calcul: [fill(adding ? T("formulaIncl") : T("formulaExcl"), values), fill(T("formulaVat"), values)].join("\n"),
    alerte: null,
  };
  // With a rate of 0 the shortcut happens to be right: nothing to warn about.
  if (!adding && resultat.raccourci && resultat.taux > 0) {
    const wrong = resultat.raccourci.affiche;
    view.alerte = {
      titre: T("shortcutTitle"),
      texte: fill(T("shortcut"), {
        ...values,
        wrongHt: format.money(wrong.ht),
        wrongTva: format.money(wrong.tva),
        gap: format.money(wrong.ecart),
      }),
    };
  }
  return view;
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("vat-calc", FR);
  const format = formatters(NUMBER_TAG);

  const mode = el("select", { name: "mode" }, [
    el("option", { value: "ajouter" }, T("modeAdd")),
    el("option", { value: "retirer" }, T("modeRemove")),
  ]);
  const amount = el("input", { type: "text", name: "montant", inputmode: "decimal", autocomplete: "off", value: DEFAULTS.montant });
  const rate = el("input", { type: "text", name: "taux", inputmode: "decimal", autocomplete: "off", value: DEFAULTS.taux });

  // Preset values are "country:index"; the option remembers the text it wrote.
  const written = new Map();
  const preset = el("select", { name: "preset" }, [
    el("option", { value: "" }, T("presetChoose")),
    ...PRESETS.map(({ country, rates }) =>
      el(
        "optgroup",
        { label: T(country) },
        rates.map(([kind, percent], index) => {
          const value = `${country}:${index}`;
          written.set(value, format.typed(percent));
          return el("option", { value }, fill(T("presetOption"), { country: T(country), kind: T(kind), rate: format.rate(percent) }));
        }),
      ),
    ),
  ]);
  preset.value = "countryFR:0"; // the default rate, 20 %

  const amountField = field(T("amountExcl"), amount);
  const amountLabel = amountField.querySelector("label");
  const result = el("div", { class: "vat-result", "aria-live": "polite" });

  const invite = (code, texte) => replace(result, el("p", { class: "vat-invite", "data-code": code }, texte));
  const render = () => {
    amountLabel.textContent = mode.value === "ajouter" ? T("amountExcl") : T("amountIncl");
    const read = lire({ mode: mode.value, montant: amount.value, taux: rate.value }, T);
    if (read.invite) return invite(read.invite.code, read.invite.texte);
    const answer = calculer(engine, read.demande);
    if (answer.code) return invite(answer.code, answer.texte);
    const view = presenter(answer.resultat, T, format);
    replace(
      result,
      el("p", { class: "result-lead" }, view.phrase),
      stats(view.chiffres),
      out(view.calcul),
      view.alerte &&
        el("div", { class: "warning", role: "note" }, [
          el("strong", null, view.alerte.titre),
          el("p", null, view.alerte.texte),
        ]),
    );
  };

  preset.addEventListener("change", () => {
    if (!written.has(preset.value)) return;
    rate.value = written.get(preset.value);
    render();
  });
  // The typed rate prevails: once it differs from the chosen preset, the list shows no preset.
  rate.addEventListener("input", () => {
    if (written.get(preset.value) !== rate.value.trim()) preset.value = "";
  });
  for (const input of [mode, amount, rate]) input.addEventListener("input", render);
  mode.addEventListener("change", render);

  host.append(
    row([field(T("mode"), mode), amountField]),
    row([field(T("rate"), rate), field(T("presets"), preset)]),
    // Under the row rather than as a field hint, so both fields stay aligned.
    el("p", { class: "note" }, T("presetNote")),
    result,
  );
  render();
}

// In a page: the host exists. Imported elsewhere (node tests), nothing is built.
if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await loadEngine("finance", FinanceError);
  buildForm(host, engine);
}
