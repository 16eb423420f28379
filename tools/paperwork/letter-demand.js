// letter-demand: a formal reminder or formal notice to pay, with the table of
// unpaid invoices. The amounts are read as the page writes numbers; the
// engine sums them to the cent, counts the days late to today and writes the
// letter; the payment period is typed (15 days unless changed), never a legal figure.
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import {
  area, checkbox, countrySelect, dateInput, docPanel, liveRoot, numInput, numOf, prefillFromProfile, privacyNote, repeater,
  section, select, text, val,
  nameFields,
} from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "country": "Pays",
  "tone": "Ton du courrier",
  "tone_relance": "Relance ferme — premier rappel formel",
  "tone_demeure": "Mise en demeure — dernier rappel avant action",
  "sender": "Vous (créancier)",
  "senderName": "Nom ou raison sociale",
  "senderAddress": "Adresse",
  "senderLegalId": "Identifiants (facultatif)",
  "senderContact": "Téléphone ou e-mail",
  "debtor": "Le débiteur",
  "debtorName": "Nom ou raison sociale",
  "debtorAddress": "Adresse",
  "invoices": "Les factures impayées",
  "invoiceNumber": "Numéro",
  "invoiceIssued": "Émise le",
  "invoiceDue": "Échéance",
  "invoiceAmount": "Montant dû",
  "addInvoice": "Ajouter une facture",
  "contract": "Contrat ou commande concernés (facultatif)",
  "penaltiesOn": "Ajouter des pénalités de retard dont je connais le montant ou le taux",
  "penalties": "Montant des pénalités",
  "penaltiesBasis": "Base de calcul (facultative)",
  "reminders": "Des relances ont déjà été faites",
  "remindersDetail": "Lesquelles (facultatif)",
  "sending": "L'envoi",
  "city": "Ville d'envoi",
  "sent": "Date d'envoi",
  "registered": "Envoi en recommandé avec accusé de réception",
  "period": "Délai de règlement accordé (jours)",
  "payment": "Modalités de règlement (IBAN, adresse…)",
  "freeText": "Texte libre (facultatif)"
};

const T = tr("letter-demand", FR);

export function stateOf(f, invoices) {
  let invitation;
  const read = (input) => {
    const reading = numOf(input);
    invitation ??= reading.invitation;
    return reading.value;
  };
  const state = {
    country: f.country.value,
    tone: f.tone.value,
    senderName: val(f.senderName),
    senderAddress: val(f.senderAddress),
    senderLegalId: val(f.senderLegalId),
    senderContact: val(f.senderContact),
    debtorName: val(f.debtorName),
    debtorAddress: val(f.debtorAddress),
    contract: val(f.contract),
    invoices: invoices.rows().map((r) => ({ number: val(r.number), issued: val(r.issued), due: val(r.due), amount: read(r.amount) })),
    penaltiesOn: f.penaltiesOn.on,
    penalties: f.penaltiesOn.on ? read(f.penalties) : null,
    penaltiesBasis: val(f.penaltiesBasis),
    reminders: f.reminders.on,
    remindersDetail: val(f.remindersDetail),
    city: val(f.city),
    sent: val(f.sent),
    registered: f.registered.on,
    period: read(f.period),
    payment: val(f.payment),
    freeText: val(f.freeText),
  };
  if (invitation) state.invitation = invitation;
  return state;
}

export function buildForm(host, engine, { today = todayISO(), loadProfile } = {}) {
  const f = {
    country: countrySelect(),
    tone: select([["demeure", T("tone_demeure")], ["relance", T("tone_relance")]], "demeure"),
    senderName: text(),
    senderAddress: area(),
    senderLegalId: text(),
    senderContact: text(),
    debtorName: text(),
    debtorAddress: area(),
    contract: text(),
    penaltiesOn: checkbox(T("penaltiesOn"), false),
    penalties: numInput(),
    penaltiesBasis: text(),
    reminders: checkbox(T("reminders"), false),
    remindersDetail: text(),
    city: text(),
    sent: dateInput(today),
    registered: checkbox(T("registered"), true),
    period: numInput({ value: "15" }),
    payment: area(),
    freeText: area(),
  };
  nameFields(f);
  let panel;
  const refresh = () => {
    f.penalties.disabled = !f.penaltiesOn.on;
    f.penaltiesBasis.disabled = !f.penaltiesOn.on;
    f.remindersDetail.disabled = !f.reminders.on;
    panel.refresh();
  };
  const invoices = repeater({
    cols: [
      { key: "number", label: T("invoiceNumber") },
      { key: "issued", label: T("invoiceIssued"), type: "date" },
      { key: "due", label: T("invoiceDue"), type: "date" },
      { key: "amount", label: T("invoiceAmount"), type: "number" },
    ],
    start: 1,
    max: 40,
    addLabel: T("addInvoice"),
    onChange: () => refresh(),
  });
  panel = docPanel({ engine, tool: "letter-demand", state: () => stateOf(f, invoices) });
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("country"), f.country), field(T("tone"), f.tone)]),
    section(T("sender")),
    row([field(T("senderName"), f.senderName), field(T("senderContact"), f.senderContact)]),
    row([field(T("senderAddress"), f.senderAddress), field(T("senderLegalId"), f.senderLegalId)]),
    section(T("debtor")),
    row([field(T("debtorName"), f.debtorName), field(T("debtorAddress"), f.debtorAddress)]),
    section(T("invoices")),
    invoices.node,
    row([field(T("contract"), f.contract)]),
    row([f.penaltiesOn.node], true),
    row([field(T("penalties"), f.penalties), field(T("penaltiesBasis"), f.penaltiesBasis)]),
    row([f.reminders.node], true),
    row([field(T("remindersDetail"), f.remindersDetail)]),
    section(T("sending")),
    row([field(T("city"), f.city), field(T("sent"), f.sent), field(T("period"), f.period)]),
    row([f.registered.node], true),
    row([field(T("payment"), f.payment), field(T("freeText"), f.freeText)]),
  ]);
  liveRoot(form, refresh);
  host.append(form, panel.node);
  refresh();
  const prefilled = prefillFromProfile(
    { company: f.senderName, address: f.senderAddress, contact: f.senderContact, legalId: f.senderLegalId },
    loadProfile,
  ).then((keys) => {
    if (keys.length) refresh();
    return keys;
  });
  return { fields: f, invoices, panel, refresh, prefilled };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
