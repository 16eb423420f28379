// margin-price: a selling price from a target margin rate (margin ÷ price),
// a mark-up (margin ÷ cost) or a coefficient, or the rates of a known price;
// the two rates are always shown apart, with the common error of applying a
// margin rate to the cost. The finance engine computes; this module reads the
// fields and formats.
import { LOCALE, el, fill, out, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, exportBar, financeEngine, formats, keyValues, note, selectIn } from "/tools/_finance?v=1";
import { numberInputs, orDash, readValues } from "/tools/_company?v=1";

export const FR = /* libellés */ {
  "cout": "Coût d'achat ou de revient HT (€)",
  "depuis": "Calculer à partir de",
  "fromMarque": "Un taux de marque visé (marge ÷ prix de vente)",
  "fromMarge": "Un taux de marge visé (marge ÷ coût)",
  "fromCoef": "Un coefficient multiplicateur",
  "fromPrix": "Un prix de vente HT connu",
  "valeurMarque": "Taux de marque visé (%)",
  "valeurMarge": "Taux de marge visé (%)",
  "valeurCoef": "Coefficient",
  "valeurPrix": "Prix de vente HT (€)",
  "tva": "TVA (%)",
  "fixes": "Frais fixes à couvrir (€)",
  "noPrice": "Un taux de marque de 100 % ou plus ne donne aucun prix de vente : la marge ne peut pas atteindre le prix lui-même.",
  "lead": "Prix de vente : {price} HT, soit {ttc} TTC, pour une marge de {margin} par unité.",
  "figMargin": "Marge unitaire",
  "figMarque": "Taux de marque (marge ÷ prix HT)",
  "figMarge": "Taux de marge (marge ÷ coût)",
  "figCoef": "Coefficient multiplicateur (prix HT ÷ coût)",
  "figHt": "Prix de vente HT",
  "figTtc": "Prix de vente TTC",
  "figUnits": "Volume pour couvrir les frais fixes",
  "units": "{n} unités",
  "noUnits": "aucun : la marge unitaire n'est pas positive",
  "wrong": "Attention à l'erreur courante : appliquer {rate} au coût ({cost} × {factor} = {wrong}) ne donne qu'un taux de marque de {actual}, soit {gap} de marge en moins par unité.",
  "formulaMarque": "Taux de marque = marge ÷ prix HT = {margin} ÷ {price} = {rate}",
  "formulaMarge": "Taux de marge = marge ÷ coût = {margin} ÷ {cost} = {rate}",
  "formulaConvert": "Passer de l'un à l'autre : taux de marque = m ÷ (1 + m) ; taux de marge = r ÷ (1 − r).",
  "formulaUnits": "Volume = frais fixes ÷ marge unitaire = {fixed} ÷ {margin} = {units}",
  "scope": "Ce calcul applique l'arithmétique de l'objectif saisi ; il ne recommande aucun prix.",
  "colLabel": "Indicateur",
  "colValue": "Valeur",
  "exportTitle": "Marge et prix de vente"
};

export const DEFAULTS = { cout: 40, depuis: "marque", valeur: 60, tva: 20, fixes: 12000 };
const MODES = ["marque", "marge", "coef", "prix"];
const VALUE_LABEL = { marque: "valeurMarque", marge: "valeurMarge", coef: "valeurCoef", prix: "valeurPrix" };

/** The engine's request for the fields' text: { demande } or { invite }. */
export function lire(saisie, T, locale = LOCALE) {
  const label = (name) => T(name === "valeur" ? VALUE_LABEL[saisie.depuis] : name);
  const read = readValues(saisie, ["cout", "valeur", "tva", "fixes"], label, { optional: ["tva", "fixes"], positive: ["cout", "tva", "fixes"], locale });
  if (read.invite) return read;
  return { demande: { ...read.valeurs, depuis: saisie.depuis } };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_margin_price", demande);

/** The texts of the result: the sentence, the figures, the warning, the formulas and the export table. */
export function presenter(r, demande, T, format) {
  if (r.prix === null) return { phrase: T("noPrice"), code: "noPrice" };
  const m = (value) => orDash(value, (v) => format.money(v));
  const p = (value) => orDash(value, (v) => format.pct(v, 2));
  const units = r.unitesSeuil === null ? T("noUnits") : fill(T("units"), { n: format.nf(Math.ceil(r.unitesSeuil - 1e-9), 0) });
  const figures = [
    [T("figMargin"), m(r.marge)],
    [T("figMarque"), p(r.tauxMarque)],
    [T("figMarge"), p(r.tauxMarge)],
    [T("figCoef"), orDash(r.coefficient, (v) => format.nf(v, 3))],
    [T("figTtc"), m(r.prixTTC)],
    [T("figUnits"), units],
  ];
  const warning =
    r.prixErrone !== null
      ? fill(T("wrong"), {
          rate: format.pct(demande.valeur, 2),
          cost: m(demande.cout),
          factor: format.nf(1 + demande.valeur / 100, 2),
          wrong: m(r.prixErrone),
          actual: p(r.tauxMarqueErrone),
          gap: m(r.prix - r.prixErrone),
        })
      : null;
  const formulas = [
    fill(T("formulaMarque"), { margin: m(r.marge), price: m(r.prix), rate: p(r.tauxMarque) }),
    fill(T("formulaMarge"), { margin: m(r.marge), cost: m(demande.cout), rate: p(r.tauxMarge) }),
    T("formulaConvert"),
    r.unitesSeuil !== null ? fill(T("formulaUnits"), { fixed: m(demande.fixes), margin: m(r.marge), units: format.nf(r.unitesSeuil, 2) }) : null,
  ].filter(Boolean).join("\n");
  return {
    phrase: fill(T("lead"), { price: m(r.prix), ttc: m(r.prixTTC), margin: m(r.marge) }),
    figures,
    warning,
    formulas,
    description: {
      title: T("exportTitle"),
      columns: [{ label: T("colLabel"), w: 3 }, { label: T("colValue"), align: "n", w: 1 }],
      rows: [[T("cout"), m(demande.cout)], [T("figHt"), m(r.prix)], ...figures],
      notes: [warning, T("scope")].filter(Boolean),
    },
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("margin-price", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = numberInputs({ cout: DEFAULTS.cout, valeur: DEFAULTS.valeur, tva: DEFAULTS.tva, fixes: DEFAULTS.fixes }, format);
  const mode = selectIn(MODES.map((name) => [name, T("from" + name[0].toUpperCase() + name.slice(1))]), DEFAULTS.depuis, "depuis");
  const valueField = field(T(VALUE_LABEL[DEFAULTS.depuis]), inputs.valeur);
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  let current = null;
  const render = () => {
    valueField.querySelector("label").textContent = T(VALUE_LABEL[mode.value]);
    const saisie = { ...Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), depuis: mode.value };
    const read = lire(saisie, T);
    current = null;
    if (read.invite) return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    const view = presenter(calculer(engine, read.demande), read.demande, T, format);
    if (!view.figures) return replace(result, el("p", { class: "fin-invite", "data-code": view.code }, view.phrase));
    current = view;
    replace(result, el("p", { class: "result-lead" }, view.phrase), view.warning ? el("p", { class: "warning" }, view.warning) : null, keyValues(view.figures), out(view.formulas), note(T("scope")));
  };
  for (const input of [...Object.values(inputs), mode]) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    row([field(T("cout"), inputs.cout), field(T("depuis"), mode), valueField]),
    row([field(T("tva"), inputs.tva), field(T("fixes"), inputs.fixes)]),
    result,
    exportBar(engine, () => current?.description, { base: "marge-prix-vente" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
