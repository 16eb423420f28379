// proof-dossier: files gathered into a local proof dossier (a ZIP archive
// keeping every byte, with a manifest of names, types, sizes, SHA-256
// fingerprints, observation moments and notes), and the check of an exported
// dossier. The engine hashes and archives (_preuve); nothing leaves the device.
import { LOCALE, button, download, el, err, field, filePicker, humanSize, replace, root, stats, tr } from "/tools/_ui?v=1";
import { PrivacyError, hashBlob, textEngine } from "/tools/_privacy?v=1";
import { exporterDossier, nomFichierSûr, nomFichierUnique, verifierDossier } from "/tools/_preuve?v=1";

export const FR = /* libellés */ {
  "add": "Ajouter des pièces",
  "hashing": "Calcul de l'empreinte… {name}",
  "unreadable": "Impossible de lire cette pièce.",
  "note": "Note de contexte",
  "noteHint": "Ce que vous savez de cette pièce, sans le présenter comme une preuve de vérité.",
  "remove": "Retirer",
  "pieces": "pièces",
  "totalSize": "taille totale",
  "export": "Exporter le dossier",
  "exported": "Dossier exporté.",
  "warning": "Ce dossier atteste la réunion et l'empreinte des pièces. Il ne certifie ni leur authenticité, ni leur date d'origine, ni la véracité de leur contenu.",
  "readme": "Les octets originaux sont conservés. Le manifeste décrit uniquement ce qui a été observé.",
  "verifyTitle": "Vérifier un dossier exporté",
  "verifyHint": "Chaque fichier est recalculé et comparé au manifeste. Cela vérifie que les octets correspondent, jamais l'authenticité du contenu.",
  "reading": "Lecture du dossier et recalcul des empreintes…",
  "validVerdict": "Intégrité interne vérifiée : chaque fichier correspond au manifeste.",
  "invalidVerdict": "Intégrité non vérifiée : au moins un fichier manque, diffère ou est ambigu.",
  "match": "Empreinte et taille identiques",
  "missing": "Fichier absent de l'archive",
  "ambiguous": "Plusieurs fichiers de l'archive portent ce nom",
  "duplicate": "Nom en double dans le manifeste",
  "size": "Taille différente du manifeste",
  "hash": "Empreinte SHA-256 différente"
};

// The archive's name per page language (the engine names its entries).
const ARCHIVE_NAMES = { fr: "orvane-dossier-preuve.zip", en: "orvane-proof-dossier.zip", es: "orvane-expediente-prueba.zip", pt: "orvane-dossie-prova.zip", de: "orvane-beweismappe.zip", ar: "orvane-proof-dossier.zip" };

/**
 * Adds a file to `pieces` (in place): skipped when a piece has the same safe
 * name and fingerprint, else under a unique name with the moment `now`.
 */
export async function ajouterPiece(engine, pieces, file, now = new Date()) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const sha256 = await hashBlob(engine, new Blob([bytes]), "SHA-256");
  const safe = nomFichierSûr(engine, file.name);
  if (pieces.some((piece) => piece.sha256 === sha256 && nomFichierSûr(engine, piece.nomOrigine) === safe)) return null;
  const piece = { nom: nomFichierUnique(engine, file.name, pieces.map((p) => p.nom)), nomOrigine: file.name, type: file.type || "", bytes, sha256, observeeLe: now.toISOString(), note: "" };
  pieces.push(piece);
  return piece;
}

function buildPage(host, engine) {
  const T = tr("proof-dossier", FR);
  const pieces = [];
  const list = el("div", { class: "dossier-pieces" });
  const figures = el("div");
  const status = el("div", { "aria-live": "polite" });

  function renderList() {
    replace(
      list,
      pieces.map((piece) => {
        const note = el("input", { type: "text", value: piece.note });
        note.addEventListener("input", () => (piece.note = note.value));
        return el("div", { class: "dossier-piece" }, [
          el("strong", null, piece.nom),
          el("div", { class: "note" }, `${piece.type || "application/octet-stream"} · ${humanSize(piece.bytes.length)} · SHA-256 ${piece.sha256}`),
          field(T("note"), note, T("noteHint")),
          button(T("remove"), () => {
            pieces.splice(pieces.indexOf(piece), 1);
            renderList();
          }, true),
        ]);
      }),
    );
    replace(figures, stats([[String(pieces.length), T("pieces")], [humanSize(pieces.reduce((sum, p) => sum + p.bytes.length, 0)), T("totalSize")]]));
  }

  const adder = filePicker("", async (files) => {
    for (const file of files) {
      replace(status, el("p", { class: "note" }, T("hashing").replace("{name}", file.name)));
      try {
        await ajouterPiece(engine, pieces, file);
      } catch {
        replace(status, err(T("unreadable")));
        renderList();
        return;
      }
    }
    replace(status);
    renderList();
  }, true);

  const exportButton = button(T("export"), () => {
    if (pieces.length === 0) return;
    try {
      const archive = exporterDossier(engine, pieces, { locale: LOCALE, creeLe: new Date().toISOString(), avertissement: T("warning"), lisezMoi: T("readme") });
      download(new Blob([archive], { type: "application/zip" }), ARCHIVE_NAMES[LOCALE] ?? ARCHIVE_NAMES.fr);
      replace(status, el("p", { class: "note" }, T("exported")));
    } catch {
      replace(status, err(T("unreadable")));
    }
  });

  const verdict = el("div", { class: "dossier-verdict", "aria-live": "polite" });
  const checker = filePicker(".zip,application/zip", async (files) => {
    if (!files[0]) return;
    replace(verdict, el("p", { class: "note" }, T("reading")));
    try {
      const check = verifierDossier(engine, new Uint8Array(await files[0].arrayBuffer()));
      replace(
        verdict,
        check.valide ? el("p", { class: "result-lead" }, T("validVerdict")) : err(T("invalidVerdict")),
        check.pieces.map((piece) => {
          const card = el("div", { class: "dossier-check", "data-state": piece.state }, [el("strong", null, piece.nom), " — ", T(piece.state)]);
          card.style.color = piece.state === "match" ? "var(--accent)" : "var(--danger)";
          return card;
        }),
        el("p", { class: "note" }, T("verifyHint")),
      );
    } catch (error) {
      if (!(error instanceof PrivacyError)) throw error;
      replace(verdict, err(error.message));
    }
  });

  host.append(
    field(T("add"), adder),
    status,
    list,
    figures,
    exportButton,
    el("p", { class: "note" }, T("warning")),
    el("h2", null, T("verifyTitle")),
    checker,
    verdict,
  );
  renderList();
}

if (typeof document !== "undefined" && document.getElementById("tool")) {
  const host = root();
  buildPage(host, await textEngine());
}
