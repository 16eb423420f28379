// break-even: the revenue, the day of the year and the number of units at
// which the contribution margin covers the fixed costs, the safety margin,
// the operating leverage and the result's sensitivity to revenue. The
// finance engine computes; this module reads the fields and formats.
import { LOCALE, el, fill, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, exportBar, financeEngine, formats, keyValues, liveTable, note, selectIn } from "/tools/_finance?v=1";
import { numberInputs, orDash, readValues } from "/tools/_company?v=1";

export const FR = /* libellés */ {
  "ca": "Chiffre d'affaires HT de l'exercice (€)",
  "modeVariables": "Charges variables saisies",
  "asAmount": "en montant",
  "asRate": "en % du chiffre d'affaires",
  "variablesAmount": "Charges variables (€)",
  "variablesRate": "Charges variables (% du CA)",
  "fixes": "Charges fixes (€)",
  "jours": "Jours de l'exercice",
  "prix": "Prix de vente unitaire HT (€, facultatif)",
  "coutUnitaire": "Coût variable unitaire (€, facultatif)",
  "noRevenue": "Saisissez un chiffre d'affaires supérieur à 0 pour situer le seuil de rentabilité.",
  "lead": "Seuil de rentabilité : {threshold} de chiffre d'affaires, atteint vers le {day}e jour de l'exercice.",
  "leadNone": "Aucun seuil de rentabilité : la marge sur coûts variables n'est pas positive, chaque vente creuse la perte.",
  "figMargin": "Marge sur coûts variables",
  "figMarginRate": "Taux de marge sur coûts variables",
  "figResult": "Résultat",
  "figThreshold": "Seuil de rentabilité",
  "figDay": "Point mort",
  "day": "jour {day}",
  "figSafety": "Marge de sécurité",
  "figSafetyIndex": "Indice de sécurité",
  "figLeverage": "Levier opérationnel",
  "leverageUndefined": "non défini (résultat nul)",
  "figUnitMargin": "Marge unitaire",
  "figUnits": "Seuil en unités",
  "units": "{n} unités",
  "sensitivityCaption": "Sensibilité du résultat au chiffre d'affaires (même taux de marge, mêmes charges fixes)",
  "colChange": "Variation du CA",
  "colRevenue": "Chiffre d'affaires",
  "colMargin": "Marge sur coûts variables",
  "colResult": "Résultat",
  "colResultChange": "Évolution du résultat",
  "sensitivityNote": "L'évolution du résultat est rapportée à la valeur absolue du résultat de base ; elle n'est pas définie quand ce résultat est nul.",
  "exportTitle": "Seuil de rentabilité"
};

export const DEFAULTS = { ca: 500000, modeVariables: "montant", variables: 300000, fixes: 150000, jours: 360, prix: "", coutUnitaire: "" };

/** The engine's request for the fields' text: { demande } or { invite }. */
export function lire(saisie, T, locale = LOCALE) {
  const label = (name) => T(name === "variables" ? (saisie.modeVariables === "taux" ? "variablesRate" : "variablesAmount") : name);
  const read = readValues(saisie, ["ca", "variables", "fixes", "jours", "prix", "coutUnitaire"], label, {
    optional: ["fixes", "prix", "coutUnitaire"],
    positive: ["ca", "variables", "fixes", "jours", "prix", "coutUnitaire"],
    locale,
  });
  if (read.invite) return read;
  const v = read.valeurs;
  if (!(v.ca > 0)) return { invite: { code: "noRevenue", texte: T("noRevenue") } };
  const perUnit = String(saisie.prix ?? "").trim() !== "" && String(saisie.coutUnitaire ?? "").trim() !== "";
  return {
    demande: {
      ca: v.ca, variables: v.variables, modeVariables: saisie.modeVariables, fixes: v.fixes, jours: v.jours > 0 ? v.jours : 360,
      ...(perUnit ? { prix: v.prix, coutUnitaire: v.coutUnitaire } : {}),
    },
  };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_break_even", demande);

/** The texts of the result: the sentence, the figures and the sensitivity table (screen and export). */
export function presenter(r, demande, T, format) {
  const m = (value) => orDash(value, (v) => format.money(v));
  const p = (value) => orDash(value, (v) => format.pct(v, 2));
  const signed = (value) => orDash(value, (v) => (v > 0 ? "+" : "") + format.pct(v, 1));
  const phrase = r.seuil === null ? T("leadNone") : fill(T("lead"), { threshold: m(r.seuil), day: format.nf(Math.ceil(r.jourSeuil - 1e-9), 0) });
  const figures = [
    [T("figMargin"), m(r.marge)],
    [T("figMarginRate"), p(r.tauxMarge)],
    [T("figResult"), m(r.resultat)],
    [T("figThreshold"), m(r.seuil)],
    [T("figDay"), orDash(r.jourSeuil, (v) => fill(T("day"), { day: format.nf(v, 1) }))],
    [T("figSafety"), m(r.margeSecurite)],
    [T("figSafetyIndex"), p(r.indiceSecurite)],
    [T("figLeverage"), r.levier === null ? T("leverageUndefined") : format.nf(r.levier, 2)],
    r.margeUnitaire !== null ? [T("figUnitMargin"), m(r.margeUnitaire)] : [null],
    r.margeUnitaire !== null ? [T("figUnits"), orDash(r.unitesSeuil, (v) => fill(T("units"), { n: format.nf(Math.ceil(v - 1e-9), 0) }))] : [null],
  ];
  const columns = [
    { label: T("colChange"), align: "n", w: 0.8 },
    { label: T("colRevenue"), align: "n", w: 1.2 },
    { label: T("colMargin"), align: "n", w: 1.2 },
    { label: T("colResult"), align: "n", w: 1.2, hi: true },
    { label: T("colResultChange"), align: "n", w: 1 },
  ];
  const rows = r.sensibilite.map(([change, revenue, margin, result, resultChange]) => [(change > 0 ? "+" : "") + format.pct(change, 0), m(revenue), m(margin), m(result), signed(resultChange)]);
  return {
    phrase,
    figures,
    columns,
    rows,
    description: { title: T("exportTitle"), subtitle: phrase, meta: figures.filter(([label]) => label), columns, rows, notes: [T("sensitivityNote")] },
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("break-even", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const { modeVariables: initialMode, ...numbers } = DEFAULTS;
  const inputs = numberInputs(numbers, format);
  const mode = selectIn([["montant", T("asAmount")], ["taux", T("asRate")]], initialMode, "modeVariables");
  const variablesField = field(T("variablesAmount"), inputs.variables);
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const sensitivity = liveTable();
  let current = null;
  const render = () => {
    variablesField.querySelector("label").textContent = T(mode.value === "taux" ? "variablesRate" : "variablesAmount");
    const saisie = { ...Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), modeVariables: mode.value };
    const read = lire(saisie, T);
    current = null;
    if (read.invite) {
      sensitivity.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    }
    const view = presenter(calculer(engine, read.demande), read.demande, T, format);
    current = view;
    replace(result, el("p", { class: "result-lead" }, view.phrase), keyValues(view.figures));
    sensitivity.show(view.columns, view.rows, null, T("sensitivityCaption"));
    sensitivity.element.hidden = false;
  };
  for (const input of [...Object.values(inputs), mode]) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    row([field(T("ca"), inputs.ca), field(T("modeVariables"), mode), variablesField]),
    row([field(T("fixes"), inputs.fixes), field(T("jours"), inputs.jours)]),
    row([field(T("prix"), inputs.prix), field(T("coutUnitaire"), inputs.coutUnitaire)]),
    result,
    sensitivity.element,
    note(T("sensitivityNote")),
    exportBar(engine, () => current?.description, { base: "seuil-de-rentabilite" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
