// letter-cancel: a cancellation letter whose effective date is computed from
// the notice period the user types (none is proposed). The form's state goes
// to the paperwork engine, which writes the letter; the page shows the
// effective date, its reasoning and what is still missing.
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import {
  area, checkbox, countrySelect, dateInput, docPanel, legalValuesNote, liveRoot, numInput, numOf, prefillFromProfile,
  privacyNote, section, select, text, val,
  nameFields,
} from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "country": "Pays",
  "kind": "Type de contrat",
  "kind_abonnement": "Abonnement (salle, presse, service en ligne…)",
  "kind_telecom": "Téléphonie, internet ou télévision",
  "kind_assurance": "Assurance ou mutuelle",
  "kind_energie": "Électricité, gaz ou eau",
  "kind_banque": "Compte, carte ou service bancaire",
  "kind_bail": "Logement (congé au bailleur)",
  "kind_prestation": "Contrat de prestation",
  "kind_autre": "Autre contrat",
  "sender": "Vous (expéditeur)",
  "senderName": "Nom et prénom, ou raison sociale",
  "senderAddress": "Adresse",
  "senderContact": "Téléphone ou e-mail",
  "recipient": "Le destinataire",
  "recipientName": "Organisme ou société",
  "recipientService": "Service (facultatif)",
  "recipientAddress": "Adresse postale",
  "contract": "Le contrat",
  "reference": "Numéro de contrat ou de client",
  "subscribed": "Date de souscription (facultative)",
  "sending": "L'envoi",
  "city": "Ville d'envoi",
  "sent": "Date d'envoi",
  "notice": "Le préavis prévu par votre contrat",
  "noticeAmount": "Durée du préavis",
  "noticeUnit": "Unité",
  "unit_none": "Aucun préavis — effet immédiat",
  "unit_days": "jours calendaires",
  "unit_working": "jours ouvrés (lundi à vendredi)",
  "unit_weeks": "semaines",
  "unit_months": "mois",
  "noticeHint": "Lisez-la dans vos conditions générales : elle n'est jamais pré-remplie.",
  "options": "Demandes et mentions",
  "confirm": "Demander une confirmation écrite",
  "stopDebits": "Demander l'arrêt des prélèvements",
  "refund": "Demander le remboursement des sommes versées après la date d'effet",
  "equipment": "Proposer la restitution du matériel",
  "registered": "Envoi en recommandé avec accusé de réception",
  "reason": "Motif (facultatif)",
  "reasonHint": "Un motif n'est pas toujours nécessaire : n'en indiquez un que si votre contrat ou votre situation le demande."
};

const T = tr("letter-cancel", FR);

export const KINDS = ["abonnement", "telecom", "assurance", "energie", "banque", "bail", "prestation", "autre"];
export const UNITS = ["none", "days", "working", "weeks", "months"];

/** The engine's state for the form's fields (inputs by name). */
export function stateOf(f) {
  const notice = numOf(f.noticeAmount);
  const state = {
    country: f.country.value,
    kind: f.kind.value,
    senderName: val(f.senderName),
    senderAddress: val(f.senderAddress),
    senderContact: val(f.senderContact),
    recipientName: val(f.recipientName),
    recipientService: val(f.recipientService),
    recipientAddress: val(f.recipientAddress),
    reference: val(f.reference),
    subscribed: val(f.subscribed),
    city: val(f.city),
    sent: val(f.sent),
    noticeUnit: f.noticeUnit.value,
    noticeAmount: f.noticeUnit.value === "none" ? null : notice.value,
    confirm: f.confirm.on,
    stopDebits: f.stopDebits.on,
    refund: f.refund.on,
    equipment: f.equipment.on,
    registered: f.registered.on,
    reason: val(f.reason),
  };
  if (f.noticeUnit.value !== "none" && notice.invitation) state.invitation = notice.invitation;
  return state;
}

export function buildForm(host, engine, { today = todayISO(), loadProfile } = {}) {
  const f = {
    country: countrySelect(),
    kind: select(KINDS.map((k) => [k, T("kind_" + k)]), "abonnement"),
    senderName: text(),
    senderAddress: area(),
    senderContact: text(),
    recipientName: text(),
    recipientService: text(),
    recipientAddress: area(),
    reference: text(),
    subscribed: dateInput(),
    city: text(),
    sent: dateInput(today),
    noticeAmount: numInput(),
    noticeUnit: select(UNITS.map((u) => [u, T("unit_" + u)]), "months"),
    confirm: checkbox(T("confirm"), true),
    stopDebits: checkbox(T("stopDebits"), true),
    refund: checkbox(T("refund"), false),
    equipment: checkbox(T("equipment"), false),
    registered: checkbox(T("registered"), true),
    reason: area(),
  };
  nameFields(f);
  const panel = docPanel({ engine, tool: "letter-cancel", state: () => stateOf(f) });
  const refresh = () => {
    f.noticeAmount.disabled = f.noticeUnit.value === "none";
    panel.refresh();
  };
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("country"), f.country), field(T("kind"), f.kind)]),
    section(T("sender")),
    row([field(T("senderName"), f.senderName), field(T("senderContact"), f.senderContact)]),
    row([field(T("senderAddress"), f.senderAddress)]),
    section(T("recipient")),
    row([field(T("recipientName"), f.recipientName), field(T("recipientService"), f.recipientService)]),
    row([field(T("recipientAddress"), f.recipientAddress)]),
    section(T("contract")),
    row([field(T("reference"), f.reference), field(T("subscribed"), f.subscribed)]),
    section(T("sending")),
    row([field(T("city"), f.city), field(T("sent"), f.sent)]),
    section(T("notice")),
    legalValuesNote(),
    row([field(T("noticeAmount"), f.noticeAmount, T("noticeHint")), field(T("noticeUnit"), f.noticeUnit)]),
    section(T("options")),
    row([f.confirm.node, f.stopDebits.node, f.refund.node, f.equipment.node, f.registered.node], true),
    row([field(T("reason"), f.reason, T("reasonHint"))]),
  ]);
  liveRoot(form, refresh);
  host.append(form, panel.node);
  refresh();
  const prefilled = prefillFromProfile({ company: f.senderName, address: f.senderAddress, contact: f.senderContact }, loadProfile).then(
    (keys) => {
      if (keys.length) refresh();
      return keys;
    },
  );
  return { fields: f, panel, refresh, prefilled };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
