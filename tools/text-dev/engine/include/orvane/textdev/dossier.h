// The proof dossier: files gathered byte for byte into a ZIP archive with a
// JSON manifest (name, type, size, SHA-256, observation moment, note) and a
// readme; and the check of such an archive against its manifest.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

inline constexpr std::string_view kDossierSchema = "orvane.dossier-preuve.v1";
// A manifest larger than this is not read.
inline constexpr uint64_t kDossierManifestMaxBytes = 1'000'000;

// The archive's names in one page language (fr, en, es, pt, de, ar).
struct DossierNames {
  std::string_view manifest, readme, folder, archive;
};
DossierNames dossierNames(std::string_view locale);

// The name with every backslash, slash and NUL replaced by "_", trimmed;
// `fallback` when nothing is left.
std::string safeFileName(std::string_view name, std::string_view fallback = "piece");
// The safe name if free among `existing`, else base-N.ext with the smallest
// N from 2 that is free (a point at position 0 does not start an extension).
std::string uniqueFileName(std::string_view name, std::span<const std::string> existing);

struct DossierPiece {
  std::string nom;
  std::string type;
  std::span<const uint8_t> bytes;
  std::string observeeLe;
  std::string note;
};

// The dossier's French texts (pages give their language's; the command line uses these).
inline constexpr std::string_view kDossierWarningFr =
    "Ce dossier atteste la réunion et l'empreinte des pièces. Il ne certifie ni leur authenticité, ni leur date "
    "d'origine, ni la véracité de leur contenu.";
inline constexpr std::string_view kDossierReadmeFr =
    "Les octets originaux sont conservés. Le manifeste décrit uniquement ce qui a été observé.";

struct DossierTexts {
  std::string locale;         // chooses the names
  std::string creeLe;         // the export moment, ISO 8601 UTC
  std::string avertissement;  // the warning in the page's language
  std::string lisezMoi;       // the readme's first sentence
};

// The manifest (keys in the documented order, two-space indentation, a final line feed).
std::string dossierManifest(std::span<const DossierPiece> pieces, const DossierTexts& texts);
// The archive: manifest, readme, then each piece under the folder.
std::vector<uint8_t> buildDossier(std::span<const DossierPiece> pieces, const DossierTexts& texts);

struct PieceCheck {
  std::string nom, path, state;  // state: match, missing, ambiguous, duplicate, size, hash
  uint64_t size = 0;             // bytes found (0 when none)
  std::string sha256;            // computed (empty when not read)
};

struct DossierCheck {
  std::string manifestPath;
  std::vector<PieceCheck> pieces;
  bool valide = false;
};

// Finds the one manifest at the archive's root (under one of the languages'
// manifest names; entries in folders, earlier dossiers among the pieces, are
// never taken for it), then hashes each piece again. Throws EngineError
// dossierNoManifest, or the ZIP reader's error naming a damaged entry.
DossierCheck verifyDossier(std::span<const uint8_t> archive);

std::string dossierCheckJson(const DossierCheck& check);

}  // namespace orvane::textdev
