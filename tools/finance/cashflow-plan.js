// cashflow-plan: a twelve-month cash-flow plan from an opening balance,
// recurring incomes and expenses, one-off operations, customer and supplier
// delays, VAT paid after each declaration period and a loan. The finance
// engine computes the months and writes the workbook (live formulas with
// their values); this module reads the fields, formats the table and the
// alert, and offers the exports.
import { LOCALE, button, download, el, fill, readNumber, replace, root, row, field, stats, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, checkIn, exportBar, financeEngine, formats, liveTable, monthLabel, monthShort, note, numIn, selectIn } from "/tools/_finance?v=1";
import { orDash, readValues } from "/tools/_company?v=1";

export const FR = /* libellés */ {
  "sectionSettings": "Paramètres",
  "sectionRecurring": "Recettes et dépenses récurrentes",
  "sectionOneOff": "Opérations ponctuelles",
  "premierMois": "Premier mois",
  "annee": "Année",
  "solde": "Solde de trésorerie de départ (€)",
  "delaiClients": "Délai de paiement des clients",
  "delaiFournisseurs": "Délai de paiement des fournisseurs",
  "days": "{n} jours",
  "tva": "Taux de TVA (%)",
  "declaration": "Déclaration de TVA",
  "mensuelle": "Mensuelle",
  "trimestrielle": "Trimestrielle",
  "aucune": "Aucune TVA à reverser",
  "decouvert": "Découvert autorisé (€)",
  "pretMontant": "Emprunt : montant (€)",
  "pretTaux": "Emprunt : taux annuel (%)",
  "pretDuree": "Emprunt : durée (mois)",
  "nature": "Nature",
  "recette": "Recette",
  "depense": "Dépense",
  "nom": "Libellé",
  "montantHT": "Montant mensuel HT (€)",
  "debut": "À partir du mois",
  "croissance": "Croissance mensuelle (%)",
  "avecTva": "Soumis à TVA",
  "montantSigne": "Montant HT (€, négatif pour une dépense)",
  "mois": "Mois",
  "addRecurring": "Ajouter une ligne récurrente",
  "addOneOff": "Ajouter une opération ponctuelle",
  "remove": "Retirer",
  "exampleSales": "Ventes de prestations",
  "exampleMaintenance": "Contrats de maintenance",
  "exampleSalaries": "Salaires et charges",
  "exampleRent": "Loyer",
  "exampleSupplies": "Fournitures et abonnements",
  "examplePurchases": "Achats de marchandises",
  "exampleEquipment": "Achat de matériel",
  "exampleGrant": "Subvention d'équipement",
  "lineField": "{field} de la ligne {name}",
  "yearInvite": "Saisissez une année entre 1900 et 9999.",
  "short": "Trésorerie insuffisante sur {count} mois : {months}. Point le plus bas : {low} en {month}. Il manque {missing} pour tenir.",
  "levers": "Trois leviers : raccourcir le délai de paiement de vos clients, obtenir un délai de vos fournisseurs ou un découvert autorisé, ou décaler une dépense ponctuelle.",
  "positive": "Trésorerie positive sur les douze mois. Point le plus bas : {low} en {month}.",
  "figSales": "ventes sur 12 mois",
  "figCharges": "charges sur 12 mois",
  "figDifference": "différence",
  "figClosing": "solde au 12e mois",
  "colItem": "Poste",
  "rowOpening": "Trésorerie de début de mois",
  "rowInvoiced": "Ventes facturées HT",
  "rowCashIn": "Encaissements TTC",
  "rowCashOut": "Décaissements TTC",
  "rowVat": "TVA reversée",
  "rowLoan": "Échéance d'emprunt",
  "rowNet": "Variation du mois",
  "rowClosing": "Trésorerie de fin de mois",
  "caption": "Plan de trésorerie sur douze mois",
  "delays": "Délais appliqués : {customers} mois pour les clients, {suppliers} mois pour les fournisseurs ; les ventes des derniers mois encaissées au-delà de l'horizon n'apparaissent pas.",
  "workbook": "Télécharger le classeur (.xlsx)",
  "workbookTitle": "Plan de trésorerie",
  "sheet": "Trésorerie",
  "assumptions": "Hypothèses",
  "wbOpening": "Solde de départ",
  "wbCustomerDelay": "Délai clients",
  "wbSupplierDelay": "Délai fournisseurs",
  "wbVat": "Taux de TVA",
  "wbDeclaration": "Déclaration de TVA",
  "wbInstalment": "Échéance mensuelle d'emprunt",
  "wbDays": "jours",
  "wbRecurring": "Lignes récurrentes",
  "wbOneOff": "Opérations ponctuelles",
  "wbOperation": "Opération",
  "wbAmount": "Montant",
  "wbGrowth": "Croissance",
  "wbFrom": "À partir du mois",
  "wbItem": "Poste",
  "wbMonthly": "Montant mensuel HT",
  "wbVatApplies": "TVA",
  "yes": "oui",
  "no": "non",
  "exportTitle": "Plan de trésorerie sur 12 mois"
};

const DELAYS = [0, 15, 30, 45, 60, 75, 90, 105, 120];
const today = new Date();
export const DEFAULTS = {
  premierMois: today.getMonth(), annee: today.getFullYear(), solde: 12000, delaiClients: 30, delaiFournisseurs: 0, tva: 20,
  declaration: "mensuelle", decouvert: 0, pretMontant: 0, pretTaux: 4.5, pretDuree: 60,
};
// The opening example lines; their names are the module's labels.
export const EXAMPLE_RECURRING = [
  { sens: "recette", nom: "exampleSales", montant: 8500, debut: 1, croissance: 4, tva: true },
  { sens: "recette", nom: "exampleMaintenance", montant: 4000, debut: 1, croissance: 0, tva: true },
  { sens: "depense", nom: "exampleSalaries", montant: 7200, debut: 1, croissance: 1.5, tva: false },
  { sens: "depense", nom: "exampleRent", montant: 1400, debut: 1, croissance: 0, tva: true },
  { sens: "depense", nom: "exampleSupplies", montant: 620, debut: 1, croissance: 2, tva: true },
  { sens: "depense", nom: "examplePurchases", montant: 2500, debut: 2, croissance: 5, tva: true },
];
export const EXAMPLE_ONE_OFF = [
  { nom: "exampleEquipment", montant: -4800, mois: 3, tva: true },
  { nom: "exampleGrant", montant: 15000, mois: 5, tva: false },
];
const SETTINGS = ["solde", "tva", "decouvert", "pretMontant", "pretTaux", "pretDuree"];

/**
 * The engine's request for what was typed (settings as texts, lines as
 * { sens, nom, montant, debut, croissance, tva } and { nom, montant, mois,
 * tva } with texts for the numbers): { demande, debut: { annee, mois } } or
 * { invite }. A line whose amount is empty is left out.
 */
export function lire(saisie, T, locale = LOCALE) {
  const year = readNumber(String(saisie.annee ?? ""), locale);
  if (year.state !== "number" || !Number.isInteger(year.value) || year.value < 1900 || year.value > 9999) return { invite: { code: "yearInvite", texte: T("yearInvite") } };
  const read = readValues(saisie, SETTINGS, T, {
    optional: ["decouvert", "pretMontant"],
    positive: ["decouvert", "pretMontant"],
    ranges: { tva: [0, 30], pretTaux: [0, 100], pretDuree: [1, 600] },
    locale,
  });
  if (read.invite) return read;
  const v = read.valeurs;
  const lineNumbers = (line, names, optional) =>
    readValues(line, names, (name) => fill(T("lineField"), { name: line.nom || "—", field: T(name === "croissance" ? "croissance" : "montantHT") }), { optional, ranges: { croissance: [-100, 100] }, locale });
  const recurrentes = [];
  for (const line of saisie.recurrentes ?? []) {
    if (String(line.montant ?? "").trim() === "") continue;
    const numbers = lineNumbers(line, ["montant", "croissance"], ["croissance"]);
    if (numbers.invite) return numbers;
    recurrentes.push({ sens: line.sens, nom: line.nom, montant: numbers.valeurs.montant, debut: Number(line.debut), croissance: numbers.valeurs.croissance, tva: Boolean(line.tva) });
  }
  const ponctuelles = [];
  for (const line of saisie.ponctuelles ?? []) {
    if (String(line.montant ?? "").trim() === "") continue;
    const numbers = lineNumbers(line, ["montant"], []);
    if (numbers.invite) return numbers;
    ponctuelles.push({ nom: line.nom, montant: numbers.valeurs.montant, mois: Number(line.mois), tva: Boolean(line.tva) });
  }
  return {
    demande: {
      solde: v.solde, delaiClients: Number(saisie.delaiClients), delaiFournisseurs: Number(saisie.delaiFournisseurs), tva: v.tva,
      declaration: saisie.declaration, decouvert: v.decouvert, pret: { montant: v.pretMontant, taux: v.pretTaux, duree: Math.max(1, Math.round(v.pretDuree)) },
      recurrentes, ponctuelles,
    },
    debut: { annee: year.value, mois: Number(saisie.premierMois) },
  };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_cashflow", demande);

const ROWS = [
  ["rowOpening", "ouverture", 1], ["rowInvoiced", "factures", 1], ["rowCashIn", "encaissements", 1], ["rowCashOut", "decaissements", -1],
  ["rowVat", "tva", -1], ["rowLoan", "emprunt", -1], ["rowNet", "variation", 1], ["rowClosing", "cloture", 1],
];

/** The texts of the result: the alert, the figures, the month table (screen and export) and the short months. */
export function presenter(r, debut, T, format) {
  const whole = (value) => format.money(value, "EUR", 0);
  const cell = (value, closing) => (value === 0 && !closing ? "—" : whole(value));
  const monthName = (m) => monthLabel(debut.annee, debut.mois, m - 1, format.tag);
  const heads = Array.from({ length: 12 }, (_, k) => monthShort(debut.annee, debut.mois, k, format.tag));
  const shortMonths = new Set(r.moisCourts);
  const alert = r.moisCourts.length
    ? fill(T("short"), { count: r.moisCourts.length, months: r.moisCourts.map(monthName).join(", "), low: whole(r.plusBas), month: monthName(r.moisPlusBas), missing: whole(r.manque) }) + " " + T("levers")
    : fill(T("positive"), { low: whole(r.plusBas), month: monthName(r.moisPlusBas) });
  const columns = [{ label: T("colItem"), w: 2.2 }, ...heads.map((label) => ({ label, align: "n", w: 1 }))];
  const rows = ROWS.map(([label, key, sign]) => [T(label), ...r[key].map((value) => cell(sign * value, key === "cloture"))]);
  const figures = [[whole(r.ventes12), T("figSales")], [whole(r.achats12), T("figCharges")], [whole(r.ecart12), T("figDifference")], [whole(r.cloture[11]), T("figClosing")]];
  const delays = fill(T("delays"), { customers: r.delaiClientsMois, suppliers: r.delaiFournisseursMois });
  return {
    short: r.moisCourts.length > 0,
    shortColumns: heads.map((_, k) => shortMonths.has(k + 1)),
    alert,
    figures,
    delays,
    columns,
    rows,
    heads,
    description: { base: "plan-tresorerie", title: T("exportTitle"), subtitle: alert, columns, rows, landscape: true, notes: [delays] },
  };
}

/** The workbook request: the plan's request with the page's texts and the file's time. */
export function workbookRequest(demande, heads, T, now = new Date()) {
  const period = demande.declaration;
  return {
    ...demande,
    cree: now.toISOString().slice(0, 19) + "Z",
    libelles: {
      titre: T("workbookTitle"), feuille: T("sheet"), mois: heads, lignes: ROWS.map(([label]) => T(label)), jours: T("wbDays"), oui: T("yes"), non: T("no"),
      hypotheses: { titre: T("assumptions"), solde: T("wbOpening"), delaiClients: T("wbCustomerDelay"), delaiFournisseurs: T("wbSupplierDelay"), tva: T("wbVat"), declaration: T("wbDeclaration"), echeance: T("wbInstalment"), periode: T(period) },
      recurrentes: { titre: T("wbRecurring"), colonnes: [T("nature"), T("wbItem"), T("wbMonthly"), T("wbFrom"), T("wbGrowth"), T("wbVatApplies")], recette: T("recette"), depense: T("depense") },
      ponctuelles: { titre: T("wbOneOff"), colonnes: [T("wbOperation"), T("wbAmount"), T("mois"), T("wbVatApplies")] },
    },
  };
}

// ---- the page ---------------------------------------------------------------

const monthOptions = (count) => Array.from({ length: count }, (_, k) => [String(k + 1), String(k + 1)]);

/** An editable list of lines: `make(values)` returns { inputs, row }; `read()` gives each line's values. */
function lineList(make, onChange, removeLabel) {
  const host = el("div", { class: "plan-lines" });
  const lines = [];
  const add = (values) => {
    const line = make(values);
    const remove = button(removeLabel, () => {
      lines.splice(lines.indexOf(line), 1);
      line.row.remove();
      onChange();
    }, true);
    line.row.append(remove);
    for (const input of Object.values(line.inputs)) {
      input.addEventListener("input", onChange);
      input.addEventListener("change", onChange);
    }
    lines.push(line);
    host.append(line.row);
  };
  const read = () => lines.map((line) => Object.fromEntries(Object.entries(line.inputs).map(([name, input]) => [name, input.type === "checkbox" ? input.checked : input.value])));
  return { host, add, read };
}

function buildForm(host, engine) {
  const T = tr("cashflow-plan", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = { ...formats(TAG), tag: TAG };
  const monthNames = Array.from({ length: 12 }, (_, k) => [String(k), new Intl.DateTimeFormat(TAG, { month: "long" }).format(new Date(2024, k, 1, 12))]);
  const delayOptions = DELAYS.map((days) => [String(days), fill(T("days"), { n: days })]);
  const settings = {
    premierMois: selectIn(monthNames, String(DEFAULTS.premierMois), "premierMois"),
    annee: numIn(String(DEFAULTS.annee), { name: "annee" }),
    solde: numIn(format.nf(DEFAULTS.solde, 0), { name: "solde" }),
    delaiClients: selectIn(delayOptions, String(DEFAULTS.delaiClients), "delaiClients"),
    delaiFournisseurs: selectIn(delayOptions, String(DEFAULTS.delaiFournisseurs), "delaiFournisseurs"),
    tva: numIn(format.nf(DEFAULTS.tva, 0), { name: "tva" }),
    declaration: selectIn(["mensuelle", "trimestrielle", "aucune"].map((name) => [name, T(name)]), DEFAULTS.declaration, "declaration"),
    decouvert: numIn(format.nf(DEFAULTS.decouvert, 0), { name: "decouvert" }),
    pretMontant: numIn(format.nf(DEFAULTS.pretMontant, 0), { name: "pretMontant" }),
    pretTaux: numIn(format.nf(DEFAULTS.pretTaux, 1), { name: "pretTaux" }),
    pretDuree: numIn(String(DEFAULTS.pretDuree), { name: "pretDuree" }),
  };
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const months = liveTable();
  let current = null;

  const render = () => {
    const saisie = { ...Object.fromEntries(Object.entries(settings).map(([name, input]) => [name, input.value])), recurrentes: recurring.read(), ponctuelles: oneOff.read() };
    const read = lire(saisie, T);
    current = null;
    if (read.invite) {
      months.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    }
    const view = presenter(calculer(engine, read.demande), read.debut, T, format);
    current = { view, demande: read.demande };
    replace(result, el("p", { class: view.short ? "warning" : "result-lead", "data-code": view.short ? "short" : "positive" }, view.alert), stats(view.figures), el("p", { class: "note" }, view.delays));
    months.show(view.columns, view.rows, null, T("caption"));
    months.element.hidden = false;
    // Closing balances under the threshold in red.
    const closing = months.element.querySelectorAll("tbody tr:last-child td");
    view.shortColumns.forEach((short, k) => {
      const td = closing[k + 1];
      if (!td) return;
      td.style.color = short ? "var(--danger)" : "";
      td.style.fontWeight = short ? "700" : "";
    });
  };

  const recurring = lineList(
    (values) => {
      const inputs = {
        sens: selectIn([["recette", T("recette")], ["depense", T("depense")]], values.sens, "sens"),
        nom: el("input", { type: "text", name: "nom", value: values.nom }),
        montant: numIn(values.montant === "" ? "" : format.nf(values.montant, Number.isInteger(values.montant) ? 0 : 2), { name: "montant" }),
        debut: selectIn(monthOptions(12), String(values.debut), "debut"),
        croissance: numIn(format.nf(values.croissance, Number.isInteger(values.croissance) ? 0 : 1), { name: "croissance" }),
      };
      const vat = checkIn(T("avecTva"), values.tva, "tva");
      inputs.tva = vat.box;
      const line = row([field(T("nature"), inputs.sens), field(T("nom"), inputs.nom), field(T("montantHT"), inputs.montant), field(T("debut"), inputs.debut), field(T("croissance"), inputs.croissance), vat.wrap]);
      return { inputs, row: line };
    },
    () => render(),
    T("remove"),
  );
  const oneOff = lineList(
    (values) => {
      const inputs = {
        nom: el("input", { type: "text", name: "nom", value: values.nom }),
        montant: numIn(values.montant === "" ? "" : format.nf(values.montant, 0), { name: "montant" }),
        mois: selectIn(monthOptions(12), String(values.mois), "mois"),
      };
      const vat = checkIn(T("avecTva"), values.tva, "tva");
      inputs.tva = vat.box;
      return { inputs, row: row([field(T("nom"), inputs.nom), field(T("montantSigne"), inputs.montant), field(T("mois"), inputs.mois), vat.wrap]) };
    },
    () => render(),
    T("remove"),
  );
  for (const line of EXAMPLE_RECURRING) recurring.add({ ...line, nom: T(line.nom) });
  for (const line of EXAMPLE_ONE_OFF) oneOff.add({ ...line, nom: T(line.nom) });

  const workbookButton = button(T("workbook"), () => {
    if (!current) return;
    const bytes = engine.callBytes("orvane_finance_cashflow_xlsx", workbookRequest(current.demande, current.view.heads, T));
    download(new Blob([bytes], { type: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" }), "plan-tresorerie.xlsx");
  });

  for (const input of Object.values(settings)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    el("h3", null, T("sectionSettings")),
    row([field(T("premierMois"), settings.premierMois), field(T("annee"), settings.annee), field(T("solde"), settings.solde), field(T("decouvert"), settings.decouvert)]),
    row([field(T("delaiClients"), settings.delaiClients), field(T("delaiFournisseurs"), settings.delaiFournisseurs), field(T("tva"), settings.tva), field(T("declaration"), settings.declaration)]),
    row([field(T("pretMontant"), settings.pretMontant), field(T("pretTaux"), settings.pretTaux), field(T("pretDuree"), settings.pretDuree)]),
    el("h3", null, T("sectionRecurring")),
    recurring.host,
    row([button(T("addRecurring"), () => { recurring.add({ sens: "depense", nom: "", montant: "", debut: 1, croissance: 0, tva: true }); render(); })], true),
    el("h3", null, T("sectionOneOff")),
    oneOff.host,
    row([button(T("addOneOff"), () => { oneOff.add({ nom: "", montant: "", mois: 1, tva: false }); render(); })], true),
    result,
    months.element,
    el("div", { class: "row tight" }, [workbookButton]),
    exportBar(engine, () => current?.view.description, { base: "plan-tresorerie" }),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
