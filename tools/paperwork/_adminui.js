// _adminui: the visible half of the administrative documents — elementary
// fields, repeatable rows, the banners, the issuer-profile prefill and the
// output panel (the live preview, the lost-character warning, the PDF
// download and the text copy). The document itself comes from the engine
// through _admin: one block list read by both renderers.
import { LOCALE, button, copy, download, el, err, field, fill, readNumber, replace, row, tr } from "/tools/_ui?v=1";
import { FR as ADMIN_FR, composeDocument, renderDocumentPdf } from "/tools/_admin?v=1";

export const FR = /* libellés */ {
  "privacy": "Tout se passe dans votre navigateur. Les noms, adresses, montants et numéros que vous saisissez ne sont transmis à personne, ne sont pas enregistrés, et disparaissent quand vous fermez l'onglet. Vous pouvez même couper votre connexion : l'outil continue de fonctionner.",
  "legal": "Cet outil produit un modèle à relire et à adapter. Il ne constitue pas un conseil juridique et ne remplace pas l'avis d'un professionnel du droit.",
  "legalValues": "{what} ne sont pas pré-remplis, et c'est volontaire. Une durée de préavis, un délai de rétractation, un taux ou un barème dépendent du pays, de l'année, du type de contrat et parfois de votre situation personnelle. Une valeur fausse dans un courrier a des conséquences réelles. Lisez la vôtre dans votre contrat, vos conditions générales ou auprès de l'administration compétente, puis saisissez-la ici : le calcul, lui, est exact et son raisonnement est affiché.",
  "durations": "Les durées et délais",
  "line": "ligne",
  "deleteLine": "Supprimer la ligne {line}",
  "addLine": "Ajouter une ligne",
  "download": "Télécharger le document en PDF",
  "copyText": "Copier le texte",
  "document": "Document",
  "empty": "Renseignez les champs ci-dessus : le document apparaît ici, et se réécrit à chaque frappe.",
  "heading": "Le document",
  "lost": "À l'impression, ces caractères ne pourront pas être rendus : {chars}. Les polices standard du format PDF ne couvrent pas cet alphabet, et ils apparaîtraient en « ? ». Le texte copié, lui, les conserve intégralement : utilisez le bouton « Copier le texte » et collez-le dans votre traitement de texte.",
  "country": "Pays",
  "countryMa": "Maroc",
  "countryFr": "France",
  "countryBe": "Belgique",
  "countryOther": "Autre pays",
  "numberUnread": "« {text} » n'est pas lu comme un nombre : écrivez par exemple 12 ou 12,5."
};

const T = tr("_adminui", FR);
const A = tr("_admin", ADMIN_FR);

/** The country codes in the order they are offered (Morocco first). */
export const COUNTRY_CODES = ["ma", "fr", "be", "other"];

// ---- Fields ------------------------------------------------------------------

export function text(placeholder = "", value = "") {
  const input = el("input", { type: "text", autocomplete: "off", placeholder: placeholder || null });
  input.value = value;
  return input;
}

export function area(placeholder = "", value = "") {
  const input = el("textarea", { placeholder: placeholder || null, rows: "3" });
  input.style.minHeight = "88px";
  input.value = value;
  return input;
}

export function dateInput(value = "") {
  const input = el("input", { type: "date" });
  input.value = value;
  return input;
}

/** A number field: text with a decimal keyboard, read through the kit's readNumber. */
export function numInput({ placeholder = "", value = "" } = {}) {
  const input = el("input", { type: "text", inputmode: "decimal", autocomplete: "off", placeholder: placeholder || null });
  input.value = value;
  return input;
}

export function select(options, value) {
  const input = el("select", null, options.map(([v, label]) => el("option", { value: v }, label)));
  if (value !== undefined) input.value = value;
  return input;
}

/** A check box with its label: { node, input, get on() }. */
export function checkbox(label, checked = false) {
  const input = el("input", { type: "checkbox" });
  input.checked = checked;
  const node = el("label", { class: "check" }, [input, " ", label]);
  return { node, input, get on() { return input.checked; } };
}

export function countrySelect(value = "ma") {
  return select(COUNTRY_CODES.map((code) => [code, T("country" + code[0].toUpperCase() + code.slice(1))]), value);
}

/** A field's trimmed text. */
export function val(input) {
  return String(input.value ?? "").trim();
}

/**
 * A number field read as the page's language writes numbers: { value }
 * (a number, or null when empty), or { value: null, invitation } for an
 * entry that reads two ways or not at all.
 */
export function numOf(input, locale = LOCALE) {
  const typed = val(input);
  const reading = readNumber(typed, locale);
  if (reading.state === "number") return { value: reading.value };
  if (reading.state === "empty") return { value: null };
  return { value: null, invitation: reading.state === "ambiguous" ? reading.invitation : fill(T("numberUnread"), { text: typed }) };
}

export function section(title) {
  return el("h3", null, title);
}

/** The non-blank lines joined by line breaks. */
export function addressBlock(lines) {
  return lines.map((l) => String(l ?? "").trim()).filter(Boolean).join("\n");
}

/** Names each input after its key in `fields` (check boxes: their input), for forms read by name. */
export function nameFields(fields) {
  for (const [key, value] of Object.entries(fields)) (value.input ?? value).name = key;
  return fields;
}

// ---- Banners -----------------------------------------------------------------

export function privacyNote(second) {
  return el("div", { class: "warning" }, [el("p", null, T("privacy")), el("p", null, second ?? T("legal"))]);
}

export function legalValuesNote(what = T("durations")) {
  return el("p", { class: "note" }, fill(T("legalValues"), { what }));
}

// ---- Repeatable rows ---------------------------------------------------------

/**
 * Repeatable rows: `cols` ({ key, label, type: "select"|"date"|"number"|text,
 * w, options, placeholder, value, readonly }). Returns { node, values, rows,
 * add, clear, count }. `values` gives each row's trimmed texts by key, rows
 * whose texts are all empty left out; `rows` every row's inputs.
 */
export function repeater({ cols, start = 2, max = 60, addLabel = T("addLine"), onChange = () => {} }) {
  const template = cols.map((c) => `${c.w ?? 1}fr`).join(" ") + " 34px";
  const grid = (children) => {
    const node = el("div", { class: "repeater-row" }, children);
    node.style.display = "grid";
    node.style.gridTemplateColumns = template;
    node.style.gap = "6px";
    node.style.marginBottom = "6px";
    return node;
  };
  const body = el("div", { class: "repeater-body" });
  const lines = [];
  const renumber = () => {
    lines.forEach((line, index) => {
      for (const c of cols) line.inputs[c.key].setAttribute("aria-label", `${c.label}, ${T("line")} ${index + 1}`);
      line.remove.setAttribute("aria-label", fill(T("deleteLine"), { line: index + 1 }));
    });
  };
  const inputFor = (c, value) => {
    if (c.type === "select") return select(c.options, value ?? c.value);
    if (c.type === "date") return dateInput(value ?? c.value ?? "");
    const input = c.type === "number" ? numInput({ placeholder: c.placeholder, value: value ?? c.value ?? "" }) : text(c.placeholder, value ?? c.value ?? "");
    if (c.readonly) input.readOnly = true;
    return input;
  };
  const add = (values = {}) => {
    if (lines.length >= max) return null;
    const inputs = Object.fromEntries(cols.map((c) => [c.key, inputFor(c, values[c.key])]));
    const line = { inputs };
    line.remove = button("×", () => {
      lines.splice(lines.indexOf(line), 1);
      line.node.remove();
      renumber();
      onChange();
    }, true);
    line.node = grid([...cols.map((c) => inputs[c.key]), line.remove]);
    lines.push(line);
    body.append(line.node);
    renumber();
    return line;
  };
  const addButton = button(addLabel, () => {
    add();
    onChange();
  }, true);
  const head = grid([...cols.map((c) => el("span", { class: "note" }, c.label)), el("span")]);
  for (let i = 0; i < start; i++) add();
  return {
    node: el("div", { class: "repeater" }, [head, body, row([addButton], true)]),
    rows: () => lines.map((line) => line.inputs),
    values: () =>
      lines
        .map((line) => Object.fromEntries(cols.map((c) => [c.key, val(line.inputs[c.key])])))
        .filter((values) => Object.values(values).some((v) => v !== "")),
    add,
    clear() {
      lines.splice(0).forEach((line) => line.node.remove());
    },
    count: () => lines.length,
  };
}

// ---- The issuer profile ------------------------------------------------------

/**
 * Fills the fields still empty from the issuer profile kept by the account
 * page on this device (`fields`: profile key → input); any failure leaves the
 * form manual. Returns the keys filled.
 */
export async function prefillFromProfile(fields, load) {
  let profile = null;
  try {
    profile = await (load ?? (await import("/tools/_workspace?v=1")).loadIssuerProfile)();
  } catch {
    return [];
  }
  if (!profile || typeof profile !== "object") return [];
  const filled = [];
  for (const [key, input] of Object.entries(fields)) {
    const value = typeof profile[key] === "string" ? profile[key].trim() : "";
    if (value !== "" && val(input) === "") {
      input.value = value;
      filled.push(key);
    }
  }
  return filled;
}

// ---- The output panel ---------------------------------------------------------

/**
 * The preview and the two outputs of a tool's document. `spec`: { engine,
 * tool, state (the form's state, or { invitation } for a number to rewrite),
 * label, heading, empty, size }. Returns { node, refresh, preview, pdfButton,
 * copyButton, current }.
 */
export function docPanel(spec) {
  const info = el("div", { class: "admin-panel" });
  const french = el("p", { class: "note admin-french" });
  const lost = el("div", { class: "admin-lost" });
  const preview = el("div", { class: "out admin-preview" });
  preview.setAttribute("dir", "auto");
  let current = null;
  const pdfButton = button(spec.label ?? T("download"), () => {
    if (!current?.pdf?.blocks) return;
    const made = renderDocumentPdf(spec.engine, current.pdf, { size: spec.size });
    download(new Blob([made.bytes], { type: "application/pdf" }), made.fileName);
  });
  const copyButton = button(T("copyText"), () => {
    if (current?.blocks) copy(current.text, copyButton);
  }, true);
  const refresh = () => {
    const state = spec.state();
    current = null;
    if (state && !state.invitation) {
      try {
        current = composeDocument(spec.engine, spec.tool, state);
      } catch (error) {
        if (error?.code === undefined) throw error;
        replace(info, err(error.message));
      }
    }
    const shown = current?.blocks ? current : null;
    if (state?.invitation) replace(info, err(state.invitation));
    else if (current) {
      replace(info, ...current.panel.map((item) => el("p", { class: item.kind === "info" ? "result-lead" : "warning" }, item.t)));
    }
    replace(french, LOCALE === "ar" && shown ? A("pdfInFrench") : null);
    french.hidden = !(LOCALE === "ar" && shown);
    replace(lost, shown && current.lost.length ? err(fill(T("lost"), { chars: current.lost.join(" ") })) : null);
    replace(preview, shown ? current.text : current?.needed || spec.empty || T("empty"));
    pdfButton.disabled = !shown;
    copyButton.disabled = !shown;
  };
  const node = el("section", { class: "admin-doc" }, [
    el("h3", null, spec.heading ?? T("heading")),
    info,
    french,
    lost,
    preview,
    row([pdfButton, copyButton], true),
  ]);
  return { node, refresh, preview, pdfButton, copyButton, current: () => current };
}

/** One listener for input and change on the whole form: rows added later are covered. */
export function liveRoot(form, onChange) {
  form.addEventListener("input", onChange);
  form.addEventListener("change", onChange);
  return form;
}
