// balance-ratios: the totals of a balance sheet, its balance gap shown before
// anything else, the structure (working capital, need, net cash, net debt,
// capital employed) and sixteen ratios, each with its formula and a
// definition. A ratio whose denominator is 0 reads "—". The finance engine
// computes; this module reads the fields and formats.
import { LOCALE, el, fill, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, exportBar, financeEngine, formats, keyValues, liveTable, note } from "/tools/_finance?v=1";
import { numberInputs, orDash, readValues } from "/tools/_company?v=1";

export const FR = /* libellés */ {
  "sectionAssets": "Actif",
  "sectionLiabilities": "Passif",
  "sectionIncome": "Compte de résultat",
  "immobilisations": "Actif immobilisé net (€)",
  "stocks": "Stocks (€)",
  "clients": "Créances clients (€)",
  "autresCreances": "Autres créances (€)",
  "disponibilites": "Disponibilités (€)",
  "capitauxPropres": "Capitaux propres (€)",
  "provisions": "Provisions (€)",
  "dettesLongTerme": "Dettes financières à plus d'un an (€)",
  "dettesCourtTerme": "Dettes financières à moins d'un an (€)",
  "fournisseurs": "Dettes fournisseurs (€)",
  "fiscalSocial": "Dettes fiscales et sociales (€)",
  "autresDettes": "Autres dettes (€)",
  "ca": "Chiffre d'affaires HT (€)",
  "ebe": "Excédent brut d'exploitation (€)",
  "resultatExploitation": "Résultat d'exploitation (€)",
  "resultatNet": "Résultat net (€)",
  "fraisFinanciers": "Charges d'intérêts (€)",
  "coutVentes": "Coût des ventes (achats consommés) (€)",
  "balanced": "Le bilan est équilibré : l'actif et le passif totalisent chacun {total}.",
  "unbalanced": "Le bilan n'est pas équilibré : actif {assets}, passif {liabilities}, écart de {gap}. Les ratios ci-dessous sont calculés sur des totaux qui ne concordent pas : vérifiez d'abord les postes saisis.",
  "figAssets": "Total de l'actif",
  "figLiabilities": "Total du passif",
  "figShortDebt": "Dettes à court terme",
  "figPermanent": "Capitaux permanents",
  "figFrng": "Fonds de roulement",
  "figNeed": "Besoin en fonds de roulement",
  "figNetCash": "Trésorerie nette (fonds de roulement − besoin)",
  "figObserved": "Trésorerie constatée (disponibilités − dettes financières à court terme)",
  "figNetDebt": "Endettement net",
  "figCapitalEmployed": "Capitaux employés",
  "caption": "Ratios",
  "colRatio": "Ratio",
  "colFormula": "Formule",
  "colValue": "Valeur",
  "colDefinition": "Définition",
  "years": "{n} ans",
  "currentRatio": "Liquidité générale",
  "currentRatioFormula": "actif circulant ÷ dettes à court terme",
  "currentRatioDef": "Combien de fois l'actif circulant couvre les dettes exigibles dans l'année.",
  "quickRatio": "Liquidité réduite",
  "quickRatioFormula": "(créances + autres créances + disponibilités) ÷ dettes à court terme",
  "quickRatioDef": "La même couverture sans les stocks, qui doivent d'abord être vendus.",
  "cashRatio": "Liquidité immédiate",
  "cashRatioFormula": "disponibilités ÷ dettes à court terme",
  "cashRatioDef": "La part des dettes à court terme que la trésorerie disponible couvre aujourd'hui.",
  "equityRatio": "Autonomie financière",
  "equityRatioFormula": "capitaux propres ÷ total de l'actif",
  "equityRatioDef": "La part de l'actif financée par les associés.",
  "gearing": "Endettement net sur capitaux propres",
  "gearingFormula": "endettement net ÷ capitaux propres",
  "gearingDef": "Les dettes financières, trésorerie déduite, rapportées aux capitaux propres.",
  "solvency": "Solvabilité générale",
  "solvencyFormula": "total de l'actif ÷ total des dettes",
  "solvencyDef": "Combien de fois l'actif couvre l'ensemble des dettes.",
  "fixedAssetCover": "Couverture des emplois stables",
  "fixedAssetCoverFormula": "capitaux permanents ÷ actif immobilisé net",
  "fixedAssetCoverDef": "La part des immobilisations financée par des ressources durables.",
  "repaymentCapacity": "Capacité de remboursement",
  "repaymentCapacityFormula": "endettement net ÷ excédent brut d'exploitation",
  "repaymentCapacityDef": "Le nombre d'années d'excédent brut d'exploitation qu'il faudrait pour rembourser l'endettement net.",
  "interestCover": "Couverture des frais financiers",
  "interestCoverFormula": "résultat d'exploitation ÷ charges d'intérêts",
  "interestCoverDef": "Combien de fois le résultat d'exploitation couvre les intérêts.",
  "operatingMargin": "Taux de marge d'exploitation",
  "operatingMarginFormula": "résultat d'exploitation ÷ chiffre d'affaires",
  "operatingMarginDef": "La part du chiffre d'affaires qui reste en résultat d'exploitation.",
  "ebitdaMargin": "Taux de marge brute d'exploitation",
  "ebitdaMarginFormula": "excédent brut d'exploitation ÷ chiffre d'affaires",
  "ebitdaMarginDef": "La part du chiffre d'affaires qui reste en excédent brut d'exploitation, avant amortissements.",
  "returnOnEquity": "Rentabilité des capitaux propres",
  "returnOnEquityFormula": "résultat net ÷ capitaux propres",
  "returnOnEquityDef": "Le résultat net rapporté aux capitaux apportés et laissés par les associés.",
  "returnOnCapital": "Rentabilité des capitaux investis",
  "returnOnCapitalFormula": "résultat d'exploitation ÷ capitaux employés",
  "returnOnCapitalDef": "Le résultat d'exploitation rapporté aux capitaux propres et dettes financières nettes engagés.",
  "assetTurnover": "Rotation de l'actif",
  "assetTurnoverFormula": "chiffre d'affaires ÷ total de l'actif",
  "assetTurnoverDef": "Le chiffre d'affaires produit par euro d'actif.",
  "stockTurnover": "Rotation des stocks",
  "stockTurnoverFormula": "coût des ventes ÷ stocks",
  "stockTurnoverDef": "Combien de fois le stock est renouvelé dans l'année.",
  "needWeight": "Poids du besoin en fonds de roulement",
  "needWeightFormula": "besoin en fonds de roulement ÷ chiffre d'affaires",
  "needWeightDef": "La part du chiffre d'affaires immobilisée dans le cycle d'exploitation.",
  "undefinedNote": "« — » : le dénominateur du ratio est nul, le ratio n'est pas défini.",
  "exportTitle": "Ratios financiers du bilan"
};

const SECTIONS = [
  ["sectionAssets", ["immobilisations", "stocks", "clients", "autresCreances", "disponibilites"]],
  ["sectionLiabilities", ["capitauxPropres", "provisions", "dettesLongTerme", "dettesCourtTerme", "fournisseurs", "fiscalSocial", "autresDettes"]],
  ["sectionIncome", ["ca", "ebe", "resultatExploitation", "resultatNet", "fraisFinanciers", "coutVentes"]],
];
const NAMES = SECTIONS.flatMap(([, names]) => names);
// Amounts that may be negative: equity, and the results.
const SIGNED = ["capitauxPropres", "ebe", "resultatExploitation", "resultatNet"];

// How each ratio is written: a multiple (×), a percentage, or years.
export const RATIOS = [
  ["currentRatio", "x"], ["quickRatio", "x"], ["cashRatio", "x"], ["equityRatio", "%"], ["gearing", "x"], ["solvency", "x"],
  ["fixedAssetCover", "x"], ["repaymentCapacity", "years"], ["interestCover", "x"], ["operatingMargin", "%"], ["ebitdaMargin", "%"],
  ["returnOnEquity", "%"], ["returnOnCapital", "%"], ["assetTurnover", "x"], ["stockTurnover", "x"], ["needWeight", "%"],
];

export const DEFAULTS = {
  immobilisations: 500000, stocks: 100000, clients: 200000, autresCreances: 50000, disponibilites: 150000,
  capitauxPropres: 400000, provisions: 50000, dettesLongTerme: 250000, dettesCourtTerme: 50000, fournisseurs: 180000, fiscalSocial: 60000, autresDettes: 10000,
  ca: 2000000, ebe: 200000, resultatExploitation: 120000, resultatNet: 60000, fraisFinanciers: 15000, coutVentes: 900000,
};

/** The engine's request for the fields' text (an empty field is 0): { demande } or { invite }. */
export function lire(saisie, T, locale = LOCALE) {
  const read = readValues(saisie, NAMES, T, { optional: NAMES, positive: NAMES.filter((name) => !SIGNED.includes(name)), locale });
  return read.invite ? read : { demande: read.valeurs };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_balance_ratios", demande);

/** The texts of the result: the balance check, the structure and the ratio table (screen and export). */
export function presenter(r, T, format) {
  const m = (value) => orDash(value, (v) => format.money(v));
  const write = { x: (v) => format.nf(v, 2) + " ×", "%": (v) => format.pct(v, 1), years: (v) => fill(T("years"), { n: format.nf(v, 1) }) };
  const balanced = r.ecart === 0;
  const check = balanced
    ? fill(T("balanced"), { total: m(r.actif) })
    : fill(T("unbalanced"), { assets: m(r.actif), liabilities: m(r.passif), gap: m(r.ecart) });
  const structure = [
    [T("figAssets"), m(r.actif)],
    [T("figLiabilities"), m(r.passif)],
    [T("figShortDebt"), m(r.dettesCT)],
    [T("figPermanent"), m(r.capitauxPermanents)],
    [T("figFrng"), m(r.frng)],
    [T("figNeed"), m(r.bfr)],
    [T("figNetCash"), m(r.tresorerieNette)],
    [T("figObserved"), m(r.tresorerieConstatee)],
    [T("figNetDebt"), m(r.endettementNet)],
    [T("figCapitalEmployed"), m(r.capitauxEmployes)],
  ];
  const columns = [{ label: T("colRatio"), w: 1.6 }, { label: T("colFormula"), w: 2.2 }, { label: T("colValue"), align: "n", w: 0.8, hi: true }, { label: T("colDefinition"), w: 3 }];
  const rows = RATIOS.map(([code, unit]) => [T(code), T(code + "Formula"), orDash(r.ratios[code], write[unit]), T(code + "Def")]);
  return {
    balanced,
    check,
    structure,
    columns,
    rows,
    description: { title: T("exportTitle"), subtitle: check, meta: structure, columns, rows, landscape: true, notes: [T("undefinedNote")] },
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("balance-ratios", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = numberInputs(DEFAULTS, format);
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const ratios = liveTable();
  let current = null;
  const render = () => {
    const read = lire(Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])), T);
    current = null;
    if (read.invite) {
      ratios.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    }
    const view = presenter(calculer(engine, read.demande), T, format);
    current = view;
    replace(result, el("p", { class: view.balanced ? "result-lead" : "warning", "data-code": view.balanced ? "balanced" : "unbalanced" }, view.check), keyValues(view.structure));
    ratios.show(view.columns, view.rows, null, T("caption"));
    ratios.element.hidden = false;
  };
  for (const input of Object.values(inputs)) input.addEventListener("input", render);
  host.append(
    ...SECTIONS.flatMap(([title, names]) => [el("h3", null, T(title)), row(names.map((name) => field(T(name), inputs[name])))]),
    result,
    ratios.element,
    note(T("undefinedNote")),
    exportBar(engine, () => current?.description, { base: "ratios-financiers" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
