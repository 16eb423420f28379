// jwt-decode: a JSON Web Token decoded (the text engine splits and reads its
// parts), its registered claims explained, its validity dates stated, and an
// HMAC signature checked with a typed secret through the platform's Web
// Crypto. Untrusted header and payload texts go into the page as text nodes.
import { LOCALE, NUMBER_TAG, button, copy, el, err, field, fill, replace, root, row, tr } from "/tools/_ui?v=1";
import { PrivacyError, hexToBytes, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "token": "Jeton JWT",
  "tokenHint": "Le jeton reste dans votre navigateur. Rien n'est envoyé ni enregistré.",
  "tokenPlaceholder": "Collez ici un jeton de la forme xxxxx.yyyyy.zzzzz",
  "secret": "Clé secrète (HS256 / HS384 / HS512)",
  "secretHint": "Utilisée seulement dans votre navigateur pour recalculer la signature. Ne saisissez jamais une clé de production sur un site dont vous ne maîtrisez pas le code.",
  "secretPlaceholder": "Clé secrète partagée (facultatif)",
  "header": "En-tête",
  "payload": "Charge utile",
  "copyPayload": "Copier la charge utile",
  "claims": "Le contenu, champ par champ",
  "expired": "Jeton expiré {relative}, le {date}.",
  "valid": "Jeton valable encore {relative}, jusqu'au {date}.",
  "noExpiry": "Pas de date d'expiration : ce jeton reste valable indéfiniment.",
  "notYet": "Jeton pas encore valable : il prend effet {relative}.",
  "now": "à l'instant",
  "algNone": "L'en-tête déclare l'algorithme « none » : ce jeton n'est pas signé. Un serveur qui l'accepte peut être leurré par n'importe qui.",
  "algPublic": "Algorithme {alg} : la vérification demande une clé publique, elle n'est pas proposée ici. Le contenu affiché reste exact, mais rien ne prouve qu'il n'a pas été modifié.",
  "algUndeclared": "non déclaré",
  "needSecret": "Saisissez la clé secrète pour vérifier la signature. Sans elle, le contenu est lisible mais son authenticité n'est pas établie.",
  "signatureValid": "Signature valide ({alg}). Le contenu n'a pas été modifié depuis son émission.",
  "signatureInvalid": "Signature invalide. Soit la clé est différente, soit le jeton a été altéré.",
  "verifyFailed": "Vérification impossible : {reason}",
  "algNotUpper": "L'en-tête écrit l'algorithme « {alg} » en minuscules : il a été vérifié comme {upper}, mais les vérificateurs stricts refusent ce jeton.",
  "iss": "Émetteur du jeton",
  "sub": "Sujet — identifiant du porteur",
  "aud": "Destinataire prévu",
  "exp": "Expire le",
  "nbf": "Non valable avant le",
  "iat": "Émis le",
  "jti": "Identifiant unique du jeton",
  "scope": "Portée des droits",
  "scp": "Portée des droits",
  "azp": "Application autorisée",
  "email": "Adresse email",
  "name": "Nom",
  "role": "Rôle",
  "roles": "Rôles",
  "typ": "Type"
};

const KNOWN_CLAIMS = ["iss", "sub", "aud", "exp", "nbf", "iat", "jti", "scope", "scp", "azp", "email", "name", "role", "roles", "typ"];
const DATE_CLAIMS = ["exp", "iat", "nbf"];
const UNITS = [["day", 86400000], ["hour", 3600000], ["minute", 60000], ["second", 1000]];

/** The decoded token (the engine's view), null for an empty text, or { message } for a malformed one. */
export function decoder(engine, text) {
  if (text.trim() === "") return null;
  try {
    return engine.callJson("orvane_textdev_jwt", text);
  } catch (error) {
    if (error instanceof PrivacyError) return { message: error.message };
    throw error;
  }
}

/** "il y a 1 heure", "dans 3 jours": the largest unit the difference reaches, rounded down. */
export function relativeTime(milliseconds, locale, T) {
  const size = Math.abs(milliseconds);
  const format = new Intl.RelativeTimeFormat(locale, { numeric: "auto" });
  for (const [unit, length] of UNITS)
    if (size >= length) return format.format(Math.sign(milliseconds) * Math.max(1, Math.floor(size / length)), unit);
  return T("now");
}

export function dateText(seconds, tag) {
  return new Intl.DateTimeFormat(tag, { dateStyle: "long", timeStyle: "medium", timeZone: "UTC", numberingSystem: "latn" }).format(new Date(seconds * 1000));
}

/** The validity lines for a decoded token at `nowMs`: [{ text, kind: "ok"|"err"|"note" }]. */
export function validity(view, nowMs, locale, tag, T) {
  const claims = Object.fromEntries(view.claims.map((claim) => [claim.key, claim]));
  const lines = [];
  const exp = claims.exp?.number;
  if (typeof exp === "number") {
    const difference = exp * 1000 - nowMs;
    const values = { relative: relativeTime(difference, locale, T), date: dateText(exp, tag) };
    lines.push(difference < 0 ? { text: fill(T("expired"), values), kind: "err" } : { text: fill(T("valid"), values), kind: "ok" });
  } else {
    lines.push({ text: T("noExpiry"), kind: "note" });
  }
  const nbf = claims.nbf?.number;
  if (typeof nbf === "number" && nbf * 1000 > nowMs) lines.push({ text: fill(T("notYet"), { relative: relativeTime(nbf * 1000 - nowMs, locale, T) }), kind: "err" });
  return lines;
}

/**
 * The signature verdict: { text, kind }. HMAC tokens are verified through Web
 * Crypto with the secret's UTF-8 bytes; the algorithm is upper-cased first,
 * and a lower-case one gets its warning in `strictness`.
 */
export async function verdict(view, secret, T, subtle = globalThis.crypto?.subtle) {
  const upper = view.algUpper;
  const strictness = view.alg !== null && !view.algStrict ? fill(T("algNotUpper"), { alg: view.alg, upper }) : null;
  if (upper === "NONE") return { text: T("algNone"), kind: "err", strictness };
  if (view.hmac === "") return { text: fill(T("algPublic"), { alg: view.alg ?? T("algUndeclared") }), kind: "note", strictness };
  if (secret === "") return { text: T("needSecret"), kind: "note", strictness };
  try {
    if (view.signature === null) return { text: T("signatureInvalid"), kind: "err", strictness };
    const key = await subtle.importKey("raw", new TextEncoder().encode(secret), { name: "HMAC", hash: view.hmac }, false, ["verify"]);
    const good = await subtle.verify("HMAC", key, hexToBytes(view.signature), new TextEncoder().encode(view.signingInput));
    return good ? { text: fill(T("signatureValid"), { alg: upper }), kind: "ok", strictness } : { text: T("signatureInvalid"), kind: "err", strictness };
  } catch (error) {
    return { text: fill(T("verifyFailed"), { reason: String(error?.message ?? error) }), kind: "err", strictness };
  }
}

function line({ text, kind }) {
  if (kind === "err") return err(text);
  const paragraph = el("p", { class: kind === "ok" ? "jwt-ok" : "note" }, text);
  if (kind === "ok") paragraph.style.color = "var(--accent)";
  return paragraph;
}

function buildPage(host, engine) {
  const T = tr("jwt-decode", FR);
  const token = el("textarea", { rows: "4", spellcheck: "false", dir: "ltr", placeholder: T("tokenPlaceholder") });
  const secret = el("input", { type: "text", autocomplete: "off", spellcheck: "false", placeholder: T("secretPlaceholder") });
  const statusBlock = el("div", { class: "jwt-status", "aria-live": "polite" });
  const parts = el("div", { class: "jwt-parts" });
  const claimsBlock = el("div", { class: "jwt-claims" });
  const verdictBlock = el("div", { class: "jwt-verdict", "aria-live": "polite" });
  let generation = 0;

  async function render() {
    const run = ++generation;
    const view = decoder(engine, token.value);
    if (view === null || view.message) {
      replace(statusBlock, view ? err(view.message) : null);
      replace(parts);
      replace(claimsBlock);
      replace(verdictBlock);
      return;
    }
    replace(statusBlock, ...validity(view, Date.now(), LOCALE, NUMBER_TAG, T).map(line));
    const copyButton = button(T("copyPayload"), () => copy(view.payload, copyButton), true);
    const json = (text) => el("div", { class: "out", dir: "ltr" }, text);
    replace(parts, row([el("div", null, [el("h3", null, T("header")), json(view.header)]), el("div", null, [el("h3", null, T("payload")), json(view.payload), copyButton])]));
    replace(
      claimsBlock,
      el("h3", null, T("claims")),
      el("dl", null, view.claims.flatMap((claim) => {
        const shown = DATE_CLAIMS.includes(claim.key) && typeof claim.number === "number"
          ? `${dateText(claim.number, NUMBER_TAG)} (${relativeTime(claim.number * 1000 - Date.now(), LOCALE, T)})`
          : claim.text;
        return [el("dt", null, el("code", null, claim.key)), el("dd", null, [shown, KNOWN_CLAIMS.includes(claim.key) ? el("div", { class: "note" }, T(claim.key)) : null])];
      })),
    );
    const result = await verdict(view, secret.value, T);
    if (run !== generation) return;
    replace(verdictBlock, line(result), result.strictness && el("p", { class: "warning" }, result.strictness));
  }

  token.addEventListener("input", render);
  secret.addEventListener("input", render);
  host.append(field(T("token"), token, T("tokenHint")), statusBlock, parts, claimsBlock, field(T("secret"), secret, T("secretHint")), verdictBlock);
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
