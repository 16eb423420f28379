// apr-calc: the effective annual rate of a credit (TAEG) and its full cost,
// fees included, under both annualisation conventions. The finance engine
// builds the flows and solves for the periodic rate (Newton-Raphson, then
// bisection); the page shows the flows and checks that they cancel.
import { LOCALE, el, fill, out, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { boutonNote, etape, hypothese } from "/tools/_note?v=1";
import { FR as FINANCE_FR, TAG, ask, currencyIn, exportBar, financeEngine, formats, keyValues, liveTable, note, numIn, readField, selectIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "capital": "Capital emprunté",
  "rate": "Taux nominal annuel (%)",
  "currency": "Devise",
  "periods": "Nombre d'échéances",
  "frequency": "Périodicité",
  "freq12": "Mensuelle",
  "freq4": "Trimestrielle",
  "freq2": "Semestrielle",
  "freq1": "Annuelle",
  "word12": "mois",
  "word4": "trimestre",
  "word2": "semestre",
  "word1": "an",
  "balloon": "Valeur résiduelle",
  "upfront": "Frais initiaux (dossier, garantie)",
  "perPeriod": "Frais ou assurance par échéance",
  "invite": "Renseignez le capital, le taux nominal et le nombre d'échéances.",
  "noSolution": "Aucun taux effectif ne peut être déterminé sur cette suite de flux.",
  "noSolutionWhy": "Cela arrive lorsque les montants saisis n'encadrent aucune solution — vérifiez que les échéances remboursent bien le capital reçu.",
  "headline": "TAEG de {actuarial} en équivalence actuarielle annuelle, pour un taux nominal de {nominal}.",
  "detail": "Vous verserez {payment} par {frequency}, soit {total} au total. Le coût du crédit, frais compris, s'élève à {cost}.",
  "kvCapital": "Capital",
  "kvUpfront": "Frais initiaux",
  "kvReceived": "Capital réellement reçu",
  "kvPayment": "Échéance tout compris",
  "kvCount": "Nombre d'échéances",
  "kvBalloon": "Valeur résiduelle",
  "kvPaid": "Total versé",
  "kvCost": "Coût total",
  "kvPeriodic": "Taux effectif par période",
  "kvActuarial": "TAEG (équivalence actuarielle)",
  "kvProportional": "Taux proportionnel (convention nord-américaine)",
  "kvGap": "Écart entre les conventions",
  "points": "{value} point",
  "methodEquation": "Équation résolue : Σ F_k ÷ (1 + r)^k = 0, pour k = 0 … {n}",
  "methodFirst": "F_0 = {capital} − {upfront} = {flow}",
  "methodFlows": "F_1 = {first} … F_{n} = {last}",
  "methodRate": "Taux périodique trouvé : r = {rate}",
  "methodSolver": "Méthode : {method}, {iterations} itérations",
  "methodResidual": "Résidu : {residual}",
  "methodActuarial": "Équivalence actuarielle : (1 + r)^{perYear} − 1 = {value}",
  "methodProportional": "Taux proportionnel : r × {perYear} = {value}",
  "colPeriod": "Période",
  "colFlow": "Flux ({currency})",
  "colFactor": "Facteur d'actualisation",
  "colDiscounted": "Flux actualisé ({currency})",
  "sum": "Somme",
  "caption": "Suite des flux et vérification de l'annulation de la valeur actualisée",
  "exportTitle": "TAEG et coût effectif d'un crédit",
  "exportSubtitle": "{capital} au taux nominal de {rate}, {periods} échéances, frais compris.",
  "exportConvention": "Le TAEG européen annualise le taux périodique par équivalence actuarielle, (1 + r)^p − 1 ; le taux proportionnel nord-américain le multiplie par le nombre d'échéances par an. Seuls les frais saisis entrent dans le calcul.",
  "exportResidual": "Résidu de valeur actualisée au taux retenu : {residual} {currency}, soit zéro à la précision de calcul.",
  "noteTool": "Calcul du TAEG",
  "noteSubject": "Détermination du taux effectif global d'un crédit de {capital} au taux nominal de {rate}, remboursé en {periods} échéances, frais compris.",
  "stepNominal": "Taux nominal par période",
  "stepPayment": "Échéance",
  "stepPaymentConstant": "capital × i ÷ (1 − (1 + i)^−n)",
  "stepPaymentBalloon": "capital × i ÷ (1 − (1 + i)^−n) − part d'amortissement de la valeur résiduelle",
  "stepReceived": "Capital réellement reçu",
  "stepAllIn": "Échéance tout compris",
  "stepFlows": "Flux retenus",
  "stepFlowsExpr": "{count} flux : F_0 = {first}, puis {n} échéances",
  "stepFlowsLast": "{count} flux : F_0 = {first}, puis {n} échéances, la dernière F_{n} = {last}",
  "stepSolved": "Taux périodique annulant la valeur actualisée",
  "stepSolvedExpr": "{method}, {iterations} itérations, résidu {residual}",
  "stepActuarial": "Annualisation actuarielle",
  "stepProportional": "Annualisation proportionnelle",
  "stepPaid": "Total versé",
  "stepCost": "Coût total",
  "resultLabel": "Taux effectif global annuel, en équivalence actuarielle",
  "reference": "Convention d'annualisation par équivalence actuarielle, (1 + r)^{perYear} − 1. Seuls les frais saisis entrent dans l'équation : le résultat n'est le taux réglementaire que si ce périmètre est complet.",
  "prudence": "Ce calcul est une simulation : il ne remplace pas l'offre de crédit de votre établissement, dont le TAEG peut intégrer des frais qui ne figurent pas ici."
};

export const DEFAULTS = { capital: "10000", taux: "10", devise: "EUR", periodes: "12", parAn: "12", residuel: "0", fraisInitiaux: "0", fraisPeriodiques: "0" };

const FREQUENCIES = ["12", "4", "2", "1"];

/** The engine's request for the fields' text: { demande } or { invite: { code, texte } }. */
export function lire(saisie, T, locale = LOCALE) {
  const values = {};
  for (const name of ["capital", "taux", "periodes", "residuel", "fraisInitiaux", "fraisPeriodiques"]) {
    const reading = readField({ value: saisie[name] }, locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: reading.invitation } };
    const zeroWhenEmpty = !["capital", "taux", "periodes"].includes(name);
    values[name] = reading.state === "number" ? reading.value : zeroWhenEmpty && reading.state === "empty" ? 0 : NaN;
  }
  const periodes = Math.round(values.periodes);
  if (!(values.capital > 0 && periodes > 0 && values.taux >= 0) || !Object.values(values).every(Number.isFinite)) return { invite: { code: "invite", texte: T("invite") } };
  return { demande: { ...values, periodes, parAn: Number(saisie.parAn) } };
}

/** The texts of the result, or the no-solution sentences when no rate cancels the flows. */
export function presenter(r, demande, { T, format, currency }) {
  const m = (value) => format.money(value, currency);
  if (!r.sol) return { phrase: T("noSolution"), precision: T("noSolutionWhy"), solved: false };
  const perYear = demande.parAn;
  const n = demande.periodes;
  const actuarial = format.pct(r.actuarial * 100, 3);
  const proportional = format.pct(r.proportional * 100, 3);
  const gap = (r.actuarial - r.proportional) * 100;
  const summary = [
    [T("kvCapital"), m(demande.capital)],
    [T("kvUpfront"), m(demande.fraisInitiaux)],
    [T("kvReceived"), m(demande.capital - demande.fraisInitiaux)],
    [T("kvPayment"), m(r.perPeriodPayment)],
    [T("kvCount"), String(n)],
    [demande.residuel > 0 ? T("kvBalloon") : null, m(demande.residuel)],
    [T("kvPaid"), m(r.totalPaid)],
    [T("kvCost"), m(r.totalCost)],
    [T("kvPeriodic"), format.pct(r.sol.rate * 100, 6)],
    [T("kvActuarial"), actuarial],
    [T("kvProportional"), proportional],
    [T("kvGap"), fill(T("points"), { value: format.nf(gap, 3) })],
  ];
  const method = r.sol.method;
  const residual = r.sol.residual.toExponential(3);
  const methodBox = [
    fill(T("methodEquation"), { n }),
    fill(T("methodFirst"), { capital: m(demande.capital), upfront: m(demande.fraisInitiaux), flow: m(r.flows[0]) }),
    fill(T("methodFlows"), { first: m(r.flows[1]), n, last: m(r.flows[n]) }),
    fill(T("methodRate"), { rate: format.nf(r.sol.rate, 8) }),
    fill(T("methodSolver"), { method, iterations: r.sol.iterations }),
    fill(T("methodResidual"), { residual }),
    fill(T("methodActuarial"), { perYear, value: actuarial }),
    fill(T("methodProportional"), { perYear, value: proportional }),
  ].join("\n");
  let discounted = 0;
  const rows = r.flows.map((flow, k) => {
    const factor = 1 / Math.pow(1 + r.sol.rate, k);
    discounted += flow * factor;
    return [String(k), format.nf(flow, 2), format.nf(factor, 8), format.nf(flow * factor, 2)];
  });
  const c = (key) => fill(T(key), { currency });
  const columns = [{ label: T("colPeriod"), align: "n", w: 0.6 }, { label: c("colFlow"), align: "n", w: 1.2 }, { label: T("colFactor"), align: "n", w: 1.2 },
    { label: c("colDiscounted"), align: "n", w: 1.2, hi: true }];
  const foot = [T("sum"), format.nf(r.flows.reduce((a, b) => a + b, 0), 2), "", format.nf(discounted, 6)];
  const description = {
    columns,
    rows,
    foot,
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { capital: m(demande.capital), rate: format.pct(demande.taux, 3), periods: n }),
    meta: [[T("kvReceived"), m(demande.capital - demande.fraisInitiaux)], [T("kvPayment"), m(r.perPeriodPayment)], [T("kvPaid"), m(r.totalPaid)],
      [T("kvActuarial"), actuarial], [T("kvProportional"), proportional], [T("kvCost"), m(r.totalCost)]],
    landscape: false,
    notes: [T("exportConvention"), fill(T("exportResidual"), { residual: format.nf(r.sol.residual, 6), currency })],
    base: "taeg-cout-credit",
  };
  return {
    solved: true,
    phrase: fill(T("headline"), { actuarial, nominal: format.pct(demande.taux, 3) }),
    precision: fill(T("detail"), { payment: m(r.perPeriodPayment), frequency: T("word" + perYear), total: m(r.totalPaid), cost: m(r.totalCost) }),
    summary,
    methodBox,
    columns,
    rows,
    foot,
    caption: T("caption"),
    description,
  };
}

/** The calculation note's record (null without a solution: no note may carry a rate that was not found). */
export function noteRecord(r, demande, { T, format, currency, typed }) {
  if (!r.sol) return null;
  const m = (value) => format.money(value, currency);
  const n = demande.periodes;
  const perYear = demande.parAn;
  const balloonOrSingle = demande.residuel > 0 || n === 1;
  return {
    outil: T("noteTool"),
    objet: fill(T("noteSubject"), { capital: m(demande.capital), rate: format.pct(demande.taux, 3), periods: n }),
    hypotheses: [
      hypothese(T("capital"), m(demande.capital), "", typed.capital),
      hypothese(T("rate"), format.nf(demande.taux, 3), "%", typed.taux),
      hypothese(T("periods"), String(n), "", typed.periodes),
      hypothese(T("frequency"), T("freq" + perYear), "", typed.parAn),
      hypothese(T("upfront"), m(demande.fraisInitiaux), "", typed.fraisInitiaux),
      hypothese(T("perPeriod"), m(demande.fraisPeriodiques), "", typed.fraisPeriodiques),
      hypothese(T("balloon"), m(demande.residuel), "", typed.residuel),
    ],
    etapes: [
      etape(T("stepNominal"), `${format.pct(demande.taux, 3)} ÷ ${perYear}`, format.nf(r.i * 100, 6), "%"),
      etape(T("stepPayment"), T(demande.residuel > 0 ? "stepPaymentBalloon" : "stepPaymentConstant"), m(r.payment)),
      etape(T("stepReceived"), `${m(demande.capital)} − ${m(demande.fraisInitiaux)}`, m(demande.capital - demande.fraisInitiaux)),
      etape(T("stepAllIn"), `${m(r.payment)} + ${m(demande.fraisPeriodiques)}`, m(r.perPeriodPayment)),
      etape(T("stepFlows"), fill(T(balloonOrSingle ? "stepFlowsLast" : "stepFlowsExpr"), { count: n + 1, first: m(r.flows[0]), n, last: m(r.flows[n]) }), String(n + 1)),
      etape(T("stepSolved"), fill(T("stepSolvedExpr"), { method: r.sol.method, iterations: r.sol.iterations, residual: r.sol.residual.toExponential(3) }), format.nf(r.sol.rate * 100, 8), "%"),
      etape(T("stepActuarial"), `(1 + r)^${perYear} − 1`, format.nf(r.actuarial * 100, 3), "%"),
      etape(T("stepProportional"), `r × ${perYear}`, format.nf(r.proportional * 100, 3), "%"),
      etape(T("stepPaid"), `${m(r.perPeriodPayment)} × ${n}` + (demande.residuel > 0 ? ` + ${m(demande.residuel)}` : ""), m(r.totalPaid)),
      etape(T("stepCost"), `${m(r.totalPaid)} + ${m(demande.fraisInitiaux)} − ${m(demande.capital)}`, m(r.totalCost)),
    ],
    resultat: { libelle: T("resultLabel"), valeur: format.nf(r.actuarial * 100, 3), unite: "%" },
    reference: fill(T("reference"), { perYear }),
    prudence: T("prudence"),
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("apr-calc", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = {
    capital: numIn(DEFAULTS.capital, { name: "capital" }),
    taux: numIn(DEFAULTS.taux, { name: "taux" }),
    devise: currencyIn(DEFAULTS.devise),
    periodes: numIn(DEFAULTS.periodes, { name: "periodes" }),
    parAn: selectIn(FREQUENCIES.map((n) => [n, T("freq" + n)]), DEFAULTS.parAn, "parAn"),
    residuel: numIn(DEFAULTS.residuel, { name: "residuel" }),
    fraisInitiaux: numIn(DEFAULTS.fraisInitiaux, { name: "fraisInitiaux" }),
    fraisPeriodiques: numIn(DEFAULTS.fraisPeriodiques, { name: "fraisPeriodiques" }),
  };
  const opened = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
  // The sentences are a live region; the payment table is written in place under them.
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const payments = liveTable();
  let current = null;
  const render = () => {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const read = lire(saisie, T);
    const answer = read.demande && ask(engine, "orvane_finance_apr", read.demande);
    current = null;
    if (!read.demande || answer.code) {
      const invite = read.invite ?? answer;
      payments.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": invite.code }, invite.texte));
    }
    const context = { T, format, currency: saisie.devise };
    const view = presenter(answer.resultat, read.demande, context);
    if (!view.solved) {
      payments.element.hidden = true;
      return replace(result, el("p", { class: "result-lead", "data-code": "noSolution" }, view.phrase), el("p", { class: "note" }, view.precision));
    }
    const typed = Object.fromEntries(Object.keys(inputs).map((name) => [name, inputs[name].value !== opened[name]]));
    current = { description: view.description, record: noteRecord(answer.resultat, read.demande, { ...context, typed }) };
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.precision), keyValues(view.summary), out(view.methodBox));
    payments.show(view.columns, view.rows, view.foot, view.caption);
    payments.element.hidden = false;
  };
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    row([field(T("capital"), inputs.capital), field(T("rate"), inputs.taux), field(T("currency"), inputs.devise)]),
    row([field(T("periods"), inputs.periodes), field(T("frequency"), inputs.parAn), field(T("balloon"), inputs.residuel)]),
    row([field(T("upfront"), inputs.fraisInitiaux), field(T("perPeriod"), inputs.fraisPeriodiques)]),
    result,
    payments.element,
    exportBar(engine, () => current?.description, { base: "taeg-cout-credit" }),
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
