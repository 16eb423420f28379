// bill-split: splits a restaurant bill with an optional tip, in equal shares
// or by what each person consumed. The finance engine computes the tip on the
// bill itself, the shares, and what rounding the shares up collects beyond
// the total (shown in both modes: it adds to the tip in practice). This
// module reads what was typed as the page's language writes numbers, the
// detailed lines included, and formats the figures.
import { LOCALE, counted, el, field, fill, out, readNumber, replace, root, row, stats, tr } from "/tools/_ui?v=1";
import { TAG, checkIn, financeEngine, formats, numIn, selectIn } from "/tools/_finance?v=1";

export const FR = /* libellés */ {
  "how": "Comment partager ?",
  "modeEqual": "Partage à parts égales",
  "modeDetail": "Partage selon ce que chacun a consommé",
  "bill": "Montant de l'addition (€)",
  "people": "Nombre de personnes",
  "lines": "Qui a consommé quoi",
  "linesHint": "Une personne par ligne : un prénom puis son montant.",
  "linesPlaceholder": "Sofia 24,50\nMarc 18\nLéa 32,90",
  "tip": "Pourboire (%)",
  "tipHint": "Facultatif. Service compris en France et en Belgique ; 15 à 20 % attendus aux États-Unis.",
  "roundUp": "Arrondir la part à l'euro supérieur",
  "billMissing": "Saisissez le montant de l'addition.",
  "linesMissing": "Indiquez une personne et son montant par ligne.",
  "peopleMissing": "Saisissez le nombre de personnes.",
  "tooMany": "Saisissez au plus {max} personnes.",
  "tooLarge": "Saisissez des montants inférieurs à mille milliards.",
  "tipUnreadable": "Saisissez un pourboire compris entre 0 et 100 %, ou laissez le champ vide.",
  "leadEqualOne": "La personne paie {amount}.",
  "leadEqualMany": "Chacune des {n} personnes paie {amount}.",
  "leadDetail": "Addition de {sum} partagée entre {n} {persons}, pourboire compris : {grand} au total.",
  "personOne": "personne",
  "personMany": "personnes",
  "figShare": "par personne",
  "figTip": "de pourboire",
  "figTotal": "total à payer",
  "figCollected": "collectés",
  "figExtra": "supplément dû à l'arrondi",
  "figTipShared": "de pourboire réparti",
  "figAverage": "moyenne par personne",
  "formulaTip": "Pourboire = addition × taux = {bill} × {rate} = {tip}",
  "formulaTotal": "Total à régler = addition + pourboire = {bill} + {tip} = {total}",
  "formulaShare": "Part de chacun = total ÷ personnes = {total} ÷ {n} = {share}",
  "roundedEqual": "Arrondi à l'euro supérieur : {amount} par personne, soit {collected} collectés et {extra} de plus que le total — ce supplément s'ajoute au pourboire.",
  "roundedDetail": "Parts arrondies à l'euro supérieur : {collected} collectés, soit {extra} de plus que le total — ce supplément s'ajoute au pourboire.",
  "noRounding": "Aucun arrondi appliqué.",
  "detailIntro": "Chacun paie sa consommation, majorée du pourboire au prorata :",
  "detailFormula": "part = consommation × (1 + {rate})",
  "detailLine": "{name} : {amount} consommés → {share} à payer",
  "sumLine": "Somme des consommations : {sum}",
  "tipLine": "Pourboire : {tip}",
  "totalLine": "Total : {total}",
  "noName": "Sans nom"
};

export const DEFAULTS = { mode: "egal", addition: 87.5, personnes: "4", lignes: "", pourboire: "", arrondi: false };

// The page's own bounds, within the engine's (billsplit.h): beyond them a sentence, never a call.
const MAX_AMOUNT = 1e12;
export const MAX_PEOPLE = 1000;

// A detailed line: an optional name, spaces or colons, then the amount (sign,
// digits, spaces, "." or ","), then "€", "eur" or "euros" in any case.
const LINE = /^(?:(.*?)[\s:]+)?([-+\u2212]?\d[\d\s.,]*?)\s*(?:€|euros?|eur)?$/iu;

/**
 * The detailed lines as [{ nom, montant }], the amount read by the kit's
 * readNumber in the page's language ("24,50" everywhere, "1 250,50" on a
 * French page, "1,250.50" on an English one); a line that does not match is
 * ignored. { invite } for an amount that reads two ways ("1.234" on a
 * French page).
 */
export function lireLignes(text, T, locale = LOCALE) {
  const personnes = [];
  for (const raw of String(text ?? "").split("\n")) {
    const line = raw.trim();
    const match = line && LINE.exec(line);
    if (!match) continue;
    const reading = readNumber(match[2].trim(), locale);
    if (reading.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: reading.invitation } };
    if (reading.state !== "number") continue;
    if (personnes.length === MAX_PEOPLE) return { invite: { code: "tooMany", texte: fill(T("tooMany"), { max: MAX_PEOPLE }) } };
    personnes.push({ nom: (match[1] ?? "").trim() || T("noName"), montant: reading.value });
  }
  return { personnes };
}

const invitation = (code, T) => ({ invite: { code, texte: T(code) } });

/**
 * The engine's request for what was typed ({ mode, addition, personnes,
 * lignes, pourboire, arrondi }, the fields' text): { demande, noms } or
 * { invite: { code, texte } }, the sentence shown in place of the result.
 */
export function lire(saisie, T, locale = LOCALE) {
  const tip = readNumber(saisie.pourboire, locale);
  if (tip.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: tip.invitation } };
  const taux = tip.state === "empty" ? 0 : tip.value;
  if (!(tip.state === "empty" || (tip.state === "number" && taux >= 0 && taux <= 100))) return invitation("tipUnreadable", T);
  const arrondi = Boolean(saisie.arrondi);
  if (saisie.mode === "detail") {
    const lines = lireLignes(saisie.lignes, T, locale);
    if (lines.invite) return lines;
    if (lines.personnes.length === 0) return invitation("linesMissing", T);
    if (lines.personnes.some(({ montant }) => Math.abs(montant) > MAX_AMOUNT)) return invitation("tooLarge", T);
    return { demande: { mode: "detail", montants: lines.personnes.map(({ montant }) => montant), taux, arrondi }, noms: lines.personnes.map(({ nom }) => nom) };
  }
  const bill = readNumber(saisie.addition, locale);
  if (bill.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: bill.invitation } };
  if (bill.state !== "number" || bill.value < 0) return invitation("billMissing", T);
  if (bill.value > MAX_AMOUNT) return invitation("tooLarge", T);
  const people = readNumber(saisie.personnes, locale);
  if (people.state === "ambiguous") return { invite: { code: "numberAmbiguous", texte: people.invitation } };
  if (people.state !== "number") return invitation("peopleMissing", T);
  const personnes = Math.max(1, Math.round(people.value));
  if (personnes > MAX_PEOPLE) return { invite: { code: "tooMany", texte: fill(T("tooMany"), { max: MAX_PEOPLE }) } };
  return { demande: { mode: "egal", addition: bill.value, personnes, taux, arrondi } };
}

/** The engine's answer for a request read by `lire`. */
export const calculer = (engine, demande) => engine.callJson("orvane_finance_bill_split", demande);

/** What the result block shows, as plain texts: the sentence, the figures and the calculation block. */
export function presenter(r, demande, noms, T, format) {
  const m = (value) => format.money(value);
  const rate = format.nf(demande.taux, 1) + " %";
  const rounding = demande.arrondi;
  if (r.mode === "egal") {
    const share = r.parts[0];
    // The fewest decimals (up to four) that write the raw share: 21,875 rather than 21,8750.
    const decimals = [2, 3, 4].find((d) => Math.abs(r.partBrute * 10 ** d - Math.round(r.partBrute * 10 ** d)) < 1e-6) ?? 4;
    return {
      phrase: r.personnes === 1 ? fill(T("leadEqualOne"), { amount: m(share) }) : fill(T("leadEqualMany"), { n: format.ni(r.personnes), amount: m(share) }),
      chiffres: [[m(share), T("figShare")], [m(r.pourboire), T("figTip")], [m(r.total), T("figTotal")], [m(r.collecte), T("figCollected")], [m(r.supplement), T("figExtra")]],
      calcul: [
        fill(T("formulaTip"), { bill: m(r.addition), rate, tip: m(r.pourboire) }),
        fill(T("formulaTotal"), { bill: m(r.addition), tip: m(r.pourboire), total: m(r.total) }),
        // The share to the cent, and its exact value when the cent rounds it (24,06 € (24,0625)).
        fill(T("formulaShare"), { total: m(r.total), n: format.ni(r.personnes), share: m(r.partBrute) + (decimals === 2 ? "" : ` (${format.nf(r.partBrute, decimals)})`) }),
        rounding ? fill(T("roundedEqual"), { amount: m(share), collected: m(r.collecte), extra: m(r.supplement) }) : T("noRounding"),
      ].join("\n"),
    };
  }
  const lines = r.parts.map((share, index) => fill(T("detailLine"), { name: noms[index], amount: m(demande.montants[index]), share: m(share) }));
  return {
    phrase: fill(T("leadDetail"), { sum: m(r.addition), n: format.ni(r.personnes), persons: counted(T, "person", r.personnes), grand: m(r.total) }),
    chiffres: [[m(r.total), T("figTotal")], [m(r.pourboire), T("figTipShared")], [m(r.partBrute), T("figAverage")], [m(r.collecte), T("figCollected")], [m(r.supplement), T("figExtra")]],
    calcul: [
      T("detailIntro"),
      "  " + fill(T("detailFormula"), { rate }),
      "",
      ...lines,
      "",
      fill(T("sumLine"), { sum: m(r.addition) }),
      fill(T("tipLine"), { tip: m(r.pourboire) }),
      fill(T("totalLine"), { total: m(r.total) }),
      rounding ? fill(T("roundedDetail"), { collected: m(r.collecte), extra: m(r.supplement) }) : T("noRounding"),
    ].join("\n"),
  };
}

// ---- the page ---------------------------------------------------------------

function buildForm(host, engine) {
  const T = tr("bill-split", FR);
  const format = formats(TAG);
  const mode = selectIn([["egal", T("modeEqual")], ["detail", T("modeDetail")]], DEFAULTS.mode, "mode");
  // The default bill as the page writes numbers (87,50 on a French page, 87.50 on an English one).
  const bill = numIn(format.nf(DEFAULTS.addition, 2), { name: "addition" });
  const people = numIn(DEFAULTS.personnes, { name: "personnes" });
  const lines = el("textarea", { name: "lignes", rows: 5, placeholder: T("linesPlaceholder") });
  const tip = numIn(DEFAULTS.pourboire, { name: "pourboire", placeholder: "0" });
  const round = checkIn(T("roundUp"), DEFAULTS.arrondi, "arrondi");
  const equalRow = row([field(T("bill"), bill), field(T("people"), people)]);
  const detailRow = field(T("lines"), lines, T("linesHint"));
  const result = el("div", { class: "fin-result", "aria-live": "polite" });

  const render = () => {
    const detailed = mode.value === "detail";
    equalRow.hidden = detailed;
    detailRow.hidden = !detailed;
    const read = lire({ mode: mode.value, addition: bill.value, personnes: people.value, lignes: lines.value, pourboire: tip.value, arrondi: round.box.checked }, T);
    if (read.invite) return replace(result, el("p", { class: "fin-invite", "data-code": read.invite.code }, read.invite.texte));
    const view = presenter(calculer(engine, read.demande), read.demande, read.noms, T, format);
    replace(result, el("p", { class: "result-lead" }, view.phrase), stats(view.chiffres), out(view.calcul));
  };
  for (const input of [mode, bill, people, lines, tip, round.box]) input.addEventListener("input", render);
  for (const input of [mode, round.box]) input.addEventListener("change", render);

  host.append(
    field(T("how"), mode),
    equalRow,
    detailRow,
    row([field(T("tip"), tip, T("tipHint")), round.wrap]),
    result,
  );
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  const engine = await financeEngine();
  buildForm(host, engine);
}
