// compound-interest: the final value of savings with monthly deposits at the
// end of each month, compounded monthly, with the formula and a year-by-year
// listing computed month by month by the finance engine.
import { LOCALE, el, field, fill, out, replace, root, row, stats, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, financeEngine, formats, note, numIn, readNumbers } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "capital": "Capital de départ (€)",
  "deposit": "Versement mensuel (€)",
  "rate": "Taux annuel (%)",
  "years": "Durée (années)",
  "invalid": "Renseignez un capital de départ ou un versement mensuel, un taux et une durée.",
  "lead": "Au bout de {years} ans, votre épargne atteindrait environ {final}.",
  "sub": "Vous auriez versé {contributed} au total ; les intérêts en représenteraient {interest}, soit {share} % du montant final.",
  "figFinal": "capital final",
  "figContributed": "versements",
  "figInterest": "intérêts",
  "figGain": "gain sur les versements",
  "formulaCapital": "Capital : C0 × (1 + i)^n = {c0} × {growth} = {value}",
  "formulaDeposits": "Versements : V × ((1 + i)^n − 1) ÷ i = {v} × ({growth} − 1) ÷ {i} = {value}",
  "formulaDepositsZero": "Versements : V × n = {v} × {n} = {value}",
  "formulaValues": "C0 = {c0}   V = {v}   i = {i}   n = {n}   (1 + i)^n = {growth}",
  "colYear": "Année",
  "colPaid": "Versé",
  "colInterest": "Intérêts",
  "colBalance": "Solde"
};

export const DEFAULTS = { capital: "10000", versement: "100", taux: "4", annees: "10" };

export function lire(saisie, T, locale = LOCALE) {
  const read = readNumbers(saisie, ["capital", "versement", "taux", "annees"], { optional: { capital: 0, versement: 0 }, locale });
  if (read.ambiguous) return { ambiguous: read.ambiguous };
  const v = read.values;
  if (!v || !(v.annees > 0) || v.annees > 200 || (v.capital === 0 && v.versement === 0) || !(v.taux > -100 && v.taux <= 1000) ||
      Math.abs(v.capital) > 1e12 || Math.abs(v.versement) > 1e12) return { invite: T("invalid") };
  return { demande: { capital: v.capital, versement: v.versement, taux: v.taux, annees: v.annees } };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_compound", demande);

export function presenter(r, demande, { T, format }) {
  const euros = (value) => format.money(value, "EUR", 0);
  const m = (value) => format.money(value, "EUR");
  const share = r.final !== 0 ? (r.interest / r.final) * 100 : 0;
  const gain = r.contributed !== 0 ? (r.interest / r.contributed) * 100 : 0;
  const i = format.nf(r.monthlyRate, 7);
  const growth = format.nf(r.growth, 6);
  const pad = (text, width) => String(text).padStart(width);
  const listing = [
    [pad(T("colYear"), 5), pad(T("colPaid"), 12), pad(T("colInterest"), 16), pad(T("colBalance"), 15)].join(" | "),
    ...r.lines.map(([month, paid, interest, balance]) =>
      [pad(format.nf(month / 12, month % 12 === 0 ? 0 : 2), 5), pad(format.nf(paid, 2), 12), pad(format.nf(interest, 2), 16), pad(format.nf(balance, 2), 15)].join(" | ")),
  ];
  return {
    phrase: fill(T("lead"), { years: format.nf(demande.annees, 0), final: euros(r.final) }),
    sub: fill(T("sub"), { contributed: m(r.contributed), interest: m(r.interest), share: format.nf(share, 1) }),
    figures: [[m(r.final), T("figFinal")], [m(r.contributed), T("figContributed")], [m(r.interest), T("figInterest")], [format.pct(gain, 1), T("figGain")]],
    formula: [
      fill(T("formulaValues"), { c0: m(demande.capital), v: m(demande.versement), i, n: r.months, growth }),
      fill(T("formulaCapital"), { c0: m(demande.capital), growth, value: m(r.fromCapital) }),
      r.monthlyRate === 0 ? fill(T("formulaDepositsZero"), { v: m(demande.versement), n: r.months, value: m(r.fromDeposits) })
        : fill(T("formulaDeposits"), { v: m(demande.versement), growth, i, value: m(r.fromDeposits) }),
    ].join("\n"),
    listing: listing.join("\n"),
  };
}

function buildForm(host, engine) {
  const T = tr("compound-interest", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = Object.fromEntries(Object.entries(DEFAULTS).map(([name, value]) => [name, numIn(value, { name })]));
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const render = () => {
    const read = lire(Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), T);
    if (!read.demande) return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite));
    const view = presenter(calculer(engine, read.demande), read.demande, { T, format });
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.sub), stats(view.figures), out(view.formula), out(view.listing));
  };
  for (const input of Object.values(inputs)) input.addEventListener("input", render);
  host.append(
    row([field(T("capital"), inputs.capital), field(T("deposit"), inputs.versement)]),
    row([field(T("rate"), inputs.taux), field(T("years"), inputs.annees)]),
    result,
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
