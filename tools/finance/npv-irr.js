// npv-irr: the net present value of a project, every internal rate of return
// (one always exists when the flows change sign once; several or none
// otherwise), the profitability index and the two paybacks, with the
// discounting table, its exports and the calculation note. The finance
// engine computes; this module reads the fields and writes the texts.
import { LOCALE, counted, el, field, fill, replace, root, row, tr } from "/tools/_ui?v=1";
import { boutonNote, etape, hypothese } from "/tools/_note?v=1";
import { FR as FINANCE_FR, TAG, currencyIn, exportBar, financeEngine, formats, keyValues, liveTable, note, numIn, readNumbers, selectIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "investment": "Investissement initial",
  "rate": "Taux d'actualisation (%)",
  "currency": "Devise",
  "periods": "Nombre de périodes",
  "unit": "Unité de période",
  "unitYears": "Années",
  "unitQuarters": "Trimestres",
  "unitMonths": "Mois",
  "yearOne": "an",
  "yearMany": "ans",
  "quarterOne": "trimestre",
  "quarterMany": "trimestres",
  "monthOne": "mois",
  "monthMany": "mois",
  "flow": "Flux de la période {k}",
  "invalid": "Saisissez l'investissement initial, au moins un flux de trésorerie et un taux d'actualisation.",
  "leadCreates": "Valeur actuelle nette de {value} au taux de {rate} : le projet crée de la valeur à ce coût du capital.",
  "leadDestroys": "Valeur actuelle nette de {value} au taux de {rate} : le projet détruit de la valeur à ce coût du capital.",
  "detailOne": "Le taux de rentabilité interne est de {value}. Il s'agit du taux d'actualisation qui annule exactement la valeur actuelle nette.",
  "detailNone": "Aucun taux de rentabilité interne n'existe pour cette séquence de flux : seule la valeur actuelle nette permet de décider.",
  "detailNoneInRange": "Aucun taux de rentabilité interne n'a été trouvé entre −90 % et +1 000 % pour cette séquence de flux : seule la valeur actuelle nette permet de décider.",
  "detailSeveral": "Cette séquence de flux présente {count} taux de rentabilité interne : {roots}. L'indicateur perd sa portée décisionnelle. La valeur actuelle nette reste unique et exploitable.",
  "and": "et",
  "kvInvestment": "Investissement",
  "kvPeriods": "Nombre de périodes ({unit}) : {count}",
  "kvRate": "Taux d'actualisation",
  "kvSum": "Somme des flux non actualisés",
  "kvPvIn": "Valeur actuelle des encaissements",
  "kvPvOut": "Valeur actuelle des décaissements",
  "kvNpv": "Valeur actuelle nette",
  "kvIndex": "Indice de profitabilité",
  "kvIrr": "Taux de rentabilité interne",
  "kvPaybackSimple": "Délai de récupération simple",
  "kvPaybackDiscounted": "Délai de récupération actualisé",
  "kvChanges": "Changements de signe des flux",
  "none": "aucun",
  "noneInRange": "aucun entre −90 % et +1 000 %",
  "never": "jamais atteint",
  "cautionUnique": "Les flux ne changent de signe qu'une fois : le taux de rentabilité interne est unique et directement interprétable.",
  "cautionSeveral": "Attention : cette séquence change de signe {count} fois et présente {rootsCount} taux de rentabilité interne : {rates}. Des taux multiples ne permettent pas de décider. Comparez les projets selon leur valeur actuelle nette, calculée avec votre coût réel du capital.",
  "cautionNone": "Aucun taux d'actualisation compris entre −90 % et +1 000 % n'annule la valeur actuelle nette : aucun taux de rentabilité interne n'existe ici. Ce n'est pas une erreur de calcul, mais une propriété des flux saisis.",
  "cautionNoChange": "Les flux ne changent jamais de signe : aucun taux d'actualisation n'annule la valeur actuelle nette, quel qu'il soit. Ce n'est pas une erreur de calcul, mais une propriété des flux saisis.",
  "cautionUnsure": "Les flux changent de signe plusieurs fois. Une seule racine a été trouvée dans l'intervalle analysé, mais son unicité n'est pas garantie.",
  "colPeriod": "Période",
  "colFlow": "Flux",
  "colFactor": "Facteur d'actualisation",
  "colDiscounted": "Flux actualisé",
  "colCumulative": "Cumul non actualisé",
  "colDiscountedCumulative": "Cumul actualisé",
  "totalRow": "Total général",
  "caption": "Flux du projet actualisés au taux de {rate}.",
  "exportTitle": "Valeur actuelle nette et taux de rentabilité interne",
  "exportSubtitle": "Investissement de {investment} sur {periods} {unit}, actualisé au taux de {rate}.",
  "notUnique": "non unique",
  "nonexistent": "inexistant",
  "nonexistentInRange": "inexistant entre −90 % et +1 000 %",
  "noteUnique": "Les flux ne changent de signe qu'une fois ({changes} changement de signe, aucune autre racine possible) : le taux de rentabilité interne est unique.",
  "noteSeveral": "Attention : {count} taux de rentabilité interne ont été détectés ({rates}) pour {changes} changements de signe. Le taux de rentabilité interne n'est pas un critère de décision dans ce cas.",
  "noteRate": "Le taux d'actualisation retenu doit refléter le coût moyen pondéré réel du capital, dette et fonds propres compris. Un choix arbitraire modifie le classement des projets.",
  "notePayback": "Le délai de récupération actualisé est généralement plus long que le délai simple : c'est ce que masquent les projections sommaires lorsqu'elles ne présentent que ce dernier.",
  "noteSubject": "Évaluation d'un investissement de {investment} générant {periods} flux, actualisés au taux de {rate} par {unit}.",
  "stepPvIn": "Valeur actuelle des encaissements",
  "stepPvInExpr": "somme des flux positifs des périodes 1 à {n}, divisés par (1 + {rate})^k",
  "stepPvOut": "Valeur actuelle des décaissements",
  "stepPvOutExpr": "somme des flux négatifs, période 0 comprise, actualisés",
  "stepNpv": "Valeur actuelle nette",
  "stepNpvExpr": "{pvIn} − {pvOut}",
  "stepIndex": "Indice de profitabilité",
  "stepIndexExpr": "{pvIn} ÷ {pvOut}",
  "stepChanges": "Changements de signe",
  "stepChangesExpr": "flux nuls ignorés",
  "stepIrr": "Taux de rentabilité interne",
  "stepIrrOne": "taux qui annule la valeur actuelle nette (balayage puis dichotomie, résidu {residual})",
  "stepIrrSingle": "taux qui annule la valeur actuelle nette, cherché sur tout l'intervalle ouvert au-delà de −100 % (un seul changement de signe, résidu {residual})",
  "stepIrrSeveral": "plusieurs racines : {rates}",
  "stepIrrNone": "Aucune racine de la valeur actuelle nette entre −90 % et +1 000 %",
  "stepIrrNoChange": "Aucune racine : les flux ne changent pas de signe",
  "stepPaybackSimple": "Délai de récupération simple",
  "stepPaybackDiscounted": "Délai de récupération actualisé",
  "stepPaybackExpr": "première période où le cumul devient positif, interpolée dans la période",
  "resultLabel": "Valeur actuelle nette au taux de {rate}",
  "caveatOne": "Un seul taux de rentabilité interne : il peut être comparé au coût du capital.",
  "caveatSeveral": "Plusieurs taux de rentabilité interne : aucun ne peut servir de critère ; seule la valeur actuelle nette décide.",
  "caveatNone": "Aucun taux de rentabilité interne : seule la valeur actuelle nette décide.",
  "caveatCommon": "Les flux sont des prévisions saisies par l'utilisateur ; le taux d'actualisation est un choix. Ce calcul ne dit rien du risque du projet ni de son financement."
};

export const DEFAULTS = { investissement: "10000", taux: "8", devise: "EUR", periodes: "4", unite: "an", flux: "3000" };
export const MAX_PERIODS = 20;
const UNITS = { an: ["unitYears", "year"], trimestre: ["unitQuarters", "quarter"], mois: ["unitMonths", "month"] };

/**
 * The engine's request for the fields' texts: { demande } (flows from period
 * 0, the investment counted as an outflow), { invite } for the invalid
 * sentence, or { ambiguous } for the kit's invitation.
 */
export function lire(saisie, T, locale = LOCALE) {
  const count = readNumbers(saisie, ["periodes"], { locale });
  const n = count.values ? Math.round(count.values.periodes) : 0;
  if (count.ambiguous) return { ambiguous: count.ambiguous };
  if (!(n >= 1 && n <= MAX_PERIODS)) return { invite: T("invalid") };
  const names = ["investissement", "taux", ...Array.from({ length: n }, (_, k) => "flux" + (k + 1))];
  const read = readNumbers(saisie, names, { locale });
  if (read.ambiguous) return { ambiguous: read.ambiguous };
  if (read.missing || !(read.values.taux > -100) || Math.abs(read.values.investissement) > 1e12) return { invite: T("invalid") };
  const flux = [-Math.abs(read.values.investissement), ...names.slice(2).map((name) => read.values[name])];
  if (flux.some((value) => Math.abs(value) > 1e12)) return { invite: T("invalid") };
  return { demande: { flux, taux: read.values.taux } };
}

export const calculer = (engine, demande) => engine.callJson("orvane_finance_appraisal", demande);

/** The texts shown for an appraisal: sentences, summary, caution, table, export description. */
export function presenter(r, demande, { T, format, currency, unit }) {
  const m = (value) => format.money(value, currency);
  const rate = format.pct(demande.taux, 3);
  const n = demande.flux.length - 1;
  const unitWord = (count) => counted(T, UNITS[unit][1], count);
  const list = (roots) => {
    const texts = roots.map((root) => format.pct(root * 100, 2));
    return texts.join(" " + T("and") + " ");
  };
  const several = r.roots.length > 1;
  // No rate found: truly none without a sign change, else none in the range scanned.
  const noneKey = r.changes === 0 ? "" : "InRange";
  const irrText = r.irr !== null ? format.pct(r.irr * 100, 3) : several ? list(r.roots) : T("none" + noneKey);
  const detail = r.irr !== null ? fill(T("detailOne"), { value: format.pct(r.irr * 100, 3) })
    : several ? fill(T("detailSeveral"), { count: r.roots.length, roots: list(r.roots) }) : T("detailNone" + noneKey);
  const paybackText = (value) => (value === null ? T("never") : format.nf(value, 2) + " " + unitWord(value));
  let caution;
  if (r.roots.length === 1 && r.changes === 1) caution = { kind: "ok", text: T("cautionUnique") };
  else if (several) caution = { kind: "warning", text: fill(T("cautionSeveral"), { count: r.changes, rootsCount: r.roots.length, rates: list(r.roots) }) };
  else if (r.roots.length === 0) caution = { kind: "warning", text: T(r.changes === 0 ? "cautionNoChange" : "cautionNone") };
  else caution = { kind: "warning", text: T("cautionUnsure") };
  const summary = [
    [T("kvInvestment"), m(-demande.flux[0])],
    [fill(T("kvPeriods"), { unit: unitWord(n), count: n }), String(n)],
    [T("kvRate"), rate],
    [T("kvSum"), m(r.sum)],
    [T("kvPvIn"), m(r.pvIn)],
    [T("kvPvOut"), m(r.pvOut)],
    [T("kvNpv"), m(r.npv)],
    [T("kvIndex"), r.profitability === null ? "—" : format.nf(r.profitability, 4)],
    [T("kvIrr"), irrText],
    [T("kvPaybackSimple"), paybackText(r.paybackSimple)],
    [T("kvPaybackDiscounted"), paybackText(r.paybackDiscounted)],
    [T("kvChanges"), String(r.changes)],
  ];
  const amount = (value) => format.nf(value, 2);
  const columns = [
    { label: T("colPeriod"), align: "n", w: 0.7 }, { label: T("colFlow"), align: "n", w: 1.2 }, { label: T("colFactor"), align: "n", w: 1.2 },
    { label: T("colDiscounted"), align: "n", w: 1.2 }, { label: T("colCumulative"), align: "n", w: 1.2 }, { label: T("colDiscountedCumulative"), align: "n", hi: true, w: 1.3 },
  ];
  const rows = r.rows.map(([k, flow, factor, discounted, cumulative, discountedCumulative]) =>
    [String(k), amount(flow), format.nf(factor, 6), amount(discounted), amount(cumulative), amount(discountedCumulative)]);
  const foot = [T("totalRow"), amount(r.sum), "", amount(r.npv), amount(r.sum), amount(r.npv)];
  const caption = fill(T("caption"), { rate });
  const exportIrr = r.irr !== null ? format.pct(r.irr * 100, 3) : several ? T("notUnique") : T("nonexistent" + noneKey);
  const notes = [];
  if (r.irr !== null && r.changes === 1) notes.push(fill(T("noteUnique"), { changes: r.changes }));
  if (several) notes.push(fill(T("noteSeveral"), { count: r.roots.length, rates: list(r.roots), changes: r.changes }));
  notes.push(T("noteRate"), T("notePayback"));
  const description = {
    columns, rows, foot, caption,
    title: T("exportTitle"),
    subtitle: fill(T("exportSubtitle"), { investment: m(-demande.flux[0]), periods: n, unit: unitWord(n), rate }),
    meta: [[T("kvNpv"), m(r.npv)], [T("kvIrr"), exportIrr], [T("kvIndex"), r.profitability === null ? "—" : format.nf(r.profitability, 4)],
      [T("kvPaybackSimple"), paybackText(r.paybackSimple)], [T("kvPaybackDiscounted"), paybackText(r.paybackDiscounted)], [T("kvRate"), rate]],
    notes,
    base: "van-tri-projet",
  };
  return {
    phrase: fill(T(r.npv >= 0 ? "leadCreates" : "leadDestroys"), { value: m(r.npv), rate }),
    detail, summary, caution, columns, rows, foot, caption, description, list, noneKey, unitWord,
  };
}

/** The calculation note's record; `typed` tells which fields differ from their opening value. */
export function noteRecord(r, demande, view, { T, format, currency, unit, typed }) {
  const m = (value) => format.money(value, currency);
  const rate = format.pct(demande.taux, 3);
  const n = demande.flux.length - 1;
  const steps = [
    etape(T("stepPvIn"), fill(T("stepPvInExpr"), { n, rate }), m(r.pvIn)),
    etape(T("stepPvOut"), T("stepPvOutExpr"), m(r.pvOut)),
    etape(T("stepNpv"), fill(T("stepNpvExpr"), { pvIn: m(r.pvIn), pvOut: m(r.pvOut) }), m(r.npv)),
    etape(T("stepIndex"), fill(T("stepIndexExpr"), { pvIn: m(r.pvIn), pvOut: m(r.pvOut) }), r.profitability === null ? "—" : format.nf(r.profitability, 4)),
    etape(T("stepChanges"), T("stepChangesExpr"), String(r.changes)),
  ];
  if (r.irr !== null) {
    const residual = r.residual.toExponential(2);
    steps.push(etape(T("stepIrr"), fill(T(r.wholeRange ? "stepIrrSingle" : "stepIrrOne"), { residual }), format.pct(r.irr * 100, 3)));
  } else if (r.roots.length > 1) {
    steps.push(etape(T("stepIrr"), fill(T("stepIrrSeveral"), { rates: view.list(r.roots) }), T("notUnique")));
  } else {
    steps.push(etape(T("stepIrr"), T(r.changes === 0 ? "stepIrrNoChange" : "stepIrrNone"), T("nonexistent" + view.noneKey)));
  }
  const payback = (value) => (value === null ? T("never") : format.nf(value, 2) + " " + view.unitWord(value));
  steps.push(etape(T("stepPaybackSimple"), T("stepPaybackExpr"), payback(r.paybackSimple)));
  steps.push(etape(T("stepPaybackDiscounted"), T("stepPaybackExpr"), payback(r.paybackDiscounted)));
  const caveat = r.irr !== null ? "caveatOne" : r.roots.length > 1 ? "caveatSeveral" : "caveatNone";
  return {
    outil: T("exportTitle"),
    objet: fill(T("noteSubject"), { investment: m(-demande.flux[0]), periods: n, rate, unit: counted(T, UNITS[unit][1], 1) }),
    hypotheses: [
      hypothese(T("investment"), m(-demande.flux[0]), "", typed.investissement),
      hypothese(T("rate"), format.nf(demande.taux, 3), "%", typed.taux),
      hypothese(T("periods"), String(n), "", typed.periodes),
      hypothese(T("unit"), T(UNITS[unit][0]), "", typed.unite),
      ...demande.flux.slice(1).map((flow, k) => hypothese(fill(T("flow"), { k: k + 1 }), m(flow), "", typed["flux" + (k + 1)])),
    ],
    etapes: steps,
    resultat: { libelle: fill(T("resultLabel"), { rate }), valeur: m(r.npv), unite: "" },
    prudence: T(caveat) + " " + T("caveatCommon"),
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("npv-irr", FR);
  const F = tr("_finance", FINANCE_FR);
  const format = formats(TAG);
  const inputs = {
    investissement: numIn(DEFAULTS.investissement, { name: "investissement" }),
    taux: numIn(DEFAULTS.taux, { name: "taux" }),
    devise: currencyIn(DEFAULTS.devise),
    periodes: numIn(DEFAULTS.periodes, { name: "periodes" }),
    unite: selectIn(Object.entries(UNITS).map(([value, [key]]) => [value, T(key)]), DEFAULTS.unite, "unite"),
  };
  const flows = Array.from({ length: MAX_PERIODS }, (_, k) => numIn(DEFAULTS.flux, { name: "flux" + (k + 1) }));
  flows.forEach((input, k) => (inputs["flux" + (k + 1)] = input));
  const flowFields = flows.map((input, k) => field(fill(T("flow"), { k: k + 1 }), input));
  const opened = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
  const result = el("div", { class: "fin-result", "aria-live": "polite" });
  const schedule = liveTable();
  let current = null;

  const render = () => {
    const saisie = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value]));
    const count = Math.round(Number(readNumbers(saisie, ["periodes"]).values?.periodes ?? 0));
    flowFields.forEach((block, k) => (block.hidden = k >= Math.min(Math.max(count, 1), MAX_PERIODS)));
    const read = lire(saisie, T);
    if (!read.demande) {
      current = null;
      schedule.element.hidden = true;
      return replace(result, el("p", { class: "fin-invite" }, read.ambiguous ?? read.invite));
    }
    const r = calculer(engine, read.demande);
    const context = { T, format, currency: saisie.devise, unit: saisie.unite };
    const view = presenter(r, read.demande, context);
    const typed = Object.fromEntries(Object.keys(inputs).map((name) => [name, inputs[name].value !== opened[name]]));
    current = { description: view.description, record: noteRecord(r, read.demande, view, { ...context, typed }) };
    replace(
      result,
      el("p", { class: "result-lead" }, view.phrase),
      el("p", { class: "note" }, view.detail),
      keyValues(view.summary),
      el("div", { class: view.caution.kind === "ok" ? "fin-check-ok" : "warning", role: "status" }, view.caution.text),
    );
    schedule.show(view.columns, view.rows, view.foot, view.caption);
    schedule.element.hidden = false;
  };
  for (const input of Object.values(inputs)) {
    input.addEventListener("input", render);
    input.addEventListener("change", render);
  }
  host.append(
    row([field(T("investment"), inputs.investissement), field(T("rate"), inputs.taux), field(T("currency"), inputs.devise)]),
    row([field(T("periods"), inputs.periodes), field(T("unit"), inputs.unite)]),
    row(flowFields),
    result,
    schedule.element,
    exportBar(engine, () => current?.description, { base: "van-tri-projet" }),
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
