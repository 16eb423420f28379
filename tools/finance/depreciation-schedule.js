// depreciation-schedule: the depreciation plan of a fixed asset
// (straight-line with a prorata in days, declining balance with the switch
// to straight-line, or the sum of the years' digits), closed exactly on the
// residual value by the finance engine; its table, exports and note. No
// fiscal scale is written: the duration and the coefficient are typed.
import { LOCALE, el, field, fill, replace, root, row, tr } from "/tools/_ui?v=1";
import { boutonNote, etape, hypothese } from "/tools/_note?v=1";
import {
  FR as FINANCE_FR, TAG, currencyIn, dateLong, dateShort, exportBar, financeEngine, formats, isoToday, keyValues, liveTable, monthLabel, note, numIn, parseISO, readNumbers, selectIn,
} from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "value": "Valeur d'acquisition",
  "residual": "Valeur résiduelle",
  "years": "Durée d'amortissement (années)",
  "method": "Méthode",
  "lineaire": "Linéaire (prorata en jours)",
  "degressif": "Dégressif (prorata en mois entiers)",
  "decroissant": "Annuités décroissantes — somme des rangs",
  "coefficient": "Coefficient dégressif",
  "coefficientHint": "Valeur fiscale nationale et datée, souvent comprise entre 1,25 et 2,25 selon la durée : à vérifier.",
  "service": "Date de mise en service",
  "firstMonth": "Premier mois de l'exercice",
  "currency": "Devise",
  "noScale": "Aucun barème national n'est appliqué automatiquement. Vérifiez la durée et le coefficient dans le texte fiscal valable pour votre pays et votre exercice.",
  "invalid": "Renseignez la valeur d'acquisition, la durée et la date de mise en service.",
  "residualTooHigh": "La valeur résiduelle doit être inférieure à la valeur d'acquisition.",
  "lead": "Annuité pleine de {amount}, répartie sur {years} exercices comptables.",
  "sub": "Base amortissable de {base} (valeur d'acquisition moins valeur résiduelle), méthode {method}.",
  "checkPassed": "Contrôle du plan : réussi.",
  "checkPassedDetail": "Le total des annuités vaut exactement {total}, soit la base amortissable, et la valeur nette comptable finale vaut exactement {residual}.",
  "checkFailed": "Contrôle du plan : échec.",
  "checkFailedDetail": "N'utilisez pas ce plan : revoyez les valeurs saisies.",
  "rowRank": "rang {rank} sur {denominator}",
  "rowStraight": "linéaire {rate} %",
  "rowDeclining": "dégressif {rate} %",
  "rowSwitched": "linéaire résiduel {rate} % (bascule)",
  "rowProrata": "{method}, prorata {rate} %",
  "colExercise": "Exercice",
  "colBasis": "Base",
  "colRate": "Taux appliqué",
  "colAnnuity": "Annuité",
  "colCumulative": "Cumul",
  "colNbv": "Valeur nette comptable",
  "colMethod": "Méthode",
  "totalRow": "Total",
  "caption": "Plan d'amortissement, exercice par exercice",
  "exportTitle": "Plan d'amortissement d'une immobilisation",
  "exportSubtitle": "{value} amortis sur {years} ans — méthode {method}.",
  "kvBase": "Base amortissable",
  "kvTotal": "Total des annuités",
  "noteDeclining": "Le coefficient dégressif de {coefficient} a été SAISI. C'est une donnée fiscale nationale et datée, à vérifier dans le texte applicable. La bascule au taux linéaire résiduel est appliquée dès qu'elle devient plus avantageuse.",
  "noteStraight": "Le prorata du premier exercice est calculé en jours réels sur la durée exacte de l'exercice.",
  "noteCheck": "Contrôle du plan : total des annuités {total} = base amortissable ; VNC finale {residual} = valeur résiduelle.",
  "caveat": "Ce plan est une simulation : il ne remplace ni le plan tenu par votre comptable, ni les règles fiscales de votre pays.",
  "noteSubject": "Plan d'amortissement d'une immobilisation de {value} mise en service le {date}, amortie sur {years} ans — {method}.",
  "stepBase": "Base amortissable",
  "stepBaseExpr": "{value} − {residual}",
  "stepRanks": "Somme des rangs",
  "stepRanksExpr": "{n} × ({n} + 1) ÷ 2",
  "stepStraight": "Taux linéaire",
  "stepStraightExpr": "1 ÷ {years}",
  "stepDeclining": "Taux dégressif",
  "stepDecliningExpr": "{straight} × {coefficient}",
  "stepFull": "Annuité pleine",
  "stepFullExpr": "{base} ÷ {years}",
  "stepFirst": "Premier exercice ({label})",
  "stepSwitch": "Bascule au linéaire ({label})",
  "stepLast": "Dernier exercice ({label})",
  "stepLastExpr": "annuité forcée au solde restant",
  "stepTotal": "Contrôle du total",
  "stepTotalExpr": "somme des annuités comparée à la base {base}",
  "stepFinal": "Contrôle final",
  "stepFinalExpr": "valeur nette comptable finale comparée à la valeur résiduelle {residual}",
  "resultLabel": "Dotation aux amortissements de l'exercice {label}",
  "reference": "Aucun texte fiscal national n'est appliqué. Règles usuelles appliquées : {rules} La durée d'amortissement{coefficient} est une valeur saisie.",
  "rulesLineaire": "annuités égales, premier exercice au prorata des jours réels restant jusqu'à la clôture, dernière annuité forcée au solde.",
  "rulesDegressif": "taux linéaire multiplié par le coefficient, appliqué à la valeur nette restante ; premier exercice au prorata des mois entiers, mois de mise en service compris ; bascule au linéaire résiduel dès qu'il devient supérieur.",
  "rulesDecroissant": "annuités proportionnelles aux rangs décroissants, sans prorata, dernière annuité forcée au solde.",
  "andCoefficient": " et le coefficient dégressif",
  "unitYears": "ans"
};

export const DEFAULTS = { valeur: "12000", residuel: "0", annees: "5", mode: "lineaire", coefficient: "1,75", premierMois: "0", devise: "EUR" };
const MODES = ["lineaire", "degressif", "decroissant"];

/** { demande }, { invite } (the invalid sentences) or { ambiguous }, for the fields' texts. */
export function lire(saisie, T, locale = LOCALE) {
  const read = readNumbers(saisie, ["valeur", "residuel", "annees", "coefficient"], { optional: { residuel: 0, coefficient: 1 }, locale });
  if (read.ambiguous) return { ambiguous: read.ambiguous };
  const service = parseISO(saisie.miseEnService);
  const v = read.values;
  if (!v || !(v.valeur > 0) || !(v.annees > 0) || !service || v.valeur > 1e12 || v.annees > 100) {
    const residualTooHigh = v && v.valeur > 0 && v.residuel >= v.valeur;
    return { invite: T("invalid") + (residualTooHigh ? " " + T("residualTooHigh") : "") };
  }
  if (!(v.residuel < v.valeur) || v.residuel < 0) return { invite: T("residualTooHigh") };
  const coefficient = saisie.mode === "degressif" ? Math.min(Math.max(v.coefficient, 1), 10) : 1;
  return { demande: { valeur: v.valeur, residuel: v.residuel, annees: v.annees, mode: saisie.mode, coefficient, miseEnService: saisie.miseEnService.trim(), premierMois: Number(saisie.premierMois) } };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_depreciation", demande).plan;

/** A row's method text in the page's language. */
export function rowMethod(row, T, format) {
  const rate = format.nf(row.methodRate, 2);
  const text = row.method === "rang" ? fill(T("rowRank"), { rank: row.rank, denominator: row.denominator })
    : fill(T({ lineaire: "rowStraight", degressif: "rowDeclining", bascule: "rowSwitched" }[row.method]), { rate });
  return row.factor < 1 && row.method !== "rang" ? fill(T("rowProrata"), { method: text, rate: format.nf(row.factor * 100, 2) }) : text;
}

export function presenter(plan, demande, { T, format, currency, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const amount = (value) => format.nf(value, 2);
  const method = T(demande.mode);
  const passed = plan.checks.totalMatches && plan.checks.closesAtResidual;
  const columns = [
    { label: T("colExercise"), w: 0.7 }, { label: T("colBasis"), align: "n", w: 1.1 }, { label: T("colRate"), align: "n", w: 0.9 }, { label: T("colAnnuity"), align: "n", w: 1.1 },
    { label: T("colCumulative"), align: "n", w: 1.1 }, { label: T("colNbv"), align: "n", hi: true, w: 1.3 }, { label: T("colMethod"), w: 1.6 },
  ];
  const rows = plan.rows.map((r) => [String(r.label), amount(r.basis), format.pct(r.rate, 2), amount(r.annuity), amount(r.cum), amount(r.nbv), rowMethod(r, T, format)]);
  const foot = [T("totalRow"), "", "", amount(plan.total), amount(plan.total), amount(demande.residuel), ""];
  const years = format.nf(demande.annees, Number.isInteger(demande.annees) ? 0 : 2);
  const service = parseISO(demande.miseEnService);
  const description = {
    columns, rows, foot, caption: T("caption"), landscape: true,
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { value: m(demande.valeur), years, method }),
    meta: [[T("value"), m(demande.valeur)], [T("residual"), m(demande.residuel)], [T("kvBase"), m(plan.base)], [T("years"), years],
      [T("service"), dateShort(service, tag)], [T("kvTotal"), m(plan.total)]],
    notes: [demande.mode === "degressif" ? fill(T("noteDeclining"), { coefficient: format.nf(demande.coefficient, 2) }) : T("noteStraight"),
      fill(T("noteCheck"), { total: m(plan.total), residual: m(demande.residuel) })],
    base: "amortissement-immobilisation",
  };
  return {
    phrase: fill(T("lead"), { amount: m(plan.base / demande.annees), years: plan.rows.length }),
    sub: fill(T("sub"), { base: m(plan.base), method }),
    passed,
    check: passed ? [T("checkPassed"), fill(T("checkPassedDetail"), { total: m(plan.total), residual: m(demande.residuel) })] : [T("checkFailed"), T("checkFailedDetail")],
    columns, rows, foot, description,
  };
}

export function noteRecord(plan, demande, { T, format, currency, typed, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const years = format.nf(demande.annees, Number.isInteger(demande.annees) ? 0 : 2);
  const service = parseISO(demande.miseEnService);
  const method = T(demande.mode);
  const first = plan.rows[0];
  const last = plan.rows.at(-1);
  const steps = [etape(T("stepBase"), fill(T("stepBaseExpr"), { value: m(demande.valeur), residual: m(demande.residuel) }), m(plan.base))];
  if (demande.mode === "decroissant") {
    const n = first.denominator > 0 ? plan.rows.length : 0;
    steps.push(etape(T("stepRanks"), fill(T("stepRanksExpr"), { n }), String(first.denominator)));
  } else {
    steps.push(etape(T("stepStraight"), fill(T("stepStraightExpr"), { years }), format.pct(plan.straightRate * 100, 2)));
    if (demande.mode === "degressif")
      steps.push(etape(T("stepDeclining"), fill(T("stepDecliningExpr"), { straight: format.pct(plan.straightRate * 100, 2), coefficient: format.nf(demande.coefficient, 2) }), format.pct(plan.decliningRate * 100, 2)));
    steps.push(etape(T("stepFull"), fill(T("stepFullExpr"), { base: m(plan.base), years }), m(plan.base / demande.annees)));
  }
  steps.push(etape(fill(T("stepFirst"), { label: first.label }), rowMethod(first, T, format), m(first.annuity)));
  const switched = plan.rows.find((r) => r.switched);
  if (switched) steps.push(etape(fill(T("stepSwitch"), { label: switched.label }), rowMethod(switched, T, format), m(switched.annuity)));
  steps.push(etape(fill(T("stepLast"), { label: last.label }), T("stepLastExpr"), m(last.annuity)));
  steps.push(etape(T("stepTotal"), fill(T("stepTotalExpr"), { base: m(plan.base) }), m(plan.total)));
  steps.push(etape(T("stepFinal"), fill(T("stepFinalExpr"), { residual: m(demande.residuel) }), m(last.nbv)));
  const rules = T({ lineaire: "rulesLineaire", degressif: "rulesDegressif", decroissant: "rulesDecroissant" }[demande.mode]);
  const hypotheses = [
    hypothese(T("value"), m(demande.valeur), "", typed.valeur),
    hypothese(T("residual"), m(demande.residuel), "", typed.residuel),
    hypothese(T("years"), years, T("unitYears"), typed.annees),
    hypothese(T("method"), method, "", typed.mode),
    hypothese(T("service"), dateLong(service, tag), "", typed.miseEnService),
    hypothese(T("firstMonth"), monthLabel(2000, demande.premierMois, 0, tag).replace(/\s*2000\s*/, ""), "", typed.premierMois),
  ];
  if (demande.mode === "degressif") hypotheses.push(hypothese(T("coefficient"), format.nf(demande.coefficient, 2), "", typed.coefficient));
  return {
    outil: T("exportTitle"),
    objet: fill(T("noteSubject"), { value: m(demande.valeur), date: dateLong(service, tag), years, method }),
    hypotheses,
    etapes: steps,
    resultat: { libelle: fill(T("resultLabel"), { label: first.label }), valeur: m(first.annuity), unite: "" },
    reference: fill(T("reference"), { rules, coefficient: demande.mode === "degressif" ? T("andCoefficient") : "" }),
    prudence: T("caveat"),
  };
}

// ---- the page ---------------------------------------------------------------

/** The month names of the page's language, January first. */
const monthNames = (tag) => Array.from({ length: 12 }, (_, month) => new Intl.DateTimeFormat(tag, { month: "long" }).format(new Date(2000, month, 1, 12)));

function buildForm(host, engine) {
  const T = tr("depreciation-schedule", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = {
    valeur: numIn(DEFAULTS.valeur, { name: "valeur" }),
    residuel: numIn(DEFAULTS.residuel, { name: "residuel" }),
    annees: numIn(DEFAULTS.annees, { name: "annees" }),
    mode: selectIn(MODES.map((mode) => [mode, T(mode)]), DEFAULTS.mode, "mode"),
    coefficient: numIn(format.nf(1.75, 2), { name: "coefficient" }),
    miseEnService: el("input", { type: "date", name: "miseEnService", value: isoToday() }),
    premierMois: selectIn(monthNames(TAG).map((name, month) => [String(month), name]), DEFAULTS.premierMois, "premierMois"),
    devise: currencyIn(DEFAULTS.devise),
  };
  const opened = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
  const coefficientField = field(T("coefficient"), inputs.coefficient, T("coefficientHint"));
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const table = liveTable();
  let current = null;
  const render = () => {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    coefficientField.hidden = saisie.mode !== "degressif";
    const read = lire(saisie, T);
    const plan = read.demande && calculer(engine, read.demande);
    if (!plan) {
      current = null;
      table.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite ?? T("invalid")));
    }
    const context = { T, format, currency: saisie.devise };
    const view = presenter(plan, read.demande, context);
    const typed = Object.fromEntries(Object.keys(inputs).map((name) => [name, inputs[name].value !== opened[name]]));
    current = { description: view.description, record: noteRecord(plan, read.demande, { ...context, typed }) };
    replace(
      result,
      el("p", { class: "result-lead" }, view.phrase),
      el("p", { class: "note" }, view.sub),
      el("div", { class: view.passed ? "fin-check-ok" : "warning", role: "status" }, [el("strong", null, view.check[0]), " ", view.check[1]]),
    );
    table.show(view.columns, view.rows, view.foot, T("caption"));
    table.element.hidden = false;
  };
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    note(T("noScale")),
    row([field(T("value"), inputs.valeur), field(T("residual"), inputs.residuel), field(T("currency"), inputs.devise)]),
    row([field(T("years"), inputs.annees), field(T("method"), inputs.mode), coefficientField]),
    row([field(T("service"), inputs.miseEnService), field(T("firstMonth"), inputs.premierMois)]),
    result,
    table.element,
    exportBar(engine, () => current?.description, { base: "amortissement-immobilisation", mention: F("mentionCompta") + " " + T("noScale") }),
    el("div", { class: "row tight" }, [boutonNote(() => current?.record)]),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
