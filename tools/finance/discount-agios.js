// discount-agios: what discounting bills at a bank really costs (interest on
// the billed days, commissions and their VAT, the net credited and the real
// annual cost), and the annual rate hidden in an early-payment discount.
// The finance engine computes; when every bill is due today there is no
// duration to annualise over, and the page says so instead of a figure.
import { LOCALE, el, field, fill, out, replace, root, row, tr, button } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, currencyIn, exportBar, financeEngine, formats, keyValues, liveTable, note, numIn, readNumbers, rowList, selectIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "conditions": "Conditions de la banque",
  "rate": "Taux d'escompte (%)",
  "base": "Base",
  "base360": "360 jours (usage bancaire)",
  "base365": "365 jours",
  "bankDays": "Jours de banque",
  "commission": "Commission fixe par effet",
  "vat": "TVA sur commissions (%)",
  "minimum": "Minimum d'intérêts",
  "currency": "Devise",
  "bill": "Effet",
  "nominal": "Nominal",
  "days": "Jours à courir",
  "addBill": "Ajouter un effet",
  "invalidBank": "Saisissez un taux d'escompte, une commission, une TVA et un minimum positifs ou nuls.",
  "noBill": "Renseignez au moins un effet à escompter.",
  "lead": "Net porté en compte : {net} pour {nominal} de nominal remis.",
  "sub": "Les agios de {agios} représentent un coût réel de {real} par an, contre un taux d'escompte affiché de {rate}.",
  "subNoDuration": "Tous les effets arrivent à échéance aujourd'hui : sans durée, les agios de {agios} n'ont pas d'équivalent annuel.",
  "kvNominal": "Nominal total",
  "kvInterest": "Intérêts d'escompte",
  "kvCommission": "Commissions",
  "kvVat": "TVA sur commissions",
  "kvAgios": "Total des agios",
  "kvNet": "Net porté en compte",
  "kvDuration": "Durée moyenne pondérée",
  "kvRate": "Taux d'escompte affiché",
  "kvReal": "Coût réel annuel",
  "kvGap": "Écart",
  "daysUnit": "{days} jours",
  "points": "{value} points",
  "noRate": "sans objet (durée nulle)",
  "colBill": "Effet",
  "colNominal": "Nominal",
  "colDays": "Jours à courir",
  "colBilled": "Jours facturés",
  "colInterest": "Intérêts d'escompte",
  "colCommission": "Commissions",
  "colVat": "TVA",
  "colAgios": "Agios",
  "colNet": "Net",
  "colReal": "Coût réel annuel",
  "totalRow": "Total",
  "caption": "Bordereau d'escompte",
  "earlyTitle": "Escompte pour paiement anticipé",
  "discount": "Remise accordée (%)",
  "earlyDays": "Paiement anticipé à (jours)",
  "normalDays": "Au lieu de (jours)",
  "overdraft": "Coût de votre découvert (% par an)",
  "earlyInvalid": "L'échéance normale doit être postérieure à l'échéance escomptée, et la remise doit être comprise entre 0 et 100 %.",
  "kvDiscount": "Remise",
  "kvAdvance": "Trésorerie avancée",
  "kvPerPeriod": "Coût sur la période",
  "kvAnnual": "Équivalent annuel",
  "kvOverdraft": "Coût du découvert",
  "formula": "Coût annualisé = remise ÷ (1 − remise) × base ÷ (échéance normale − échéance escomptée)",
  "formulaValues": "= {d} ÷ (1 − {d}) × {base} ÷ ({normal} − {early})",
  "formulaResult": "= {annual} par an",
  "readingCheaper": "Accorder cette remise coûte {annual} par an, plus que votre découvert à {overdraft} : financer l'attente par le découvert revient moins cher que la remise.",
  "readingDearer": "Accorder cette remise coûte {annual} par an, moins que votre découvert à {overdraft} : être payé plus tôt avec la remise revient moins cher que le découvert.",
  "exportTitle": "Bordereau d'escompte et agios",
  "exportSubtitle": "{nominal} de nominal remis au taux d'escompte de {rate}, base {base} jours.",
  "kvBankDays": "Jours de banque",
  "noteBankDays": "Les jours de banque s'ajoutent à la durée facturée, pas à la durée réelle : ils augmentent le coût réel.",
  "noteConditions": "Taux, commissions et minimum sont ceux de votre convention bancaire : vérifiez-les sur vos bordereaux.",
  "noteVat": "La TVA porte sur les commissions seulement, jamais sur les intérêts d'escompte."
};

export const DEFAULTS = { taux: "6", base: "360", joursBanque: "2", commission: "15", tva: "20", minimum: "0", devise: "EUR", nominal: "10000", jours: "60",
  remise: "2", jourEscompte: "10", jourNormal: "30", decouvert: "9" };

/** { demande, names } for the fields and bill rows (unreadable rows skipped), { invite } or { ambiguous }. */
export function lire(saisie, effets, T, locale = LOCALE) {
  const read = readNumbers(saisie, ["taux", "joursBanque", "commission", "tva", "minimum"], { optional: { joursBanque: 0, commission: 0, tva: 0, minimum: 0 }, locale });
  if (read.ambiguous) return { ambiguous: read.ambiguous };
  const v = read.values;
  if (!v || !(v.taux >= 0 && v.taux <= 1000) || !(v.joursBanque >= 0 && v.joursBanque <= 3650) || !(v.commission >= 0 && v.commission <= 1e12) || !(v.tva >= 0 && v.tva <= 100) || !(v.minimum >= 0 && v.minimum <= 1e12))
    return { invite: T("invalidBank") };
  const kept = [];
  for (const bill of effets) {
    const b = readNumbers(bill, ["nominal", "jours"], { locale });
    if (b.ambiguous) return { ambiguous: b.ambiguous };
    if (!b.values || !(b.values.nominal > 0 && b.values.nominal <= 1e12) || !(b.values.jours >= 0 && b.values.jours <= 3650)) continue;
    kept.push({ nom: bill.nom, nominal: b.values.nominal, jours: b.values.jours });
  }
  if (kept.length === 0) return { invite: T("noBill") };
  const early = readNumbers(saisie, ["remise", "jourEscompte", "jourNormal", "decouvert"], { optional: { decouvert: 0 }, locale });
  if (early.ambiguous) return { ambiguous: early.ambiguous };
  const e = early.values;
  const escompte = e && [e.remise, e.jourEscompte, e.jourNormal].every((x) => Math.abs(x) <= 1000) ? { remise: e.remise, jourEscompte: e.jourEscompte, jourNormal: e.jourNormal } : null;
  return {
    demande: { taux: v.taux, base: Number(saisie.base), joursBanque: Math.round(v.joursBanque), commission: v.commission, tva: v.tva, minimum: v.minimum,
      effets: kept.map(({ nominal, jours }) => ({ nominal, jours })), ...(escompte ? { escompte } : {}) },
    names: kept.map((bill) => bill.nom),
    decouvert: e ? e.decouvert : null,
  };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_discount", demande);

export function presenter(r, read, { T, format, currency }) {
  const { demande, names, decouvert } = read;
  const m = (value) => format.money(value, currency);
  const amount = (value) => format.nf(value, 2);
  const percent = (fraction, decimals = 2) => (fraction === null ? T("noRate") : format.pct(fraction * 100, decimals));
  const t = r.totals;
  const rate = format.pct(demande.taux, 2);
  const phrase = fill(T("lead"), { net: m(t.net), nominal: m(t.nominal) });
  const sub = t.realRate === null ? fill(T("subNoDuration"), { agios: m(t.agios) }) : fill(T("sub"), { agios: m(t.agios), real: percent(t.realRate), rate });
  const summary = [
    [T("kvNominal"), m(t.nominal)], [T("kvInterest"), m(t.interest)], [T("kvCommission"), m(t.commission)], [T("kvVat"), m(t.vat)], [T("kvAgios"), m(t.agios)],
    [T("kvNet"), m(t.net)], [T("kvDuration"), fill(T("daysUnit"), { days: format.nf(t.duration, 1) })], [T("kvRate"), rate], [T("kvReal"), percent(t.realRate)],
    [T("kvGap"), t.realRate === null ? T("noRate") : fill(T("points"), { value: format.nf(t.realRate * 100 - demande.taux, 2) })],
  ];
  const columns = [
    { label: T("colBill"), w: 1.6 }, { label: T("colNominal"), align: "n", w: 1.2 }, { label: T("colDays"), align: "n", w: 1 }, { label: T("colBilled"), align: "n", w: 1 },
    { label: T("colInterest"), align: "n", w: 1.1 }, { label: T("colCommission"), align: "n", w: 1.1 }, { label: T("colVat"), align: "n", w: 0.9 }, { label: T("colAgios"), align: "n", w: 1.1 },
    { label: T("colNet"), align: "n", hi: true, w: 1.3 }, { label: T("colReal"), align: "n", w: 1.2 },
  ];
  const rows = r.rows.map((b, index) => [names[index], amount(b.nominal), format.nf(b.days, 0), format.nf(b.billedDays, 0), amount(b.interest), amount(b.commission), amount(b.vat), amount(b.agios), amount(b.net), percent(b.realRate)]);
  const foot = [T("totalRow"), amount(t.nominal), format.nf(t.duration, 1), "", amount(t.interest), amount(t.commission), amount(t.vat), amount(t.agios), amount(t.net), percent(t.realRate)];
  let early;
  if (!r.escompte) early = { invalid: T("earlyInvalid") };
  else {
    const s = r.escompte;
    const annual = percent(s.annual);
    const overdraft = format.pct(decouvert ?? 0, 2);
    const d = format.nf(demande.escompte.remise / 100, 4);
    early = {
      summary: [[T("kvDiscount"), format.pct(demande.escompte.remise, 2)], [T("kvAdvance"), fill(T("daysUnit"), { days: format.nf(s.gap, 0) })], [T("kvPerPeriod"), percent(s.perPeriod, 3)],
        [T("kvAnnual"), annual], [T("kvOverdraft"), overdraft], [T("kvGap"), fill(T("points"), { value: format.nf(s.annual * 100 - (decouvert ?? 0), 2) })]],
      formula: [T("formula"), fill(T("formulaValues"), { d, base: demande.base, normal: demande.escompte.jourNormal, early: demande.escompte.jourEscompte }), fill(T("formulaResult"), { annual })].join("\n"),
      reading: fill(T(s.annual * 100 > (decouvert ?? 0) ? "readingCheaper" : "readingDearer"), { annual, overdraft }),
    };
  }
  const description = {
    columns, rows, foot, landscape: true, caption: T("caption"),
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { nominal: m(t.nominal), rate, base: demande.base }),
    meta: [[T("kvNominal"), m(t.nominal)], [T("kvAgios"), m(t.agios)], [T("kvNet"), m(t.net)], [T("kvRate"), rate], [T("kvReal"), percent(t.realRate)], [T("kvBankDays"), String(demande.joursBanque)]],
    notes: [T("noteBankDays"), T("noteConditions"), T("noteVat")],
    base: "escompte-agios",
  };
  return { phrase, sub, summary, columns, rows, foot, early, description };
}

function buildForm(host, engine) {
  const T = tr("discount-agios", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const num = (name) => numIn(DEFAULTS[name], { name });
  const inputs = {
    taux: num("taux"), base: selectIn([["360", T("base360")], ["365", T("base365")]], DEFAULTS.base, "base"), joursBanque: num("joursBanque"), commission: num("commission"),
    tva: num("tva"), minimum: num("minimum"), devise: currencyIn(DEFAULTS.devise), remise: num("remise"), jourEscompte: num("jourEscompte"), jourNormal: num("jourNormal"), decouvert: num("decouvert"),
  };
  let numbered = 0;
  const bills = rowList(() => {
    const nom = el("input", { type: "text", name: "nom", value: T("bill") + " " + ++numbered });
    const nominal = numIn(DEFAULTS.nominal, { name: "nominal" });
    const jours = numIn(DEFAULTS.jours, { name: "jours" });
    for (const input of [nom, nominal, jours]) input.addEventListener("input", render);
    const element = row([field(T("bill"), nom), field(T("nominal"), nominal), field(T("days"), jours)]);
    return { element, read: () => ({ nom: nom.value, nominal: nominal.value, jours: jours.value }) };
  }, () => render());
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const earlyBlock = el("div", { class: "fin-result", "aria-live": "polite" });
  const table = liveTable();
  let current = null;
  function render() {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const read = lire(saisie, bills.read(), T);
    if (!read.demande) {
      current = null;
      table.element.hidden = true;
      replace(earlyBlock);
      return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite));
    }
    const view = presenter(calculer(engine, read.demande), read, { T, format, currency: saisie.devise });
    current = { description: view.description };
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.sub), keyValues(view.summary));
    table.show(view.columns, view.rows, view.foot, T("caption"));
    table.element.hidden = false;
    if (view.early.invalid) replace(earlyBlock, el("p", { class: "fin-invite" }, view.early.invalid));
    else replace(earlyBlock, keyValues(view.early.summary), out(view.early.formula), el("p", { class: "note" }, view.early.reading));
  }
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  bills.add();
  host.append(
    el("h2", null, T("conditions")),
    row([field(T("rate"), inputs.taux), field(T("base"), inputs.base), field(T("bankDays"), inputs.joursBanque), field(T("currency"), inputs.devise)]),
    row([field(T("commission"), inputs.commission), field(T("vat"), inputs.tva), field(T("minimum"), inputs.minimum)]),
    bills.element,
    el("div", { class: "row tight" }, [button(T("addBill"), () => { bills.add(); render(); })]),
    result,
    table.element,
    exportBar(engine, () => current?.description, { base: "escompte-agios" }),
    el("h2", null, T("earlyTitle")),
    row([field(T("discount"), inputs.remise), field(T("earlyDays"), inputs.jourEscompte), field(T("normalDays"), inputs.jourNormal), field(T("overdraft"), inputs.decouvert)]),
    earlyBlock,
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
