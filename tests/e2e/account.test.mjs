// The account page (/compte) in the real shell (build/bin/orvane-desktop, with
// --account-origin) against the real orvane-server on a loopback port with an
// SQLite file: creation, the workspace (profile with a logo, customers,
// documents with versions and trash), the kit download, the tools' read-only
// access, sign-out and sign-in, recovery on a fresh data directory, and the
// state kept in IndexedDB (key objects, no clear private key, no field coming
// back from an older record).
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";

import { startOrvaneServer } from "../harness/orvane-server.mjs";
import {
  decryptRecord, deriveWrappingKey, deviceContext, encryptRecord, generateWorkspaceKey, importWorkspaceKey,
  makeRecoveryKit, newIdentifier, openRecoveryKit, signText, wrapWorkspaceKey,
} from "../../account/page/_account.js";
import { answerSaveDialog, openShell, waitForFile } from "./desktop.mjs";
import { openInspectedShell } from "./inspector.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const SITE = process.env.ORVANE_SITE_DIR ?? join(REPO, "build/site");
const LOGO = join(REPO, "site/icons/orvane-512.png");

let server;
let work;
before(async () => {
  work = mkdtempSync(join(tmpdir(), "orvane-account-e2e-"));
  // The shell's pages come from the orvane:// scheme: that is the origin the API must allow.
  server = await startOrvaneServer(["--root", SITE, "--data", join(work, "data"), "--allow-origin", APP, "--auth-rate", "1000"]);
});
after(async () => {
  server?.child.kill("SIGTERM");
  await server?.exited;
  if (work) rmSync(work, { recursive: true, force: true });
});

/** Requests the server has answered so far (one log line each). */
const requestsSeen = () => server.log().split("\n").filter((line) => / \/api\//.test(line)).length;

function accountUser() {
  const user = privateUser();
  writeFileSync(join(user.config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${user.downloads}"\n`);
  user.env.GDK_DEBUG = "no-portals"; // the in-process save dialog
  return user;
}
const openAccountShell = (user) => openShell(user, ["--account-origin", server.origin], DESKTOP_SHELL);

// ---- page helpers -------------------------------------------------------------

async function openAccountPage(session) {
  await session.navigate(`${APP}/compte`);
  await session.waitFor(`const view = document.querySelector("#account-app .account-view");
    return view !== null && view.children.length > 0 && document.querySelector(".account-status").textContent !== "Chargement…";`);
}
const press = (session, css, index = 0) =>
  session.execute("const b = document.querySelectorAll(arguments[0])[arguments[1]]; if (!b) throw new Error('no ' + arguments[0]); b.click();", [css, index]);
const status = (session) =>
  session.execute(`const s = document.querySelector('.account-status');
    return { text: s.textContent, kind: s.dataset.kind, ...(s.dataset.cause === undefined ? {} : { cause: s.dataset.cause }) };`);
async function waitForStatus(session, text) {
  await session.waitFor("return document.querySelector('.account-status')?.textContent === arguments[0]", { args: [text], timeout: 30000 })
    .catch(async (error) => {
      throw new Error(`${error.message}; status: ${JSON.stringify(await status(session))}`);
    });
}
const fill = (session, values) =>
  session.execute(`for (const [name, value] of Object.entries(arguments[0])) {
      const input = document.querySelector('#account-app [name="' + name + '"]');
      input.value = value; input.dispatchEvent(new Event("input", { bubbles: true }));
    }`, [values]);
/** Puts a file (bytes from this process) into a file input, as a pick would, and fires its change event. */
const pickFile = (session, css, name, bytes, type) =>
  session.execute(`const bytes = Uint8Array.from(atob(arguments[2]), (c) => c.charCodeAt(0));
    const input = document.querySelectorAll(arguments[0])[arguments[4]];
    const picked = new DataTransfer();
    picked.items.add(new File([bytes], arguments[1], { type: arguments[3] }));
    input.files = picked.files;
    input.dispatchEvent(new Event("change"));`, [css, name, Buffer.from(bytes).toString("base64"), type, 0]);
/** Saves a download through the shell's dialog and returns its bytes. */
async function downloaded(user, name, start) {
  await start();
  await answerSaveDialog();
  const path = join(user.downloads, name);
  await waitForFile(path);
  await sleep(400);
  const bytes = readFileSync(path);
  rmSync(path);
  return bytes;
}

// The raw records of the state store, as an older or a newer page wrote them.
const OPEN_STATE = `const db = await new Promise((ok, ko) => { const r = indexedDB.open("orvane-account-v1", 1);
  r.onupgradeneeded = () => r.result.createObjectStore("state"); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });`;
const readRecords = (session) =>
  session.execute(`${OPEN_STATE}
    const get = (key) => new Promise((ok, ko) => { const r = db.transaction("state").objectStore("state").get(key); r.onsuccess = () => ok(r.result); r.onerror = () => ko(r.error); });
    const describe = (record) => record === undefined ? null : Object.fromEntries(Object.entries(record).map(([k, v]) =>
      [k, v instanceof CryptoKey ? { cryptoKey: v.algorithm.name, extractable: v.extractable } : v]));
    const out = { metadata: describe(await get("metadata")), account: describe(await get("account")) };
    db.close();
    return out;`);
const writeRecords = (session, records) =>
  session.execute(`${OPEN_STATE}
    await new Promise((ok, ko) => { const tx = db.transaction("state", "readwrite"); const store = tx.objectStore("state");
      for (const [key, value] of Object.entries(arguments[0])) value === null ? store.delete(key) : store.put(value, key);
      tx.oncomplete = ok; tx.onerror = () => ko(tx.error); });
    db.close();`, [records]);
const patchMetadata = (session, patch) =>
  session.execute(`${OPEN_STATE}
    await new Promise((ok, ko) => { const tx = db.transaction("state", "readwrite"); const store = tx.objectStore("state");
      const r = store.get("metadata"); r.onsuccess = () => { const record = r.result; for (const [k, v] of Object.entries(arguments[0])) v === null ? delete record[k] : record[k] = v; store.put(record, "metadata"); };
      tx.oncomplete = ok; tx.onerror = () => ko(tx.error); });
    db.close();`, [patch]);

/** What a tool page gets from _workspace, and how many API requests reached the server meanwhile. */
async function toolReads(session) {
  const before = requestsSeen();
  const read = await session.execute(`const version = new URL(document.querySelector("script[src*='?v=']").src).searchParams.get("v");
    const workspace = await import("/tools/_workspace?v=" + version);
    return { profile: await workspace.loadIssuerProfile(), contacts: await workspace.loadContacts() };`);
  await sleep(300);
  return { ...read, requests: requestsSeen() - before };
}

const documentSummaries = (session) =>
  session.execute("return [...document.querySelectorAll('.account-document .summary')].map((s) => s.textContent)");

// ---- the scenarios ------------------------------------------------------------

test("an account server that does not answer: the page says so and still offers creation and recovery", async () => {
  // Nothing listens on port 1 of the loopback address.
  const shell = await openShell(accountUser(), ["--account-origin", "http://127.0.0.1:1"], DESKTOP_SHELL);
  try {
    await openAccountPage(shell.session);
    assert.deepEqual(await status(shell.session), { text: "Le serveur de compte n'est pas encore activé sur cette adresse.", kind: "err" });
    assert.ok(await shell.session.execute("return document.querySelector('.account-create') !== null && document.querySelector('.account-recover') !== null"));
  } finally {
    await shell.close();
  }
});

test("the keys survive a restart of the program: signed out, restarted, signed in again", async () => {
  // WebDriver's sessions are ephemeral: this runs the shell with its own web data, driven through the inspector.
  const user = accountUser();
  const args = ["--account-origin", server.origin];
  const statusIs = (text) => `return document.querySelector(".account-status")?.textContent === ${JSON.stringify(text)};`;
  let shell = await openInspectedShell(user, DESKTOP_SHELL, args);
  try {
    await shell.navigate(`${APP}/compte`);
    await shell.waitFor(`return document.querySelector(".account-create") !== null;`);
    await shell.evaluate(`document.querySelector(".account-create").click();`);
    await shell.waitFor(statusIs("Session ouverte."));
    await shell.evaluate(`document.querySelector("#account-app [name=company]").value = "Atelier Reprise";
      document.querySelector(".account-save-profile").click();`);
    await shell.waitFor(statusIs("Enregistré et chiffré."));
    await shell.evaluate(`document.querySelector(".account-sign-out").click();`);
    await shell.waitFor(`return document.querySelector(".account-sign-in") !== null;`);
  } finally {
    await shell.stop();
  }
  shell = await openInspectedShell(user, DESKTOP_SHELL, args);
  try {
    await shell.navigate(`${APP}/compte`);
    await shell.waitFor(`return document.querySelector(".account-sign-in") !== null;`);
    await shell.evaluate(`document.querySelector(".account-sign-in").click();`);
    await shell.waitFor(statusIs("Session ouverte."));
    assert.equal(await shell.evaluate(`return document.querySelector("#account-app [name=company]").value;`), "Atelier Reprise");
  } finally {
    await shell.stop();
  }
});

describe("account page in the shell", () => {
  let kit;
  let code;
  const firstVersion = Buffer.from("%PDF-1.4\nversion une\n");
  const secondVersion = Buffer.from("%PDF-1.4\nversion deux, plus longue\n");

  test("create, fill the workspace, keep the kit; tools read the profile offline, and nothing once the session has expired", async () => {
    const user = accountUser();
    const shell = await openAccountShell(user);
    const { session } = shell;
    try {
      await openAccountPage(session);
      assert.equal(await session.execute("return document.querySelector('#account-app').dataset.accountOrigin"), server.origin);
      await fill(session, { displayName: "Atelier Dupont" });
      await press(session, ".account-create");
      await waitForStatus(session, "Session ouverte.");
      assert.equal(await session.text(".account-ready"), "Compte prêt");

      // At rest: key objects that cannot be exported, no private key in clear, the code until it is confirmed.
      const { metadata, account } = await readRecords(session);
      assert.equal(account, null);
      assert.deepEqual(metadata.privateKey, { cryptoKey: "Ed25519", extractable: false });
      assert.deepEqual(metadata.wrappingKey, { cryptoKey: "AES-GCM", extractable: false });
      assert.equal(metadata.workspaceKey, undefined, "the live workspace key is never written");
      assert.equal(metadata.privateKeyJwk, undefined);
      assert.equal(metadata.publicJwk.d, undefined);
      assert.equal(metadata.workspaceKeyWrapped.version, 2);
      assert.match(metadata.accountId, /^acc_/);
      code = await session.text(".account-code");
      assert.equal(code, metadata.recoveryCode);

      kit = JSON.parse(await downloaded(user, `orvane-recovery-${metadata.accountId}.json`, () => press(session, ".account-download-kit")));
      assert.equal((await openRecoveryKit(kit, code)).accountId, metadata.accountId, "the downloaded kit opens with the code shown");

      // Profile with a logo picked through the file input, then a customer.
      await fill(session, { company: "Atelier Dupont SARL", address: "3 rue des Lilas", city: "Lyon", vat: "FR12345678901" });
      await pickFile(session, "#account-app input[name=logo]", "orvane-512.png", readFileSync(LOGO), "image/png");
      await session.waitFor("return document.querySelector('.account-logo')?.dataset.width === '512'");
      await press(session, ".account-save-profile");
      await waitForStatus(session, "Enregistré et chiffré.");
      // A picture too heavy is refused and the choice cleared; a wide one is
      // scaled to 900 pixels on its longer side (the saved logo stays as it is).
      await pickFile(session, "#account-app input[name=logo]", "lourd.png", Buffer.alloc(600 * 1024 + 1), "image/png");
      await waitForStatus(session, "Logo refusé : image trop lourde (600 Ko maximum).");
      assert.equal(await session.execute("return document.querySelector('#account-app input[name=logo]').files.length"), 0);
      await session.execute(`const canvas = document.createElement("canvas");
        canvas.width = 3000; canvas.height = 1000;
        const g = canvas.getContext("2d"); g.fillStyle = "#c33"; g.fillRect(0, 0, 3000, 1000);
        const blob = await new Promise((done) => canvas.toBlob(done, "image/png"));
        const input = document.querySelector("#account-app input[name=logo]"), picked = new DataTransfer();
        picked.items.add(new File([blob], "large.png", { type: "image/png" }));
        input.files = picked.files;
        input.dispatchEvent(new Event("change"));`);
      await session.waitFor("const logo = document.querySelector('.account-logo'); return logo.dataset.width === '900' && logo.dataset.height === '300'");
      await fill(session, { customerName: "  Garage Martin ", customerEmail: "contact@garage.example", customerPhone: "", customerAddress: "Lyon" });
      await press(session, ".account-add-customer");
      await waitForStatus(session, "Enregistré et chiffré.");
      assert.deepEqual(await session.execute("return [...document.querySelectorAll('.account-customers li')].map((li) => li.textContent)"),
        ["Garage Martin · contact@garage.example · Lyon"]);

      // A document: save, a new version, both versions downloadable, the current one not restorable, trash and back.
      await pickFile(session, "#account-app input[name=document]", "contrat.pdf", firstVersion, "application/pdf");
      await press(session, ".account-save-document");
      await waitForStatus(session, "Document chiffré et enregistré.");
      assert.deepEqual(await documentSummaries(session), [`contrat.pdf · ${firstVersion.length} o · Version fichier 1 · chiffré`]);
      await pickFile(session, ".account-version-input", "contrat.pdf", secondVersion, "application/pdf");
      await waitForStatus(session, "Enregistré et chiffré.");
      assert.deepEqual(await documentSummaries(session), [`contrat.pdf · ${secondVersion.length} o · Version fichier 2 · chiffré`]);
      await press(session, ".account-versions-toggle");
      await session.waitFor("return document.querySelectorAll('.account-versions li').length === 2");
      const revisions = Object.fromEntries(await session.execute(`return [...document.querySelectorAll(".account-versions li")].map((li) => [li.dataset.revision, li.querySelector(".account-version-restore").disabled])`));
      assert.deepEqual(revisions, { 1: false, 2: true }, "restoring the current revision is not offered");
      const index = await session.execute(`return [...document.querySelectorAll(".account-versions li")].findIndex((li) => li.dataset.revision === "1")`);
      assert.deepEqual(await downloaded(user, "contrat-v1.pdf", () => press(session, ".account-version-download", index)), firstVersion);
      assert.deepEqual(await downloaded(user, "contrat.pdf", () => press(session, ".account-download")), secondVersion);
      await press(session, ".account-to-trash");
      await waitForStatus(session, "Document mis à la corbeille.");
      assert.deepEqual(await session.execute("return [...document.querySelectorAll('.account-trash .name')].map((n) => n.textContent)"), ["contrat.pdf"]);
      await press(session, ".account-trash button");
      await waitForStatus(session, "Document restauré.");
      assert.equal((await documentSummaries(session)).length, 1);
      assert.equal(await session.execute("return document.querySelector('.account-trash')"), null);

      // A tool page reads the profile and the customers from the local copy, with no request to the server.
      await session.navigate(`${APP}/calcul-tva`);
      await session.waitFor("return document.readyState === 'complete'");
      const reads = await toolReads(session);
      assert.equal(reads.requests, 0, "no request reached the server while the tool read the profile");
      assert.equal(reads.profile.company, "Atelier Dupont SARL");
      assert.equal(reads.profile.vat, "FR12345678901");
      assert.match(reads.profile.logo, /^data:image\/jpeg;base64,\/9j\//);
      assert.deepEqual([reads.profile.logoWidth, reads.profile.logoHeight], [512, 512]);
      assert.deepEqual(reads.contacts, [{ name: "Garage Martin", email: "contact@garage.example", phone: "", address: "Lyon" }]);
      await patchMetadata(session, { tokenExpiresAt: Date.now() - 1000 });
      assert.deepEqual(await toolReads(session), { profile: null, contacts: [], requests: 0 }, "an expired session gives nothing");

      // Back on the account page: the expired session shows the sign-in screen without calling the workspace.
      const beforeExpired = requestsSeen();
      await openAccountPage(session);
      assert.ok(await session.execute("return document.querySelector('.account-sign-in') !== null"));
      await sleep(300);
      assert.equal(requestsSeen() - beforeExpired, 1, "only the health check");

      // Sign in again with the keys the store kept, then sign out.
      await press(session, ".account-sign-in");
      await waitForStatus(session, "Session ouverte.");
      assert.equal(await session.execute("return document.querySelector('.account-customers li').textContent"), "Garage Martin · contact@garage.example · Lyon");
      const { token } = (await readRecords(session)).metadata;
      await press(session, ".account-sign-out");
      await session.waitFor("return document.querySelector('.account-sign-in') !== null");
      assert.equal((await readRecords(session)).metadata.token, undefined);
      const ended = await fetch(`${server.origin}/api/v1/documents`, { headers: { authorization: `Bearer ${token}` } });
      assert.equal(ended.status, 401, "signing out ended the token on the server");

      // A second account on this device: confirmation first, with the old kit offered.
      await press(session, ".account-create");
      assert.equal(await session.execute("return document.querySelector('.account-confirm').hidden"), false);
      assert.ok((await session.text(".account-confirm p")).includes(metadata.accountId));
      assert.deepEqual(JSON.parse(await downloaded(user, `orvane-recovery-${metadata.accountId}.json`, () => press(session, ".account-old-kit"))), kit);
      assert.equal((await readRecords(session)).metadata.accountId, metadata.accountId, "nothing replaced before the confirmation");
    } finally {
      await shell.close();
    }
  });

  test("recover on a fresh data directory with the kit and the code; a wrong code is refused without a request", async () => {
    assert.ok(kit && code, "the creation test ran first");
    const user = accountUser();
    const shell = await openAccountShell(user);
    const { session } = shell;
    try {
      await openAccountPage(session);
      const kitBytes = Buffer.from(JSON.stringify(kit, null, 2));
      const before = requestsSeen();
      await pickFile(session, "#account-app input[name=kit]", "kit.json", kitBytes, "application/json");
      await fill(session, { code: code.slice(0, 42) });
      await press(session, ".account-recover");
      await waitForStatus(session, "Kit ou code de récupération invalide.");
      assert.equal((await status(session)).kind, "err");
      assert.equal(requestsSeen(), before, "refused before any request");

      await fill(session, { code: ` ${code} ` });
      await press(session, ".account-recover");
      await waitForStatus(session, "Session ouverte.");
      const { metadata } = await readRecords(session);
      assert.equal(metadata.recoveryCode, undefined, "the code is not kept after a recovery");
      assert.deepEqual(metadata.recoveryKit, kit);
      assert.deepEqual(await session.execute("return ['company', 'city'].map((n) => document.querySelector('#account-app [name=' + n + ']').value)"),
        ["Atelier Dupont SARL", "Lyon"]);
      assert.deepEqual(await documentSummaries(session), [`contrat.pdf · ${secondVersion.length} o · Version fichier 2 · chiffré`]);
      assert.deepEqual(await downloaded(user, "contrat.pdf", () => press(session, ".account-download")), secondVersion);

      // Right after the recovery the devices come first, the lost one offered for retirement.
      assert.equal(await session.execute("return document.querySelector('.account-ready').nextElementSibling.querySelector('.account-devices') !== null"), true);
      assert.ok((await session.text(".account-recovered-note")).startsWith("Compte récupéré sur cet appareil."));
      assert.equal(await session.execute("return document.querySelectorAll('.account-device').length"), 2);
      const lost = await session.execute("return document.querySelector('.account-device:not(.current) code').textContent");
      await press(session, ".account-retire");
      assert.equal(await session.text(".account-retire"), "Confirmer le retrait", "a first click only arms it");
      await press(session, ".account-retire");
      await waitForStatus(session, "Appareil retiré : ses sessions sont fermées et sa clé ne peut plus se connecter.");
      assert.equal(await session.execute("return document.querySelectorAll('.account-device').length"), 1);
      assert.equal(await session.execute("return document.querySelector('.account-device.current') !== null"), true);
      const { token } = (await readRecords(session)).metadata;
      const listed = await (await fetch(`${server.origin}/api/v1/devices`, { headers: { authorization: `Bearer ${token}` } })).json();
      assert.ok(!listed.items.some((d) => d.id === lost), "the lost device is out of service");
    } finally {
      await shell.close();
    }
  });

  // A device whose state an older page wrote: the private key as a clear JWK in
  // the legacy record. Made here from node, as that page would have.
  async function olderDevice({ withKit }) {
    const subtle = globalThis.crypto.subtle;
    const pair = await subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
    const recovery = await subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
    const privateKeyJwk = await subtle.exportKey("jwk", pair.privateKey);
    const publicJwk = await subtle.exportKey("jwk", pair.publicKey);
    const api = async (path, body, token) => {
      const response = await fetch(server.origin + path, {
        method: body === undefined ? "GET" : path.startsWith("/api/v1/issuer") ? "PUT" : "POST",
        headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      assert.ok(response.ok, `${path}: ${response.status}`);
      return response.json();
    };
    const registered = await api("/api/v1/auth/register", {
      publicKeyJwk: publicJwk, recoveryPublicKeyJwk: await subtle.exportKey("jwk", recovery.publicKey), deviceId: newIdentifier("dev"), displayName: "",
    });
    const { accountId, deviceId } = registered;
    const session = await api("/api/v1/auth/session", {
      deviceId, challengeId: registered.challengeId, signature: await signText(pair.privateKey, registered.value),
    });
    const workspaceKeyJwk = await generateWorkspaceKey();
    const keyId = newIdentifier("key");
    const envelope = await encryptRecord(await importWorkspaceKey(workspaceKeyJwk), keyId, 1, { company: "Ancienne Maison" });
    await api("/api/v1/issuer-profile", { envelope, baseVersion: 0 }, session.token);
    const wrapped = await wrapWorkspaceKey(await deriveWrappingKey(privateKeyJwk, deviceContext(accountId, deviceId)), workspaceKeyJwk);
    const recoveryKit = withKit
      ? await makeRecoveryKit({ accountId, keyId, recoveryPrivateKeyJwk: await subtle.exportKey("jwk", recovery.privateKey), workspaceKeyJwk })
      : null;
    return {
      accountId, workspaceKeyJwk, envelope, api,
      legacy: {
        privateKeyJwk, publicJwk, deviceId, accountId, keyId, workspaceKeyWrapped: wrapped,
        token: session.token, tokenExpiresAt: Date.now() + 3_600_000,
        ...(recoveryKit ? { recoveryKit: recoveryKit.kit, recoveryCode: recoveryKit.code } : {}),
      },
    };
  }

  test("a state written the old way: migrated once to key objects, its fields cleared, and a lost key sends to recovery", async () => {
    const user = accountUser();
    const shell = await openAccountShell(user);
    const { session } = shell;
    try {
      const older = await olderDevice({ withKit: true });
      await session.navigate(`${APP}/compte`);
      await writeRecords(session, { account: older.legacy, metadata: null });
      await openAccountPage(session);
      await session.waitFor("return document.querySelector('.account-ready') !== null");
      assert.equal(await session.execute("return document.querySelector('#account-app [name=company]').value"), "Ancienne Maison");
      let records = await readRecords(session);
      assert.equal(records.account, null, "the older record is gone once its fields are in the current one");
      assert.equal(records.metadata.privateKeyJwk, undefined, "no private key in clear any more");
      assert.deepEqual(records.metadata.privateKey, { cryptoKey: "Ed25519", extractable: false });
      assert.equal(records.metadata.recoveryCode, older.legacy.recoveryCode);

      // Another page saved the profile meanwhile: this page's save is refused by the server, with its message.
      const newer = await encryptRecord(await importWorkspaceKey(older.workspaceKeyJwk), older.legacy.keyId, 2, { company: "Maison Nouvelle" });
      await older.api("/api/v1/issuer-profile", { envelope: newer, baseVersion: 1 }, older.legacy.token);
      await fill(session, { company: "Ancienne Maison et Fils" });
      await press(session, ".account-save-profile");
      await waitForStatus(session, "Opération impossible: Version périmée : rechargez puis recommencez.");
      assert.equal(await session.execute("return document.querySelector('#account-app [name=company]').value"), "Ancienne Maison et Fils", "the form is kept");

      // Hiding the code and signing out stay true after a reload: nothing comes back from the older record.
      await press(session, ".account-code-kept");
      await waitForStatus(session, "Code masqué sur cet appareil. Le kit reste téléchargeable.");
      await press(session, ".account-sign-out");
      await session.waitFor("return document.querySelector('.account-sign-in') !== null");
      await openAccountPage(session);
      assert.ok(await session.execute("return document.querySelector('.account-sign-in') !== null"), "still signed out");
      records = await readRecords(session);
      assert.equal(records.metadata.recoveryCode, undefined);
      assert.equal(records.metadata.token, undefined);

      // The wrapped key lost, and no code on the device: no new key is made, the page asks for the kit and code.
      await patchMetadata(session, { workspaceKeyWrapped: null });
      await openAccountPage(session);
      await press(session, ".account-sign-in");
      await waitForStatus(session, "Opération impossible: La clé de l'espace n'est pas disponible sur cet appareil. Ouvrez-le avec le kit et le code de récupération.");
      assert.ok(await session.execute("return document.querySelector('.account-recover') !== null"));
      records = await readRecords(session);
      assert.equal(records.metadata.workspaceKeyWrapped, undefined, "no workspace key was made for the existing account");

      // With the kit and code still on the device the key is rebuilt from the kit, and the old records open.
      const withKit = await olderDevice({ withKit: true });
      await writeRecords(session, { account: { ...withKit.legacy, workspaceKeyWrapped: undefined }, metadata: null });
      await openAccountPage(session);
      await session.waitFor("return document.querySelector('.account-ready') !== null");
      assert.equal(await session.execute("return document.querySelector('#account-app [name=company]').value"), "Ancienne Maison");
      assert.equal((await readRecords(session)).metadata.workspaceKeyWrapped.version, 2, "wrapped again for this device");
      assert.deepEqual(await decryptRecord(await importWorkspaceKey(withKit.workspaceKeyJwk), withKit.envelope), { company: "Ancienne Maison" });
    } finally {
      await shell.close();
    }
  });
});
