// The administrative document pages in the real shell (build/bin/orvane-desktop)
// in French, English and Arabic: an account is created through the account
// page against orvane-server on loopback and its issuer profile saved; each
// tool page then fills its sender fields from it (only those still empty),
// rewrites its document on typing, ends it with the prudence notice in the
// page's language, and on Arabic pages says that the PDF is in French.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startOrvaneServer } from "../harness/orvane-server.mjs";
import { openShell } from "./desktop.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const SITE = process.env.ORVANE_SITE_DIR ?? join(REPO, "build/site");

let server;
let work;
let shell;
let session;
before(async () => {
  work = mkdtempSync(join(tmpdir(), "orvane-letters-e2e-"));
  server = await startOrvaneServer(["--root", SITE, "--data", join(work, "data"), "--allow-origin", APP, "--auth-rate", "1000"]);
  shell = await openShell(privateUser(), ["--account-origin", server.origin], DESKTOP_SHELL);
  session = shell.session;
  // The account and its issuer profile, through the account page as a user makes them.
  await session.navigate(`${APP}/compte`);
  await session.waitFor("return document.querySelector('.account-create') !== null");
  const fill = (values) =>
    session.execute(`for (const [name, value] of Object.entries(arguments[0])) {
        const input = document.querySelector('#account-app [name="' + name + '"]');
        input.value = value; input.dispatchEvent(new Event("input", { bubbles: true }));
      }`, [values]);
  await fill({ displayName: "Atelier Dupont" });
  await session.execute("document.querySelector('.account-create').click()");
  await session.waitFor("return document.querySelector('.account-status')?.textContent === 'Session ouverte.'", { timeout: 30000 });
  await fill({ company: "Atelier Dupont SARL", address: "3 rue des Lilas, Lyon", contact: "contact@dupont.example", legalId: "SIRET 123 456 789 00012" });
  await session.execute("document.querySelector('.account-save-profile').click()");
  await session.waitFor("return document.querySelector('.account-status')?.textContent === 'Enregistré et chiffré.'", { timeout: 30000 });
});
after(async () => {
  await shell?.close();
  server?.child.kill("SIGTERM");
  await server?.exited;
  if (work) rmSync(work, { recursive: true, force: true });
});

// Sets fields (CSS selector → value) inside the tool host, as typing would.
const set = (values) =>
  session.execute(`for (const [css, value] of Object.entries(arguments[0])) {
      const input = document.querySelector('#tool ' + css);
      if (!input) throw new Error('no field ' + css);
      if (input.type === 'checkbox') input.checked = value; else input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }`, [values]);
const preview = () => session.execute("return document.querySelector('#tool .admin-preview')?.textContent ?? ''");
const value = (css) => session.execute("return document.querySelector('#tool ' + arguments[0]).value", [css]);

// The notices' last words in each language (the full texts are site/i18n/_admin and the engine's French).
const NOTICE_END = { fr: "juridiques ou financières.", en: "legal or financial consequences.", ar: "آثار قانونية أو مالية." };

const TOOLS = {
  "letter-cancel": {
    paths: { fr: "/lettre-resiliation", en: "/en/cancellation-letter", ar: "/ar/risalat-fasakh-aqd" },
    profile: { "[name=senderName]": "Atelier Dupont SARL", "[name=senderContact]": "contact@dupont.example" },
    fields: { "[name=recipientName]": "Maroc Télécom", "[name=sent]": "2026-01-31", "[name=noticeAmount]": "1", "[name=noticeUnit]": "months" },
    expect: /28 février 2026/,
  },
  "letter-demand": {
    paths: { fr: "/mise-en-demeure", en: "/en/demand-letter", ar: "/ar/idhar-bi-alada" },
    profile: { "[name=senderName]": "Atelier Dupont SARL", "[name=senderLegalId]": "SIRET 123 456 789 00012" },
    fields: {
      "[name=debtorName]": "Société Durand", "[name=sent]": "2026-01-10",
      ".repeater-body .repeater-row:nth-child(1) input:nth-child(1)": "F-101",
      ".repeater-body .repeater-row:nth-child(1) input:nth-child(4)": "1200",
    },
    expect: /1 200,00 MAD/,
  },
  "debt-acknowledgment": {
    paths: { fr: "/reconnaissance-de-dette", en: "/en/iou-template", ar: "/ar/iqrar-bidayn" },
    fields: { "[name=debtorName]": "Karim Alaoui", "[name=creditorName]": "Samira Bennani", "[name=amount]": "80000", "[name=firstDue]": "2026-02-05" },
    expect: /quatre-vingt mille dirhams/,
  },
  "deadline-calc": {
    paths: { fr: "/calcul-echeance-delai", en: "/en/deadline-calculator", ar: "/ar/hisab-alajal-wa-almawaid" },
    fields: {
      ".repeater-body .repeater-row:nth-child(1) input:nth-child(2)": "2026-01-16",
      ".repeater-body .repeater-row:nth-child(1) input:nth-child(3)": "10",
      ".repeater-body .repeater-row:nth-child(1) select:nth-child(4)": "working",
    },
    expect: /30 janvier 2026/,
  },
  timesheet: {
    paths: { fr: "/releve-heures", en: "/en/monthly-timesheet", ar: "/ar/kashf-saat-alamal-alshahri" },
    profile: { "[name=employer]": "Atelier Dupont SARL", "[name=employerAddress]": "3 rue des Lilas, Lyon" },
    fields: {
      "[name=month]": "2026-02",
      ".timesheet-days > .row:nth-child(2) input:nth-child(2)": "22:00",
      ".timesheet-days > .row:nth-child(2) input:nth-child(3)": "06:00",
      ".timesheet-days > .row:nth-child(2) input:nth-child(4)": "30",
    },
    expect: /7 h 30/,
  },
  "attest-honour": {
    paths: { fr: "/attestation-sur-honneur", en: "/en/sworn-statement", ar: "/ar/tasrih-bisharaf" },
    fields: { "[name=name]": "Nadia Idrissi", "[name=body]": "J'habite au 5 rue Ibn Battouta depuis 2020.", "[name=city]": "Fès" },
    expect: /Nadia Idrissi.*5 rue Ibn Battouta/,
  },
  "expense-report": {
    paths: { fr: "/note-de-frais", en: "/en/expense-report", ar: "/ar/bayan-almasarif-almihniya" },
    profile: { "[name=employer]": "Atelier Dupont SARL" },
    fields: {
      ".repeater-body .repeater-row:nth-child(1) input:nth-child(3)": "Déjeuner",
      ".repeater-body .repeater-row:nth-child(1) input:nth-child(4)": "23,40",
      "[name=rate]": "0,5",
    },
    expect: /23,40 MAD/,
  },
  "attest-housing": {
    paths: { fr: "/attestation-hebergement", en: "/en/proof-of-accommodation", ar: "/ar/shahadat-alistidafa" },
    fields: { "[name=hostName]": "Samira Bennani", "[name=hostAddress]": "5 rue Ibn Battouta, Fès", "[name=guestName]": "Youssef Alami" },
    expect: /Youssef Alami/,
  },
  "service-contract": {
    paths: { fr: "/contrat-prestation-service", en: "/en/service-agreement-template", ar: "/ar/aqd-taqdim-alkhadamat" },
    profile: { "[name=providerName]": "Atelier Dupont SARL", "[name=providerLegalId]": "SIRET 123 456 789 00012" },
    fields: { "[name=clientName]": "Société Durand", "[name=price]": "1200", "[name=vatRate]": "20" },
    expect: /1 440,00 MAD/,
  },
  "legal-notice": {
    paths: { fr: "/mentions-legales-confidentialite", en: "/en/privacy-policy-generator", ar: "/ar/alishaar-alqanuni-wa-siyasat-alkhususiya" },
    profile: { "[name=publisher]": "Atelier Dupont SARL", "[name=contact]": "contact@dupont.example", "[name=legalId]": "SIRET 123 456 789 00012" },
    fields: { "[name=siteName]": "dupont.example" },
    expect: /CNDP/,
  },
};

const CASES = Object.entries(TOOLS).flatMap(([tool, spec]) => ["fr", "en", "ar"].map((locale) => [tool, locale, spec]));

for (const [tool, locale, spec] of CASES) {
  test(`${tool} in ${locale}: profile prefill, live document, notice last`, async () => {
    await session.navigate(APP + spec.paths[locale]);
    await session.waitFor("return document.querySelector('#tool .admin-preview') !== null");
    for (const [css, expected] of Object.entries(spec.profile ?? {})) {
      await session.waitFor("return document.querySelector('#tool ' + arguments[0]).value === arguments[1]", { args: [css, expected] })
        .catch(async () => assert.fail(`${css} holds "${await value(css)}", not the profile's "${expected}"`));
    }
    assert.equal(await session.execute("return document.querySelector('#tool .admin-doc button').disabled"), true, "no document yet: no PDF");
    await set(spec.fields);
    // Spaces of every kind (the soft line breaks, the French formats' U+202F and U+00A0) as one space.
    await session.waitFor("return new RegExp(arguments[0], 'u').test(document.querySelector('#tool .admin-preview').textContent.replace(/\\s+/g, ' '))", {
      args: [spec.expect.source],
    }).catch(async () => assert.fail(`the preview does not match ${spec.expect}: ${(await preview()).slice(0, 600)}`));
    const text = await preview();
    assert.ok(text.trimEnd().endsWith(NOTICE_END[locale]), `the ${locale} notice ends the document: …${text.slice(-120)}`);
    assert.equal(await session.execute("return document.querySelector('#tool .admin-doc button').disabled"), false);
    const french = await session.execute("const p = document.querySelector('#tool .admin-french'); return p && !p.hidden ? p.textContent : ''");
    if (locale === "ar") assert.match(french, /PDF/, "the Arabic page says that the PDF is in French");
    else assert.equal(french, "");
  });
}
