// The four loan pages in the real shell (build/bin/orvane-desktop), driven by
// WebKitWebDriver with real X input, in French, English and Arabic: what they
// show on opening, what recomputes on typing, the sentences of incomplete or
// impossible inputs, and the warning before a PDF that would print "?".
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { click, key, openShell, type } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const digits = (text) => text.replace(/[^0-9]/g, "");

// One shell for the whole file: each case navigates to its page.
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
  if (text === "") await key("BackSpace");
  else type(text);
}

const lead = () => session.execute("return document.querySelector('#tool .result-lead, #tool .fin-invite')?.textContent ?? ''");
const waitLead = (pattern) =>
  session.waitFor("return new RegExp(arguments[0]).test(document.querySelector('#tool .result-lead, #tool .fin-invite')?.textContent ?? '')", { args: [pattern] });

// Each case: a page, then steps of [field, typed text, pattern the sentence must match] (a null field checks the opening state).
const CASES = [
  ["/tableau-amortissement-pret", [[null, null, "^Paiement de 1\\s109,20\\s€, 240 fois, pour 66\\s206,43\\s€ en intérêts totaux\\.$"],
    ["taux", "0", "^Paiement de 833,33\\s€, 240 fois"], ["capital", "", "^Entrez le capital, le taux et la durée"]]],
  ["/en/loan-amortization-schedule", [["capital", "200,000", "^Payment of €1,109\\.20, 240 times, for €66,206\\.43 in total interest\\.$"],
    ["mode", null, null]]],
  ["/ar/jadwal-istihlak-alqard", [[null, null, "1\\.109,20"]]],
  ["/calcul-mensualite-pret", [[null, null, "^Votre mensualité est de 1\\s109,20 € par mois pendant 240 mois\\.$"],
    ["montant", "1.234", "«\\s?1\\.234\\s?» se lit de deux façons"], ["assurance", "0,3", "se lit de deux façons"],
    ["montant", "200000", "^Votre mensualité est de 1\\s159,20 € par mois pendant 240 mois, assurance comprise\\.$"]]],
  ["/en/loan-payment-calculator", [["montant", "200,000", "^Your monthly payment is 1,109\\.20 € a month for 240 months\\.$"]]],
  ["/capacite-emprunt", [["assurance", "0", "^Vous pourriez emprunter environ 209\\s738\\s€ sur 25 ans\\.$"],
    ["charges", "1200", "^Vos charges actuelles absorbent déjà"]]],
  ["/ar/alqudra-ala-aliqtirad", [["assurance", "0", "209\\.738"]]],
  ["/calcul-taeg", [[null, null, "^TAEG de 10,471\\s% en équivalence actuarielle annuelle, pour un taux nominal de 10,000\\s%\\.$"],
    ["fraisInitiaux", "200", "^TAEG de 14,748\\s%"], ["fraisInitiaux", "10000", "^Aucun taux effectif ne peut être déterminé"]]],
  ["/en/apr-calculator", [["capital", "10,000", "^APR of 10\\.471\\s% as an annual actuarial equivalent"]]],
];

for (const [path, steps] of CASES) {
  test(`${path} recomputes on typing`, async () => {
    await open(path);
    for (const [field, text, pattern] of steps) {
      if (field === "mode") {
        // The method list: constant principal lowers the payments; the sentence names the periods.
        await session.execute("const s = document.querySelector('#tool [name=mode]'); s.value = 'capital'; s.dispatchEvent(new Event('change'));");
        await waitLead("^240 monthly payments, for a total interest cost of");
        continue;
      }
      if (field !== null) await retype(field, text);
      await waitLead(pattern).catch(async (error) => {
        throw new Error(`${path} after ${field}=${text}: "${await lead()}" does not match ${pattern} (${error.message})`);
      });
    }
  });
}

test("the schedule page shows 240 rows closed at zero, and the year view 20", async () => {
  await open("/tableau-amortissement-pret");
  const rows = () => session.execute("return [...document.querySelectorAll('#tool .fin-table tbody tr')].map((tr) => [...tr.cells].map((c) => c.textContent))");
  const detailed = await rows();
  assert.equal(detailed.length, 240);
  assert.deepEqual(detailed[0].slice(2).map(digits), ["110920", "50000", "60920", "19939080"]);
  assert.deepEqual(detailed[239].slice(2).map(digits), ["110763", "276", "110487", "000"]);
  assert.match(await session.text("#tool .fin-check-ok"), /réussi/);
  await click(session, "#tool [name=parAnnee]");
  await session.waitFor("return document.querySelectorAll('#tool .fin-table tbody tr').length === 20");
  assert.equal(await session.execute("return document.querySelector('#tool .fin-table caption').textContent"), "Calendrier regroupé par année civile");
});

// The schedule's rows as one chain, in cents: numbered from 1, each payment is
// its interest plus its principal, and each rest the previous one less the
// principal. Gives the numbers of the rows that break it (stale or misplaced).
const BROKEN_ROWS = `
  const cents = (text) => Number(text.replace(/[^0-9]/g, ''));
  let rest = arguments[0] * 100;
  const broken = [];
  [...document.querySelectorAll('#tool .fin-table tbody tr')].forEach((row, index) => {
    const [k, , due, interest, principal, after] = [...row.cells].map((cell) => cell.textContent);
    if (Number(k) !== index + 1 || cents(due) !== cents(interest) + cents(principal) || rest - cents(principal) !== cents(after)) broken.push(index + 1);
    rest = cents(after);
  });
  return broken;`;

test("a 1,200-row schedule typed over holds the new figures in every row, and a copy finishes them at once", async () => {
  await open("/tableau-amortissement-pret");
  await retype("annees", "100");
  await session.waitFor("return document.querySelectorAll('#tool .fin-table tbody tr').length === 1200");
  await retype("capital", "150000");
  await session.waitFor("return document.querySelector('#tool .fin-table tbody td:nth-child(6)')?.textContent.startsWith('149')");
  await session.waitFor("return !document.querySelector('#tool .fin-table table').hasAttribute('aria-busy')");
  assert.deepEqual(await session.execute(BROKEN_ROWS, [150000]), []);
  // A keystroke leaves the rows out of view for the next frames; a copy in the same task writes them first.
  const [busy, broken] = await session.execute(
    `const capital = document.querySelector('#tool [name=capital]');
    capital.value = '170000';
    capital.dispatchEvent(new Event('input'));
    const busy = document.querySelector('#tool .fin-table table').getAttribute('aria-busy');
    document.dispatchEvent(new Event('copy'));
    return [busy, (() => {${BROKEN_ROWS}})()];`,
    [170000],
  );
  assert.equal(busy, "true");
  assert.deepEqual(broken, []);
  assert.equal(await session.execute("return document.querySelector('#tool .fin-table table').hasAttribute('aria-busy')"), false);
});

test("on an Arabic page the PDF export names the characters it cannot print before any download", async () => {
  await open("/ar/jadwal-istihlak-alqard");
  assert.equal(await session.execute("return getComputedStyle(document.getElementById('tool')).direction"), "rtl");
  await click(session, "#tool .fin-export button");
  await session.waitFor("return /[\\u0600-\\u06ff]/.test(document.querySelector('#tool .fin-export [role=status]').textContent)");
  const status = await session.text("#tool .fin-export [role=status]");
  assert.match(status, /«\?»/);
  assert.equal(await session.execute("return document.querySelector('#tool .fin-export button').disabled"), false);
});

// The bill-splitting page: each step is [action, field, value, pattern the result block must match]:
// "type" types into a field, "choose" picks a list value, "tick" clicks the rounding box, "write"
// fills the lines of the detailed split (set and announced, as a paste would).
const BILL_CASES = [
  ["/partage-addition", [
    [null, null, null, "^Chacune des 4 personnes paie 21,88\\s€\\."],
    ["type", "pourboire", "10", "paie 24,06\\s€\\..*Part de chacun = total ÷ personnes = 96,25\\s€ ÷ 4 = 24,06\\s€ \\(24,0625\\)"],
    ["tick", "arrondi", null, "paie 25,00\\s€\\..*soit 100,00\\s€ collectés et 3,75\\s€ de plus que le total"],
    ["choose", "mode", "detail", "^Indiquez une personne et son montant par ligne\\.$"],
    ["write", "lignes", "Sofia 24,50\nMarc 18\nLéa 32,90", "^Addition de 75,40\\s€ partagée entre 3 personnes, pourboire compris : 82,94\\s€ au total\\..*84,00\\s€ collectés, soit 1,06\\s€ de plus que le total"],
    ["write", "lignes", "45 €", "entre 1 personne,.*Sans nom : 45,00\\s€ consommés"],
  ]],
  ["/en/split-bill-calculator", [
    [null, null, null, "^Each of the 4 people pays €21\\.88\\."],
    ["type", "personnes", "1", "^The person pays €87\\.50\\."],
    ["choose", "mode", "detail", "^Enter one person and their amount per line\\.$"],
    ["write", "lignes", "Sofia 24.50\nMarc 18\nLéa 32,90", "^A bill of €75\\.40 split between 3 people, tip included: €75\\.40 in total\\..*average per person"],
  ]],
  ["/ar/taqsim-hisab-almataam", [
    [null, null, null, "يدفع كل واحد من الأشخاص الـ 4 مبلغ.*21,88"],
    ["type", "pourboire", "10", "24,06"],
    ["tick", "arrondi", null, "100,00.*3,75"],
  ]],
];

const billResult = () => session.execute("return document.querySelector('#tool .fin-result')?.textContent ?? ''");

for (const [path, steps] of BILL_CASES) {
  test(`${path} splits the bill and recomputes on every change`, async () => {
    await open(path);
    for (const [action, field, value, pattern] of steps) {
      if (action === "type") await retype(field, value);
      if (action === "tick") await click(session, `#tool [name=${field}]`);
      if (action === "choose" || action === "write") {
        await session.execute(
          "const input = document.querySelector(`#tool [name=${arguments[0]}]`); input.value = arguments[1]; input.dispatchEvent(new Event('input', { bubbles: true }));",
          [field, value],
        );
      }
      await session
        .waitFor("return new RegExp(arguments[0], 's').test(document.querySelector('#tool .fin-result')?.textContent ?? '')", { args: [pattern] })
        .catch(async (error) => {
          throw new Error(`${path} after ${action} ${field}=${value}: "${await billResult()}" does not match ${pattern} (${error.message})`);
        });
    }
  });
}
