// attest-honour: a sworn statement on a subject chosen from a list (each with
// its sentence opener and a reminder of what administrations usually expect)
// or free; the statement itself is always typed by the user. The engine
// writes the document and the review hints (a very short statement, hedging
// words, a missing city or birth date).
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import { area, checkbox, countrySelect, dateInput, docPanel, liveRoot, nameFields, privacyNote, section, select, text, val } from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays",
  "fSubject": "Objet de l'attestation",
  "fSubject_libre": "Sujet libre",
  "fSubject_residence": "Domicile",
  "fSubject_celibat": "Célibat",
  "fSubject_ressources": "Ressources",
  "fSubject_vieCommune": "Vie commune",
  "fSubject_perte": "Perte d'un document",
  "fDeclarant": "Vous (déclarant)",
  "fName": "Nom et prénom",
  "fBirthDate": "Date de naissance",
  "fBirthPlace": "Lieu de naissance",
  "fAddress": "Adresse",
  "fIdNumber": "Numéro de pièce d'identité (facultatif)",
  "fCapacity": "Qualité (facultatif : gérant, parent…)",
  "fBody": "Ce que vous déclarez",
  "fBodyHint": "Écrivez avec vos mots des faits que vous connaissez : l'outil ne rédige pas la déclaration à votre place.",
  "fContext": "Période et destinataire (facultatifs)",
  "fPeriodFrom": "Du",
  "fPeriodTo": "Au",
  "fRecipient": "Destinataire",
  "fPurpose": "Pour servir à",
  "fAwareness": "Ajouter la phrase sur les fausses déclarations",
  "fCity": "Ville de signature",
  "fDate": "Date de signature"
};

const T = tr("attest-honour", FR);
export const SUBJECTS = ["libre", "residence", "celibat", "ressources", "vieCommune", "perte"];

export function stateOf(f) {
  const state = { country: f.country.value, subject: f.subject.value, awareness: f.awareness.on };
  for (const key of ["name", "birthDate", "birthPlace", "address", "idNumber", "capacity", "body", "periodFrom", "periodTo", "recipient", "purpose", "city", "date"])
    state[key] = val(f[key]);
  return state;
}

export function buildForm(host, engine, { today = todayISO() } = {}) {
  const f = nameFields({
    country: countrySelect(),
    subject: select(SUBJECTS.map((s) => [s, T("fSubject_" + s)]), "libre"),
    name: text(),
    birthDate: dateInput(),
    birthPlace: text(),
    address: area(),
    idNumber: text(),
    capacity: text(),
    body: area(),
    periodFrom: dateInput(),
    periodTo: dateInput(),
    recipient: text(),
    purpose: text(),
    awareness: checkbox(T("fAwareness"), true),
    city: text(),
    date: dateInput(today),
  });
  const panel = docPanel({ engine, tool: "attest-honour", state: () => stateOf(f) });
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country), field(T("fSubject"), f.subject)]),
    section(T("fDeclarant")),
    row([field(T("fName"), f.name), field(T("fIdNumber"), f.idNumber)]),
    row([field(T("fBirthDate"), f.birthDate), field(T("fBirthPlace"), f.birthPlace)]),
    row([field(T("fAddress"), f.address), field(T("fCapacity"), f.capacity)]),
    row([field(T("fBody"), f.body, T("fBodyHint"))]),
    section(T("fContext")),
    row([field(T("fPeriodFrom"), f.periodFrom), field(T("fPeriodTo"), f.periodTo)]),
    row([field(T("fRecipient"), f.recipient), field(T("fPurpose"), f.purpose)]),
    row([f.awareness.node], true),
    row([field(T("fCity"), f.city), field(T("fDate"), f.date)]),
  ]);
  liveRoot(form, () => panel.refresh());
  host.append(form, panel.node);
  panel.refresh();
  return { fields: f, panel };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
