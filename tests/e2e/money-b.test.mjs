// The six company performance pages in the real shell (build/bin/orvane-desktop),
// driven by WebKitWebDriver with real X input, in French, English and Arabic:
// what they show on opening, what recomputes on typing, and the sentences of
// incomplete or unbalanced input; and the cash-flow workbook downloaded from
// the page. One shell session for the whole file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { answerSaveDialog, click, key, openShell, type, waitForFile } from "./desktop.mjs";
import { DESKTOP_SHELL, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";

let user;
let shell;
let session;
before(async () => {
  user = privateUser();
  // The save dialog opens in the user's download folder.
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  shell = await openShell(user, [], DESKTOP_SHELL);
  session = shell.session;
});
after(async () => {
  await shell?.close();
  if (user) rmSync(user.root, { recursive: true, force: true });
});

async function open(path) {
  await session.navigate(APP + path);
  await session.waitFor("return document.readyState === 'complete' && document.querySelector('#tool .fin-result > p') !== null");
}

async function retype(name, text) {
  await click(session, `#tool [name=${name}]`);
  await key("ctrl+a");
  if (text === "") await key("BackSpace");
  else type(text);
}

// The result block's first sentence: its lead, its warning or its invitation.
const LEAD = "document.querySelector('#tool .fin-result > p')?.textContent ?? ''";
const lead = () => session.execute(`return ${LEAD}`);
const waitLead = (pattern) => session.waitFor(`return new RegExp(arguments[0]).test(${LEAD})`, { args: [pattern] });

// Steps: [field, typed text, pattern the sentence must match]; a null field
// checks the opening state, "addLine" adds an employer contribution line.
const S = "[\\s\\u202f\\u00a0]";
const CASES = [
  ["/cout-employeur", [[null, null, `^Coût total employeur : 3${S}000,00${S}€ par mois, pour un net versé de 3${S}000,00${S}€\\.$`],
    ["addLine", "42", `^Coût total employeur : 4${S}260,00${S}€ par mois`], ["brut", "", "^Saisissez le salaire brut"]]],
  ["/en/employee-cost-calculator", [[null, null, "^Total employer cost: €3,000\\.00 a month, for a net pay of €3,000\\.00\\.$"]]],
  ["/ar/taklifat-alajir-ala-almushaghghil", [[null, null, "3\\.000,00"]]],
  ["/seuil-de-rentabilite", [[null, null, `^Seuil de rentabilité : 375${S}000,00${S}€ de chiffre d'affaires, atteint vers le 270e jour de l'exercice\\.$`],
    ["fixes", "200000", `^Seuil de rentabilité : 500${S}000,00${S}€`], ["ca", "0", "^Saisissez un chiffre d'affaires supérieur à 0"]]],
  ["/en/break-even-point-calculator", [[null, null, "^Break-even point: €375,000\\.00 of revenue, reached around day 270 of the year\\.$"]]],
  ["/ar/atabat-almardudiya", [[null, null, "375\\.000,00.*270"]]],
  ["/besoin-fonds-de-roulement", [[null, null, `^Besoin en fonds de roulement : 120${S}000,00${S}€, soit 43,2 jours de chiffre d'affaires\\.$`],
    ["stocks", "1.234", "se lit de deux façons"]]],
  ["/en/working-capital-requirement", [["stocks", "80,000", "^Working capital requirement: €120,000\\.00, that is 43\\.2 days of revenue\\.$"]]],
  ["/ar/alihtiyaj-min-ras-almal-alamil", [[null, null, "120\\.000,00.*43,2"]]],
  ["/ratios-financiers", [[null, null, `^Le bilan est équilibré : l'actif et le passif totalisent chacun 1${S}000${S}000,00${S}€\\.$`],
    ["immobilisations", "510000", `^Le bilan n'est pas équilibré : .*écart de 10${S}000,00${S}€`]]],
  ["/en/financial-ratios-calculator", [[null, null, "^The balance sheet balances: assets and liabilities each total €1,000,000\\.00\\.$"]]],
  ["/ar/alnisab-almaliya", [[null, null, "^الميزانية متوازنة"]]],
  ["/plan-tresorerie", [[null, null, "^Trésorerie insuffisante sur \\d+ mois : .* Point le plus bas : .* Il manque .* pour tenir\\."],
    ["solde", "200000", "^Trésorerie positive sur les douze mois\\. Point le plus bas"]]],
  ["/en/cash-flow-forecast", [[null, null, "^Cash falls short in \\d+ months: "]]],
  ["/ar/khittat-alsuyula-alnaqdiya", [[null, null, "^الخزينة غير كافية خلال"]]],
  ["/calcul-marge-prix-vente", [[null, null, `^Prix de vente : 100,00${S}€ HT, soit 120,00${S}€ TTC, pour une marge de 60,00${S}€ par unité\\.$`],
    ["valeur", "100", "^Un taux de marque de 100 % ou plus ne donne aucun prix"]]],
  ["/en/margin-markup-selling-price-calculator", [[null, null, "^Selling price: €100\\.00 excl\\. VAT, €120\\.00 incl\\. VAT, for a margin of €60\\.00 per unit\\.$"]]],
  ["/ar/hisab-hamish-alribh-wa-siar-albay", [[null, null, "100,00.*120,00"]]],
];

for (const [path, steps] of CASES) {
  test(`${path} shows its result and recomputes on typing`, async () => {
    await open(path);
    for (const [field, text, pattern] of steps) {
      if (field === "addLine") {
        await click(session, "#tool .row.tight > button");
        await session.waitFor("return document.querySelector('#tool .pay-line [name=valeur]') !== null");
        await session.execute("const s = document.querySelector('#tool .pay-line [name=cote]'); s.value = 'pat'; s.dispatchEvent(new Event('change'));");
        await retype("valeur", text);
      } else if (field !== null) {
        await retype(field, text);
      }
      await waitLead(pattern).catch(async (error) => {
        throw new Error(`${path} after ${field}=${text}: "${await lead()}" does not match ${pattern} (${error.message})`);
      });
    }
    if (path.startsWith("/ar/")) {
      await session.waitFor("return document.documentElement.dir === 'rtl' && !/NaN|Infinity|null|undefined/.test(document.querySelector('#tool').textContent)");
    }
  });
}

test("/plan-tresorerie downloads a workbook whose cached closing balances are the page's", async () => {
  await open("/plan-tresorerie");
  const shown = await session.execute("return [...document.querySelectorAll('#tool .fin-table tbody tr:last-child td')].slice(1).map((td) => td.textContent)");
  const index = await session.execute("return [...document.querySelectorAll('#tool button')].findIndex((b) => b.textContent === 'Télécharger le classeur (.xlsx)')");
  assert.ok(index >= 0);
  await click(session, "#tool button", index);
  await answerSaveDialog();
  const path = join(user.downloads, "plan-tresorerie.xlsx");
  await waitForFile(path);
  await sleep(400);
  const cached = JSON.parse(execFileSync("/usr/bin/python3", ["-c", `
import openpyxl, json, sys
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print(json.dumps({"title": ws["A1"].value, "closing": [ws.cell(11, c).value for c in range(2, 14)], "formula": openpyxl.load_workbook(sys.argv[1]).active["M11"].value}))
`, path]).toString());
  assert.equal(cached.title, "Plan de trésorerie");
  assert.equal(cached.formula, "=M4+M10");
  // The page writes whole euros: "-2 502 €" for -2502.48.
  assert.deepEqual(cached.closing.map((value) => Math.round(value)), shown.map((text) => Number(text.replace(/\u2212/g, "-").replace(/[^0-9-]/g, ""))));
});
