// attest-housing: a certificate of accommodation by the host for the person
// hosted. The documents usually joined are presented as usual (the receiving
// body says which it asks for), never as required, and no validity period is asserted.
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import { area, checkbox, countrySelect, dateInput, docPanel, liveRoot, nameFields, privacyNote, section, text, val } from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays",
  "fHost": "L'hébergeant (vous)",
  "fGuest": "La personne hébergée",
  "fName": "Nom et prénom",
  "fBirth": "Date de naissance",
  "fBirthPlace": "Lieu de naissance",
  "fId": "Numéro de pièce d'identité (facultatif)",
  "fAddress": "Adresse du logement",
  "fSince": "Hébergée depuis le (facultatif)",
  "fRelation": "Lien avec la personne (facultatif)",
  "fFree": "Hébergement à titre gratuit",
  "fAwareness": "Ajouter la phrase sur les fausses déclarations",
  "fUsual": "Rappeler les pièces habituellement jointes",
  "fCity": "Ville de signature",
  "fDate": "Date de signature"
};

const T = tr("attest-housing", FR);
const TEXTS = ["hostName", "hostBirth", "hostBirthPlace", "hostId", "hostAddress", "guestName", "guestBirth", "guestBirthPlace", "guestId",
  "since", "relation", "city", "date"];

export function stateOf(f) {
  const state = { country: f.country.value, free: f.free.on, awareness: f.awareness.on, usual: f.usual.on };
  for (const key of TEXTS) state[key] = val(f[key]);
  return state;
}

export function buildForm(host, engine, { today = todayISO() } = {}) {
  const f = nameFields({
    country: countrySelect(),
    hostName: text(), hostBirth: dateInput(), hostBirthPlace: text(), hostId: text(), hostAddress: area(),
    guestName: text(), guestBirth: dateInput(), guestBirthPlace: text(), guestId: text(),
    since: dateInput(), relation: text(),
    free: checkbox(T("fFree"), true),
    awareness: checkbox(T("fAwareness"), true),
    usual: checkbox(T("fUsual"), false),
    city: text(), date: dateInput(today),
  });
  const panel = docPanel({ engine, tool: "attest-housing", state: () => stateOf(f) });
  const person = (prefix) => [
    row([field(T("fName"), f[prefix + "Name"]), field(T("fId"), f[prefix + "Id"])]),
    row([field(T("fBirth"), f[prefix + "Birth"]), field(T("fBirthPlace"), f[prefix + "BirthPlace"])]),
  ];
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country)]),
    section(T("fHost")),
    ...person("host"),
    row([field(T("fAddress"), f.hostAddress)]),
    section(T("fGuest")),
    ...person("guest"),
    row([field(T("fSince"), f.since), field(T("fRelation"), f.relation)]),
    row([f.free.node, f.awareness.node, f.usual.node], true),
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
