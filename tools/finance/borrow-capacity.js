// borrow-capacity: how much can be borrowed from a household's income under
// a debt-ratio ceiling. The finance engine inverts the constant-payment
// formula, insurance on the initial capital included, directly.
import { LOCALE, el, fill, numberMarks, out, replace, root, row, field, stats, tr } from "/tools/_ui?v=1";
import { TAG, ask, financeEngine, formats, numIn, readField } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "income": "Revenus nets mensuels du foyer",
  "charges": "Charges mensuelles (crédits en cours, pension versée)",
  "ratio": "Taux d'endettement admis (%)",
  "rate": "Taux annuel (%)",
  "years": "Durée (années)",
  "insurance": "Assurance emprunteur (% par an)",
  "deposit": "Apport personnel",
  "invite": "Renseignez vos revenus le taux et la durée pour estimer votre capacité d'emprunt.",
  "noneLead": "Vos charges actuelles absorbent déjà la totalité de la mensualité admissible.",
  "noneSub": "Aucune capacité d'emprunt ne ressort de ces chiffres. Réduire les crédits en cours est le premier levier.",
  "noneFormula": "Mensualité maximale = {income} × {ratio} % − {charges} = {payment}",
  "lead": "Vous pourriez emprunter environ {capital} sur {years} ans.",
  "subDeposit": "Avec {deposit} d'apport votre budget total atteint environ {budget} frais d'acquisition compris.",
  "subNoDeposit": "Cette estimation ne comprend aucun apport. Les frais de notaire de l'ordre de 7 à 8 % dans l'ancien sont rarement financés par le prêt.",
  "figCapital": "capital empruntable",
  "figPayment": "mensualité maximale",
  "figInsurance": "dont assurance",
  "figBudget": "budget total avec apport",
  "figCost": "coût du crédit",
  "step1": "1. Mensualité maximale = {income} × {ratio} % − {charges} = {payment}",
  "step2": "2. Coefficient d'annuité : i = {rate} % ÷ 12 = {i} ; k = i ÷ (1 − (1 + i)^−{n}) = {k}",
  "step2Zero": "2. Coefficient d'annuité : taux nul, k = 1 ÷ {n} = {k}",
  "step3": "3. Capital = {payment} ÷ (k + {a}) = {capital}",
  "advice": "Estimation indicative : la décision d'une banque tient aussi compte de votre reste à vivre de votre ancienneté professionnelle de votre apport et de la tenue de vos comptes."
};

export const DEFAULTS = { revenu: "3000", charges: "0", ratio: "35", taux: "3.5", annees: "25", assurance: "0.34", apport: "0" };

/** The engine's request for the fields' text: { demande } or { invite: { code, texte } }. */
export function lire(saisie, T, locale = LOCALE) {
  const values = {};
  for (const name of Object.keys(DEFAULTS)) {
    const reading = readField({ value: saisie[name] }, locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: reading.invitation } };
    const zeroWhenEmpty = name === "charges" || name === "assurance" || name === "apport";
    values[name] = reading.state === "number" ? reading.value : zeroWhenEmpty && reading.state === "empty" ? 0 : NaN;
  }
  const required = ["revenu", "ratio", "taux", "annees"].every((name) => Number.isFinite(values[name]));
  if (!required || values.revenu <= 0 || values.annees <= 0 || !Object.values(values).every(Number.isFinite)) return { invite: { code: "invite", texte: T("invite") } };
  return { demande: { ...values } };
}

/** The texts of the result (the no-capacity case shows its two sentences and one line, no figures). */
export function presenter(c, demande, T, format, currency = "EUR") {
  const m = (value, decimals = 2) => format.money(value, currency, decimals);
  const payment = { income: m(demande.revenu), ratio: format.nf(demande.ratio, 1), charges: m(demande.charges), payment: m(c.maxPayment) };
  if (!c.possible) return { phrase: T("noneLead"), precision: T("noneSub"), figures: null, formula: fill(T("noneFormula"), payment) };
  const phrase = fill(T("lead"), { capital: m(c.capital, 0), years: format.nf(demande.annees, 0) });
  const precision = demande.apport > 0 ? fill(T("subDeposit"), { deposit: m(demande.apport, 0), budget: m(c.budget, 0) }) : T("subNoDeposit");
  const figures = [
    [m(c.capital, 0), T("figCapital")],
    [m(c.maxPayment), T("figPayment")],
    [m(c.insurance), T("figInsurance")],
    [m(c.budget, 0), T("figBudget")],
    [m(c.creditCost, 0), T("figCost")],
  ];
  const k = format.nf(c.k, 7);
  const formula = [
    fill(T("step1"), payment),
    c.i === 0 ? fill(T("step2Zero"), { n: c.months, k }) : fill(T("step2"), { rate: format.nf(demande.taux, 3), i: format.nf(c.i, 7), n: c.months, k }),
    fill(T("step3"), { payment: m(c.maxPayment), a: format.nf(c.insuranceRate, 7), capital: m(c.capital) }),
    T("advice"),
  ].join("\n");
  return { phrase, precision, figures, formula };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("borrow-capacity", FR);
  const format = formats(TAG);
  const inputs = Object.fromEntries(Object.entries(DEFAULTS).map(([name, value]) => [name, numIn(value.replace(".", numberMarks().decimal), { name })]));
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const render = () => {
    const read = lire(Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), T);
    const answer = read.demande && ask(engine, "orvane_finance_capacity", read.demande);
    if (!read.demande || answer.code) {
      const invite = read.invite ?? answer;
      return replace(result, el("p", { class: "fin-invite", "data-code": invite.code }, invite.texte));
    }
    const view = presenter(answer.resultat, read.demande, T, format);
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.precision), view.figures && stats(view.figures), out(view.formula));
  };
  for (const input of Object.values(inputs)) input.addEventListener("input", render);
  host.append(
    row([field(T("income"), inputs.revenu), field(T("charges"), inputs.charges), field(T("ratio"), inputs.ratio)]),
    row([field(T("rate"), inputs.taux), field(T("years"), inputs.annees), field(T("insurance"), inputs.assurance), field(T("deposit"), inputs.apport)]),
    result,
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
