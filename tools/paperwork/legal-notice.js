// legal-notice: the legal notice and the privacy policy of a website, from
// one form. The supervisory authority is named by country; the purposes of
// processing, their legal bases and retention periods are typed (none is proposed).
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine } from "/tools/_admin?v=1";
import {
  area, checkbox, countrySelect, docPanel, legalValuesNote, liveRoot, nameFields, prefillFromProfile, privacyNote, repeater, section, text,
  val,
} from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays",
  "fSite": "Le site",
  "fSiteName": "Nom du site",
  "fSiteUrl": "Adresse du site",
  "fPublisherSection": "L'éditeur",
  "fPublisher": "Nom ou raison sociale",
  "fAddress": "Adresse",
  "fContact": "E-mail de contact",
  "fPhone": "Téléphone (facultatif)",
  "fLegalId": "Identifiant légal (facultatif)",
  "fVat": "Numéro de TVA (facultatif)",
  "fDirector": "Directeur de la publication (facultatif)",
  "fHostSection": "L'hébergeur",
  "fHostName": "Nom de l'hébergeur",
  "fHostAddress": "Adresse de l'hébergeur",
  "fPurposes": "Les traitements de données",
  "fPurposesWhat": "Les bases légales et les durées de conservation",
  "fPurpose": "Finalité",
  "fData": "Données",
  "fBasis": "Base légale",
  "fRetention": "Durée de conservation",
  "fAddPurpose": "Ajouter une finalité",
  "fRightsContact": "Adresse pour exercer ses droits (sinon l'e-mail de contact)",
  "fCookies": "Le site dépose des cookies",
  "fCookiesDetail": "Cookies déposés, finalité et refus"
};

const T = tr("legal-notice", FR);

export function stateOf(f, purposes) {
  const state = { country: f.country.value, cookies: f.cookies.on };
  for (const key of ["siteName", "siteUrl", "publisher", "address", "contact", "phone", "legalId", "vat", "director", "hostName", "hostAddress",
    "rightsContact", "cookiesDetail"]) state[key] = val(f[key]);
  state.purposes = purposes.values();
  return state;
}

export function buildForm(host, engine, { loadProfile } = {}) {
  const f = nameFields({
    country: countrySelect(),
    siteName: text(), siteUrl: text(), publisher: text(), address: area(), contact: text(), phone: text(), legalId: text(), vat: text(),
    director: text(), hostName: text(), hostAddress: area(), rightsContact: text(),
    cookies: checkbox(T("fCookies"), false), cookiesDetail: area(),
  });
  let panel;
  const refresh = () => {
    f.cookiesDetail.disabled = !f.cookies.on;
    panel.refresh();
  };
  const purposes = repeater({
    cols: [
      { key: "purpose", label: T("fPurpose"), w: 1.6 },
      { key: "data", label: T("fData"), w: 1.4 },
      { key: "basis", label: T("fBasis"), w: 1.2 },
      { key: "retention", label: T("fRetention"), w: 1.2 },
    ],
    start: 1,
    max: 40,
    addLabel: T("fAddPurpose"),
    onChange: refresh,
  });
  panel = docPanel({ engine, tool: "legal-notice", state: () => stateOf(f, purposes) });
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country)]),
    section(T("fSite")),
    row([field(T("fSiteName"), f.siteName), field(T("fSiteUrl"), f.siteUrl)]),
    section(T("fPublisherSection")),
    row([field(T("fPublisher"), f.publisher), field(T("fContact"), f.contact), field(T("fPhone"), f.phone)]),
    row([field(T("fAddress"), f.address)]),
    row([field(T("fLegalId"), f.legalId), field(T("fVat"), f.vat), field(T("fDirector"), f.director)]),
    section(T("fHostSection")),
    row([field(T("fHostName"), f.hostName), field(T("fHostAddress"), f.hostAddress)]),
    section(T("fPurposes")),
    legalValuesNote(T("fPurposesWhat")),
    purposes.node,
    row([field(T("fRightsContact"), f.rightsContact)]),
    row([f.cookies.node], true),
    row([field(T("fCookiesDetail"), f.cookiesDetail)]),
  ]);
  liveRoot(form, refresh);
  host.append(form, panel.node);
  refresh();
  const prefilled = prefillFromProfile(
    { company: f.publisher, address: f.address, contact: f.contact, legalId: f.legalId, phone: f.phone, vat: f.vat },
    loadProfile,
  ).then((keys) => {
    if (keys.length) refresh();
    return keys;
  });
  return { fields: f, purposes, panel, prefilled };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
