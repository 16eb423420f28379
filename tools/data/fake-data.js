// fake-data: reproducible fictitious records (names, addresses in
// documentation-only domains, phone numbers of the range reserved for
// fiction, IBANs with a valid key on a fictitious bank code) as CSV, JSON or
// SQL inserts. The engine draws them from the seed; the page gives the seed
// of a new draw and today's date.
import { EngineError, loadEngine } from "/tools/_engine?v=1";
import { button, copy, download, el, field, LOCALE, NUMBER_TAG, replace, root, row, stats, t, tr } from "/tools/_ui?v=1";
import { checkbox } from "/tools/_text?v=1";

export const FR = /* libellés */ {
  "fields": "Champs",
  "id": "Identifiant séquentiel",
  "uuid": "UUID",
  "prenom": "Prénom",
  "nom": "Nom de famille",
  "email": "Adresse email",
  "telephone": "Téléphone (plage de fiction)",
  "societe": "Société",
  "adresse": "Adresse",
  "ville": "Ville",
  "code_postal": "Code postal",
  "date_naissance": "Date de naissance",
  "date": "Date récente",
  "iban": "IBAN (clé valide, compte fictif)",
  "produit": "Produit ou prestation",
  "montant": "Montant en euros",
  "quantite": "Quantité",
  "statut": "Statut",
  "actif": "Booléen actif",
  "rows": "Nombre de lignes",
  "seed": "Graine",
  "seedHint": "À graine identique, le jeu produit est identique.",
  "format": "Format",
  "csv": "CSV (point-virgule)",
  "json": "JSON",
  "sql": "INSERT SQL",
  "table": "Nom de la table",
  "defaultTable": "clients",
  "records": "enregistrements",
  "fieldCount": "champs",
  "seedUsed": "graine",
  "copyData": "Copier le jeu de données",
  "redraw": "Autre tirage",
  "fileBase": "donnees-de-test",
  "note": "Ces données sont fabriquées de toutes pièces. Une coïncidence avec une personne réelle reste possible sur un nom ou une ville : ne les utilisez pas comme preuve d'anonymat d'un traitement, mais comme substitut à une extraction de production.",
  "company1": "Atelier Lumière", "company2": "Boulangerie du Port", "company3": "Cabinet Horizon", "company4": "Transports Rapides", "company5": "Studio Graphique Nova",
  "company6": "Jardins de l'Ouest", "company7": "Librairie des Quais", "company8": "Garage Central", "company9": "Agence Cap Voyage", "company10": "Épicerie Fine Safran",
  "street1": "rue des Lilas", "street2": "avenue de la Gare", "street3": "boulevard Victor-Hugo", "street4": "rue du Marché", "street5": "place de la Liberté",
  "street6": "chemin des Vignes", "street7": "rue des Écoles", "street8": "avenue des Palmiers", "street9": "impasse du Moulin", "street10": "quai de la Loire",
  "product1": "Abonnement mensuel", "product2": "Formation d'une journée", "product3": "Maintenance annuelle", "product4": "Audit de sécurité", "product5": "Licence logicielle",
  "product6": "Pack de démarrage", "product7": "Assistance téléphonique", "product8": "Installation sur site", "product9": "Hébergement web", "product10": "Conseil stratégique",
  "status1": "en attente", "status2": "validée", "status3": "expédiée", "status4": "livrée", "status5": "annulée"
};
const T = tr("fake-data", FR);

export const FIELDS = ["id", "uuid", "prenom", "nom", "email", "telephone", "societe", "adresse", "ville", "code_postal", "date_naissance", "date", "iban", "produit", "montant", "quantite", "statut", "actif"];
export const DEFAULT_FIELDS = ["id", "prenom", "nom", "email", "ville", "montant", "statut"];

/** The generator's error kind. */
export class FakeDataError extends EngineError {
  static labels = "fake-data";
}

/** The local day, YYYY-MM-DD. */
export function localToday(now = new Date()) {
  const pad = (n) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

const list = (base, count) => Array.from({ length: count }, (_, i) => T(base + (i + 1)));

/** The engine's request: the translated names; columns named in French on French pages, in English on the others. */
export function request(settings) {
  return {
    ...settings, english: LOCALE !== "fr", companies: list("company", 10), streets: list("street", 10),
    products: list("product", 10), statuses: list("status", 5),
  };
}

/** The data set: { text, records, fields }. */
export async function generate(settings) {
  const engine = await loadEngine("data", FakeDataError);
  return engine.callJson("orvane_data_fake", JSON.stringify(request(settings)));
}

/** The download: the CSV with the byte-order mark the shared writer's files carry. */
export function downloadable(format, text) {
  const name = T("fileBase") + "." + format;
  const parts = format === "csv" ? ["\ufeff", text] : [text];
  return { blob: new Blob(parts, { type: format === "csv" ? "text/csv;charset=utf-8" : "text/plain;charset=utf-8" }), name };
}

function buildPage(host) {
  const boxes = FIELDS.map((id) => [id, checkbox(T(id), DEFAULT_FIELDS.includes(id))]);
  const rows = el("input", { type: "number", min: "1", max: "5000", step: "1", value: "25" });
  const seed = el("input", { type: "text", value: "orvane", maxlength: "200" });
  const format = el("select", null, ["csv", "json", "sql"].map((f) => el("option", { value: f }, T(f))));
  const table = el("input", { type: "text", value: T("defaultTable"), maxlength: "64" });
  const tableField = field(T("table"), table);
  const output = el("textarea", { rows: "14", readonly: true, class: "fake-output", dir: "ltr", spellcheck: "false" });
  const status = el("div", { class: "fake-status", "aria-live": "polite" });
  let run = 0;
  let text = ""; // the engine's text: a text area's value would turn its CR LF into LF

  const settings = () => ({
    fields: boxes.filter(([, b]) => b.input.checked).map(([id]) => id),
    rows: Math.min(5000, Math.max(1, Math.round(Number(rows.value) || 25))), seed: seed.value, format: format.value,
    table: table.value, today: localToday(),
  });

  async function update() {
    const mine = ++run;
    const s = settings();
    tableField.hidden = s.format !== "sql";
    try {
      const data = await generate(s);
      if (mine !== run) return;
      text = data.text;
      output.value = text;
      const number = new Intl.NumberFormat(NUMBER_TAG);
      replace(status, stats([[number.format(data.records), T("records")], [number.format(data.fields), T("fieldCount")], [s.seed || "0", T("seedUsed")]]));
    } catch (error) {
      if (mine !== run) return;
      if (!(error instanceof FakeDataError) || error.code === "internal") throw error;
      text = "";
      output.value = "";
      replace(status, el("p", { class: "err" }, error.message));
    }
  }

  const copyButton = button(T("copyData"), () => copy(text, copyButton), true);
  const saveButton = button(t("download"), () => {
    if (text === "") return;
    const file = downloadable(format.value, text);
    download(file.blob, file.name);
  });
  const again = button(T("redraw"), () => {
    // A new seed from the platform's ordinary random source: not a secret, only another draw.
    seed.value = String(Math.floor(Math.random() * 1e9));
    update();
  }, true);
  for (const [, b] of boxes) b.input.addEventListener("change", update);
  for (const input of [rows, seed, table]) input.addEventListener("input", update);
  format.addEventListener("change", update);
  host.append(
    el("fieldset", { class: "fake-fields" }, [el("legend", null, T("fields")), ...boxes.map(([, b]) => b.node)]),
    row([field(T("rows"), rows), field(T("seed"), seed, T("seedHint")), field(T("format"), format), tableField]),
    status,
    field(t("result"), output),
    row([copyButton, saveButton, again], true),
    el("p", { class: "note" }, T("note")),
  );
  update();
}

if (typeof document !== "undefined" && document.getElementById("tool")) buildPage(root());
