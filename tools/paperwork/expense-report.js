// expense-report: expense lines (date, category, label, amount, VAT) summed
// to the cent with totals by category, trips at a mileage rate the user types
// (none is proposed), the grand total and the balance after an advance.
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine } from "/tools/_admin?v=1";
import {
  countrySelect, docPanel, legalValuesNote, liveRoot, nameFields, numInput, numOf, prefillFromProfile, privacyNote, repeater,
  section, text, val,
} from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays",
  "fPerson": "Bénéficiaire",
  "fEmployer": "Employeur ou client",
  "fEmployerAddress": "Adresse de l'employeur ou du client",
  "fPeriod": "Période (par exemple janvier 2026)",
  "fExpenses": "Les dépenses",
  "fDate": "Date",
  "fCategory": "Catégorie",
  "fCategory_transport": "Transport",
  "fCategory_repas": "Repas",
  "fCategory_hebergement": "Hébergement",
  "fCategory_fournitures": "Fournitures",
  "fCategory_autre": "Autre",
  "fLabel": "Libellé",
  "fAmount": "Montant TTC",
  "fVat": "Dont TVA",
  "fAddExpense": "Ajouter une dépense",
  "fTrips": "Les trajets",
  "fRoute": "Trajet",
  "fReason": "Motif",
  "fKm": "Kilomètres",
  "fAddTrip": "Ajouter un trajet",
  "fRate": "Barème kilométrique (par km)",
  "fRateWhat": "Les barèmes kilométriques",
  "fAdvance": "Avance reçue (facultatif)"
};

const T = tr("expense-report", FR);
const CATEGORIES = ["transport", "repas", "hebergement", "fournitures", "autre"];

export function stateOf(f, expenses, trips) {
  let invitation;
  const read = (input) => {
    const reading = numOf(input);
    invitation ??= reading.invitation;
    return reading.value;
  };
  const state = {
    country: f.country.value,
    person: val(f.person),
    employer: val(f.employer),
    employerAddress: val(f.employerAddress),
    period: val(f.period),
    rate: read(f.rate),
    advance: read(f.advance),
    expenses: expenses.rows().map((r) => ({ date: val(r.date), category: r.category.value, label: val(r.label), amount: read(r.amount), vat: read(r.vat) })),
    trips: trips.rows().map((r) => ({ date: val(r.date), route: val(r.route), reason: val(r.reason), km: read(r.km) })),
  };
  if (invitation) state.invitation = invitation;
  return state;
}

export function buildForm(host, engine, { loadProfile } = {}) {
  const f = nameFields({
    country: countrySelect(),
    person: text(),
    employer: text(),
    employerAddress: text(),
    period: text(),
    rate: numInput(),
    advance: numInput(),
  });
  let panel;
  const refresh = () => panel.refresh();
  const expenses = repeater({
    cols: [
      { key: "date", label: T("fDate"), type: "date", w: 1.2 },
      { key: "category", label: T("fCategory"), type: "select", options: CATEGORIES.map((c) => [c, T("fCategory_" + c)]), value: "repas", w: 1.2 },
      { key: "label", label: T("fLabel"), w: 2 },
      { key: "amount", label: T("fAmount"), type: "number" },
      { key: "vat", label: T("fVat"), type: "number" },
    ],
    addLabel: T("fAddExpense"),
    onChange: refresh,
  });
  const trips = repeater({
    cols: [
      { key: "date", label: T("fDate"), type: "date", w: 1.2 },
      { key: "route", label: T("fRoute"), w: 2 },
      { key: "reason", label: T("fReason"), w: 1.6 },
      { key: "km", label: T("fKm"), type: "number" },
    ],
    start: 1,
    addLabel: T("fAddTrip"),
    onChange: refresh,
  });
  panel = docPanel({ engine, tool: "expense-report", state: () => stateOf(f, expenses, trips) });
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country), field(T("fPeriod"), f.period)]),
    row([field(T("fPerson"), f.person), field(T("fEmployer"), f.employer), field(T("fEmployerAddress"), f.employerAddress)]),
    section(T("fExpenses")),
    expenses.node,
    section(T("fTrips")),
    legalValuesNote(T("fRateWhat")),
    trips.node,
    row([field(T("fRate"), f.rate), field(T("fAdvance"), f.advance)]),
  ]);
  liveRoot(form, refresh);
  host.append(form, panel.node);
  refresh();
  const prefilled = prefillFromProfile({ company: f.employer, address: f.employerAddress }, loadProfile).then((keys) => {
    if (keys.length) refresh();
    return keys;
  });
  return { fields: f, expenses, trips, panel, prefilled };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
