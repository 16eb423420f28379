// service-contract: a service contract with numbered articles from the
// clauses chosen and its price (flat fee, amount × days or hours, or on
// quotation), VAT, total and deposit computed by the engine; the payment
// term, termination notice and confidentiality duration are typed, and listed
// as missing while they are not above zero.
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import {
  area, checkbox, countrySelect, dateInput, docPanel, legalValuesNote, liveRoot, nameFields, numInput, numOf, prefillFromProfile,
  privacyNote, section, select, text, val,
} from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays (droit applicable)",
  "fProvider": "Le prestataire",
  "fClient": "Le client",
  "fName": "Nom ou raison sociale",
  "fLegalId": "Identifiant légal (facultatif)",
  "fAddress": "Adresse",
  "fObject": "La prestation",
  "fDescription": "Description de la prestation",
  "fStart": "Début (facultatif)",
  "fEnd": "Fin (facultatif)",
  "fPrice": "Le prix",
  "fPriceMode": "Mode de prix",
  "fPriceMode_forfait": "Forfait",
  "fPriceMode_unites": "Prix unitaire × quantité",
  "fPriceMode_devis": "Sur devis",
  "fFlat": "Prix forfaitaire HT",
  "fUnitPrice": "Prix unitaire HT",
  "fQuantity": "Quantité",
  "fUnit": "Unité",
  "fUnit_jour": "jours",
  "fUnit_heure": "heures",
  "fVatRate": "Taux de TVA (%)",
  "fVatExempt": "Sans TVA",
  "fDeposit": "Acompte (% du total, facultatif)",
  "fTerms": "Délais et clauses",
  "fTermsWhat": "Les délais de paiement, de préavis et de confidentialité",
  "fPaymentDays": "Délai de paiement (jours)",
  "fTermination": "Clause de résiliation",
  "fNoticeDays": "Préavis de résiliation (jours)",
  "fConfidentiality": "Clause de confidentialité",
  "fConfidentialityYears": "Confidentialité après la fin (ans)",
  "fIndependence": "Clause d'indépendance",
  "fClauses": "Clauses particulières (facultatif)",
  "fCity": "Ville de signature",
  "fDate": "Date de signature"
};

const T = tr("service-contract", FR);

export function stateOf(f) {
  let invitation;
  const read = (input) => {
    const reading = numOf(input);
    invitation ??= reading.invitation;
    return reading.value;
  };
  const state = {
    country: f.country.value, priceMode: f.priceMode.value, unit: f.unit.value,
    vatExempt: f.vatExempt.on, termination: f.termination.on, confidentiality: f.confidentiality.on, independence: f.independence.on,
  };
  for (const key of ["providerName", "providerLegalId", "providerAddress", "clientName", "clientLegalId", "clientAddress", "description", "start",
    "end", "clauses", "city", "date"]) state[key] = val(f[key]);
  for (const key of ["price", "unitPrice", "quantity", "vatRate", "depositPercent", "paymentDays", "noticeDays", "confidentialityYears"])
    state[key] = read(f[key]);
  if (invitation) state.invitation = invitation;
  return state;
}

export function buildForm(host, engine, { today = todayISO(), loadProfile } = {}) {
  const f = nameFields({
    country: countrySelect(),
    providerName: text(), providerLegalId: text(), providerAddress: area(),
    clientName: text(), clientLegalId: text(), clientAddress: area(),
    description: area(), start: dateInput(), end: dateInput(),
    priceMode: select(["forfait", "unites", "devis"].map((m) => [m, T("fPriceMode_" + m)]), "forfait"),
    price: numInput(), unitPrice: numInput(), quantity: numInput(),
    unit: select(["jour", "heure"].map((u) => [u, T("fUnit_" + u)]), "jour"),
    vatRate: numInput(), vatExempt: checkbox(T("fVatExempt"), false), depositPercent: numInput(),
    paymentDays: numInput(), termination: checkbox(T("fTermination"), true), noticeDays: numInput(),
    confidentiality: checkbox(T("fConfidentiality"), true), confidentialityYears: numInput(),
    independence: checkbox(T("fIndependence"), true), clauses: area(), city: text(), date: dateInput(today),
  });
  const panel = docPanel({ engine, tool: "service-contract", state: () => stateOf(f) });
  const flatRow = row([field(T("fFlat"), f.price)]);
  const unitRow = row([field(T("fUnitPrice"), f.unitPrice), field(T("fQuantity"), f.quantity), field(T("fUnit"), f.unit)]);
  const refresh = () => {
    // The style object, not `hidden`: the row's display of the style sheet would win over the attribute.
    flatRow.style.display = f.priceMode.value === "forfait" ? "" : "none";
    unitRow.style.display = f.priceMode.value === "unites" ? "" : "none";
    f.vatRate.disabled = f.vatExempt.on;
    f.noticeDays.disabled = !f.termination.on;
    f.confidentialityYears.disabled = !f.confidentiality.on;
    panel.refresh();
  };
  const party = (prefix) => [
    row([field(T("fName"), f[prefix + "Name"]), field(T("fLegalId"), f[prefix + "LegalId"])]),
    row([field(T("fAddress"), f[prefix + "Address"])]),
  ];
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country)]),
    section(T("fProvider")), ...party("provider"),
    section(T("fClient")), ...party("client"),
    section(T("fObject")),
    row([field(T("fDescription"), f.description)]),
    row([field(T("fStart"), f.start), field(T("fEnd"), f.end)]),
    section(T("fPrice")),
    row([field(T("fPriceMode"), f.priceMode)]),
    flatRow, unitRow,
    row([field(T("fVatRate"), f.vatRate), field(T("fDeposit"), f.depositPercent)]),
    row([f.vatExempt.node], true),
    section(T("fTerms")),
    legalValuesNote(T("fTermsWhat")),
    row([field(T("fPaymentDays"), f.paymentDays), field(T("fNoticeDays"), f.noticeDays), field(T("fConfidentialityYears"), f.confidentialityYears)]),
    row([f.termination.node, f.confidentiality.node, f.independence.node], true),
    row([field(T("fClauses"), f.clauses)]),
    row([field(T("fCity"), f.city), field(T("fDate"), f.date)]),
  ]);
  liveRoot(form, refresh);
  host.append(form, panel.node);
  refresh();
  const prefilled = prefillFromProfile({ company: f.providerName, address: f.providerAddress, legalId: f.providerLegalId }, loadProfile).then((keys) => {
    if (keys.length) refresh();
    return keys;
  });
  return { fields: f, panel, prefilled };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
