// account: the account page (/compte). Creates an account, signs in on a known
// device, recovers on a new one with the kit and code, and shows the
// workspace: documents with versions and trash, the recovery card, the issuer
// profile, the customers and the safe automations. It is the only script that
// talks to the network, and only to the account API. Keys, envelopes and
// files are handled by the core (_account); everything is encrypted here
// before it leaves the page.
import {
  button, canvasToBlob, copy, download, el, failureText, field, filePicker, fill, humanSize, loadImage, message, replace,
  t, tr, workbenchFiles,
} from "/tools/_ui?v=21";
import {
  AccountError,
  FR as CORE_FR,
  BAD_RECOVERY,
  KEY_NEEDS_RECOVERY,
  KIT_LIMIT,
  decryptFile,
  decryptRecord,
  deriveWrappingKey,
  deviceContext,
  encryptFile,
  encryptRecord,
  fileMetadata,
  generateDeviceKeys,
  generateWorkspaceKey,
  hasSession,
  importSigningKey,
  importWorkspaceKey,
  kitFileName,
  kitText,
  makeRecoveryKit,
  newIdentifier,
  openRecoveryKit,
  openStateStore,
  recoveryProofText,
  signText,
  unwrapWorkspaceKey,
  withDeviceKeys,
  wrapWorkspaceKey,
  wrappingKeyOf,
} from "/tools/_account?v=35";

// ---- labels -------------------------------------------------------------------

// The page's French texts; the other languages come from the dictionary the
// page loads before this module (site/i18n/account/<lang>.json). The core's
// messages are the core's (_account), the shared words the kit's.
export const FR = /* libellés */ {
  "loading": "Chargement…", "serverDown": "Le serveur de compte n'est pas encore activé sur cette adresse.",
  "memoryOnly": "Ce navigateur ne conserve pas l'état du compte : il sera oublié en quittant la page.",
  "noAccount": "Aucun compte sur cet appareil.", "knownAccount": "Compte {account} enregistré sur cet appareil.",
  "createTitle": "Créer un compte", "displayName": "Nom affiché (facultatif)", "create": "Créer mon compte",
  "existingAccount": "Cet appareil détient déjà le compte {account}. Un nouveau compte remplacera son accès sur cet appareil : téléchargez d'abord son kit de récupération.",
  "oldKit": "Télécharger le kit de l'ancien compte", "createAnyway": "Créer un nouveau compte quand même",
  "cancel": "Annuler", "signIn": "Me connecter sur cet appareil", "sessionOpened": "Session ouverte.",
  "signOut": "Se déconnecter", "reset": "Réinitialiser cet appareil", "resetConfirm": "Confirmer l'effacement local",
  "resetNote": "Efface les clés et l'état local de cet appareil ; le compte en ligne n'est pas touché.",
  "recoverTitle": "Récupérer un compte", "kitFile": "Kit de récupération (fichier .json)",
  "code": "Code de récupération", "recover": "Récupérer le compte", "ready": "Compte prêt",
  "saved": "Enregistré et chiffré.", "documents": "Espace documentaire",
  "capacityLine": "Capacité commune : {used} utilisés sur {limit}",
  "inactive": "Aucun stockage cloud n'est actif sur cet espace. Les outils locaux restent disponibles.",
  "document": "Document", "saveDocument": "Enregistrer le document", "chooseFile": "Choisissez un fichier.",
  "encrypting": "Chiffrement local en cours…", "documentSaved": "Document chiffré et enregistré.",
  "fileVersion": "Version fichier", "encrypted": "chiffré", "newVersion": "Nouvelle version",
  "labelNotUpdated": "Le fichier est enregistré, mais son libellé n'a pas pu être actualisé.", "versions": "Versions",
  "restoreVersion": "Restaurer cette version", "versionRestored": "Version restaurée.",
  "toTrash": "Mettre à la corbeille", "trashed": "Document mis à la corbeille.", "trash": "Corbeille",
  "restore": "Restaurer", "restored": "Document restauré.", "exportSpace": "Exporter tout l'espace",
  "exportNote": "L'export contient le manifeste et toutes les versions chiffrées. La clé reste sur cet appareil.",
  "recoveryTitle": "Récupération du compte",
  "recoveryText": "Le kit chiffré et le code ouvrent cet espace sur un autre appareil. Gardez-les séparément : le serveur ne connaît ni l'un ni l'autre.",
  "downloadKit": "Télécharger le kit chiffré", "copyCode": "Copier le code", "codeCopied": "Code copié.",
  "codeKept": "J'ai conservé le code", "codeHidden": "Code masqué sur cet appareil. Le kit reste téléchargeable.",
  "profileTitle": "Profil émetteur", "company": "Raison sociale", "address": "Adresse", "postalCode": "Code postal",
  "city": "Ville", "country": "Pays", "legalId": "Identifiant légal", "vat": "Numéro de TVA",
  "contact": "Contact affiché", "phone": "Téléphone", "website": "Site web", "logo": "Logo",
  "logoTooLarge": "Logo refusé : image trop lourde (600 Ko maximum).", "saveProfile": "Enregistrer le profil",
  "customersTitle": "Clients", "customerName": "Nom du client", "email": "E-mail", "addCustomer": "Ajouter le client",
  "automationsTitle": "Automatisations sûres", "ruleName": "Nom de la règle", "trigger": "Déclencheur",
  "action": "Action", "trigger.manual": "Manuel", "trigger.document-created": "Document créé",
  "trigger.contact-created": "Client ajouté", "action.draft-email": "Brouillon d'e-mail",
  "action.draft-document": "Brouillon de document", "action.checklist": "Liste de contrôle",
  "addRule": "Ajouter la règle", "ruleNameMissing": "Donnez un nom à la règle.", "prepare": "Préparer",
  "prepared": "Brouillon préparé :",
  "rulesNote": "Les règles sont chiffrées côté client et ne peuvent pas envoyer de message.",
  "devicesTitle": "Appareils du compte", "thisDevice": "Cet appareil", "deviceAdded": "ajouté le {date}",
  "devicesNote": "Retirer un appareil ferme ses sessions sur-le-champ : sa clé ne peut plus ouvrir le compte.",
  "recoveredNote": "Compte récupéré sur cet appareil. Si l'ancien appareil est perdu ou volé, retirez-le ici.",
  "retireDevice": "Retirer cet appareil", "retireConfirm": "Confirmer le retrait",
  "deviceRetired": "Appareil retiré : ses sessions sont fermées et sa clé ne peut plus se connecter."
};

const app = typeof document === "undefined" ? null : document.getElementById("account-app");
const PAGE_TEXTS = tr("account", FR);
const CORE_TEXTS = tr("_account", CORE_FR);
/** The page's label for `key` (the core's for its messages), French when missing; {name} filled from `values`. */
export function L(key, values = {}) {
  return fill(Object.hasOwn(FR, key) ? PAGE_TEXTS(key) : CORE_TEXTS(key), values);
}

// ---- the API ------------------------------------------------------------------

const ORIGIN = /^https?:\/\/[A-Za-z0-9.-]+(:\d{1,5})?$/;

/**
 * Where the API is: the root's data-account-origin when it holds an origin;
 * inside a packaged application, the product's web origin (the page's
 * canonical address); otherwise the page's own origin ("").
 */
export function apiOrigin(root, page = globalThis.location, canonical = null) {
  const given = String(root?.getAttribute("data-account-origin") ?? "").trim().replace(/\/+$/, "");
  if (ORIGIN.test(given)) return given;
  const packaged = page.protocol === "orvane:" || (page.protocol === "https:" && page.hostname === "localhost" && page.port === "");
  if (packaged && canonical) {
    try {
      return new URL(canonical).origin;
    } catch {
      // no usable canonical address: the page's own origin
    }
  }
  return "";
}

/** A failure answer of the server: its own message, or only its status. */
class ServerError extends Error {
  constructor(status, message) {
    super(message ?? "");
    this.status = status;
    this.serverMessage = message;
  }
}

let API = "";

async function api(method, path, { body, bytes, headers = {}, anonymous = false, expect = "json" } = {}) {
  const h = { ...headers };
  let payload;
  if (body !== undefined) {
    payload = JSON.stringify(body);
    h["content-type"] ??= "application/json";
  } else if (bytes !== undefined) {
    payload = bytes;
  }
  if (anonymous) h.authorization = "";
  else if (h.authorization === undefined && state.token) h.authorization = `Bearer ${state.token}`;
  const response = await fetch(API + path, { method, headers: h, body: payload, cache: "no-store" });
  if (!response.ok) {
    let message;
    try {
      const answer = await response.json();
      if (answer && typeof answer.error === "string" && answer.error !== "") message = answer.error;
    } catch {
      // not JSON: only the status is known
    }
    throw new ServerError(response.status, message);
  }
  if (expect === "bytes") return { bytes: new Uint8Array(await response.arrayBuffer()), response };
  const text = await response.text();
  return text === "" ? {} : JSON.parse(text);
}

const id = (value) => encodeURIComponent(String(value));

// Refusals that are complete sentences of their own, shown without the
// "Opération impossible" prefix.
const WHOLE_SENTENCES = new Set(["badRecovery", "chooseFile", "labelNotUpdated", "logoTooLarge", "ruleNameMissing"]);

/** The text a failure shows in the status line. */
export function failureStatus(error) {
  if (error instanceof ServerError) {
    return error.serverMessage === undefined ? `${L("failed")} (${error.status})` : `${L("failed")}: ${error.serverMessage}`;
  }
  if (error instanceof AccountError) {
    if (error.key === "failed") return L("failed");
    if (WHOLE_SENTENCES.has(error.key)) return L(error.key);
    return `${L("failed")}: ${L(error.key)}`;
  }
  if (error instanceof TypeError && /fetch|network|load/i.test(error.message)) return `${L("failed")}: ${L("serverDown")}`;
  // The kit's own failures (an image it cannot read or encode) are sentences in the page's language.
  if (error?.constructor === Error) return failureText(error);
  return L("failed");
}

// ---- the local state --------------------------------------------------------------

let store = null;
let state = {};

async function save() {
  await store.write(state);
}

async function loadState() {
  store = await openStateStore();
  const { state: read, migrated } = await withDeviceKeys(await store.read());
  state = read;
  // A state written with a clear private key: saved once as key objects.
  if (migrated) await save();
}

// ---- the protocol ---------------------------------------------------------------

async function openSession(challenge) {
  const signature = await signText(state.privateKey, challenge.value);
  const answer = await api("POST", "/api/v1/auth/session", {
    body: { deviceId: state.deviceId, challengeId: challenge.challengeId, signature },
  });
  state.token = answer.token;
  state.tokenExpiresAt = Date.now() + Number(answer.expiresIn) * 1000;
  await save();
}

async function generateRecoveryKeys() {
  const pair = await crypto.subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
  return {
    privateJwk: await crypto.subtle.exportKey("jwk", pair.privateKey),
    publicJwk: await crypto.subtle.exportKey("jwk", pair.publicKey),
  };
}

// A device of the new account: the keys are made here, so that the wrapping
// key is derived while the private key's `d` is still in hand.
async function createAccount(displayName) {
  const device = await generateDeviceKeys();
  const recovery = await generateRecoveryKeys();
  const workspaceKeyJwk = await generateWorkspaceKey();
  const registered = await api("POST", "/api/v1/auth/register", {
    anonymous: true,
    body: { publicKeyJwk: device.publicJwk, recoveryPublicKeyJwk: recovery.publicJwk, deviceId: newIdentifier("dev"), displayName },
  });
  const { accountId, deviceId } = registered;
  const keyId = newIdentifier("key");
  const { kit, code } = await makeRecoveryKit({ accountId, keyId, recoveryPrivateKeyJwk: recovery.privateJwk, workspaceKeyJwk });
  const wrappingKey = await deriveWrappingKey(device.privateKeyJwk, deviceContext(accountId, deviceId));
  state = {
    privateKey: device.privateKey,
    publicJwk: device.publicJwk,
    deviceId,
    accountId,
    wrappingKey,
    workspaceKeyWrapped: await wrapWorkspaceKey(wrappingKey, workspaceKeyJwk),
    workspaceKey: await importWorkspaceKey(workspaceKeyJwk),
    keyId,
    recoveryKit: kit,
    recoveryCode: code,
  };
  await save();
  await openSession(registered);
}

async function signIn() {
  if (!state.privateKey || !state.deviceId) throw KEY_NEEDS_RECOVERY();
  await openSession(await api("POST", "/api/v1/auth/challenge", { body: { deviceId: state.deviceId } }));
}

/** Recovery with a kit file and a code; refusals happen before any network call. */
async function recover(kitFile, codeText) {
  if (!kitFile || typeof codeText !== "string" || codeText.trim() === "" || kitFile.size > KIT_LIMIT) throw BAD_RECOVERY();
  const kitBytes = new Uint8Array(await kitFile.arrayBuffer());
  const bundle = await openRecoveryKit(kitBytes, codeText);
  const kit = JSON.parse(new TextDecoder().decode(kitBytes));
  let recoveryKey;
  try {
    recoveryKey = await importSigningKey(bundle.recoveryPrivateKeyJwk);
  } catch {
    throw BAD_RECOVERY();
  }
  const device = await generateDeviceKeys();
  const newDeviceId = newIdentifier("dev");
  const challenge = await api("POST", "/api/v1/auth/recovery/challenge", { anonymous: true, body: { accountId: bundle.accountId } });
  const proof = recoveryProofText({
    accountId: bundle.accountId, challengeId: challenge.challengeId, value: challenge.value, deviceId: newDeviceId, x: device.publicJwk.x,
  });
  const recovered = await api("POST", "/api/v1/auth/recover", {
    anonymous: true,
    body: { accountId: bundle.accountId, challengeId: challenge.challengeId, signature: await signText(recoveryKey, proof), deviceId: newDeviceId, publicKeyJwk: device.publicJwk },
  });
  const wrappingKey = await deriveWrappingKey(device.privateKeyJwk, deviceContext(recovered.accountId, recovered.deviceId));
  state = {
    privateKey: device.privateKey,
    publicJwk: device.publicJwk,
    deviceId: recovered.deviceId,
    accountId: recovered.accountId,
    wrappingKey,
    workspaceKey: await importWorkspaceKey(bundle.workspaceKeyJwk),
    workspaceKeyWrapped: await wrapWorkspaceKey(wrappingKey, bundle.workspaceKeyJwk),
    keyId: bundle.keyId,
    recoveryKit: kit,
  };
  await save();
  await openSession(recovered);
  recoveredHere = true;
}

// Set by a recovery on this page: the devices card then comes first, to
// retire the lost device.
let recoveredHere = false;

/**
 * The workspace key: the live one, else the wrapped one, else (the kit and
 * code still on this device) the kit's, wrapped again. An existing account
 * never gets a new key here: its records are encrypted under the old one.
 */
async function workspaceKey() {
  if (state.workspaceKey && state.keyId) return state.workspaceKey;
  let failure = KEY_NEEDS_RECOVERY();
  if (state.workspaceKeyWrapped) {
    try {
      state.workspaceKey = await unwrapWorkspaceKey(await wrappingKeyOf(state), state.workspaceKeyWrapped);
      return state.workspaceKey;
    } catch (error) {
      failure = error;
    }
  }
  if (!state.recoveryKit || !state.recoveryCode || !state.wrappingKey) throw failure;
  const bundle = await openRecoveryKit(state.recoveryKit, state.recoveryCode);
  if (bundle.accountId !== state.accountId) throw failure;
  state.workspaceKeyWrapped = await wrapWorkspaceKey(state.wrappingKey, bundle.workspaceKeyJwk);
  state.workspaceKey = await importWorkspaceKey(bundle.workspaceKeyJwk);
  state.keyId = bundle.keyId;
  await save();
  return state.workspaceKey;
}

// ---- local files ------------------------------------------------------------

/** The name a file is saved under: unsafe characters as hyphens, the suffix before the extension. */
export function localName(name, suffix = "") {
  const clean = (String(name ?? "") || "document").replace(/[\\/:*?"<>|]/g, "-");
  if (!suffix) return clean;
  const dot = clean.lastIndexOf(".");
  return dot > 0 ? `${clean.slice(0, dot)}-${suffix}${clean.slice(dot)}` : `${clean}-${suffix}`;
}

function saveLocally(bytes, metadata, suffix) {
  download(new Blob([bytes], { type: metadata.type || "application/octet-stream" }), localName(metadata.name, suffix), 30_000);
}

// ---- rendering ---------------------------------------------------------------------------

let statusLine = null;
let view = null;

function setStatus(text, kind = "") {
  delete statusLine.dataset.cause;
  statusLine.textContent = text;
  statusLine.className = `account-status${kind ? " " + kind : ""}`;
  statusLine.dataset.kind = kind;
}

/** Runs an action: its button disabled and "Chargement…" meanwhile, errors in the status line. */
async function act(button, work) {
  if (button) button.disabled = true;
  setStatus(L("loading"));
  try {
    const done = await work();
    if (typeof done === "string") setStatus(done, "ok");
  } catch (error) {
    setStatus(failureStatus(error), "err");
    // What actually failed, kept off screen for support and for the tests' reports.
    statusLine.dataset.cause = `${error?.name ?? typeof error}: ${error?.message ?? ""}`;
  } finally {
    if (button) button.disabled = false;
  }
}

const section = (title, children) => el("section", { class: "account-card" }, [el("h2", null, title), ...children]);

/** The kit's button, with the class the page's styles and tests know it by. */
function actionButton(label, onClick, className, { ghost = false, disabled = false } = {}) {
  const node = button(label, onClick, ghost);
  if (className) node.classList.add(className);
  node.disabled = Boolean(disabled);
  return node;
}

/**
 * The kit's file picker for one file, its input named `name`. The account
 * page is no workbench: a file chosen here (a kit, a document) is not offered
 * again by the next picker, which would otherwise take it on its own. A
 * disabled picker (the space is read-only) takes nothing, dropped files
 * included.
 */
function singleFilePicker(name, accept, onFile, { disabled = false } = {}) {
  const zone = filePicker(accept, (files) => {
    workbenchFiles().clear();
    if (!disabled) onFile(files[0]);
  });
  zone.querySelector("input[type=file]").name = name;
  if (disabled) for (const control of zone.querySelectorAll("input, button")) control.disabled = true;
  return zone;
}

function downloadKit(kit, accountId) {
  download(new Blob([kitText(kit)], { type: "application/json" }), kitFileName(accountId), 30_000);
}

// Signed out (or no account): creation, sign-in, recovery, device reset.
function showSignIn() {
  const known = Boolean(state.accountId);
  const parts = [];
  if (!store.persistent) parts.push(el("p", { class: "account-note" }, L("memoryOnly")));
  parts.push(el("p", { class: "account-known" }, known ? L("knownAccount", { account: state.accountId }) : L("noAccount")));
  if (known) {
    const signInButton = actionButton(L("signIn"), () =>
      act(signInButton, async () => {
        await signIn();
        await showWorkspace(L("sessionOpened"));
      }), "account-sign-in");
    parts.push(signInButton);
  }

  const name = el("input", { type: "text", name: "displayName", autocomplete: "organization" });
  const confirmBox = el("div", { class: "account-confirm", hidden: true });
  const createButton = actionButton(L("create"), () => {
    if (known && confirmBox.hidden) {
      confirmBox.hidden = false;
      return;
    }
    return act(createButton, async () => {
      await createAccount(name.value.trim());
      await showWorkspace(L("sessionOpened"));
    });
  }, "account-create");
  if (known) {
    confirmBox.append(el("p", null, L("existingAccount", { account: state.accountId })));
    if (state.recoveryKit) confirmBox.append(actionButton(L("oldKit"), () => downloadKit(state.recoveryKit, state.accountId), "account-old-kit"));
    const anyway = actionButton(L("createAnyway"), () =>
      act(anyway, async () => {
        await createAccount(name.value.trim());
        await showWorkspace(L("sessionOpened"));
      }), "account-create-anyway");
    confirmBox.append(anyway, button(L("cancel"), () => (confirmBox.hidden = true), true));
  }
  const createCard = section(L("createTitle"), [field(L("displayName"), name), createButton, confirmBox]);

  let kitFile = null;
  const kitPicker = singleFilePicker("kit", ".json,application/json", (file) => (kitFile = file));
  const codeInput = el("input", { type: "text", name: "code", autocomplete: "off", spellcheck: "false" });
  const recoverButton = actionButton(L("recover"), () =>
    act(recoverButton, async () => {
      await recover(kitFile, codeInput.value);
      await showWorkspace(L("sessionOpened"));
    }), "account-recover");
  const recoverCard = section(L("recoverTitle"), [field(L("kitFile"), kitPicker), field(L("code"), codeInput), recoverButton]);

  parts.push(createCard, recoverCard);
  if (known || state.deviceId) {
    let armed = false;
    const resetButton = actionButton(L("reset"), async () => {
      if (!armed) {
        armed = true;
        resetButton.textContent = L("resetConfirm");
        return;
      }
      await act(resetButton, async () => {
        await store.erase();
        state = {};
        showSignIn();
      });
    }, "account-reset", { ghost: true });
    parts.push(el("div", { class: "account-reset-box" }, [resetButton, el("p", { class: "hint" }, L("resetNote"))]));
  }
  replace(view, ...parts);
}

async function signOut() {
  // The token ends on the server too; a server that does not answer leaves
  // it to expire, and the sign-out here stands.
  if (hasSession(state)) await api("DELETE", "/api/v1/session").catch(() => {});
  recoveredHere = false;
  delete state.token;
  delete state.tokenExpiresAt;
  delete state.workspaceKey;
  await save();
  showSignIn();
}

/** Reads everything from the server and shows it; `message` goes in the status line afterwards. */
async function showWorkspace(message) {
  let data;
  try {
    data = await loadWorkspace();
  } catch (error) {
    delete state.token;
    delete state.tokenExpiresAt;
    await save();
    showSignIn();
    setStatus(failureStatus(error), "err");
    return;
  }
  renderWorkspace(data);
  if (message) setStatus(message, "ok");
  else setStatus("");
}

async function loadWorkspace() {
  const key = await workspaceKey();
  const profileAnswer = await api("GET", "/api/v1/issuer-profile");
  let profile = {};
  let profileVersion = 0;
  if (profileAnswer.exists) {
    profile = await decryptRecord(key, profileAnswer.envelope);
    profileVersion = Number(profileAnswer.version) || 0;
    state.profileEnvelope = profileAnswer.envelope;
  }
  const contactsAnswer = await api("GET", "/api/v1/contacts");
  const items = Array.isArray(contactsAnswer.items) ? contactsAnswer.items : [];
  state.contactEnvelopes = items.map((item) => item.envelope);
  const contacts = [];
  let contactFailed = false;
  for (const item of items) {
    try {
      contacts.push(await decryptRecord(key, item.envelope));
    } catch {
      contactFailed = true;
    }
  }
  const documents = await api("GET", "/api/v1/documents");
  const space = documents.space ?? null;
  const trash = space ? await api("GET", `/api/v1/trash?spaceId=${id(space.id)}`) : { items: [] };
  await save();
  const described = [];
  for (const item of Array.isArray(documents.items) ? documents.items : []) {
    let record = null;
    try {
      record = await decryptRecord(key, item.envelope);
    } catch {
      record = null;
    }
    described.push({ ...item, record });
  }
  const trashed = [];
  for (const item of Array.isArray(trash.items) ? trash.items : []) {
    let record = null;
    try {
      record = await decryptRecord(key, item.envelope);
    } catch {
      record = null;
    }
    trashed.push({ ...item, record });
  }
  // A server without the devices list shows no devices card.
  const devices = await api("GET", "/api/v1/devices").then((answer) => (Array.isArray(answer.items) ? answer.items : null), () => null);
  return { key, profile, profileVersion, contacts, contactFailed, space, items: described, trashed, devices };
}

function renderWorkspace(data) {
  const parts = [el("h2", { class: "account-ready" }, L("ready"))];
  const devices = data.devices ? devicesCard(data) : null;
  if (devices && recoveredHere) parts.push(devices);
  parts.push(documentsCard(data));
  if (state.recoveryKit) parts.push(recoveryCard());
  if (devices && !recoveredHere) parts.push(devices);
  parts.push(profileCard(data), customersCard(data), automationsCard(data));
  const out = actionButton(L("signOut"), () => act(out, signOut), "account-sign-out", { ghost: true });
  parts.push(out);
  replace(view, ...parts);
  if (data.contactFailed) setStatus(L("failed"), "err");
}

function documentsCard({ key, space, items, trashed }) {
  const active = space?.status === "active";
  const children = [];
  if (active) {
    const used = humanSize(space.capacity?.usedBytes), limit = humanSize(space.capacity?.limitBytes);
    children.push(el("p", { class: "account-capacity" }, L("capacityLine", { used, limit })));
  } else {
    children.push(el("p", { class: "account-capacity" }, L("inactive")));
  }
  const readOnly = active ? null : true; // the disabled attribute of writing buttons when the space is not active

  let chosen = null;
  const documentPicker = singleFilePicker("document", "", (file) => (chosen = file), { disabled: readOnly });
  const saveButton = actionButton(L("saveDocument"), () =>
    act(saveButton, async () => {
      const file = chosen;
      if (!file) throw new AccountError("chooseFile", L("chooseFile"));
      setStatus(L("encrypting"));
      const metadata = fileMetadata(file);
      const payload = await encryptFile(key, new Uint8Array(await file.arrayBuffer()), metadata);
      const envelope = await encryptRecord(key, state.keyId, 1, metadata);
      const created = await api("POST", "/api/v1/documents", { body: { kind: "file", spaceId: space.id, envelope } });
      try {
        await api("PUT", `/api/v1/files/${id(created.id)}`, {
          bytes: payload, headers: { "content-type": "application/octet-stream", "x-orvane-base-file-revision": "0" },
        });
      } catch (error) {
        await api("DELETE", `/api/v1/documents/${id(created.id)}/trash`).catch(() => {});
        throw error;
      }
      await showWorkspace(L("documentSaved"));
    }), "account-save-document", { disabled: readOnly });
  children.push(field(L("document"), documentPicker), saveButton);

  const list = el("ul", { class: "account-documents" });
  for (const item of items.filter((entry) => entry.kind === "file")) list.append(documentItem(item, key, readOnly));
  children.push(list);

  if (trashed.length > 0) {
    const trashList = el("ul", { class: "account-trash" });
    for (const item of trashed) {
      const restoreButton = actionButton(L("restore"), () =>
        act(restoreButton, async () => {
          await api("POST", `/api/v1/documents/${id(item.id)}/trash`);
          await showWorkspace(L("restored"));
        }), null, { disabled: readOnly });
      trashList.append(el("li", { "data-id": item.id }, [el("span", { class: "name" }, item.record?.name || "—"), " ", restoreButton]));
    }
    children.push(el("h3", null, L("trash")), trashList);
  }

  const exportButton = actionButton(L("exportSpace"), () =>
    act(exportButton, async () => {
      const { bytes, response } = await api("GET", `/api/v1/spaces/${id(space.id)}/export`, { expect: "bytes" });
      const disposition = response.headers.get("content-disposition") ?? "";
      const name = /filename="?([^";]+)"?/.exec(disposition)?.[1] ?? "orvane-space.tar";
      download(new Blob([bytes], { type: response.headers.get("content-type") || "application/x-tar" }), localName(name), 30_000);
    }), "account-export", { disabled: space ? null : true });
  children.push(exportButton, el("p", { class: "hint" }, L("exportNote")));
  return section(L("documents"), children);
}

function documentItem(item, key, readOnly) {
  const meta = item.record;
  const revision = Number(item.fileRevision) || 0;
  const summary = [
    meta?.name ?? L("failed"),
    humanSize(meta ? meta.size : item.activeSizeBytes),
    `${L("fileVersion")} ${revision}`,
    L("encrypted"),
  ].join(" · ");
  const row = el("li", { class: "account-document", "data-id": item.id }, [el("span", { class: "summary" }, summary)]);
  const actions = el("div", { class: "actions" });
  if (item.hasFile) {
    const get = actionButton(t("download"), () =>
      act(get, async () => {
        const { bytes } = await api("GET", `/api/v1/files/${id(item.id)}`, { expect: "bytes" });
        const file = await decryptFile(key, bytes);
        saveLocally(file.bytes, file.metadata);
        return "";
      }), "account-download");
    actions.append(get);
  }
  const versionPicker = singleFilePicker("version", "", (file) =>
    act(null, async () => {
      const metadata = fileMetadata(file);
      const payload = await encryptFile(key, new Uint8Array(await file.arrayBuffer()), metadata);
      await api("PUT", `/api/v1/files/${id(item.id)}`, {
        bytes: payload, headers: { "content-type": "application/octet-stream", "x-orvane-base-file-revision": String(revision) },
      });
      const version = Number(item.version) || 1;
      try {
        const envelope = await encryptRecord(key, state.keyId, version + 1, metadata);
        await api("PUT", `/api/v1/documents/${id(item.id)}`, { body: { envelope, baseVersion: version } });
      } catch {
        await showWorkspace();
        throw new AccountError("labelNotUpdated", L("labelNotUpdated"));
      }
      await showWorkspace(L("saved"));
    }), { disabled: readOnly });
  versionPicker.querySelector("input[type=file]").classList.add("account-version-input");
  const versionsBox = el("ul", { class: "account-versions", hidden: true });
  const versions = actionButton(L("versions"), () =>
    act(versions, async () => {
      if (!versionsBox.hidden) {
        versionsBox.hidden = true;
        return "";
      }
      const answer = await api("GET", `/api/v1/documents/${id(item.id)}/versions`);
      const current = Number(answer.currentFileRevision);
      replace(
        versionsBox,
        ...(Array.isArray(answer.items) ? answer.items : []).map((version) => {
          const r = Number(version.fileRevision);
          const get = actionButton(`${t("download")} · v${r}`, () =>
            act(get, async () => {
              const { bytes } = await api("GET", `/api/v1/documents/${id(item.id)}/versions/${id(r)}/file`, { expect: "bytes" });
              const file = await decryptFile(key, bytes);
              saveLocally(file.bytes, file.metadata, `v${r}`);
              return "";
            }), "account-version-download");
          const restore = actionButton(L("restoreVersion"), () =>
            act(restore, async () => {
              await api("POST", `/api/v1/documents/${id(item.id)}/versions/${id(r)}/restore`);
              await showWorkspace(L("versionRestored"));
            }), "account-version-restore", { disabled: r === current || readOnly });
          return el("li", { "data-revision": String(r) }, [`v${r} · ${humanSize(version.encryptedSizeBytes)} `, get, " ", restore]);
        }),
      );
      versionsBox.hidden = false;
      return "";
    }), "account-versions-toggle");
  const toTrash = actionButton(L("toTrash"), () =>
    act(toTrash, async () => {
      await api("DELETE", `/api/v1/documents/${id(item.id)}/trash`);
      await showWorkspace(L("trashed"));
    }), "account-to-trash", { disabled: readOnly });
  actions.append(versions, toTrash);
  row.append(actions, field(L("newVersion"), versionPicker), versionsBox);
  return row;
}

/** The account's devices; every other one can be retired (two clicks). */
function devicesCard({ devices }) {
  const when = new Intl.DateTimeFormat(app?.dataset.locale || "fr", { dateStyle: "medium", timeStyle: "short" });
  const items = devices.map((device) => {
    const added = L("deviceAdded", { date: Number.isFinite(device.createdAt) ? when.format(new Date(device.createdAt)) : "—" });
    if (device.current) return el("li", { class: "account-device current" }, `${L("thisDevice")} · ${added}`);
    let armed = false;
    const retire = actionButton(L("retireDevice"), () => {
      if (!armed) {
        armed = true;
        retire.textContent = L("retireConfirm");
        return;
      }
      act(retire, async () => {
        await api("DELETE", `/api/v1/devices/${id(device.id)}`);
        recoveredHere = false;
        await showWorkspace(L("deviceRetired"));
      });
    }, "account-retire", { ghost: true });
    return el("li", { class: "account-device" }, [el("code", { dir: "ltr" }, String(device.id)), ` · ${added} `, retire]);
  });
  const children = recoveredHere ? [el("p", { class: "account-recovered-note" }, L("recoveredNote"))] : [];
  children.push(el("ul", { class: "account-devices" }, items), el("p", { class: "hint" }, L("devicesNote")));
  return section(L("devicesTitle"), children);
}

function recoveryCard() {
  const children = [el("p", null, L("recoveryText"))];
  children.push(actionButton(L("downloadKit"), () => downloadKit(state.recoveryKit, state.accountId), "account-download-kit"));
  if (state.recoveryCode) {
    const copyButton = button(L("copyCode"), async () => {
      await copy(state.recoveryCode);
      setStatus(L("codeCopied"), "ok");
    });
    const kept = actionButton(L("codeKept"), () =>
      act(kept, async () => {
        delete state.recoveryCode;
        await save();
        const box = view.querySelector(".account-code-box");
        if (box) replace(box, el("p", null, L("codeHidden")));
        return L("codeHidden");
      }), "account-code-kept");
    children.push(el("div", { class: "account-code-box" }, [el("code", { class: "account-code" }, state.recoveryCode), " ", copyButton, " ", kept]));
  } else {
    children.push(el("p", null, L("codeHidden")));
  }
  return section(L("recoveryTitle"), children);
}

const PROFILE_TEXT_FIELDS = ["company", "address", "postalCode", "city", "country", "legalId", "vat", "contact", "phone", "website"];
const LOGO_LIMIT = 600 * 1024;
const LOGO_SIDE = 900;

/** The logo as the profile keeps it: a JPEG data address no longer than 900 pixels on its longer side. */
async function logoFrom(file) {
  if (file.size > LOGO_LIMIT) throw new AccountError("logoTooLarge", L("logoTooLarge"));
  let image;
  try {
    image = await loadImage(file);
  } catch {
    throw new Error(message("imageUnreadable"));
  }
  const scale = Math.min(1, LOGO_SIDE / Math.max(image.naturalWidth, image.naturalHeight));
  const width = Math.max(1, Math.round(image.naturalWidth * scale));
  const height = Math.max(1, Math.round(image.naturalHeight * scale));
  const canvas = el("canvas", { width, height });
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  context.drawImage(image, 0, 0, width, height);
  const blob = await canvasToBlob(canvas, "image/jpeg", 0.88);
  if (blob.type !== "image/jpeg") throw new Error(message("imageUnreadable"));
  const logo = await new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
  return { logo, logoWidth: width, logoHeight: height };
}

function profileCard({ key, profile, profileVersion }) {
  const inputs = {};
  const children = [];
  for (const name of PROFILE_TEXT_FIELDS) {
    inputs[name] = el("input", { type: "text", name });
    inputs[name].value = typeof profile[name] === "string" ? profile[name] : "";
    children.push(field(L(name), inputs[name]));
  }
  let logo = {
    logo: typeof profile.logo === "string" ? profile.logo : "",
    logoWidth: Number(profile.logoWidth) || 0,
    logoHeight: Number(profile.logoHeight) || 0,
  };
  const preview = el("img", { class: "account-logo", alt: "", hidden: logo.logo === "" ? true : null });
  if (logo.logo.startsWith("data:image/jpeg;base64,")) preview.src = logo.logo;
  const logoPicker = singleFilePicker("logo", "image/*", (file) =>
    act(null, async () => {
      logo = await logoFrom(file);
      preview.src = logo.logo;
      preview.hidden = false;
      preview.dataset.width = String(logo.logoWidth);
      preview.dataset.height = String(logo.logoHeight);
      return "";
    }),
  );
  children.push(field(L("logo"), logoPicker), preview);
  const saveButton = actionButton(L("saveProfile"), () =>
    act(saveButton, async () => {
      const record = {};
      for (const name of PROFILE_TEXT_FIELDS) record[name] = inputs[name].value;
      Object.assign(record, logo);
      const envelope = await encryptRecord(key, state.keyId, profileVersion + 1, record);
      await api("PUT", "/api/v1/issuer-profile", { body: { envelope, baseVersion: profileVersion } });
      state.profileEnvelope = envelope;
      await save();
      await showWorkspace(L("saved"));
    }), "account-save-profile");
  children.push(saveButton);
  return section(L("profileTitle"), children);
}

function customersCard({ key, contacts }) {
  const list = el("ul", { class: "account-customers" });
  for (const contact of contacts) {
    const details = [contact.email, contact.phone, contact.address].filter((text) => typeof text === "string" && text !== "");
    list.append(el("li", null, [String(contact.name ?? ""), ...details].join(" · ")));
  }
  const inputs = {
    name: el("input", { type: "text", name: "customerName" }),
    email: el("input", { type: "email", name: "customerEmail" }),
    phone: el("input", { type: "tel", name: "customerPhone" }),
    address: el("input", { type: "text", name: "customerAddress" }),
  };
  const add = actionButton(L("addCustomer"), () =>
    act(add, async () => {
      const customer = Object.fromEntries(Object.entries(inputs).map(([name, input]) => [name, input.value.trim()]));
      if (customer.name === "") throw new AccountError("customerName", L("customerName"));
      const envelope = await encryptRecord(key, state.keyId, 1, customer);
      await api("POST", "/api/v1/contacts", { body: { envelope } });
      await showWorkspace(L("saved"));
    }), "account-add-customer");
  return section(L("customersTitle"), [
    list,
    field(L("customerName"), inputs.name),
    field(L("email"), inputs.email),
    field(L("phone"), inputs.phone),
    field(L("address"), inputs.address),
    add,
  ]);
}

const TRIGGERS = ["manual", "document-created", "contact-created"];
const ACTIONS = ["draft-email", "draft-document", "checklist"];

function automationsCard({ key, items }) {
  const list = el("ul", { class: "account-rules" });
  for (const item of items.filter((entry) => entry.kind === "automation" && entry.record)) {
    const rule = item.record;
    const prepare = button(L("prepare"), () => setStatus(`${L("prepared")} ${rule.name}`, "ok"));
    list.append(el("li", null, [`${rule.name} · ${L(`trigger.${rule.trigger}`)} · ${L(`action.${rule.action}`)} `, prepare]));
  }
  const name = el("input", { type: "text", name: "ruleName" });
  const choice = (values, prefix) => el("select", null, values.map((value) => el("option", { value }, L(`${prefix}.${value}`))));
  const trigger = choice(TRIGGERS, "trigger");
  const action = choice(ACTIONS, "action");
  const add = actionButton(L("addRule"), () =>
    act(add, async () => {
      const rule = { name: name.value.trim(), trigger: trigger.value, action: action.value, enabled: true };
      if (rule.name === "") throw new AccountError("ruleNameMissing", L("ruleNameMissing"));
      const envelope = await encryptRecord(key, state.keyId, 1, rule);
      await api("POST", "/api/v1/documents", { body: { kind: "automation", envelope } });
      await showWorkspace(L("saved"));
    }), "account-add-rule");
  return section(L("automationsTitle"), [
    list,
    field(L("ruleName"), name),
    field(L("trigger"), trigger),
    field(L("action"), action),
    add,
    el("p", { class: "hint" }, L("rulesNote")),
  ]);
}

// ---- start ----------------------------------------------------------------------------------

async function start() {
  API = apiOrigin(app, location, document.querySelector('link[rel="canonical"]')?.getAttribute("href"));
  statusLine = el("p", { class: "account-status", role: "status", "aria-live": "polite" });
  view = el("div", { class: "account-view" });
  replace(app, statusLine, view);
  try {
    await loadState();
  } catch (error) {
    replace(view);
    setStatus(failureStatus(error), "err");
    return;
  }
  let reachable = true;
  try {
    await api("GET", "/api/v1/health", { anonymous: true });
  } catch {
    reachable = false;
  }
  if (reachable && state.accountId && hasSession(state)) {
    await showWorkspace();
    return;
  }
  showSignIn();
  if (!reachable) setStatus(L("serverDown"), "err");
}

if (app) start();
