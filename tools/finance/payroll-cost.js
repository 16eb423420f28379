// payroll-cost: from a gross monthly salary and the contribution lines the
// user types (no rate is ever filled in), the net before tax, the
// withholding tax, the net paid, the employer's cost, its rates and its
// hourly and annual figures. The finance engine computes; this module reads
// the fields, formats, and builds the exports and the calculation note.
import { LOCALE, button, el, fill, readNumber, replace, root, row, field, tr } from "/tools/_ui?v=1";
import { FR as FINANCE_FR, TAG, currencyIn, exportBar, financeEngine, formats, keyValues, liveTable, note, numIn, selectIn } from "/tools/_finance?v=1";
import { boutonNote, etape, hypothese } from "/tools/_note?v=1";
import { numberInputs, orDash, readValues } from "/tools/_company?v=1";

export const FR = /* libellés */ {
  "brut": "Salaire brut mensuel",
  "devise": "Devise",
  "lines": "Lignes de cotisation",
  "linesHint": "Recopiez les lignes de votre bulletin de paie ou du barème officiel en vigueur : aucun taux n'est proposé.",
  "addLine": "Ajouter une ligne de cotisation",
  "removeLine": "Retirer",
  "side": "Part",
  "sideSal": "Salariale",
  "sidePat": "Patronale",
  "label": "Libellé",
  "labelPlaceholder": "Nom de la cotisation",
  "basis": "Assiette",
  "basisBrut": "% du brut",
  "basisMontant": "Montant fixe",
  "value": "Taux ou montant",
  "additions": "Éléments non soumis à cotisation (par mois)",
  "impot": "Taux du prélèvement à la source (%)",
  "baseImpot": "Base du prélèvement",
  "baseNet": "Net avant impôt",
  "baseBrut": "Salaire brut",
  "heures": "Heures travaillées par mois",
  "mois": "Mois payés par an",
  "lineLabel": "la ligne {n}",
  "noGross": "Saisissez le salaire brut, puis ajoutez les lignes de cotisation applicables.",
  "lead": "Coût total employeur : {employer} par mois, pour un net versé de {net}.",
  "noLines": "Aucune cotisation n'a été saisie : le net affiché est donc égal au brut. Ajoutez les lignes de votre bulletin de paie ou du barème officiel.",
  "rateSentence": "Le taux de charge patronale apparent est de {rate}, calculé uniquement à partir des lignes saisies.",
  "figEmployee": "Cotisations salariales",
  "figNetBeforeTax": "Net avant impôt",
  "figTax": "Prélèvement à la source",
  "figNet": "Net versé",
  "figEmployer": "Cotisations patronales",
  "figCost": "Coût total employeur",
  "figEmployerRate": "Taux de charge patronale apparent",
  "figTotalRate": "Taux global (salarial + patronal)",
  "figNetShare": "Part du coût versée au salarié",
  "figHourly": "Coût horaire",
  "figAnnualCost": "Coût annuel",
  "figAnnualNet": "Net annuel",
  "caption": "Lignes saisies",
  "colSide": "Part",
  "colLabel": "Libellé",
  "colBasis": "Assiette",
  "colValue": "Taux ou montant",
  "colAmount": "Montant",
  "noName": "Sans libellé",
  "exportTitle": "Coût employeur d'un salarié",
  "exportWarning": "Attention : tous les taux et montants de ce document ont été saisis par l'utilisateur ; aucun n'a été vérifié ni fourni par l'outil.",
  "exportTaxBase": "Le prélèvement à la source est calculé au taux saisi sur la base choisie ({base}) ; la base légale exacte peut différer (éléments imposables non cotisés, part non déductible de certaines cotisations).",
  "exportCaps": "Les cotisations plafonnées, dégressives ou à tranches ne sont justes que si la ligne saisie reflète déjà le plafond ou la tranche applicable.",
  "exportNotPayslip": "Ce document ne remplace ni un bulletin de paie ni l'avis d'un expert-comptable ou d'un gestionnaire de paie.",
  "noteTool": "Coût employeur d'un salarié",
  "noteSubject": "Coût employeur pour un salaire brut de {gross} par mois",
  "noteLine": "{side} — {label}",
  "stepEmployee": "Cotisations salariales",
  "stepNetBeforeTax": "Net avant impôt",
  "stepTax": "Prélèvement à la source",
  "stepNet": "Net versé",
  "stepEmployer": "Cotisations patronales",
  "stepCost": "Coût total employeur",
  "stepHourly": "Coût horaire",
  "stepAnnual": "Coût annuel",
  "noteResult": "Coût total employeur mensuel",
  "noteReference": "Aucun barème social, fiscal ou conventionnel n'est appliqué : chaque taux et chaque montant a été saisi. Règles de calcul : chaque ligne en pourcentage = brut × taux ÷ 100, arrondi au centime ; les montants fixes sont pris tels quels ; les totaux, le net avant impôt, l'impôt, le net versé et le coût employeur sont arrondis au centime ; coût horaire = coût ÷ heures ; montants annuels = montant mensuel × mois payés."
};

export const DEFAULTS = { brut: 3000, additions: 0, impot: 0, heures: 151.67, mois: 12, baseImpot: "net", devise: "EUR" };
export const MAX_LINES = 200;  // the engine's bound (performance.h)
const NUMBERS = ["brut", "additions", "impot", "heures", "mois"];

/**
 * The engine's request for what was typed: { brut, additions, impot, heures,
 * mois, baseImpot, lignes: [{ cote, libelle, base, valeur }] } (texts):
 * { demande, libelles } or { invite }.
 */
export function lire(saisie, T, locale = LOCALE) {
  const brut = readNumber(saisie.brut ?? "", locale);
  if (brut.state === "empty" || (brut.state === "number" && brut.value === 0)) return { invite: { code: "noGross", texte: T("noGross") } };
  const read = readValues(saisie, NUMBERS, T, { optional: ["additions", "impot"], positive: NUMBERS, locale });
  if (read.invite) return read;
  const lignes = [];
  for (const [index, line] of (saisie.lignes ?? []).slice(0, MAX_LINES).entries()) {
    const value = readValues({ valeur: line.valeur }, ["valeur"], () => fill(T("lineLabel"), { n: index + 1 }), { locale });
    if (value.invite) return value;
    lignes.push({ cote: line.cote, base: line.base, valeur: value.valeurs.valeur });
  }
  return {
    demande: { ...read.valeurs, baseImpot: saisie.baseImpot, lignes },
    libelles: (saisie.lignes ?? []).map((line) => String(line.libelle ?? "").trim() || T("noName")),
  };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_payroll", demande);

/** The texts of the result: sentences, figures, the line table, the export description and the note's record. */
export function presenter(r, demande, libelles, T, format, currency = "EUR") {
  const m = (value) => orDash(value, (v) => format.money(v, currency));
  const p = (value) => orDash(value, (v) => format.pct(v, 2));
  const phrase = fill(T("lead"), { employer: m(r.cout), net: m(r.net) });
  const second = demande.lignes.length === 0 ? T("noLines") : fill(T("rateSentence"), { rate: p(r.tauxPatronal) });
  const figures = [
    [T("figEmployee"), m(r.salarial)],
    [T("figNetBeforeTax"), m(r.netAvantImpot)],
    [T("figTax"), m(r.impot)],
    [T("figNet"), m(r.net)],
    [T("figEmployer"), m(r.patronal)],
    [T("figCost"), m(r.cout)],
    [T("figEmployerRate"), p(r.tauxPatronal)],
    [T("figTotalRate"), p(r.tauxGlobal)],
    [T("figNetShare"), p(r.partNet)],
    [T("figHourly"), m(r.coutHoraire)],
    [T("figAnnualCost"), m(r.coutAnnuel)],
    [T("figAnnualNet"), m(r.netAnnuel)],
  ];
  const sideText = (line) => T(line.cote === "pat" ? "sidePat" : "sideSal");
  const valueText = (line) => (line.base === "montant" ? m(line.valeur) : format.pct(line.valeur, 2));
  const columns = [{ label: T("colSide"), w: 0.8 }, { label: T("colLabel"), w: 2 }, { label: T("colBasis"), w: 0.9 }, { label: T("colValue"), align: "n", w: 1 }, { label: T("colAmount"), align: "n", w: 1, hi: true }];
  const rows = demande.lignes.map((line, index) => [sideText(line), libelles[index], T(line.base === "montant" ? "basisMontant" : "basisBrut"), valueText(line), m(r.lignes[index])]);
  const base = T(demande.baseImpot === "brut" ? "baseBrut" : "baseNet");
  const description = {
    base: "cout-employeur",
    title: T("exportTitle"),
    subtitle: phrase,
    meta: [[T("brut"), m(demande.brut)], ...figures],
    columns,
    // A sheet without lines still exports its figures: one row saying so.
    rows: rows.length ? rows : [["", T("noLines"), "", "", ""]],
    notes: [T("exportWarning"), fill(T("exportTaxBase"), { base }), T("exportCaps"), T("exportNotPayslip")],
  };
  const record = {
    outil: T("noteTool"),
    objet: fill(T("noteSubject"), { gross: m(demande.brut) }),
    hypotheses: [
      hypothese(T("brut"), m(demande.brut)),
      ...demande.lignes.map((line, index) => hypothese(fill(T("noteLine"), { side: sideText(line), label: libelles[index] }), valueText(line))),
      hypothese(T("additions"), m(demande.additions)),
      hypothese(T("impot"), format.nf(demande.impot, 2), "%"),
      hypothese(T("baseImpot"), base),
      hypothese(T("heures"), format.nf(demande.heures, 2)),
      hypothese(T("mois"), format.nf(demande.mois, 2)),
    ],
    etapes: [
      etape(T("stepEmployee"), demande.lignes.filter((line) => line.cote === "sal").map((line) => m(r.lignes[demande.lignes.indexOf(line)])).join(" + ") || "0", m(r.salarial)),
      etape(T("stepNetBeforeTax"), `${m(demande.brut)} − ${m(r.salarial)}`, m(r.netAvantImpot)),
      etape(T("stepTax"), `${demande.baseImpot === "brut" ? m(demande.brut) : m(r.netAvantImpot)} × ${format.pct(demande.impot, 2)}`, m(r.impot)),
      etape(T("stepNet"), `${m(r.netAvantImpot)} − ${m(r.impot)} + ${m(demande.additions)}`, m(r.net)),
      etape(T("stepEmployer"), demande.lignes.filter((line) => line.cote === "pat").map((line) => m(r.lignes[demande.lignes.indexOf(line)])).join(" + ") || "0", m(r.patronal)),
      etape(T("stepCost"), `${m(demande.brut)} + ${m(r.patronal)}`, m(r.cout)),
      etape(T("stepHourly"), `${m(r.cout)} ÷ ${format.nf(demande.heures, 2)}`, m(r.coutHoraire)),
      etape(T("stepAnnual"), `${m(r.cout)} × ${format.nf(demande.mois, 2)}`, m(r.coutAnnuel)),
    ],
    resultat: { libelle: T("noteResult"), valeur: m(r.cout), unite: "" },
    reference: T("noteReference"),
    prudence: T("exportWarning"),
  };
  return { phrase, second, figures, columns, rows, description, record };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("payroll-cost", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const { baseImpot: initialBase, devise: initialCurrency, ...numbers } = DEFAULTS;
  const inputs = numberInputs(numbers, format);
  const currency = currencyIn(initialCurrency);
  const taxBase = selectIn([["net", T("baseNet")], ["brut", T("baseBrut")]], initialBase, "baseImpot");
  const lineList = el("div", { class: "pay-lines" });
  const lines = [];
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const lineTable = liveTable();
  let current = null;

  const render = () => {
    const saisie = {
      ...Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value])),
      baseImpot: taxBase.value,
      lignes: lines.map((line) => ({ cote: line.side.value, libelle: line.label.value, base: line.basis.value, valeur: line.value.value })),
    };
    const read = lire(saisie, T);
    current = null;
    if (read.invite) {
      lineTable.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    }
    const view = presenter(calculer(engine, read.demande), read.demande, read.libelles, T, format, currency.value);
    current = view;
    replace(result, el("p", { class: "result-lead" }, view.phrase), el("p", { class: read.demande.lignes.length ? "note" : "warning", "data-code": read.demande.lignes.length ? "rate" : "noLines" }, view.second), keyValues(view.figures));
    lineTable.element.hidden = view.rows.length === 0;
    if (view.rows.length) lineTable.show(view.columns, view.rows, null, T("caption"));
  };

  const addLine = () => {
    if (lines.length >= MAX_LINES) return;
    const line = {
      side: selectIn([["sal", T("sideSal")], ["pat", T("sidePat")]], "sal", "cote"),
      label: el("input", { type: "text", name: "libelle", placeholder: T("labelPlaceholder") }),
      basis: selectIn([["brut", T("basisBrut")], ["montant", T("basisMontant")]], "brut", "base"),
      value: numIn("", { name: "valeur" }),
    };
    const remove = button(T("removeLine"), () => {
      lines.splice(lines.indexOf(line), 1);
      line.row.remove();
      render();
    }, true);
    line.row = row([field(T("side"), line.side), field(T("label"), line.label), field(T("basis"), line.basis), field(T("value"), line.value), remove]);
    line.row.classList.add("pay-line");
    for (const input of [line.side, line.label, line.basis, line.value]) {
      input.addEventListener("input", render);
      input.addEventListener("change", render);
    }
    lines.push(line);
    lineList.append(line.row);
    render();
    line.value.focus();
  };

  for (const input of [...Object.values(inputs), currency, taxBase]) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    note(F("mentionBareme")),
    row([field(T("brut"), inputs.brut), field(T("devise"), currency)]),
    el("h3", null, T("lines")),
    note(T("linesHint")),
    lineList,
    row([button(T("addLine"), addLine)], true),
    row([field(T("additions"), inputs.additions), field(T("impot"), inputs.impot), field(T("baseImpot"), taxBase)]),
    row([field(T("heures"), inputs.heures), field(T("mois"), inputs.mois)]),
    result,
    lineTable.element,
    exportBar(engine, () => current?.description, { base: "cout-employeur" }),
    el("div", { class: "row tight" }, [boutonNote(() => current?.record)]),
    note(F("mentionCompta")),
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
