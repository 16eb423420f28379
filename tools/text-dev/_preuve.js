// _preuve: the proof dossier's names, archive and verification, on the text
// engine (SHA-256 and ZIP of the common core). Nothing here touches a page.
import { FrameWriter } from "/tools/_engine?v=1";

/** The name with every backslash, slash and NUL replaced by "_", trimmed; "piece" when empty. */
export function nomFichierSûr(engine, nom) {
  return engine.callJson("orvane_textdev_dossier_name", { name: String(nom ?? ""), existing: [] }).safe;
}

/** The safe name, numbered base-2.ext, base-3.ext … when already among `existants`. */
export function nomFichierUnique(engine, nom, existants) {
  return engine.callJson("orvane_textdev_dossier_name", { name: String(nom ?? ""), existing: [...existants] }).unique;
}

// The frame of the engine's dossier calls: the JSON header, then the pieces' bytes.
function dossierFrame(pieces, textes) {
  const header = {
    ...textes,
    pieces: pieces.map(({ nom, type, bytes, observeeLe, note }) => ({ nom, type, taille: bytes.length, observeeLe, note: String(note ?? "") })),
  };
  const frame = new FrameWriter(pieces.reduce((sum, piece) => sum + piece.bytes.length, 1024));
  frame.text(JSON.stringify(header));
  for (const piece of pieces) frame.raw(piece.bytes);
  return frame.finish();
}

/**
 * The manifest object (schema, creeLe, avertissement, pieces with nom, type,
 * taille, sha256, observeeLe, note), as the archive holds it.
 */
export function manifestePreuve(engine, pieces, textes) {
  return JSON.parse(engine.callText("orvane_textdev_dossier_manifest", dossierFrame(pieces, textes)));
}

/**
 * The dossier's ZIP archive (Uint8Array): manifest, readme and the pieces'
 * original bytes. `pieces`: [{ nom, type, bytes, observeeLe, note }];
 * `textes`: { locale, creeLe, avertissement, lisezMoi }.
 */
export function exporterDossier(engine, pieces, textes) {
  return engine.callBytes("orvane_textdev_dossier_build", dossierFrame(pieces, textes));
}

/**
 * Every piece of an archive's manifest hashed again: { manifest, pieces:
 * [{ nom, path, state, size, sha256 }], valide }. Raises the engine's error
 * (no manifest, a damaged entry named) for an archive that cannot be checked.
 */
export function verifierDossier(engine, archive) {
  return engine.callJson("orvane_textdev_dossier_verify", archive);
}
