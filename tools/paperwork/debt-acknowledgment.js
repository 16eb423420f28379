// debt-acknowledgment: an acknowledgment of debt with the amount in French
// words and, for monthly repayment, a schedule whose base instalment is the
// amount divided by the count rounded down to the cent, the last one taking
// the rest (so it is the largest, and no balance goes below zero).
import { el, field, root, row, tr } from "/tools/_ui?v=1";
import { adminEngine, todayISO } from "/tools/_admin?v=1";
import {
  area, checkbox, countrySelect, dateInput, docPanel, liveRoot, numInput, numOf, privacyNote, section, select, text, val,
  nameFields,
} from "/tools/_adminui?v=1";

export const FR = /* libellés */ {
  "fCountry": "Pays",
  "fDebtor": "Le débiteur (qui doit la somme)",
  "fCreditor": "Le créancier (qui a prêté)",
  "fName": "Nom et prénom",
  "fBirth": "Date de naissance",
  "fBirthPlace": "Lieu de naissance",
  "fAddress": "Adresse",
  "fId": "Pièce d'identité (type et numéro)",
  "fLoan": "Le prêt",
  "fAmount": "Montant prêté",
  "fLoanDate": "Date du prêt",
  "fMethod": "Remis",
  "fMethod_virement": "par virement bancaire",
  "fMethod_cheque": "par chèque",
  "fMethod_especes": "en espèces",
  "fMethod_none": "— ne pas préciser —",
  "fPurpose": "Objet du prêt (facultatif)",
  "fRepayment": "Remboursement",
  "fRepayment_mensuel": "En mensualités",
  "fRepayment_unique": "En une fois, à une date",
  "fRepayment_libre": "Modalités libres",
  "fCount": "Nombre de mensualités (1 à 600)",
  "fFirstDue": "Date de la première mensualité",
  "fSingleDate": "Date du remboursement",
  "fTerms": "Modalités convenues",
  "fInterestOn": "Un intérêt a été convenu par écrit",
  "fRate": "Taux convenu (%)",
  "fRateBasis": "Base (annuel, mensuel…)",
  "fEarly": "Remboursement anticipé possible",
  "fAcceleration": "Clause de déchéance du terme",
  "fClauses": "Clauses libres (facultatif)",
  "fSigning": "La signature",
  "fCity": "Ville de signature",
  "fSignDate": "Date de signature",
  "fHandwritten": "Rappeler la mention manuscrite"
};

const T = tr("debt-acknowledgment", FR);
const PARTY_FIELDS = ["Name", "Birth", "BirthPlace", "Address", "Id"];

export function stateOf(f) {
  let invitation;
  const read = (input) => {
    const reading = numOf(input);
    invitation ??= reading.invitation;
    return reading.value;
  };
  const state = { country: f.country.value, method: f.method.value, repayment: f.repayment.value };
  for (const party of ["debtor", "creditor"]) for (const key of PARTY_FIELDS) state[party + key] = val(f[party + key]);
  Object.assign(state, {
    amount: read(f.amount),
    loanDate: val(f.loanDate),
    purpose: val(f.purpose),
    count: f.repayment.value === "mensuel" ? read(f.count) : null,
    firstDue: val(f.firstDue),
    singleDate: val(f.singleDate),
    terms: val(f.terms),
    interestOn: f.interestOn.on,
    rate: f.interestOn.on ? read(f.rate) : null,
    rateBasis: val(f.rateBasis),
    early: f.early.on,
    acceleration: f.acceleration.on,
    clauses: val(f.clauses),
    city: val(f.city),
    signDate: val(f.signDate),
    handwritten: f.handwritten.on,
  });
  if (invitation) state.invitation = invitation;
  return state;
}

export function buildForm(host, engine, { today = todayISO() } = {}) {
  const f = {
    country: countrySelect(),
    amount: numInput(),
    loanDate: dateInput(today),
    method: select(["none", "virement", "cheque", "especes"].map((m) => [m, T("fMethod_" + m)]), "none"),
    purpose: text(),
    repayment: select(["mensuel", "unique", "libre"].map((m) => [m, T("fRepayment_" + m)]), "mensuel"),
    count: numInput({ value: "12" }),
    firstDue: dateInput(),
    singleDate: dateInput(),
    terms: area(),
    interestOn: checkbox(T("fInterestOn"), false),
    rate: numInput(),
    rateBasis: text(),
    early: checkbox(T("fEarly"), true),
    acceleration: checkbox(T("fAcceleration"), false),
    clauses: area(),
    city: text(),
    signDate: dateInput(today),
    handwritten: checkbox(T("fHandwritten"), true),
  };
  for (const party of ["debtor", "creditor"]) {
    for (const key of PARTY_FIELDS) f[party + key] = key === "Birth" ? dateInput() : key === "Address" ? area() : text();
  }
  nameFields(f);
  const panel = docPanel({ engine, tool: "debt-acknowledgment", state: () => stateOf(f) });
  const modeRows = {
    mensuel: row([field(T("fCount"), f.count), field(T("fFirstDue"), f.firstDue)]),
    unique: row([field(T("fSingleDate"), f.singleDate)]),
    libre: row([field(T("fTerms"), f.terms)]),
  };
  const refresh = () => {
    // The style object, not `hidden`: the row's display of the style sheet would win over the attribute.
    for (const [mode, node] of Object.entries(modeRows)) node.style.display = f.repayment.value === mode ? "" : "none";
    f.rate.disabled = !f.interestOn.on;
    f.rateBasis.disabled = !f.interestOn.on;
    panel.refresh();
  };
  const party = (prefix, title) => [
    section(T(title)),
    row([field(T("fName"), f[prefix + "Name"]), field(T("fId"), f[prefix + "Id"])]),
    row([field(T("fBirth"), f[prefix + "Birth"]), field(T("fBirthPlace"), f[prefix + "BirthPlace"])]),
    row([field(T("fAddress"), f[prefix + "Address"])]),
  ];
  const form = el("div", { class: "admin-form" }, [
    privacyNote(),
    row([field(T("fCountry"), f.country)]),
    ...party("debtor", "fDebtor"),
    ...party("creditor", "fCreditor"),
    section(T("fLoan")),
    row([field(T("fAmount"), f.amount), field(T("fLoanDate"), f.loanDate), field(T("fMethod"), f.method)]),
    row([field(T("fPurpose"), f.purpose)]),
    section(T("fRepayment")),
    row([field(T("fRepayment"), f.repayment)]),
    modeRows.mensuel,
    modeRows.unique,
    modeRows.libre,
    row([f.interestOn.node], true),
    row([field(T("fRate"), f.rate), field(T("fRateBasis"), f.rateBasis)]),
    row([f.early.node, f.acceleration.node], true),
    row([field(T("fClauses"), f.clauses)]),
    section(T("fSigning")),
    row([field(T("fCity"), f.city), field(T("fSignDate"), f.signDate)]),
    row([f.handwritten.node], true),
  ]);
  liveRoot(form, refresh);
  host.append(form, panel.node);
  refresh();
  return { fields: f, panel, refresh };
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildForm(host, await adminEngine());
}
