// qrcode: a text, a web address or a Wi-Fi network turned into a QR code,
// redrawn at every keystroke and downloaded as PNG or SVG. The text engine
// encodes (every version and level, the mask by the penalty rule); the page
// draws the modules on a canvas.
import { button, download, el, err, field, fill, replace, root, row, t, tr } from "/tools/_ui?v=1";
import { PrivacyError, textEngine } from "/tools/_privacy?v=1";

export const FR = /* libellés */ {
  "content": "Contenu du QR code",
  "contentHint": "Une adresse web, un texte libre, ou un réseau Wi-Fi écrit WIFI:T:WPA;S: suivi du nom du réseau, ;P: suivi de sa clé, et ;;",
  "level": "Correction d'erreur",
  "levelHint": "Plus elle est élevée, plus le code reste lisible s'il est abîmé.",
  "levelM": "Standard (15 % de tolérance)",
  "levelQ": "Élevée (25 %) — impression exposée",
  "levelH": "Maximale (30 %)",
  "levelL": "Faible (7 %) — code plus petit",
  "status": "Version {version} — {size}×{size} modules",
  "tooLong": "Contenu trop long pour un QR code.",
  "invalid": "Contenu invalide.",
  "wifiTitle": "Réseau Wi-Fi",
  "wifiName": "Nom du réseau (SSID)",
  "wifiKey": "Clé du réseau",
  "wifiSecurity": "Sécurité",
  "wifiOpen": "Aucune (réseau ouvert)",
  "wifiHidden": "Réseau masqué",
  "wifiInsert": "Écrire ce réseau dans le contenu",
  "wifiNote": "Les caractères \\ ; , : et \" du nom et de la clé sont protégés par une barre oblique inverse, comme les lecteurs l'attendent."
};

export const LEVELS = ["M", "Q", "H", "L"];
const MODULE_PIXELS = 8;
const QUIET = 4;

/**
 * The symbol of a text at a level: { version, size, mask, modules } (one byte
 * per module, 1 = dark), null for an empty text, or { message } when the
 * text cannot be encoded.
 */
export function encoder(engine, text, level, T) {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  try {
    const frame = engine.callFrame("orvane_textdev_qr", trimmed, { level });
    const version = frame.u32();
    const size = frame.u32();
    const mask = frame.u32();
    return { version, size, mask, modules: frame.rest() };
  } catch (error) {
    if (error instanceof PrivacyError) return { message: error.code === "qrTooLong" ? T("tooLong") : T("invalid") };
    throw error;
  }
}

/** The canvas's pixels: a quiet zone of 4 modules, 8 pixels per module, white background. */
export function draw(canvas, symbol) {
  const side = (symbol.size + 2 * QUIET) * MODULE_PIXELS;
  canvas.width = side;
  canvas.height = side;
  const context = canvas.getContext("2d");
  context.fillStyle = "#fff";
  context.fillRect(0, 0, side, side);
  context.fillStyle = "#000";
  for (let y = 0; y < symbol.size; y += 1)
    for (let x = 0; x < symbol.size; x += 1)
      if (symbol.modules[y * symbol.size + x]) context.fillRect((x + QUIET) * MODULE_PIXELS, (y + QUIET) * MODULE_PIXELS, MODULE_PIXELS, MODULE_PIXELS);
}

function buildPage(host, engine) {
  const T = tr("qrcode", FR);
  const origin = new URL(document.querySelector('link[rel="canonical"]')?.href ?? location.href).origin;
  const input = el("textarea", { rows: "4", spellcheck: "false" });
  input.value = /^https?:$/.test(new URL(origin).protocol) ? origin + "/" : "";
  const level = el("select", null, LEVELS.map((code) => el("option", { value: code }, T("level" + code))));

  const ssid = el("input", { type: "text", autocomplete: "off", spellcheck: "false" });
  const key = el("input", { type: "text", autocomplete: "off", spellcheck: "false" });
  const security = el("select", null, [el("option", { value: "WPA" }, "WPA / WPA2 / WPA3"), el("option", { value: "WEP" }, "WEP"), el("option", { value: "nopass" }, T("wifiOpen"))]);
  const hidden = el("input", { type: "checkbox" });
  const wifi = el("details", { class: "qr-wifi" }, [
    el("summary", null, T("wifiTitle")),
    row([field(T("wifiName"), ssid), field(T("wifiKey"), key), field(T("wifiSecurity"), security)]),
    el("label", null, [hidden, " ", T("wifiHidden")]),
    el("p", { class: "note" }, T("wifiNote")),
    button(T("wifiInsert"), () => {
      input.value = engine.callText("orvane_textdev_wifi", { security: security.value, ssid: ssid.value, key: key.value, hidden: hidden.checked });
      render();
    }),
  ]);

  const canvas = el("canvas", { class: "qr-canvas", width: "0", height: "0" });
  const status = el("p", { class: "qr-status", "aria-live": "polite" });
  let current = null;
  const options = () => ({ level: level.value });

  function render() {
    current = encoder(engine, input.value, level.value, T);
    if (current === null || current.message) {
      canvas.width = 0;
      canvas.height = 0;
      canvas.hidden = true;
      replace(status, current ? err(current.message) : null);
      current = null;
      return;
    }
    canvas.hidden = false;
    draw(canvas, current);
    const shown = Math.min(320, canvas.width);
    canvas.style.width = shown + "px";
    canvas.style.height = shown + "px";
    canvas.style.imageRendering = "pixelated";
    replace(status, el("span", { class: "qr-ok" }, fill(T("status"), { version: current.version, size: current.size })));
    status.firstChild.style.color = "var(--accent)";
  }

  const downloads = row(
    [
      button(t("downloadPng"), () => {
        if (current) download(new Blob([engine.callBytes("orvane_textdev_qr_png", input.value.trim(), options())], { type: "image/png" }), "qrcode.png");
      }),
      button(t("downloadSvg"), () => {
        if (current) download(new Blob([engine.callText("orvane_textdev_qr_svg", input.value.trim(), options())], { type: "image/svg+xml" }), "qrcode.svg");
      }, true),
    ],
    true,
  );

  input.addEventListener("input", render);
  level.addEventListener("change", render);
  host.append(field(T("content"), input, T("contentHint")), field(T("level"), level, T("levelHint")), wifi, status, canvas, downloads);
  render();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
