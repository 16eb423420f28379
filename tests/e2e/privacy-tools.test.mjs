// The privacy and developer tools in the real shell, in French, English and
// Arabic: what each shows and recomputes, the QR code on the canvas read back
// by zbarimg, a jose token checked through the page's Web Crypto, a proof
// dossier written by orvane-cli checked by the page, and an untrusted JWT
// payload shown as text.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import * as jose from "jose";

import { openShell } from "./desktop.mjs";
import { DESKTOP_SHELL, REPO, privateUser } from "./webdriver.mjs";

const APP = "orvane://app";
const SLUGS = {
  qrcode: { fr: "/generer-qr-code", en: "/en/qr-code-generator", ar: "/ar/insha-ramz-qr" },
  "jwt-decode": { fr: "/decoder-jwt", en: "/en/jwt-decoder", ar: "/ar/fakk-tarmiz-jwt" },
  hash: { fr: "/hash-sha256", en: "/en/sha256-hash", ar: "/ar/hisab-basmat-sha256" },
  base64: { fr: "/base64", en: "/en/base64-encode-decode", ar: "/ar/tarmiz-base64" },
  "url-encode": { fr: "/encoder-url", en: "/en/url-encoder", ar: "/ar/tarmiz-anawin-url" },
  uuid: { fr: "/generer-uuid", en: "/en/uuid-generator", ar: "/ar/tawlid-muarrifat-uuid" },
  password: { fr: "/generer-mot-de-passe", en: "/en/password-generator", ar: "/ar/tawlid-kalimat-al-murur" },
  "contrast-check": { fr: "/verifier-contraste-couleurs", en: "/en/contrast-checker", ar: "/ar/fahs-tabayun-al-alwan" },
  "proof-dossier": { fr: "/dossier-preuve", en: "/en/proof-dossier", ar: "/ar/malaf-al-adilla" },
};
const LANGUAGES = ["fr", "en", "ar"];

/** A module's label in a language: its dictionary file, or the French table after the module's marker. */
function label(module, lang, key) {
  if (lang !== "fr") return JSON.parse(readFileSync(join(REPO, "site/i18n", module, lang + ".json"), "utf8"))[key];
  const source = readFileSync(join(REPO, "tools/text-dev", module + ".js"), "utf8");
  const start = source.indexOf("{", source.indexOf("/* libellés */"));
  return JSON.parse(source.slice(start, source.indexOf("\n};", start) + 2))[key];
}

let shell;
let session;
let scratch;
before(async () => {
  shell = await openShell(privateUser(), [], DESKTOP_SHELL);
  session = shell.session;
  scratch = mkdtempSync(join(tmpdir(), "privacy-e2e-"));
});
after(async () => {
  await shell?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function open(module, lang) {
  await session.navigate(APP + SLUGS[module][lang]);
  await session.waitFor("return document.readyState === 'complete' && document.querySelector('#tool') && document.querySelector('#tool').children.length > 0");
  assert.equal(await session.execute("return document.documentElement.dir || 'ltr'"), lang === "ar" ? "rtl" : "ltr");
}

/** Sets a field's value and sends the input event, as typing does. */
const setValue = (css, value) =>
  session.execute(
    `const f = document.querySelector(arguments[0]); f.value = arguments[1]; f.dispatchEvent(new Event("input", { bubbles: true }));`,
    [css, value],
  );
const clickButton = (index) => session.execute(`document.querySelectorAll("#tool button")[arguments[0]].click();`, [index]);
const safetyNet = () => session.execute(`return document.querySelector("#tool")?.textContent.includes(arguments[0])`, ["Le traitement a échoué"]);

const CASES = {
  async qrcode(lang) {
    const text = "Orvane — é 👍 " + lang;
    await setValue("#tool textarea", text);
    const status = await session.waitFor(`return document.querySelector(".qr-status").textContent.match(/\\d+×\\d+/) && document.querySelector(".qr-status").textContent`);
    assert.match(status, /(\d+)×\1/);
    const png = await session.execute(`return document.querySelector(".qr-canvas").toDataURL("image/png").split(",")[1]`);
    const file = join(scratch, `qr-${lang}.png`);
    writeFileSync(file, Buffer.from(png, "base64"));
    assert.equal(execFileSync("zbarimg", ["-q", "--raw", "-Sbinary", file], { stdio: ["ignore", "pipe", "ignore"] }).toString("utf8"), text);
    await setValue("#tool textarea", "a".repeat(3000));
    await session.waitFor(`return document.querySelector(".qr-status .err")?.textContent === arguments[0]`, { args: [label("qrcode", lang, "tooLong")] });
  },
  async "jwt-decode"(lang) {
    const secret = "secret partagé";
    const token = await new jose.SignJWT({ sub: "42", name: '<img src=x onerror="document.title=1">' })
      .setProtectedHeader({ alg: "HS256" }).setIssuedAt().setExpirationTime("2h").sign(new TextEncoder().encode(secret));
    await setValue("#tool textarea", "Bearer " + token);
    await setValue("#tool input[type=text]", secret);
    const expected = label("jwt-decode", lang, "signatureValid").replace("{alg}", "HS256");
    await session.waitFor(`return document.querySelector(".jwt-verdict").textContent === arguments[0]`, { args: [expected] });
    // The payload's markup is shown as text, never parsed.
    assert.equal(await session.execute(`return document.querySelectorAll("#tool img").length`), 0);
    assert.ok(await session.execute(`return document.querySelector(".jwt-claims").textContent.includes('<img src=x onerror="document.title=1">')`));
    await setValue("#tool textarea", token + ".x");
    const fourParts = lang === "fr" ? "Un JWT compte exactement trois parties séparées par un point." : JSON.parse(readFileSync(join(REPO, "site/i18n/_privacy", lang + ".json"), "utf8")).jwtParts;
    await session.waitFor(`return document.querySelector(".jwt-status .err")?.textContent === arguments[0]`, { args: [fourParts] });
  },
  async hash(lang) {
    const text = "Empreinte " + lang + " é";
    await setValue("#tool textarea", text);
    await clickButton(0);
    const digest = await session.waitFor(`return document.querySelector(".hash-result .out")?.textContent`);
    assert.equal(digest, createHash("sha256").update(text).digest("hex"));
    // A file large enough to be digested in a worker while the page reads it.
    const size = 17 * 1024 * 1024 + 5;
    const bytes = new Uint8Array(size).map((_, i) => (i * 7) % 251);
    await session.execute(
      `const zone = document.querySelector("#tool .drop-zone");
       const data = new DataTransfer();
       data.items.add(new File([new Uint8Array(arguments[0]).map((_, i) => (i * 7) % 251)], "grand.bin"));
       zone.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));`,
      [size],
    );
    const fileDigest = await session.waitFor(`const out = document.querySelector(".hash-result .out"); return out && out.textContent !== arguments[0] && out.textContent`, { args: [digest] });
    assert.equal(fileDigest, createHash("sha256").update(bytes).digest("hex"));
  },
  async base64(lang) {
    await setValue("#tool textarea", "é");
    await clickButton(0);
    assert.equal(await session.waitFor(`return document.querySelector(".base64-result").value`), "w6k=");
    await setValue("#tool textarea", "w6k");
    await clickButton(1);
    await session.waitFor(`return document.querySelector("#tool .err")?.textContent === arguments[0]`, { args: [label("base64", lang, "invalid")] });
  },
  async "url-encode"() {
    await setValue("#tool textarea", "a b&c=é");
    await clickButton(1);
    assert.equal(await session.waitFor(`return document.querySelector(".url-result").value`), encodeURIComponent("a b&c=é"));
  },
  async uuid() {
    const lines = (await session.waitFor(`return document.querySelector(".uuid-result").value`)).split("\n");
    assert.equal(lines.length, 5);
    for (const line of lines) assert.match(line, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  },
  async password(lang) {
    const value = await session.waitFor(`return document.querySelector(".password-result").value`);
    assert.equal(value.length, 20);
    const entropy = await session.execute(`return document.querySelector(".password-entropy").textContent`);
    assert.equal(entropy, label("password", lang, "entropy").replace("{bits}", "123").replace("{rating}", label("password", lang, "excellent")));
  },
  async "contrast-check"(lang) {
    assert.equal(await session.waitFor(`return document.querySelector(".contrast-ratio")?.textContent`), "3.23 : 1");
    // The text colour's correction applied: the ratio reaches 4.5.
    await session.execute(`document.querySelector(".contrast-fix button").click();`);
    assert.equal(await session.waitFor(`return document.querySelector(".contrast-ratio").textContent !== "3.23 : 1" && document.querySelector(".contrast-ratio").textContent`), "4.52 : 1");
    await setValue("#tool input[type=text]", "rgb(300, 0, 0)");
    assert.equal(await session.waitFor(`return document.querySelectorAll("#tool input[type=color]")[0].value === "#ff0000"`), true);
    await setValue("#tool input[type=text]", "pas-une-couleur");
    await session.waitFor(`return document.querySelector(".contrast-result .err")?.textContent === arguments[0]`, { args: [label("contrast-check", lang, "unreadable")] });
  },
  async "proof-dossier"(lang) {
    const a = join(scratch, "rapport.pdf");
    writeFileSync(a, "%PDF-1.7 rapport");
    const archive = join(scratch, `d-${lang}.zip`);
    execFileSync(join(REPO, "build/bin/orvane-cli"), ["dossier", "create", archive, a]);
    await session.execute(
      `const zone = document.querySelectorAll("#tool .drop-zone")[1];
       const data = new DataTransfer();
       data.items.add(new File([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))], "d.zip", { type: "application/zip" }));
       zone.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));`,
      [readFileSync(archive).toString("base64")],
    );
    await session.waitFor(`return document.querySelector(".dossier-verdict .result-lead")?.textContent === arguments[0]`, { args: [label("proof-dossier", lang, "validVerdict")] });
    assert.equal(await session.execute(`return document.querySelector(".dossier-check").dataset.state`), "match");
    // Two files added: two pieces listed with their fingerprints.
    await session.execute(
      `const zone = document.querySelectorAll("#tool .drop-zone")[0];
       const data = new DataTransfer();
       data.items.add(new File(["un"], "note.txt", { type: "text/plain" }));
       data.items.add(new File(["deux"], "note.txt", { type: "text/plain" }));
       zone.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));`,
    );
    const names = await session.waitFor(`const n = [...document.querySelectorAll(".dossier-piece strong")].map((s) => s.textContent); return n.length === 2 && n`);
    assert.deepEqual(names, ["note.txt", "note-2.txt"]);
  },
};

for (const module of Object.keys(CASES))
  for (const lang of LANGUAGES)
    test(`${module} in ${lang}`, async () => {
      await open(module, lang);
      await CASES[module](lang);
      assert.equal(await safetyNet(), false, "no failure reached the safety net");
    });
