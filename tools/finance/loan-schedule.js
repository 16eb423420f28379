// loan-schedule: the full amortisation schedule of a loan (constant payment,
// constant principal or interest only, with deferral and borrower insurance),
// closed to the cent by the finance engine, shown row by row or by year and
// exported as PDF, CSV or copied text, with its calculation note.
import { LOCALE, el, fill, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { boutonNote, etape, hypothese } from "/tools/_note?v=1";
import {
  FR as FINANCE_FR,
  TAG,
  addMonths,
  ask,
  checkIn,
  currencyIn,
  dateShort,
  exportBar,
  financeEngine,
  formats,
  isoToday,
  keyValues,
  lead,
  note,
  numIn,
  parseISO,
  readField,
  selectIn,
  liveTable,
  sub,
} from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "capital": "Capital emprunté",
  "rate": "Taux nominal annuel (%)",
  "currency": "Devise",
  "years": "Durée (années)",
  "frequency": "Périodicité des paiements",
  "freq12": "Mensuelle",
  "freq4": "Trimestrielle",
  "freq2": "Semestrielle",
  "freq1": "Annuelle",
  "method": "Mode d'amortissement",
  "modeAnnuite": "Paiement constant (rente)",
  "modeCapital": "Capital constant (paiement dégressif)",
  "modeInfine": "Intérêts seulement (capital à l’échéance)",
  "deferred": "Paiements de principal différés",
  "insurance": "Assurance emprunteur (% par an)",
  "insuranceBase": "Base de l'assurance",
  "baseInitial": "Capital initial (prime constante)",
  "baseRestant": "Capital impayé (prime dégressive)",
  "startDate": "Date de départ",
  "byYear": "Groupe par année",
  "invite": "Entrez le capital, le taux et la durée pour obtenir le barème complet.",
  "leadConstant": "Paiement de {amount}, {periods} fois, pour {interest} en intérêts totaux.",
  "leadOther": "{periods} {frequency}, pour un coût d’intérêt total de {amount}.",
  "subInsurance": "Assurance comprise, vous paierez {total} sur toute la durée, y compris {insurance} d'assurance.",
  "subPlain": "Vous rembourserez {due} au total : principal {capital} et intérêts {interest}.",
  "kvRate": "Taux nominal annuel",
  "kvPeriodic": "Taux périodique ({percent}% d'une année)",
  "kvCount": "Nombre de paiements",
  "kvDeferred": "Paiements différés",
  "kvInterest": "Intérêts totaux",
  "kvInsurance": "Assurance totale",
  "kvPaid": "Total payé (assurance comprise)",
  "kvCost": "Coût du crédit en % du principal",
  "checkPassed": "Vérification de clôture du planning : réussi.",
  "checkPassedDetail": "Le principal impayé sur la dernière ligne est exactement de 0,00 {currency} ; le principal remboursé totalise {principal}, égal au principal emprunté ; et les intérêts totaux {interest}, exactement le total payé moins le principal.",
  "checkFailed": "Vérification de la fermeture du planning : échec.",
  "checkFailedDetail": "N'utilisez pas ce planning : rapportez les valeurs saisies.",
  "colNumber": "N°",
  "colDate": "Date de paiement",
  "colPayment": "Paiement ({currency})",
  "colInterest": "Intérêts ({currency})",
  "colPrincipal": "Principal remboursé ({currency})",
  "colInsurance": "Assurance ({currency})",
  "colTotal": "Total prélevé ({currency})",
  "colRest": "Principal restant dû ({currency})",
  "colYear": "Année",
  "colCount": "Paiements",
  "totalRow": "Total général",
  "captionDetail": "Calendrier détaillé, paiement par paiement",
  "captionYear": "Calendrier regroupé par année civile",
  "exportTitle": "Calendrier d'amortissement du prêt",
  "exportSubtitle": "{capital} à un taux nominal de {rate} sur les paiements {periods} {periodicity}.",
  "noteClosure": "Contrôle de clôture : principal restant dû 0,00 {currency} ; principal remboursé {principal} ; intérêt {interest}.",
  "noteGap": "Le dernier versement diffère des précédents de {amount} : c'est l'ajustement qui clôture exactement le prêt, et il est affiché.",
  "noteNoGap": "Le dernier paiement correspond aux précédents : aucun ajustement d’arrondi n’a été nécessaire.",
  "noteTool": "Tableau d'amortissement d'un prêt",
  "noteSubject": "Échéancier d'un emprunt de {capital} au taux nominal de {rate}, remboursé en {periods} échéances {frequency} — {mode}.",
  "noteFirstDate": "Date de la première échéance",
  "stepPeriodic": "Taux périodique",
  "stepPeriodicExpr": "{rate} ÷ {perYear}",
  "stepPayment": "Paiement constant",
  "stepPaymentExpr": "{capital} × {i} ÷ (1 − (1 + {i})^−{periods}), arrondie une fois au centime",
  "stepFlat": "Principal remboursé par échéance",
  "stepFlatExpr": "{capital} ÷ {periods}",
  "stepInterestOnly": "Période d'intérêts seuls",
  "stepInterestOnlyExpr": "{capital} × {i}",
  "stepDeferral": "Différé d'amortissement",
  "stepDeferralExpr": "{deferred} échéances d'intérêts seuls, amortissement sur les {periods} suivantes",
  "stepFirst": "Première échéance",
  "stepFirstExpr": "intérêts {capital} × {i} = {interest} ; principal {principal}",
  "stepLast": "Dernière échéance (n° {k})",
  "stepLastExpr": "principal forcé au capital restant dû : {interest} + {principal}",
  "stepGap": "Écart de la dernière échéance",
  "stepGapExpr": "ajustement d'arrondi appliqué explicitement à la dernière ligne",
  "stepInsurance": "Assurance emprunteur",
  "stepInsuranceExpr": "{base} × {rate} ÷ {perYear} à chaque échéance",
  "stepInsuranceRemaining": "capital restant dû",
  "stepTotal": "Total payé",
  "stepTotalExpr": "somme des {periods} échéances",
  "stepClosed": "Contrôle — principal soldé",
  "stepClosedExpr": "capital restant dû après la dernière échéance",
  "stepRepaid": "Contrôle — principal remboursé",
  "stepRepaidExpr": "somme à comparer au capital emprunté {capital}",
  "stepInterestCheck": "Contrôle — intérêts",
  "stepInterestCheckExpr": "somme à comparer au total payé moins le capital",
  "resultPayment": "Paiement constant hors assurance",
  "resultInterest": "Coût total des intérêts",
  "prudence": "Ce tableau est une simulation : il ne remplace pas l'offre de prêt de votre établissement. L'assurance est tenue dans une colonne à part ; les frais de dossier, de garantie et de courtage n'y figurent pas.",
  "unitYears": "ans",
  "unitPercentYear": "% par an"
};

export const DEFAULTS = { capital: "200000", taux: "3", devise: "EUR", annees: "20", parAn: "12", mode: "annuite", differe: "0", assurance: "0", baseAssurance: "initial" };

const FREQUENCIES = ["12", "4", "2", "1"];
const MODES = { annuite: "modeAnnuite", capital: "modeCapital", infine: "modeInfine" };

/**
 * The engine's request for what the user typed (fields' text, read as a page
 * in `locale` writes numbers): { demande }, or { invite: { code, texte } }.
 */
export function lire(saisie, T, locale = LOCALE) {
  const numbers = {};
  for (const name of ["capital", "taux", "annees", "differe", "assurance"]) {
    const reading = readField({ value: saisie[name] }, locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: reading.invitation } };
    const optional = name === "differe" || name === "assurance";
    if (reading.state === "number") numbers[name] = reading.value;
    else if (optional && reading.state === "empty") numbers[name] = 0;
    else return { invite: { code: "invite", texte: T("invite") } };
  }
  const parAn = Number(saisie.parAn);
  const periodes = Math.round(numbers.annees * parAn);
  if (!(numbers.capital > 0 && periodes > 0 && numbers.taux >= 0)) return { invite: { code: "invite", texte: T("invite") } };
  return {
    demande: {
      capital: numbers.capital,
      taux: numbers.taux,
      periodes,
      parAn,
      mode: saisie.mode,
      differe: numbers.differe,
      assurance: numbers.assurance,
      baseAssurance: saisie.baseAssurance,
    },
  };
}

/** Row k's date: k periods after the start date (an unreadable date counts as today). */
export function rowDate(start, k, perYear) {
  return addMonths(start, Math.round((k * 12) / perYear));
}

/**
 * What the page shows for an engine schedule, as plain texts: the sentence,
 * its precision line, the summary pairs, the closure check, and the table
 * (detailed, or by year when asked and there is more than one payment a year).
 */
export function presenter(schedule, demande, { T, format, currency, start, byYear, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const perYear = demande.parAn;
  const t = schedule.totals;
  const withInsurance = t.insurance > 0;
  const frequency = T("freq" + perYear).toLowerCase();
  const periods = schedule.rows.length;
  const phrase =
    demande.mode === "annuite" && schedule.deferred === 0
      ? fill(T("leadConstant"), { amount: m(schedule.nominal), periods, interest: m(t.interest) })
      : fill(T("leadOther"), { periods, frequency, amount: m(t.interest) });
  const precision = withInsurance
    ? fill(T("subInsurance"), { total: m(t.total), insurance: m(t.insurance) })
    : fill(T("subPlain"), { due: m(t.due), capital: m(demande.capital), interest: m(t.interest) });
  const paidAll = withInsurance ? t.total : t.due;
  const summary = [
    [T("capital"), m(demande.capital)],
    [T("kvRate"), format.pct(demande.taux, 3)],
    [fill(T("kvPeriodic"), { percent: format.nf(100 / perYear, 2) }), format.pct(schedule.rate * 100, 6)],
    [T("kvCount"), String(periods)],
    [schedule.deferred > 0 ? T("kvDeferred") : null, String(schedule.deferred)],
    [T("kvInterest"), m(t.interest)],
    [withInsurance ? T("kvInsurance") : null, m(t.insurance)],
    [T("kvPaid"), m(paidAll)],
    [T("kvCost"), format.pct(((paidAll - demande.capital) / demande.capital) * 100, 2)],
  ];
  const passed = schedule.checks.passed;
  const check = passed
    ? [T("checkPassed"), fill(T("checkPassedDetail"), { currency, principal: m(t.principal), interest: m(t.interest) })]
    : [T("checkFailed"), T("checkFailedDetail")];

  const c = (key) => fill(T(key), { currency });
  const grouped = byYear && perYear > 1;
  const amount = (value) => format.nf(value, 2);
  const insuranceColumns = withInsurance ? [{ label: c("colInsurance"), align: "n", w: 1 }, { label: c("colTotal"), align: "n", w: 1.1 }] : [];
  let columns, rows, foot;
  if (grouped) {
    columns = [{ label: T("colYear"), align: "n", w: 0.6 }, { label: T("colCount"), align: "n", w: 0.7 }, { label: c("colPayment"), align: "n", w: 1.1 },
      { label: c("colInterest"), align: "n", w: 1.1 }, { label: c("colPrincipal"), align: "n", w: 1.1 }, ...insuranceColumns,
      { label: c("colRest"), align: "n", hi: true, w: 1.3 }];
    rows = schedule.years.map((y) => [String(y.year), String(y.count), amount(y.due), amount(y.interest), amount(y.principal),
      ...(withInsurance ? [amount(y.insurance), amount(y.total)] : []), amount(y.rest)]);
    foot = [T("totalRow"), String(periods), amount(t.due), amount(t.interest), amount(t.principal), ...(withInsurance ? [amount(t.insurance), amount(t.total)] : []), amount(0)];
  } else {
    columns = [{ label: T("colNumber"), align: "n", w: 0.5 }, { label: T("colDate"), w: 1 }, { label: c("colPayment"), align: "n", w: 1.1 },
      { label: c("colInterest"), align: "n", w: 1.1 }, { label: c("colPrincipal"), align: "n", w: 1.1 }, ...insuranceColumns,
      { label: c("colRest"), align: "n", hi: true, w: 1.3 }];
    rows = schedule.rows.map(([k, interest, principal, insurance, due, total, rest]) => [String(k), dateShort(rowDate(start, k, perYear), tag), amount(due),
      amount(interest), amount(principal), ...(withInsurance ? [amount(insurance), amount(total)] : []), amount(rest)]);
    foot = [T("totalRow"), "", amount(t.due), amount(t.interest), amount(t.principal), ...(withInsurance ? [amount(t.insurance), amount(t.total)] : []), amount(0)];
  }
  const gap = Math.abs(schedule.checks.lastGap);
  const description = {
    columns,
    rows,
    foot,
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { capital: m(demande.capital), rate: format.pct(demande.taux, 3), periods, periodicity: frequency }),
    meta: [[T("capital"), m(demande.capital)], [T("kvRate"), format.pct(demande.taux, 3)], [T("kvCount"), String(periods)],
      [T("method"), T(MODES[demande.mode])], [T("kvInterest"), m(t.interest)], [T("kvPaid"), m(paidAll)]],
    landscape: !grouped,
    notes: [fill(T("noteClosure"), { currency, principal: m(t.principal), interest: m(t.interest) }), gap >= 0.01 ? fill(T("noteGap"), { amount: m(gap) }) : T("noteNoGap")],
    base: "amortissement-emprunt",
  };
  return { phrase, precision, summary, check, passed, caption: T(grouped ? "captionYear" : "captionDetail"), columns, rows, foot, description };
}

/**
 * The calculation note's record for the schedule shown. `typed` tells, per
 * field name, whether the user changed it from its value when the page
 * opened (entered) or left the tool's value (proposed).
 */
export function noteRecord(schedule, demande, { T, format, currency, start, typed, texts, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const t = schedule.totals;
  const perYear = demande.parAn;
  const periods = schedule.rows.length;
  const i = format.nf(schedule.rate, 8);
  const first = schedule.rows[0];
  const last = schedule.rows[periods - 1];
  const rate = format.pct(demande.taux, 3);
  const frequency = T("freq" + perYear).toLowerCase();
  const steps = [etape(T("stepPeriodic"), fill(T("stepPeriodicExpr"), { rate, perYear }), format.nf(schedule.rate * 100, 6), "%")];
  const amortising = periods - schedule.deferred;
  if (demande.mode === "annuite") steps.push(etape(T("stepPayment"), fill(T("stepPaymentExpr"), { capital: m(demande.capital), i, periods: amortising }), m(schedule.nominal)));
  if (demande.mode === "capital") steps.push(etape(T("stepFlat"), fill(T("stepFlatExpr"), { capital: m(demande.capital), periods: amortising }), m(schedule.rows[schedule.deferred][2])));
  if (demande.mode === "infine") steps.push(etape(T("stepInterestOnly"), fill(T("stepInterestOnlyExpr"), { capital: m(demande.capital), i: format.nf(schedule.rate, 8) }), m(first[1])));
  if (schedule.deferred > 0) steps.push(etape(T("stepDeferral"), fill(T("stepDeferralExpr"), { deferred: schedule.deferred, periods: amortising }), String(schedule.deferred)));
  steps.push(etape(T("stepFirst"), fill(T("stepFirstExpr"), { capital: m(demande.capital), i, interest: m(first[1]), principal: m(first[2]) }), m(first[6])));
  steps.push(etape(fill(T("stepLast"), { k: periods }), fill(T("stepLastExpr"), { interest: m(last[1]), principal: m(last[2]) }), m(last[4])));
  if (Math.abs(schedule.checks.lastGap) >= 0.01) steps.push(etape(T("stepGap"), T("stepGapExpr"), m(schedule.checks.lastGap)));
  if (t.insurance > 0) {
    const base = demande.baseAssurance === "initial" ? m(demande.capital) : T("stepInsuranceRemaining");
    steps.push(etape(T("stepInsurance"), fill(T("stepInsuranceExpr"), { base, rate: format.pct(demande.assurance, 3), perYear }), m(t.insurance)));
  }
  steps.push(etape(T("stepTotal"), fill(T("stepTotalExpr"), { periods }), m(t.total)));
  steps.push(etape(T("stepClosed"), T("stepClosedExpr"), m(last[6])));
  steps.push(etape(T("stepRepaid"), fill(T("stepRepaidExpr"), { capital: m(demande.capital) }), m(t.principal)));
  steps.push(etape(T("stepInterestCheck"), T("stepInterestCheckExpr"), m(t.interest)));
  const constant = demande.mode === "annuite";
  return {
    outil: T("noteTool"),
    objet: fill(T("noteSubject"), { capital: m(demande.capital), rate, periods, frequency: T("freq" + perYear).toLowerCase(), mode: T(MODES[demande.mode]) }),
    hypotheses: [
      hypothese(T("capital"), m(demande.capital), "", typed.capital),
      hypothese(T("kvRate"), format.nf(demande.taux, 3), "%", typed.taux),
      hypothese(T("years"), texts.annees, T("unitYears"), typed.annees),
      hypothese(T("frequency"), T("freq" + perYear), "", typed.parAn),
      hypothese(T("method"), T(MODES[demande.mode]), "", typed.mode),
      hypothese(T("deferred"), String(schedule.deferred), "", typed.differe),
      hypothese(T("insurance"), format.nf(demande.assurance, 3), T("unitPercentYear"), typed.assurance),
      hypothese(T("insuranceBase"), T(demande.baseAssurance === "initial" ? "baseInitial" : "baseRestant"), "", typed.baseAssurance),
      hypothese(T("noteFirstDate"), dateShort(rowDate(start, 1, perYear), tag), "", typed.debut),
    ],
    etapes: steps,
    resultat: constant ? { libelle: T("resultPayment"), valeur: m(schedule.nominal), unite: "" } : { libelle: T("resultInterest"), valeur: m(t.interest), unite: "" },
    prudence: T("prudence"),
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("loan-schedule", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = {
    capital: numIn(DEFAULTS.capital, { name: "capital" }),
    taux: numIn(DEFAULTS.taux, { name: "taux" }),
    devise: currencyIn(DEFAULTS.devise),
    annees: numIn(DEFAULTS.annees, { name: "annees" }),
    parAn: selectIn(FREQUENCIES.map((n) => [n, T("freq" + n)]), DEFAULTS.parAn, "parAn"),
    mode: selectIn(Object.entries(MODES).map(([value, key]) => [value, T(key)]), DEFAULTS.mode, "mode"),
    differe: numIn(DEFAULTS.differe, { name: "differe" }),
    assurance: numIn(DEFAULTS.assurance, { name: "assurance" }),
    baseAssurance: selectIn([["initial", T("baseInitial")], ["restant", T("baseRestant")]], DEFAULTS.baseAssurance, "baseAssurance"),
    debut: el("input", { type: "date", name: "debut", value: isoToday() }),
  };
  const opened = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
  const group = checkIn(T("byYear"), false, "parAnnee");
  // The sentences are a live region; the schedule is written in place under them.
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const schedule = liveTable();
  let current = null; // { description, record } of the schedule shown

  const render = () => {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const read = lire(saisie, T);
    const answer = read.demande && ask(engine, "orvane_finance_schedule", read.demande);
    if (!read.demande || answer.code) {
      current = null;
      const invite = read.invite ?? { code: answer.code, texte: answer.texte };
      schedule.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": invite.code }, invite.texte));
    }
    const start = parseISO(saisie.debut) ?? parseISO(isoToday());
    const context = { T, format, currency: saisie.devise, start, byYear: group.box.checked };
    const view = presenter(answer.resultat, read.demande, context);
    const typed = Object.fromEntries(Object.keys(inputs).map((name) => [name, inputs[name].value !== opened[name]]));
    current = { description: view.description, record: noteRecord(answer.resultat, read.demande, { ...context, typed, texts: saisie }) };
    replace(
      result,
      el("p", { class: "result-lead" }, view.phrase),
      el("p", { class: "note" }, view.precision),
      keyValues(view.summary),
      el("div", { class: view.passed ? "fin-check-ok" : "warning", role: "status" }, [el("strong", null, view.check[0]), " ", view.check[1]]),
    );
    schedule.show(view.columns, view.rows, view.foot, view.caption);
    schedule.element.hidden = false;
  };

  for (const input of [...Object.values(inputs), group.box]) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    row([field(T("capital"), inputs.capital), field(T("rate"), inputs.taux), field(T("currency"), inputs.devise)]),
    row([field(T("years"), inputs.annees), field(T("frequency"), inputs.parAn), field(T("method"), inputs.mode)]),
    row([field(T("deferred"), inputs.differe), field(T("insurance"), inputs.assurance), field(T("insuranceBase"), inputs.baseAssurance)]),
    row([field(T("startDate"), inputs.debut), group.wrap]),
    result,
    schedule.element,
    exportBar(engine, () => current?.description, { base: "amortissement-emprunt" }),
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
