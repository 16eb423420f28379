// The investment, depreciation, savings and receivables pages in the real
// shell, driven by WebKitWebDriver with real X input, in French, English and
// Arabic: what they show on opening and what recomputes on typing, the
// single rate of a one-sign-change project beyond the scanned range, bills
// all due today, and receivables the last twelve months do not absorb.
import { after, before, test } from "node:test";

import { click, key, openShell, type } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";

let shell;
let session;
before(async () => {
  shell = await openShell(privateUser(), [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
});

async function open(path) {
  await session.navigate(APP + path);
  await session.waitFor("return document.readyState === 'complete' && document.querySelector('#tool .fin-result') !== null");
}

async function retype(name, text) {
  await click(session, `#tool [name=${name}]`);
  await key("ctrl+a");
  type(text);
}

// Date fields (and the period count, whose flow fields appear as it changes) are set with the events a choice raises.
const choose = (name, value) =>
  session.execute(
    "const f = document.querySelector('#tool [name=' + arguments[0] + ']'); f.value = arguments[1]; f.dispatchEvent(new Event('input', { bubbles: true })); f.dispatchEvent(new Event('change', { bubbles: true }));",
    [name, value],
  );

const result = () => session.execute("return document.querySelector('#tool .fin-result')?.textContent ?? ''");
const waitResult = (pattern) => session.waitFor("return new RegExp(arguments[0]).test(document.querySelector('#tool .fin-result')?.textContent ?? '')", { args: [pattern] });

// Each case: a page, then steps [field, text, pattern the result block must match]; a null field checks
// the opening state, a field in CHOSEN is set as a choice is made rather than typed.
const CHOSEN = new Set(["miseEnService", "arrete", "echeance", "periodes"]);
const S = "[\\s\\u00a0\\u202f]"; // the spaces Intl writes
const CASES = [
  ["/van-tri-investissement", [[null, null, `63,62${S}€ au taux de 8,000${S}% : le projet détruit de la valeur`], [null, null, `est de 7,714${S}%`],
    ["periodes", "1", "."], ["investissement", "100", "."], ["flux1", "1600", `Le taux de rentabilité interne est de 1${S}500,000${S}%`]]],
  ["/en/npv-irr-calculator", [[null, null, `€63\\.62 at 8\\.000${S}%: the project destroys value`], ["periodes", "1", "."], ["investissement", "100", "."], ["flux1", "5", `is -95\\.000${S}%`]]],
  ["/ar/alqima-alhaliya-alsafiya-wa-muaddal-alaid", [[null, null, "7,714"]]],
  ["/amortissement-immobilisation", [["miseEnService", "2026-04-01", `^Annuité pleine de 2${S}400,00${S}€, répartie sur 6 exercices comptables\\.`], [null, null, "Contrôle du plan : réussi"]]],
  ["/en/depreciation-calculator", [["miseEnService", "2026-04-01", "^Full annual charge of €2,400\\.00, spread over 6 financial years\\."]]],
  ["/ar/ihtilak-alusul-althabita", [["miseEnService", "2026-04-01", "2\\.400,00"]]],
  ["/interets-composes", [[null, null, "^Au bout de 10 ans"], ["versement", "0", `environ 14${S}908${S}€\\.`]]],
  ["/en/compound-interest-calculator", [["versement", "0", "about €14,908\\."]]],
  ["/ar/alfaida-almurakkaba", [["versement", "0", "14\\.908"]]],
  ["/penalites-de-retard", [[null, null, `^Encours échu de 12${S}000,00${S}€ sur 1 facture\\.`], ["taux", "12", "."],
    ["indemnite", "40", `: 12${S}217,53${S}€, dont 177,53${S}€ de pénalités et 40,00${S}€ d'indemnités\\.`]]],
  ["/en/late-payment-interest-calculator", [["taux", "12", ": €12,177\\.53, including €177\\.53 of penalties"]]],
  ["/ar/gharamat-altaakhkhur-fi-aladaa", [["taux", "12", "12\\.177,53"]]],
  ["/escompte-agios", [[null, null, `^Net porté en compte : 9${S}878,67${S}€ pour 10${S}000,00${S}€ de nominal remis\\.`], [null, null, `coût réel de 7,37${S}% par an`],
    ["jours", "0", "^Net porté en compte.*Tous les effets arrivent à échéance aujourd'hui"]]],
  ["/en/early-payment-discount-calculator", [[null, null, "^Net credited: €9,878\\.67"]]],
  ["/ar/khasm-alkimbiyalat", [[null, null, "9\\.878,67"]]],
  ["/balance-agee-clients", [[null, null, "^Saisissez vos créances"], ["arrete", "2026-02-15", "."], ["client", "Alpha", "."], ["echeance", "2026-01-01", "."],
    ["montant", "12000", `^Encours de 12${S}000,00${S}€ au 15/02/2026 dont 12${S}000,00${S}€ en retard\\.`]]],
  ["/en/accounts-receivable-aging", [["arrete", "2026-02-15", "."], ["echeance", "2026-01-01", "."], ["montant", "12,000", "^Outstanding balance of €12,000\\.00 on 15/02/2026"]]],
  ["/ar/jadwal-aamar-duyun-alumala", [["arrete", "2026-02-15", "."], ["echeance", "2026-01-01", "."], ["montant", "12000", "12\\.000,00"]]],
  ["/delai-paiement-clients", [[null, null, `par la méthode du compte à rebours, versus 54,8${S}jours par la méthode du bilan\\.`],
    ["creances", "5000000", "^Les créances clients dépassent les revenus saisis\\."]]],
  ["/en/dso-calculator", [[null, null, "by the count-back method, versus 54\\.8 days by the balance-sheet method\\."]]],
  ["/ar/muddat-tahsil-duyun-alumala", [[null, null, "54,8"]]],
];

for (const [path, steps] of CASES) {
  test(`${path} recomputes on typing`, async () => {
    await open(path);
    for (const [field, text, pattern] of steps) {
      if (field !== null && CHOSEN.has(field)) await choose(field, text);
      else if (field !== null) await retype(field, text);
      await waitResult(pattern).catch(async (error) => {
        throw new Error(`${path} after ${field}=${text}: "${await result()}" does not match ${pattern} (${error.message})`);
      });
    }
  });
}
