// loan-payment: the monthly payment of a constant-payment loan, insurance
// included, and its total cost. The payment and every total come from the
// finance engine's schedule, the same one as the schedule page's, so the two
// pages never give two answers to the same loan.
import { LOCALE, el, fill, out, replace, root, row, field, stats, tr } from "/tools/_ui?v=1";
import { TAG, ask, financeEngine, formats, numIn, readField } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "amount": "Montant emprunté",
  "rate": "Taux annuel (%)",
  "years": "Durée (années)",
  "insurance": "Assurance emprunteur (% par an)",
  "invite": "Renseignez le montant, le taux et la durée pour obtenir la mensualité.",
  "leadStart": "Votre mensualité est de",
  "leadFor": "par mois pendant",
  "leadMonths": "mois",
  "leadInsured": "assurance comprise",
  "soit": "Soit",
  "subRepayment": "de remboursement du prêt",
  "subAnd": "et",
  "subInsurance": "d'assurance chaque mois",
  "subNone": "Aucune assurance emprunteur n'est prise en compte dans ce calcul.",
  "figMonthly": "par mois, tout compris",
  "figInterest": "intérêts au total",
  "figInsurance": "assurance au total",
  "figRepaid": "remboursé au total",
  "formula": "M = C × i ÷ (1 − (1 + i) puissance −n)",
  "formulaC": "C = {capital} (capital emprunté)",
  "formulaI": "i = {i} (taux mensuel = taux annuel ÷ 12)",
  "formulaN": "n = {n} (nombre de mensualités)",
  "formulaApplied": "M = {capital} × {i} ÷ (1 − {factor}) = {payment}",
  "formulaTotals": "Les totaux viennent du tableau d'amortissement : mensualité arrondie au centime, intérêts arrondis chaque mois, dernière échéance ajustée pour solder le prêt.",
  "formulaBank": "C'est ce que la banque prélève réellement, et non la mensualité multipliée par le nombre de mois.",
  "formulaInsurance": "Assurance = {capital} × {rate} ÷ 12 = {insurance} par mois, sur le capital initial, constante sur toute la durée.",
  "formulaCost": "Coût total du crédit = intérêts {interest} + assurance {insurance} = {cost}",
  "yearsTitle": "Année par année",
  "colYear": "Année",
  "colInterest": "Intérêts payés",
  "colPrincipal": "Capital remboursé",
  "colRest": "Capital restant dû"
};

export const DEFAULTS = { montant: "200000", taux: "3", annees: "20", assurance: "0" };

/** The engine's request for the fields' text: { demande } or { invite: { code, texte } }. */
export function lire(saisie, T, locale = LOCALE) {
  const values = {};
  for (const name of ["montant", "taux", "annees", "assurance"]) {
    const reading = readField({ value: saisie[name] }, locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: reading.invitation } };
    values[name] = reading.state === "number" ? reading.value : name === "assurance" && reading.state === "empty" ? 0 : NaN;
  }
  if (!(Number.isFinite(values.montant) && Number.isFinite(values.taux) && Number.isFinite(values.annees)) || values.montant <= 0 || values.annees <= 0 || !Number.isFinite(values.assurance)) {
    return { invite: { code: "invite", texte: T("invite") } };
  }
  return { demande: { capital: values.montant, taux: values.taux, annees: values.annees, assurance: values.assurance } };
}

const euro = (format, value) => format.nf(value, 2) + " €";

/** The texts of the result: sentence, precision line, four figures, formula box and yearly listing. */
export function presenter(r, demande, T, format) {
  const insured = r.insurance > 0;
  const phrase = [T("leadStart"), euro(format, insured ? r.allIn : r.payment), T("leadFor"), String(r.months), T("leadMonths") + (insured ? "," : ""), insured ? T("leadInsured") : null]
    .filter(Boolean)
    .join(" ") + ".";
  const precision = insured ? [T("soit"), euro(format, r.payment), T("subRepayment"), T("subAnd"), euro(format, r.insurance), T("subInsurance")].join(" ") + "." : T("subNone");
  const figures = [
    [euro(format, r.allIn), T("figMonthly")],
    [euro(format, r.totalInterest), T("figInterest")],
    [euro(format, r.totalInsurance), T("figInsurance")],
    [euro(format, r.totalRepaid), T("figRepaid")],
  ];
  const i = format.nf(r.rate, 7);
  const formula = [
    T("formula"),
    fill(T("formulaC"), { capital: euro(format, demande.capital) }),
    fill(T("formulaI"), { i }),
    fill(T("formulaN"), { n: r.months }),
    fill(T("formulaApplied"), { capital: format.nf(demande.capital, 2), i, factor: format.nf(r.factor, 7), payment: euro(format, r.payment) }),
    T("formulaTotals"),
    T("formulaBank"),
    insured ? fill(T("formulaInsurance"), { capital: euro(format, demande.capital), rate: format.pct(demande.assurance, 2), insurance: euro(format, r.insurance) }) : null,
    fill(T("formulaCost"), { interest: euro(format, r.totalInterest), insurance: euro(format, r.totalInsurance), cost: euro(format, r.creditCost) }),
  ].filter(Boolean).join("\n");
  const head = [T("colYear").padEnd(5), T("colInterest").padEnd(14), T("colPrincipal").padEnd(17), T("colRest").padEnd(18)].join(" | ");
  const lines = r.years.map(([year, interest, principal, rest]) =>
    [String(year).padEnd(5), format.nf(interest, 2).padEnd(14), format.nf(principal, 2).padEnd(17), format.nf(rest, 2).padEnd(18)].join(" | "),
  );
  return { phrase, precision, figures, formula, listing: [head, ...lines].join("\n") };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("loan-payment", FR);
  const format = formats(TAG);
  const inputs = {
    montant: numIn(DEFAULTS.montant, { name: "montant" }),
    taux: numIn(DEFAULTS.taux, { name: "taux" }),
    annees: numIn(DEFAULTS.annees, { name: "annees" }),
    assurance: numIn(DEFAULTS.assurance, { name: "assurance" }),
  };
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const render = () => {
    const read = lire(Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), T);
    const answer = read.demande && ask(engine, "orvane_finance_payment", read.demande);
    if (!read.demande || answer.code) {
      const invite = read.invite ?? answer;
      return replace(result, el("p", { class: "fin-invite", "data-code": invite.code }, invite.texte), out("—"));
    }
    const view = presenter(answer.resultat, read.demande, T, format);
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.precision), stats(view.figures), out(view.formula),
      el("h3", null, T("yearsTitle")), out(view.listing));
  };
  for (const input of Object.values(inputs)) input.addEventListener("input", render);
  host.append(
    row([field(T("amount"), inputs.montant), field(T("rate"), inputs.taux)]),
    row([field(T("years"), inputs.annees), field(T("insurance"), inputs.assurance)]),
    result,
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
