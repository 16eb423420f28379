// dso-dpo: days sales outstanding by the balance-sheet ratio and by the
// count-back over the last twelve months, days payable, days in stock and
// the cash conversion cycle, computed by the finance engine.
import { LOCALE, el, field, fill, replace, root, row, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, currencyIn, exportBar, financeEngine, formats, keyValues, liveTable, monthLabel, note, numIn, readNumbers, selectIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "receivables": "Créances clients",
  "payables": "Dettes fournisseurs",
  "stock": "Stock",
  "sales": "Chiffre d'affaires annuel",
  "purchases": "Achats annuels",
  "cogs": "Coût des ventes annuel",
  "base": "Base",
  "base365": "365 jours",
  "base360": "360 jours",
  "currency": "Devise",
  "monthly": "Ventes mensuelles, du mois en cours vers le passé",
  "monthField": "{month} ({days} j)",
  "invalid": "Saisissez des montants positifs ou nuls, inférieurs à mille milliards.",
  "incompleteLead": "Les créances clients dépassent les revenus saisis.",
  "incompleteSub": "Les créances {amount} ne s'expliquent pas par les douze derniers mois. Cela indique des créances datant de plus d'un an ou une saisie incomplète ; ne l'ignorez pas.",
  "lead": "Délai moyen de paiement client : {countBack} par la méthode du compte à rebours, versus {ratio} par la méthode du bilan.",
  "agree": "Les deux méthodes concordent : l'activité est régulière sur l'année.",
  "differ": "Différence de {gap} entre les deux méthodes : l'activité est saisonnière et le décompte décrit plus précisément la situation actuelle.",
  "dayOne": "{count} jour",
  "dayMany": "{count} jours",
  "kvDsoCountBack": "Délai client (compte à rebours)",
  "kvDsoRatio": "Délai client (bilan)",
  "kvDpo": "Délai fournisseur",
  "kvDio": "Rotation des stocks",
  "kvCycleRatio": "Cycle de conversion (bilan)",
  "kvCycleCountBack": "Cycle de conversion (compte à rebours)",
  "kvUnabsorbed": "Créances non absorbées",
  "colMonth": "Mois",
  "colDays": "Jours",
  "colSales": "Ventes",
  "colAbsorbed": "Absorbé",
  "colShare": "Part",
  "colRetained": "Jours retenus",
  "colRemaining": "Reste",
  "totalRow": "Total",
  "caption": "Méthode de comptage à rebours : les créances clients consommées mois par mois",
  "exportTitle": "Jours de paiement clients et fournisseurs",
  "noteCountBack": "Le compte à rebours absorbe les créances par les ventes des mois les plus récents : il décrit la situation actuelle mieux que le ratio annuel quand l'activité est saisonnière.",
  "noteTaxes": "Employez des montants toutes taxes comprises des deux côtés : les créances et les dettes incluent la taxe, le chiffre d'affaires et les achats doivent l'inclure aussi.",
  "noteStock": "La rotation des stocks se calcule sur le coût des ventes, pas sur le chiffre d'affaires, car le stock est valorisé au coût."
};

export const DEFAULTS = { creances: "150000", dettes: "90000", stock: "80000", ventes: "1000000", achats: "600000", cmv: "550000", base: "365", devise: "EUR" };
export const monthDefault = (index) => (index === 0 ? "100000" : index === 1 ? "80000" : "70000");

/** The twelve months from the current one backwards: { year, month (1 … 12) }. */
export function lastTwelve(now = new Date()) {
  return Array.from({ length: 12 }, (_, k) => {
    const date = new Date(now.getFullYear(), now.getMonth() - k, 1, 12);
    return { year: date.getFullYear(), month: date.getMonth() + 1 };
  });
}

export function lire(saisie, months, T, locale = LOCALE) {
  const names = ["creances", "dettes", "stock", "ventes", "achats", "cmv", ...months.map((_, k) => "mois" + k)];
  const read = readNumbers(saisie, names, { optional: Object.fromEntries(names.map((name) => [name, 0])), locale });
  if (read.ambiguous) return { ambiguous: read.ambiguous };
  if (!read.values || names.some((name) => !(read.values[name] >= 0 && read.values[name] <= 1e12))) return { invite: T("invalid") };
  const v = read.values;
  return { demande: { creances: v.creances, dettes: v.dettes, stock: v.stock, ventes: v.ventes, achats: v.achats, cmv: v.cmv, base: Number(saisie.base),
    mois: months.map(({ year, month }, k) => ({ annee: year, mois: month, ventes: v["mois" + k] })) } };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_payment_days", demande);

export function presenter(r, demande, months, { T, format, currency, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const days = (value) => (value === null ? "—" : fill(T(value === 1 ? "dayOne" : "dayMany"), { count: format.nf(value, 1) }));
  const c = r.countBack;
  const incomplete = !c.complete && demande.creances > 0;
  let phrase, sub;
  if (incomplete) {
    phrase = T("incompleteLead");
    sub = fill(T("incompleteSub"), { amount: m(c.unabsorbed) });
  } else {
    phrase = fill(T("lead"), { countBack: days(c.days), ratio: days(r.dsoRatio) });
    const gap = r.dsoRatio === null ? null : Math.abs(c.days - r.dsoRatio);
    sub = gap === null ? "" : gap < 1 ? T("agree") : fill(T("differ"), { gap: days(gap) });
  }
  const summary = [
    [T("kvDsoCountBack"), incomplete ? "—" : days(c.days)], [T("kvDsoRatio"), days(r.dsoRatio)], [T("kvDpo"), days(r.dpo)], [T("kvDio"), days(r.dio)],
    [T("kvCycleRatio"), days(r.cycleRatio)], [T("kvCycleCountBack"), days(r.cycleCountBack)], [incomplete ? T("kvUnabsorbed") : null, m(c.unabsorbed)],
  ];
  const amount = (value) => format.nf(value, 2);
  const columns = [{ label: T("colMonth"), w: 1.8 }, { label: T("colDays"), align: "n", w: 0.6 }, { label: T("colSales"), align: "n", w: 1.3 }, { label: T("colAbsorbed"), align: "n", w: 1.3 },
    { label: T("colShare"), align: "n", w: 1.2 }, { label: T("colRetained"), align: "n", hi: true, w: 1 }, { label: T("colRemaining"), align: "n", w: 1.2 }];
  const rows = c.steps.map((s) => [monthLabel(months[s.month].year, months[s.month].month - 1, 0, tag), String(s.days), amount(s.sales), amount(s.consumed), format.pct(s.share * 100, 2), format.nf(s.counted, 2), amount(s.left)]);
  const foot = [T("totalRow"), "", "", amount(c.steps.reduce((sum, s) => sum + s.consumed, 0)), "", format.nf(c.days, 2), amount(c.unabsorbed)];
  const description = { columns, rows, foot, landscape: true, title: T("exportTitle"), subtitle: phrase, meta: summary.filter(([label]) => label !== null), notes: [T("noteCountBack"), T("noteTaxes"), T("noteStock")], base: "delais-de-paiement" };
  return { phrase, sub, summary, columns, rows, foot, description };
}

function buildForm(host, engine) {
  const T = tr("dso-dpo", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const months = lastTwelve();
  const inputs = {
    creances: numIn(DEFAULTS.creances, { name: "creances" }), dettes: numIn(DEFAULTS.dettes, { name: "dettes" }), stock: numIn(DEFAULTS.stock, { name: "stock" }),
    ventes: numIn(DEFAULTS.ventes, { name: "ventes" }), achats: numIn(DEFAULTS.achats, { name: "achats" }), cmv: numIn(DEFAULTS.cmv, { name: "cmv" }),
    base: selectIn([["365", T("base365")], ["360", T("base360")]], DEFAULTS.base, "base"), devise: currencyIn(DEFAULTS.devise),
  };
  const monthFields = months.map(({ year, month }, k) => {
    inputs["mois" + k] = numIn(monthDefault(k), { name: "mois" + k });
    return field(fill(T("monthField"), { month: monthLabel(year, month - 1), days: new Date(year, month, 0, 12).getDate() }), inputs["mois" + k]);
  });
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const table = liveTable();
  let current = null;
  const render = () => {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const read = lire(saisie, months, T);
    if (!read.demande) {
      current = null;
      table.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite));
    }
    const view = presenter(calculer(engine, read.demande), read.demande, months, { T, format, currency: saisie.devise });
    current = { description: view.description };
    replace(result, el("p", { class: "result-lead" }, view.phrase), view.sub ? el("p", { class: "note" }, view.sub) : null, keyValues(view.summary));
    table.show(view.columns, view.rows, view.foot, T("caption"));
    table.element.hidden = false;
  };
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    row([field(T("receivables"), inputs.creances), field(T("payables"), inputs.dettes), field(T("stock"), inputs.stock)]),
    row([field(T("sales"), inputs.ventes), field(T("purchases"), inputs.achats), field(T("cogs"), inputs.cmv)]),
    row([field(T("base"), inputs.base), field(T("currency"), inputs.devise)]),
    el("h2", null, T("monthly")),
    row(monthFields),
    result,
    table.element,
    exportBar(engine, () => current?.description, { base: "delais-de-paiement" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
