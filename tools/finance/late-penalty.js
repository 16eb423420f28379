// late-penalty: late-payment penalties and fixed recovery fees on unpaid
// invoices at a given date, computed by the finance engine; the statement
// table, its exports and the calculation note. No legal rate or fee is
// pre-filled: both open at 0 and are typed by the user.
import { LOCALE, counted, el, field, fill, replace, root, row, tr, button } from "/tools/_ui?v=1";
import { boutonNote, etape, hypothese } from "/tools/_note?v=1";
import {
  FR as FINANCE_FR, TAG, currencyIn, dateLong, dateShort, exportBar, financeEngine, formats, isoToday, keyValues, liveTable, note, numIn, parseISO, readNumbers, rowList, selectIn,
} from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "rate": "Taux annuel de pénalité (%)",
  "rateHint": "Le taux des conditions générales de vente ou le taux légal en vigueur à la date du retard : à vérifier.",
  "base": "Base annuelle",
  "base365": "365 jours (base civile)",
  "base360": "360 jours (base commerciale)",
  "fee": "Indemnité forfaitaire par facture en retard",
  "start": "Début du retard",
  "startNext": "À compter du lendemain de l'échéance",
  "startDue": "À compter du jour de l'échéance",
  "basis": "Assiette",
  "basisTtc": "Montant toutes taxes comprises",
  "basisHt": "Montant hors taxes",
  "asOf": "Date d'arrêté",
  "currency": "Devise",
  "reference": "Facture",
  "amount": "Montant dû",
  "due": "Échéance",
  "addInvoice": "Ajouter une facture",
  "invalid": "Saisissez au moins une facture et une date d'arrêté.",
  "leadClaim": "Total réclamable au {date} : {total}, dont {penalty} de pénalités et {fee} d'indemnités.",
  "subDaily": "Chaque jour de retard supplémentaire ajoute {amount} au montant réclamable.",
  "leadPrincipal": "Encours échu de {amount} sur {count} {invoices}.",
  "invoiceOne": "facture",
  "invoiceMany": "factures",
  "subNoRate": "Aucun taux de pénalité ni indemnité n'est encore saisi : le décompte se limite au principal. Saisissez le taux applicable à votre contrat ou à votre juridiction pour calculer les pénalités.",
  "colInvoice": "Facture",
  "colDue": "Échéance",
  "colAmount": "Montant dû",
  "colDays": "Jours de retard",
  "colPenalty": "Pénalités",
  "colFee": "Indemnité",
  "colTotal": "Total réclamable",
  "colDaily": "Coût d'un jour de plus",
  "totalRow": "Total réclamable",
  "caption": "Décompte arrêté au {date}",
  "kvPrincipal": "Principal",
  "kvPenalties": "Pénalités",
  "kvFees": "Indemnités",
  "kvTotal": "Total réclamable",
  "kvRate": "Taux de pénalité",
  "kvDaily": "Coût d'un jour de retard supplémentaire",
  "kvLate": "Factures en retard",
  "exportTitle": "Décompte des pénalités de retard",
  "exportSubtitle": "{count} {invoices}, arrêté au {date}, taux de pénalité saisi {rate} sur une base de {base} jours.",
  "noteCritical": "ATTENTION CRITIQUE : le taux de pénalité et l'indemnité forfaitaire de recouvrement employés dans ce calcul ont été SAISIS par l'utilisateur. Ce sont des données légales nationales et datées ; dans plusieurs juridictions, le taux de référence est révisé chaque semestre. Vérifiez-les dans le texte en vigueur à la date du retard ou dans les clauses contractuelles.",
  "noteBasis": "Assiette retenue : {basis}. L'assiette des pénalités diffère selon la juridiction et le contrat ; l'écart est de l'ordre du taux de taxe applicable.",
  "basisTtcText": "toutes taxes comprises",
  "basisHtText": "hors taxes",
  "noteStart": "Le retard court {start}. Base annuelle : {base} jours. Ces conventions modifient le montant et doivent correspondre au contrat.",
  "startNextText": "à compter du lendemain de l'échéance",
  "startDueText": "à compter du jour de l'échéance",
  "noteNotNotice": "Ce document est un décompte, pas une mise en demeure. Un acte de recouvrement doit être vérifié par un professionnel du droit avant envoi.",
  "noteSubject": "Décompte des pénalités de retard et de l'indemnité de recouvrement dues sur {count} {invoices}, arrêté au {date}.",
  "hypAmount": "Montant de la facture {reference}",
  "hypDue": "Échéance de la facture {reference}",
  "stepDays": "Retard de la facture {reference}",
  "stepDaysExpr": "du {due} au {asOf}, retard courant {start}",
  "stepPenalty": "Pénalités de la facture {reference}",
  "stepPenaltyExpr": "{amount} × {rate} × {days} ÷ {base}",
  "stepFees": "Indemnités forfaitaires",
  "stepFeesExpr": "{fee} × {count} {invoices} effectivement en retard",
  "invoiceLateOne": "facture",
  "invoiceLateMany": "factures",
  "resultLabel": "Total réclamable au {date}",
  "unitDays": "jours"
};

export const DEFAULTS = { taux: "0", base: "365", indemnite: "0", debut: "lendemain", assiette: "ttc", devise: "EUR", montant: "12000", retard: 45 };

/** "F-0001" … for the n-th invoice. */
export const invoiceName = (n) => "F-" + String(n).padStart(4, "0");

/**
 * The request for the settings and the invoice rows (rows without a valid
 * due date or a readable amount are skipped): { demande, kept }, { invite } or { ambiguous }.
 */
export function lire(saisie, factures, T, locale = LOCALE) {
  const read = readNumbers(saisie, ["taux", "indemnite"], { optional: { taux: 0, indemnite: 0 }, locale });
  if (read.ambiguous) return { ambiguous: read.ambiguous };
  if (!read.values || !(read.values.taux >= 0 && read.values.taux <= 1000) || !(read.values.indemnite >= 0 && read.values.indemnite <= 1e12) || !parseISO(saisie.arrete)) return { invite: T("invalid") };
  const kept = [];
  for (const row of factures) {
    const amount = readNumbers(row, ["montant"], { locale });
    if (amount.ambiguous) return { ambiguous: amount.ambiguous };
    if (!amount.values || Math.abs(amount.values.montant) > 1e12 || !parseISO(row.echeance)) continue;
    kept.push({ ...row, montant: amount.values.montant, echeance: row.echeance.trim() });
  }
  if (kept.length === 0) return { invite: T("invalid") };
  return {
    demande: { arrete: saisie.arrete.trim(), taux: read.values.taux, base: Number(saisie.base), indemnite: read.values.indemnite, lendemain: saisie.debut === "lendemain",
      factures: kept.map(({ montant, echeance }) => ({ montant, echeance })) },
    kept,
  };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_late_penalty", demande);

export function presenter(r, demande, kept, { T, format, currency, assiette, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const amount = (value) => format.nf(value, 2);
  const date = dateShort(parseISO(demande.arrete), tag);
  const t = r.totals;
  const charging = demande.taux > 0 || demande.indemnite > 0;
  const overdue = r.rows.reduce((sum, row) => (row.days > 0 ? sum + row.amount : sum), 0);
  const phrase = charging ? fill(T("leadClaim"), { date, total: m(t.total), penalty: m(t.penalty), fee: m(t.fee) })
    : fill(T("leadPrincipal"), { amount: m(overdue), count: t.late, invoices: counted(T, "invoice", t.late) });
  const sub = charging ? fill(T("subDaily"), { amount: m(t.dailyCost) }) : T("subNoRate");
  const columns = [
    { label: T("colInvoice"), w: 1.2 }, { label: T("colDue"), w: 1 }, { label: T("colAmount"), align: "n", w: 1.2 }, { label: T("colDays"), align: "n", w: 1 },
    { label: T("colPenalty"), align: "n", w: 1.1 }, { label: T("colFee"), align: "n", w: 1 }, { label: T("colTotal"), align: "n", hi: true, w: 1.3 }, { label: T("colDaily"), align: "n", w: 1.3 },
  ];
  const rows = r.rows.map((row, index) => [kept[index].reference, dateShort(parseISO(kept[index].echeance), tag), amount(row.amount), String(row.days), amount(row.penalty), amount(row.fee), amount(row.total), format.nf(row.dailyCost, 4)]);
  const foot = [T("totalRow"), "", amount(t.amount), "", amount(t.penalty), amount(t.fee), amount(t.total), format.nf(t.dailyCost, 4)];
  const rate = format.pct(demande.taux, 2);
  const description = {
    columns, rows, foot, landscape: true,
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { count: kept.length, invoices: counted(T, "invoice", kept.length), date, rate, base: demande.base }),
    meta: [[T("kvPrincipal"), m(t.amount)], [T("kvPenalties"), m(t.penalty)], [T("kvFees"), m(t.fee)], [T("kvTotal"), m(t.total)], [T("kvRate"), rate], [T("kvDaily"), m(t.dailyCost)]],
    notes: [T("noteCritical"), fill(T("noteBasis"), { basis: T(assiette === "ht" ? "basisHtText" : "basisTtcText") }),
      fill(T("noteStart"), { start: T(demande.lendemain ? "startNextText" : "startDueText"), base: demande.base }), T("noteNotNotice")],
    base: "penalites-de-retard",
  };
  const summary = [[T("kvPrincipal"), m(t.amount)], [T("kvPenalties"), m(t.penalty)], [T("kvFees"), m(t.fee)], [T("kvTotal"), m(t.total)], [T("kvLate"), String(t.late)], [T("kvDaily"), m(t.dailyCost)]];
  return { phrase, sub, summary, columns, rows, foot, caption: fill(T("caption"), { date }), description };
}

export function noteRecord(r, demande, kept, { T, format, currency, assiette, typed, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const asOf = dateShort(parseISO(demande.arrete), tag);
  const start = T(demande.lendemain ? "startNextText" : "startDueText");
  const rate = format.pct(demande.taux, 2);
  const hypotheses = [
    hypothese(T("rate"), format.nf(demande.taux, 2), "%", typed.taux),
    hypothese(T("fee"), m(demande.indemnite), "", typed.indemnite),
    hypothese(T("base"), String(demande.base), T("unitDays"), typed.base),
    hypothese(T("start"), T(demande.lendemain ? "startNext" : "startDue"), "", typed.debut),
    hypothese(T("basis"), T(assiette === "ht" ? "basisHt" : "basisTtc"), "", typed.assiette),
    hypothese(T("asOf"), dateLong(parseISO(demande.arrete), tag), "", typed.arrete),
  ];
  const steps = [];
  kept.forEach((invoice, index) => {
    hypotheses.push(hypothese(fill(T("hypAmount"), { reference: invoice.reference }), m(invoice.montant), "", invoice.typedAmount));
    hypotheses.push(hypothese(fill(T("hypDue"), { reference: invoice.reference }), dateShort(parseISO(invoice.echeance), tag), "", invoice.typedDue));
    const row = r.rows[index];
    steps.push(etape(fill(T("stepDays"), { reference: invoice.reference }), fill(T("stepDaysExpr"), { due: dateShort(parseISO(invoice.echeance), tag), asOf, start }), String(row.days), T("unitDays")));
    steps.push(etape(fill(T("stepPenalty"), { reference: invoice.reference }), fill(T("stepPenaltyExpr"), { amount: m(row.amount), rate, days: row.days, base: demande.base }), m(row.penalty)));
  });
  const late = r.totals.late;
  steps.push(etape(T("stepFees"), fill(T("stepFeesExpr"), { fee: m(demande.indemnite), count: late, invoices: counted(T, "invoiceLate", late) }), m(r.totals.fee)));
  return {
    outil: T("exportTitle"),
    objet: fill(T("noteSubject"), { count: kept.length, invoices: counted(T, "invoice", kept.length), date: asOf }),
    hypotheses,
    etapes: steps,
    resultat: { libelle: fill(T("resultLabel"), { date: asOf }), valeur: m(r.totals.total), unite: "" },
    prudence: T("noteCritical") + " " + T("noteNotNotice"),
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("late-penalty", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const today = isoToday();
  // 45 calendar days before today, counted on the calendar (not in milliseconds, which a clock change would shift).
  const now = new Date();
  const openingDue = isoToday(new Date(now.getFullYear(), now.getMonth(), now.getDate() - DEFAULTS.retard, 12));
  const inputs = {
    taux: numIn(DEFAULTS.taux, { name: "taux" }),
    base: selectIn([["365", T("base365")], ["360", T("base360")]], DEFAULTS.base, "base"),
    indemnite: numIn(DEFAULTS.indemnite, { name: "indemnite" }),
    debut: selectIn([["lendemain", T("startNext")], ["echeance", T("startDue")]], DEFAULTS.debut, "debut"),
    assiette: selectIn([["ttc", T("basisTtc")], ["ht", T("basisHt")]], DEFAULTS.assiette, "assiette"),
    arrete: el("input", { type: "date", name: "arrete", value: today }),
    devise: currencyIn(DEFAULTS.devise),
  };
  const opened = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
  let numbered = 0;
  const invoices = rowList(() => {
    const reference = el("input", { type: "text", name: "reference", value: invoiceName(++numbered) });
    const montant = numIn(DEFAULTS.montant, { name: "montant" });
    const echeance = el("input", { type: "date", name: "echeance", value: openingDue });
    for (const input of [reference, montant, echeance]) input.addEventListener("input", render);
    const element = row([field(T("reference"), reference), field(T("amount"), montant), field(T("due"), echeance)]);
    element.classList.add("fin-line");
    return { element, read: () => ({ reference: reference.value, montant: montant.value, echeance: echeance.value, typedAmount: montant.value !== DEFAULTS.montant, typedDue: echeance.value !== openingDue }) };
  }, () => render());
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const table = liveTable();
  let current = null;
  function render() {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const rows = invoices.read();
    const read = lire(saisie, rows, T);
    if (!read.demande) {
      current = null;
      table.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite));
    }
    const kept = read.kept;
    const r = calculer(engine, read.demande);
    const context = { T, format, currency: saisie.devise, assiette: saisie.assiette };
    const view = presenter(r, read.demande, kept, context);
    const typed = Object.fromEntries(Object.keys(inputs).map((name) => [name, inputs[name].value !== opened[name]]));
    current = { description: view.description, record: noteRecord(r, read.demande, kept, { ...context, typed }) };
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.sub), keyValues(view.summary));
    table.show(view.columns, view.rows, view.foot, view.caption);
    table.element.hidden = false;
  }
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  invoices.add();
  host.append(
    row([field(T("rate"), inputs.taux, T("rateHint")), field(T("base"), inputs.base), field(T("fee"), inputs.indemnite)]),
    row([field(T("start"), inputs.debut), field(T("basis"), inputs.assiette), field(T("asOf"), inputs.arrete), field(T("currency"), inputs.devise)]),
    invoices.element,
    el("div", { class: "row tight" }, [button(T("addInvoice"), () => { invoices.add(); render(); })]),
    result,
    table.element,
    exportBar(engine, () => current?.description, { base: "penalites-de-retard", mention: F("mentionBareme") + " " + F("mentionCompta") }),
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
