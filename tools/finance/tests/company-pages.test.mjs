// The company performance pages on a French page, in a DOM, against the real
// wasm engine: the worked references, the undefined figures and the
// invitations.
import assert from "node:assert/strict";
import { test } from "node:test";

import { installToolPage, type } from "./page.mjs";

// Intl writes a no-break space before "€" and a narrow one between thousands.
const plain = (text) => String(text ?? "").replace(/[\u00a0\u202f]/g, " ").replace(/\u2212/g, "-");

async function open(moduleId) {
  installToolPage("fr", moduleId);
  const module = await import(`/tools/${moduleId}?v=1`);
  const host = document.getElementById("tool");
  // Module evaluation builds the page once its engine has loaded.
  for (let i = 0; i < 200 && !host.querySelector(".fin-result"); i++) await new Promise((resolve) => setTimeout(resolve, 10));
  const $ = (selector) => host.querySelector(selector);
  return {
    module,
    host,
    $,
    field: (name) => $(`[name=${name}]`),
    lead: () => plain($(".fin-result > p")?.textContent),
    invite: () => plain($(".fin-invite")?.textContent),
    pairs: () => Object.fromEntries([...host.querySelectorAll(".fin-kv dt")].map((dt) => [plain(dt.textContent), plain(dt.nextElementSibling.textContent)])),
    rows: () => [...host.querySelectorAll(".fin-table tbody tr")].map((tr) => [...tr.children].map((td) => plain(td.textContent))),
    click: (label) => [...host.querySelectorAll("button")].find((b) => b.textContent === label).click(),
  };
}

test("payroll cost: the net equals the gross without lines, then the worked payslip", async () => {
  const page = await open("payroll-cost");
  const { FR } = page.module;
  assert.equal(page.lead(), "Coût total employeur : 3 000,00 € par mois, pour un net versé de 3 000,00 €.");
  assert.equal(page.$("[data-code=noLines]").textContent, FR.noLines);
  assert.equal(page.pairs()[FR.figEmployerRate], "0,00 %");
  assert.equal(page.host.querySelectorAll("[name=valeur]").length, 0);  // no line, no rate, at first

  page.click(FR.addLine);
  page.click(FR.addLine);
  const [first, second] = page.host.querySelectorAll(".pay-line");
  type(first.querySelector("[name=valeur]"), "22");
  type(second.querySelector("[name=cote]"), "pat");
  type(second.querySelector("[name=valeur]"), "42");
  type(page.field("impot"), "10");
  assert.equal(page.lead(), "Coût total employeur : 4 260,00 € par mois, pour un net versé de 2 106,00 €.");
  assert.equal(plain(page.$("[data-code=rate]").textContent), "Le taux de charge patronale apparent est de 42,00 %, calculé uniquement à partir des lignes saisies.");
  const figures = page.pairs();
  assert.deepEqual(
    [FR.figEmployee, FR.figNetBeforeTax, FR.figTax, FR.figEmployer, FR.figHourly, FR.figAnnualCost].map((label) => figures[label]),
    ["660,00 €", "2 340,00 €", "234,00 €", "1 260,00 €", "28,09 €", "51 120,00 €"],
  );
  assert.deepEqual(page.rows()[1], ["Patronale", FR.noName, "% du brut", "42,00 %", "1 260,00 €"]);

  for (const [name, text, expected] of [["brut", "", FR.noGross], ["brut", "0", FR.noGross], ["heures", "abc", "Le champ « Heures travaillées par mois » ne contient pas un nombre lisible."]]) {
    const before = page.field(name).value;
    type(page.field(name), text);
    assert.equal(page.invite(), expected, `${name}=${text}`);
    type(page.field(name), before);
  }
  type(second.querySelector("[name=valeur]"), "");
  assert.equal(page.invite(), "Renseignez le champ « la ligne 2 ».");
});

test("break-even: the worked reference, a zero result and no revenue", async () => {
  const page = await open("break-even");
  const { FR } = page.module;
  assert.equal(page.lead(), "Seuil de rentabilité : 375 000,00 € de chiffre d'affaires, atteint vers le 270e jour de l'exercice.");
  const figures = page.pairs();
  assert.deepEqual(
    [FR.figMargin, FR.figMarginRate, FR.figResult, FR.figDay, FR.figSafety, FR.figSafetyIndex, FR.figLeverage].map((label) => figures[label]),
    ["200 000,00 €", "40,00 %", "50 000,00 €", "jour 270,0", "125 000,00 €", "25,00 %", "4,00"],
  );
  // −10 % of revenue removes 40 % of the result.
  assert.deepEqual(page.rows()[2], ["-10 %", "450 000,00 €", "180 000,00 €", "30 000,00 €", "-40,0 %"]);
  assert.deepEqual(page.rows()[3].slice(0, 1).concat(page.rows()[3].slice(4)), ["0 %", "0,0 %"]);

  type(page.field("fixes"), "200000");
  assert.equal(page.pairs()[FR.figLeverage], FR.leverageUndefined);
  assert.equal(page.pairs()[FR.figSafety], "0,00 €");
  assert.equal(page.rows()[0][4], "—");
  // Variable costs as a rate, and per unit.
  type(page.field("modeVariables"), "taux");
  type(page.field("variables"), "60");
  type(page.field("fixes"), "150000");
  type(page.field("prix"), "50");
  type(page.field("coutUnitaire"), "30");
  assert.equal(page.pairs()[FR.figUnits], "7 500 unités");
  assert.match(page.lead(), /375 000,00 €/);
  type(page.field("ca"), "0");
  assert.equal(page.invite(), FR.noRevenue);
});

test("working capital: the worked reference, the cash identity and its gap", async () => {
  const page = await open("working-capital");
  const { FR } = page.module;
  assert.equal(page.lead(), "Besoin en fonds de roulement : 120 000,00 €, soit 43,2 jours de chiffre d'affaires.");
  assert.equal(plain(page.$(".fin-result .note").textContent), "Fonds de roulement : 90 000,00 € ; trésorerie nette : -30 000,00 €.");
  assert.equal(page.$(".fin-result .warning"), null);
  assert.deepEqual(page.rows().find(([item]) => item === FR.rowOperating), [FR.rowOperating, "120 000,00 €", "43,2"]);
  type(page.field("concours"), "0");
  assert.equal(plain(page.$(".fin-result .warning").textContent), "La trésorerie constatée (0,00 €) diffère de la trésorerie nette calculée (-30 000,00 €) de -30 000,00 € : un poste du bilan manque ou est mal classé.");
  type(page.field("ca"), "");
  assert.equal(page.lead(), "Besoin en fonds de roulement : 120 000,00 €.");
  assert.equal(page.rows().find(([item]) => item === FR.rowNeed)[2], "—");
  type(page.field("stocks"), "-5");
  assert.equal(page.invite(), "Le champ « Stocks et en-cours (€) » n'accepte pas de nombre négatif.");
});

test("balance-sheet ratios: the balance gap shown first, sixteen ratios, '—' for a zero denominator", async () => {
  const page = await open("balance-ratios");
  const { FR, RATIOS, DEFAULTS } = page.module;
  assert.equal(page.lead(), "Le bilan est équilibré : l'actif et le passif totalisent chacun 1 000 000,00 €.");
  const values = Object.fromEntries(page.rows().map(([name, , value]) => [name, value]));
  assert.equal(page.rows().length, RATIOS.length);
  assert.deepEqual(
    ["currentRatio", "equityRatio", "repaymentCapacity", "interestCover", "returnOnCapital", "needWeight"].map((code) => values[FR[code]]),
    ["1,67 ×", "40,0 %", "0,8 ans", "8,00 ×", "20,0 %", "5,0 %"],
  );
  type(page.field("immobilisations"), "510000");
  const first = page.$(".fin-result").firstElementChild;
  assert.equal(first.dataset.code, "unbalanced");
  assert.match(plain(first.textContent), /écart de 10 000,00 €/);
  for (const name of Object.keys(DEFAULTS)) type(page.field(name), "");
  assert.ok(page.rows().every(([, , value]) => value === "—"));
});

test("margin and price: the two rates apart and the common error shown", async () => {
  const page = await open("margin-price");
  const { FR } = page.module;
  assert.equal(page.lead(), "Prix de vente : 100,00 € HT, soit 120,00 € TTC, pour une marge de 60,00 € par unité.");
  assert.equal(plain(page.$(".warning").textContent), "Attention à l'erreur courante : appliquer 60,00 % au coût (40,00 € × 1,60 = 64,00 €) ne donne qu'un taux de marque de 37,50 %, soit 36,00 € de marge en moins par unité.");
  type(page.field("depuis"), "prix");
  type(page.field("valeur"), "100");
  const figures = page.pairs();
  assert.deepEqual(
    [FR.figMarque, FR.figMarge, FR.figCoef, FR.figUnits].map((label) => figures[label]),
    ["60,00 %", "150,00 %", "2,500", "200 unités"],
  );
  assert.equal(page.$(".warning"), null);
  type(page.field("depuis"), "marge");
  type(page.field("valeur"), "150");
  assert.match(page.lead(), /^Prix de vente : 100,00 € HT/);
  type(page.field("depuis"), "marque");
  type(page.field("valeur"), "100");
  assert.equal(page.invite(), FR.noPrice);
  type(page.field("cout"), "");
  assert.equal(page.invite(), "Renseignez le champ « Coût d'achat ou de revient HT (€) ».");
});

test("cash-flow plan: the example, the customer delay in whole months, a short month flagged", async () => {
  const page = await open("cashflow-plan");
  const { FR } = page.module;
  const row = (label) => page.rows().find(([item]) => item === label);
  assert.equal(page.rows().length, 8);
  assert.equal(row(FR.rowOpening)[1], "12 000 €");
  // 30 days: month 1 collects nothing from sales; month 2 collects month 1's 12 500 excl. VAT with its VAT.
  assert.deepEqual(row(FR.rowCashIn).slice(1, 3), ["—", "15 000 €"]);
  type(page.field("delaiClients"), "45");
  assert.deepEqual(row(FR.rowCashIn).slice(1, 4), ["—", "—", "15 000 €"]);
  // Monthly VAT: the first month's is paid in the second.
  assert.equal(row(FR.rowVat)[1], "—");
  assert.notEqual(row(FR.rowVat)[2], "—");
  assert.equal(page.$(".fin-result > p").dataset.code, "short");
  assert.match(page.lead(), /^Trésorerie insuffisante sur \d+ mois : .+ Il manque .+ pour tenir\. Trois leviers/);
  const closing = [...page.host.querySelectorAll(".fin-table tbody tr:last-child td")].slice(1);
  assert.ok(closing.some((td) => td.style.color === "var(--danger)"));
  assert.ok(closing.filter((td) => td.style.color === "var(--danger)").every((td) => plain(td.textContent).startsWith("-")));
  type(page.field("solde"), "200000");
  assert.equal(page.$(".fin-result > p").dataset.code, "positive");
  type(page.field("tva"), "35");
  assert.equal(page.invite(), "Saisissez dans « Taux de TVA (%) » un nombre compris entre 0 et 30.");
});
