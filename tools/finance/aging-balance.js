// aging-balance: receivables split by age bracket and by customer at a
// given date, with concentration figures and optional provisions typed by
// the user; the finance engine builds the balance and checks its sums.
import { LOCALE, el, field, fill, replace, root, row, tr, button } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, currencyIn, dateShort, exportBar, financeEngine, formats, isoToday, keyValues, liveTable, note, numIn, parseISO, readNumbers, rowList, selectIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "asOf": "Date d'arrêté",
  "step": "Largeur des tranches",
  "stepDays": "{days} jours",
  "currency": "Devise",
  "provisions": "Taux de provision par tranche (%)",
  "client": "Client",
  "reference": "Facture",
  "amount": "Montant",
  "due": "Échéance",
  "addRow": "Ajouter une créance",
  "invalidDate": "Renseignez une date d'arrêté valide.",
  "empty": "Saisissez vos créances : un client un montant et une date d'échéance par ligne.",
  "invalidRate": "Saisissez des taux de provision compris entre 0 et 100 %.",
  "noClient": "(client non renseigné)",
  "bucket0": "Non échu",
  "bucket1": "1 à {step} j",
  "bucketRange": "{from} à {to} j",
  "bucket4": "Plus de {days} j",
  "lead": "Encours de {total} au {date} dont {overdue} en retard.",
  "subAge": "L'âge moyen pondéré des créances échues est de {age} jours et {share} de l'encours dépasse {days} jours de retard.",
  "subNone": "Aucune créance n'est échue à cette date : la totalité de l'encours est encore dans les délais accordés.",
  "kvTotal": "Encours total",
  "kvNotDue": "Non échu",
  "kvOverdue": "Échu ({share})",
  "kvBeyond": "Au-delà de {days} jours",
  "kvAge": "Âge moyen des créances échues",
  "kvClients": "Nombre de clients",
  "kvRows": "Nombre de créances",
  "kvTop1": "Part du premier client",
  "kvTop3": "Part des trois premiers clients",
  "kvProvision": "Provision",
  "ageDays": "{age} jours",
  "checkPassed": "Contrôle : la somme des tranches et la somme des clients valent chacune l'encours total.",
  "checkFailed": "Contrôle : échec — somme des tranches {buckets}, somme des clients {clients}, encours {total}.",
  "colClient": "Client",
  "colTotal": "Total",
  "colAge": "Âge moyen",
  "totalRow": "Total",
  "captionClients": "Balance âgée par client arrêtée au {date}",
  "captionBuckets": "Ventilation par tranche et provision",
  "colBucket": "Tranche",
  "colAmount": "Montant",
  "colShare": "Part",
  "colRate": "Taux de provision",
  "colProvision": "Provision",
  "exportTitle": "Balance âgée clients",
  "exportSubtitle": "Encours de {total} arrêté au {date}, tranches de {step} jours.",
  "noteProvision": "Les taux de provision sont saisis par l'utilisateur : ils ne résultent d'aucune règle comptable ou fiscale appliquée automatiquement."
};

export const DEFAULTS = { pas: "30", devise: "EUR", provision: "0" };
const STEPS = ["15", "30", "60"];

/** The five bracket labels for a step. */
export function bucketLabels(step, T) {
  return [T("bucket0"), fill(T("bucket1"), { step }), fill(T("bucketRange"), { from: step + 1, to: 2 * step }), fill(T("bucketRange"), { from: 2 * step + 1, to: 3 * step }), fill(T("bucket4"), { days: 3 * step })];
}

// A keystroke changes one row of a balance that may hold thousands: each
// row's amount and date are read once per distinct text (5,000 rows read
// afresh cost about 9 ms of a keystroke) and the readings kept for the next
// recomputation, the cache emptied when it outgrows the rows.
const rowReadings = new Map();

/** A row's amount read as the page writes numbers, when it is above 0 and the due date valid: { montant } (null otherwise) or { ambiguous }. */
function readRow(montant, echeance, locale) {
  const key = locale + "\u0000" + montant + "\u0000" + echeance;
  let reading = rowReadings.get(key);
  if (reading === undefined) {
    const amount = readNumbers({ montant }, ["montant"], { locale });
    const valid = amount.values && amount.values.montant > 0 && amount.values.montant <= 1e12 && parseISO(echeance) !== null;
    reading = amount.ambiguous ? { ambiguous: amount.ambiguous } : { montant: valid ? amount.values.montant : null };
    rowReadings.set(key, reading);
  }
  return reading;
}

/** { demande, kept } for the fields and rows (unreadable rows skipped), { invite } or { ambiguous }. */
export function lire(saisie, creances, T, locale = LOCALE) {
  if (!parseISO(saisie.arrete)) return { invite: T("invalidDate") };
  const names = [0, 1, 2, 3, 4].map((b) => "provision" + b);
  const rates = readNumbers(saisie, names, { optional: Object.fromEntries(names.map((name) => [name, 0])), locale });
  if (rates.ambiguous) return { ambiguous: rates.ambiguous };
  if (!rates.values || names.some((name) => !(rates.values[name] >= 0 && rates.values[name] <= 100))) return { invite: T("invalidRate") };
  const kept = [];
  for (const line of creances) {
    const amount = readRow(line.montant, line.echeance, locale);
    if (amount.ambiguous) return { ambiguous: amount.ambiguous };
    if (amount.montant === null) continue;
    kept.push({ client: line.client.trim() || T("noClient"), reference: line.reference, montant: amount.montant, echeance: line.echeance.trim() });
  }
  if (rowReadings.size > 2 * creances.length + 100) rowReadings.clear();
  if (kept.length === 0) return { invite: T("empty") };
  return {
    demande: { arrete: saisie.arrete.trim(), pas: Number(saisie.pas), provisions: names.map((name) => rates.values[name]), creances: kept.map(({ client, montant, echeance }) => ({ client, montant, echeance })) },
    kept,
  };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_aging", demande);

export function presenter(r, demande, kept, { T, format, currency, tag = TAG }) {
  const m = (value) => format.money(value, currency);
  const amount = (value) => format.nf(value, 2);
  const share = (fraction) => format.pct((fraction ?? 0) * 100, 2);
  const step = demande.pas;
  const labels = bucketLabels(step, T);
  const date = dateShort(parseISO(demande.arrete), tag);
  const phrase = fill(T("lead"), { total: m(r.total), date, overdue: m(r.overdue) });
  const sub = r.overdue > 0 ? fill(T("subAge"), { age: format.nf(r.avgAge, 1), share: share(r.beyondShare), days: 2 * step }) : T("subNone");
  const summary = [
    [T("kvTotal"), m(r.total)], [T("kvNotDue"), m(r.buckets[0])], [fill(T("kvOverdue"), { share: share(r.overdueShare) }), m(r.overdue)],
    [fill(T("kvBeyond"), { days: 3 * step }), m(r.buckets[4])], [T("kvAge"), r.avgAge === null ? "—" : fill(T("ageDays"), { age: format.nf(r.avgAge, 1) })],
    [T("kvClients"), String(r.clients.length)], [T("kvRows"), String(r.detail.length)], [T("kvTop1"), share(r.top1)], [T("kvTop3"), share(r.top3)],
    [r.provision > 0 ? T("kvProvision") : null, m(r.provision)],
  ];
  const passed = r.checks.bucketsClose && r.checks.clientsClose;
  const check = passed ? T("checkPassed") : fill(T("checkFailed"), { buckets: m(r.checks.sumBuckets), clients: m(r.checks.sumClients), total: m(r.total) });
  const clientColumns = [{ label: T("colClient"), w: 1.6 }, ...labels.map((label) => ({ label, align: "n", w: 1 })), { label: T("colTotal"), align: "n", hi: true, w: 1.2 }, { label: T("colAge"), align: "n", w: 0.9 }];
  const clientRows = r.clients.map((c) => [c.client, ...c.cells.map(amount), amount(c.total), c.avgAge === null ? "" : format.nf(c.avgAge, 1)]);
  const clientFoot = [T("totalRow"), ...r.buckets.map(amount), amount(r.total), r.avgAge === null ? "" : format.nf(r.avgAge, 1)];
  const bucketColumns = [{ label: T("colBucket"), w: 1.4 }, { label: T("colAmount"), align: "n", w: 1.2 }, { label: T("colShare"), align: "n", w: 0.9 }, { label: T("colRate"), align: "n", w: 1 }, { label: T("colProvision"), align: "n", hi: true, w: 1.2 }];
  const bucketRows = labels.map((label, b) => [label, amount(r.buckets[b]), share(r.total > 0 ? r.buckets[b] / r.total : 0), format.pct(demande.provisions[b], 2), amount((r.buckets[b] * demande.provisions[b]) / 100)]);
  const bucketFoot = [T("totalRow"), amount(r.total), share(1), "", amount(r.provision)];
  const description = {
    columns: clientColumns, rows: clientRows, foot: clientFoot, landscape: true,
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { total: m(r.total), date, step }),
    meta: summary.filter(([label]) => label !== null).slice(0, 9),
    notes: [check, T("noteProvision")],
    base: "balance-agee-clients",
  };
  return { phrase, sub, summary, passed, check, clients: { columns: clientColumns, rows: clientRows, foot: clientFoot, caption: fill(T("captionClients"), { date }) },
    buckets: { columns: bucketColumns, rows: bucketRows, foot: bucketFoot, caption: T("captionBuckets") }, description };
}

function buildForm(host, engine) {
  const T = tr("aging-balance", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = {
    arrete: el("input", { type: "date", name: "arrete", value: isoToday() }),
    pas: selectIn(STEPS.map((step) => [step, fill(T("stepDays"), { days: step })]), DEFAULTS.pas, "pas"),
    devise: currencyIn(DEFAULTS.devise),
  };
  const rateInputs = [0, 1, 2, 3, 4].map((b) => numIn(DEFAULTS.provision, { name: "provision" + b }));
  rateInputs.forEach((input, b) => (inputs["provision" + b] = input));
  const rateFields = rateInputs.map((input) => field("", input));
  const rows = rowList(() => {
    const client = el("input", { type: "text", name: "client", value: "" });
    const reference = el("input", { type: "text", name: "reference", value: "" });
    const montant = numIn("", { name: "montant" });
    const echeance = el("input", { type: "date", name: "echeance", value: "" });
    for (const input of [client, reference, montant, echeance]) input.addEventListener("input", render);
    return { element: row([field(T("client"), client), field(T("reference"), reference), field(T("amount"), montant), field(T("due"), echeance)]),
      read: () => ({ client: client.value, reference: reference.value, montant: montant.value, echeance: echeance.value }) };
  }, () => render());
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const byClient = liveTable();
  const byBucket = liveTable();
  let current = null;
  function render() {
    const step = Number(inputs.pas.value);
    bucketLabels(step, T).forEach((label, b) => (rateFields[b].querySelector("label").textContent = label));
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const read = lire(saisie, rows.read(), T);
    if (!read.demande) {
      current = null;
      byClient.element.hidden = byBucket.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite));
    }
    const view = presenter(calculer(engine, read.demande), read.demande, read.kept, { T, format, currency: saisie.devise });
    current = { description: view.description };
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.sub), keyValues(view.summary),
      el("div", { class: view.passed ? "fin-check-ok" : "warning", role: "status" }, view.check));
    byClient.show(view.clients.columns, view.clients.rows, view.clients.foot, view.clients.caption);
    byBucket.show(view.buckets.columns, view.buckets.rows, view.buckets.foot, view.buckets.caption);
    byClient.element.hidden = byBucket.element.hidden = false;
  }
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  rows.add();
  host.append(
    row([field(T("asOf"), inputs.arrete), field(T("step"), inputs.pas), field(T("currency"), inputs.devise)]),
    el("h2", null, T("provisions")),
    row(rateFields),
    rows.element,
    el("div", { class: "row tight" }, [button(T("addRow"), () => { rows.add(); render(); })]),
    result,
    byClient.element,
    byBucket.element,
    exportBar(engine, () => current?.description, { base: "balance-agee-clients" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
