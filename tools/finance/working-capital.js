// working-capital: the working-capital need of a balance sheet (operating and
// outside operations), the long-term working capital, the net cash they
// leave and its check against the cash observed, in money and in days of
// revenue. The finance engine computes; this module reads and formats.
import { LOCALE, el, fill, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, exportBar, financeEngine, formats, liveTable, note } from "/tools/_finance?v=1";
import { numberInputs, orDash, readValues } from "/tools/_company?v=1";

export const FR = /* libellés */ {
  "sectionUses": "Actif circulant d'exploitation",
  "sectionSources": "Dettes d'exploitation",
  "sectionOther": "Hors exploitation",
  "sectionStructure": "Structure et trésorerie",
  "stocks": "Stocks et en-cours (€)",
  "clients": "Créances clients (€)",
  "autresCreances": "Autres créances d'exploitation (€)",
  "chargesAvance": "Charges constatées d'avance (€)",
  "fournisseurs": "Dettes fournisseurs (€)",
  "fiscalSocial": "Dettes fiscales et sociales (€)",
  "autresDettes": "Autres dettes d'exploitation (€)",
  "avancesClients": "Avances et acomptes reçus des clients (€)",
  "emploisHorsExploitation": "Créances hors exploitation (€)",
  "ressourcesHorsExploitation": "Dettes hors exploitation (€)",
  "capitauxPermanents": "Capitaux permanents (€)",
  "immobilisations": "Actif immobilisé net (€)",
  "disponibilites": "Disponibilités (€)",
  "concours": "Concours bancaires courants (€)",
  "ca": "Chiffre d'affaires HT annuel (€)",
  "jours": "Jours de l'année",
  "lead": "Besoin en fonds de roulement : {need}, soit {days} de chiffre d'affaires.",
  "leadNoDays": "Besoin en fonds de roulement : {need}.",
  "daysOf": "{n} jours",
  "sub": "Fonds de roulement : {frng} ; trésorerie nette : {cash}.",
  "identityHolds": "L'identité fonds de roulement − besoin = trésorerie est vérifiée : la trésorerie constatée ({observed}) est égale à la trésorerie nette calculée.",
  "identityGap": "La trésorerie constatée ({observed}) diffère de la trésorerie nette calculée ({cash}) de {gap} : un poste du bilan manque ou est mal classé.",
  "caption": "Du bilan au besoin en fonds de roulement",
  "colItem": "Poste",
  "colAmount": "Montant",
  "colDays": "Jours de CA",
  "rowUses": "Emplois d'exploitation",
  "rowSources": "Ressources d'exploitation",
  "rowOperating": "BFR d'exploitation",
  "rowOther": "BFR hors exploitation",
  "rowNeed": "Besoin en fonds de roulement (BFR)",
  "rowFrng": "Fonds de roulement net global (FRNG)",
  "rowNetCash": "Trésorerie nette (FRNG − BFR)",
  "rowObserved": "Trésorerie constatée (disponibilités − concours)",
  "rowGap": "Écart",
  "rowReceivables": "Créances clients",
  "rowStocks": "Stocks",
  "rowPayables": "Dettes fournisseurs",
  "daysNote": "Les jours sont calculés sur le chiffre d'affaires hors taxes : montant ÷ (CA ÷ jours de l'année).",
  "exportTitle": "Besoin en fonds de roulement"
};

const SECTIONS = [
  ["sectionUses", ["stocks", "clients", "autresCreances", "chargesAvance"]],
  ["sectionSources", ["fournisseurs", "fiscalSocial", "autresDettes", "avancesClients"]],
  ["sectionOther", ["emploisHorsExploitation", "ressourcesHorsExploitation"]],
  ["sectionStructure", ["capitauxPermanents", "immobilisations", "disponibilites", "concours", "ca", "jours"]],
];
const NAMES = SECTIONS.flatMap(([, names]) => names);

export const DEFAULTS = {
  stocks: 80000, clients: 150000, autresCreances: 10000, chargesAvance: 0,
  fournisseurs: 90000, fiscalSocial: 30000, autresDettes: 0, avancesClients: 0,
  emploisHorsExploitation: 0, ressourcesHorsExploitation: 0,
  capitauxPermanents: 350000, immobilisations: 260000, disponibilites: 0, concours: 30000, ca: 1000000, jours: 360,
};

/** The engine's request for the fields' text (an empty field is 0): { demande } or { invite }. */
export function lire(saisie, T, locale = LOCALE) {
  const read = readValues(saisie, NAMES, T, { optional: NAMES.filter((name) => name !== "jours"), positive: NAMES, locale });
  if (read.invite) return read;
  return { demande: { ...read.valeurs, jours: read.valeurs.jours > 0 ? read.valeurs.jours : 360 } };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_working_capital", demande);

/** The texts of the result: the sentences and the table (screen and export). */
export function presenter(r, T, format) {
  const m = (value) => orDash(value, (v) => format.money(v));
  const d = (value) => orDash(value, (v) => format.nf(v, 1));
  const phrase = r.joursBfr === null ? fill(T("leadNoDays"), { need: m(r.bfr) }) : fill(T("lead"), { need: m(r.bfr), days: fill(T("daysOf"), { n: d(r.joursBfr) }) });
  const columns = [{ label: T("colItem"), w: 2.4 }, { label: T("colAmount"), align: "n", w: 1.2 }, { label: T("colDays"), align: "n", w: 0.8 }];
  const rows = [
    [T("rowUses"), m(r.emplois), ""],
    [T("rowSources"), m(r.ressources), ""],
    [T("rowOperating"), m(r.bfrExploitation), d(r.joursBfrExploitation)],
    [T("rowOther"), m(r.bfrHorsExploitation), ""],
    [T("rowNeed"), m(r.bfr), d(r.joursBfr)],
    [T("rowFrng"), m(r.frng), ""],
    [T("rowNetCash"), m(r.tresorerieNette), ""],
    [T("rowObserved"), m(r.tresorerieConstatee), ""],
    [T("rowGap"), m(r.ecart), ""],
    [T("rowReceivables"), "", d(r.joursClients)],
    [T("rowStocks"), "", d(r.joursStocks)],
    [T("rowPayables"), "", d(r.joursFournisseurs)],
  ];
  const identity = r.ecart === 0
    ? { ok: true, text: fill(T("identityHolds"), { observed: m(r.tresorerieConstatee) }) }
    : { ok: false, text: fill(T("identityGap"), { observed: m(r.tresorerieConstatee), cash: m(r.tresorerieNette), gap: m(r.ecart) }) };
  const sub = fill(T("sub"), { frng: m(r.frng), cash: m(r.tresorerieNette) });
  return { phrase, sub, identity, columns, rows, description: { title: T("exportTitle"), subtitle: phrase, columns, rows, notes: [sub, identity.text, T("daysNote")] } };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("working-capital", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = numberInputs(DEFAULTS, format);
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const steps = liveTable();
  let current = null;
  const render = () => {
    const read = lire(Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), T);
    current = null;
    if (read.invite) {
      steps.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    }
    const view = presenter(calculer(engine, read.demande), T, format);
    current = view;
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: "note" }, view.sub), el("p", { class: view.identity.ok ? "note" : "warning" }, view.identity.text));
    steps.show(view.columns, view.rows, null, T("caption"));
    steps.element.hidden = false;
  };
  for (const input of Object.values(inputs)) input.addEventListener("input", render);
  host.append(
    ...SECTIONS.flatMap(([title, names]) => [el("h3", null, T(title)), row(names.map((name) => field(T(name), inputs[name])))]),
    result,
    steps.element,
    note(T("daysNote")),
    exportBar(engine, () => current?.description, { base: "besoin-fonds-de-roulement" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
