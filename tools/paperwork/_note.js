// _note: the calculation note shared by the calculators. A tool builds its
// note record at each change (hypotheses, steps, result, reference, caveat)
// and offers the note button; at the click the paperwork engine composes the
// dated, fingerprinted A4 PDF on the device and the page downloads it.
//
// The engine holds the note's frame in every language of the site (in
// English on Arabic pages, whose script the standard PDF fonts lack); the
// content comes from the tool as the tool has it.
import { EngineError, FrameWriter, loadEngine, randomId } from "/tools/_engine?v=1";
import { LOCALE, button, download, el, fill, tr } from "/tools/_ui?v=1";

export const FR = /* libellés */ {
  "bouton": "Télécharger la note de calcul",
  "unprintable": "Les polices standard du PDF ne savent pas imprimer ces caractères, qui apparaîtront comme « ? » dans la note : {characters}. Cliquez à nouveau pour la télécharger quand même."
};

/** The paperwork engine's error kind: its codes are translated in this module's dictionary section. */
export class NoteError extends EngineError {
  static labels = "_note";
}

/** A hypothesis of the record: entered by the user (true) or proposed by the tool and left unchanged (false). */
export const hypothese = (libelle, valeur, unite = "", saisie = true) => ({ libelle, valeur, unite, saisie });

/** A step of the record. */
export const etape = (libelle, expression, resultat, unite = "") => ({ libelle, expression, resultat, unite });

// A JavaScript string as generalised UTF-8: a lone surrogate keeps its
// three-byte form, so that the engine's canonical record is exactly what
// JSON.stringify writes for the same string.
export function wtf8(text) {
  const s = String(text ?? "");
  const out = [];
  for (const character of s) {
    const c = character.codePointAt(0);
    if (c < 0x80) out.push(c);
    else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 0x3f));
    else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
    else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 0x3f), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
  }
  return new Uint8Array(out);
}

const pad = (n, width = 2) => String(n).padStart(width, "0");
const localDay = (date) => `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;


// The engine's request (orvane_paperwork_note): a JSON header, then the texts in
// the engine's order. `date` is the local day, YYYY-MM-DD; `now` in seconds.
export function noteRequest(record, { locale, date, now, id }) {
  const number = (value) => (typeof value === "number" ? value : null);
  const optional = (value) => value !== undefined && value !== null && value !== "";
  const header = {
    locale,
    date,
    now,
    id,
    resultat: number(record.resultat?.valeur),
    hypotheses: (record.hypotheses ?? []).map((h) => ({ saisie: h.saisie !== false, valeur: number(h.valeur) })),
    etapes: (record.etapes ?? []).map((e) => ({ resultat: number(e.resultat) })),
    reference: optional(record.reference),
    prudence: optional(record.prudence),
    etabliPar: optional(record.etabliPar),
  };
  const frame = new FrameWriter();
  frame.text(JSON.stringify(header));
  // A number travels in the header (the engine writes it as JavaScript does); its text slot stays empty.
  const put = (value) => frame.bytes(wtf8(typeof value === "number" ? "" : value));
  put(record.outil);
  put(record.objet);
  put(String(record.outil ?? "").normalize("NFD"));
  put(record.resultat?.libelle);
  put(record.resultat?.valeur);
  put(record.resultat?.unite);
  for (const h of record.hypotheses ?? []) [h.libelle, h.valeur, h.unite].forEach(put);
  for (const e of record.etapes ?? []) [e.libelle, e.expression, e.resultat, e.unite].forEach(put);
  for (const key of ["reference", "prudence", "etabliPar"]) if (header[key]) put(record[key]);
  return frame.finish();
}

let enginePromise = null;
const paperworkEngine = () => (enginePromise ??= loadEngine("paperwork", NoteError));

/**
 * The note of a record: { bytes (the PDF, type application/pdf), fingerprint,
 * canonical (the text it is computed on), fileName, unprintable (characters
 * that would print as "?") }. `today` is the device's local date.
 */
export async function composerNote(record, { locale = record.locale ?? LOCALE, today = new Date(), now = Date.now(), id = randomId(), engine } = {}) {
  const paperwork = engine ?? (await paperworkEngine());
  const reader = paperwork.callFrame("orvane_paperwork_note", noteRequest(record, { locale, date: localDay(today), now: Math.floor(now / 1000), id }));
  const header = JSON.parse(reader.text());
  return { ...header, bytes: reader.rest() };
}

/** Composes the note and downloads it as note-de-calcul-{slug}-{YYYYMMDD}.pdf. */
export async function genererNote(record, options) {
  const note = await composerNote(record, options);
  download(new Blob([note.bytes], { type: "application/pdf" }), note.fileName);
  return note;
}

/**
 * The note button. At the click it asks the provider for the tool's current
 * record; when the provider fails or gives nothing (inputs incomplete),
 * nothing happens. A record whose texts the standard fonts cannot print is
 * refused once with a warning naming the characters; the next click on the
 * same content downloads it. The button is disabled while the note is made.
 */
export function boutonNote(provider, label) {
  const T = tr("_note", FR);
  const status = el("span", { class: "note-status", role: "status" });
  let warnedFor = null;
  const onClick = async () => {
    let record;
    try {
      record = provider();
    } catch {
      return;
    }
    if (!record) return;
    noteButton.disabled = true;
    try {
      const note = await composerNote(record);
      const characters = note.unprintable.join(" ");
      if (characters && warnedFor !== characters) {
        warnedFor = characters;
        status.textContent = fill(T("unprintable"), { characters });
        return;
      }
      status.textContent = "";
      download(new Blob([note.bytes], { type: "application/pdf" }), note.fileName);
    } finally {
      noteButton.disabled = false;
    }
  };
  const noteButton = button(label ?? T("bouton"), onClick, true);
  return el("span", { class: "note-action" }, [noteButton, status]);
}
