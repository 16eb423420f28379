/*
 * Packs pieces into a ZIP with a manifest of their sizes and SHA-256 digests, and checks such an
 * archive against its manifest. buildDossier writes the manifest, the readme and the pieces under
 * names that depend on the locale; verifyDossier needs no locale, because it accepts the root
 * names of every language in the table. Both sides pass piece names through safeFileName, so what
 * was written can be found again. dossierCheckJson turns the verdicts into JSON.
 */
#include "orvane/textdev/dossier.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "orvane/common/sha256.h"
#include "orvane/common/zip.h"
#include "orvane/textdev/privacy_messages.h"

namespace orvane::textdev {
namespace {

struct LocaleNames {
  std::string_view locale;
  DossierNames names;
};

// Arabic pages use the English names: Latin file names travel through every
// archive tool and mail system unchanged.
constexpr LocaleNames kNames[] = {
    {"fr", {"orvane-manifeste.json", "LISEZ-MOI.txt", "pieces", "orvane-dossier-preuve.zip"}},
    {"en", {"orvane-manifest.json", "README.txt", "files", "orvane-proof-dossier.zip"}},
    {"es", {"orvane-manifiesto.json", "LEEME.txt", "archivos", "orvane-expediente-prueba.zip"}},
    {"pt", {"orvane-manifesto.json", "LEIA-ME.txt", "ficheiros", "orvane-dossie-prova.zip"}},
    {"de", {"orvane-manifest.json", "LIESMICH.txt", "dateien", "orvane-beweismappe.zip"}},
    {"ar", {"orvane-manifest.json", "README.txt", "files", "orvane-proof-dossier.zip"}},
};

// `member` selects which name to compare, manifest or readme. The whole path must be equal, so
// "files/README.txt" is not a root name.
bool isRootName(const std::string& path, std::string_view DossierNames::*member) {
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const LocaleNames& entry) { return path == entry.names.*member; });
}

std::string_view trimSpaces(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string hexDigest(std::span<const uint8_t> bytes) {
  Sha256 hash;
  hash.update(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  auto digest = hash.finish();
  return toHex(std::span<const uint8_t>(digest));
}

// ASCII only, enough for a hexadecimal digest: a manifest may give it in capitals.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The manifest's piece size when it is an integer JavaScript holds exactly.
std::optional<uint64_t> safeSize(const nlohmann::json& value) {
  // Tested first because is_number_integer is also true for unsigned values; the next branch is
  // thus left with signed ones, where negatives are refused.
  if (value.is_number_unsigned()) {
    uint64_t v = value.get<uint64_t>();
    if (v <= 9007199254740991ULL) return v;
  } else if (value.is_number_integer()) {
    if (value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  } else if (value.is_number_float()) {
    double v = value.get<double>();
    // The range is checked before the cast, which is undefined for a double that does not fit.
    // 12.0 is accepted as 12, while 12.5 changes in the round trip and is refused.
    if (v >= 0 && v <= 9007199254740991.0 && v == static_cast<double>(static_cast<uint64_t>(v)))
      return static_cast<uint64_t>(v);
  }
  return std::nullopt;
}

// A field of a manifest piece; null when absent or when the piece is no object.
nlohmann::json fieldOf(const nlohmann::json& piece, const char* key) {
  if (!piece.is_object()) return nullptr;
  auto it = piece.find(key);
  return it == piece.end() ? nlohmann::json() : *it;
}

}  // namespace

DossierNames dossierNames(std::string_view locale) {
  for (const LocaleNames& entry : kNames)
    if (entry.locale == locale) return entry.names;
  // An unknown locale gets the first entry, so the table's order matters.
  return kNames[0].names;
}

// Separators and NUL become "_", then the ends are trimmed: " a/b.txt " gives "a_b.txt". The
// fallback applies when nothing remains.
std::string safeFileName(std::string_view name, std::string_view fallback) {
  std::string safe(name);
  for (char& c : safe)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  std::string_view trimmed = trimSpaces(safe);
  return trimmed.empty() ? std::string(fallback) : std::string(trimmed);
}

// The number goes before the extension: with "a.txt" and "a-2.txt" present, "a.txt" becomes
// "a-3.txt". The comparison is case-sensitive.
std::string uniqueFileName(std::string_view name, std::span<const std::string> existing) {
  const std::string safe = safeFileName(name);
  auto taken = [&](const std::string& candidate) {
    return std::find(existing.begin(), existing.end(), candidate) != existing.end();
  };
  if (!taken(safe)) return safe;
  const size_t point = safe.rfind('.');
  // A leading point starts no extension: a second ".env" becomes ".env-2", not "-2.env".
  const bool hasExtension = point != std::string::npos && point > 0;
  const std::string base = hasExtension ? safe.substr(0, point) : safe;
  const std::string extension = hasExtension ? safe.substr(point) : "";
  // At most existing.size() + 1 candidates before a free one.
  for (size_t index = 2;; ++index) {
    std::string candidate = base + "-" + std::to_string(index) + extension;
    if (!taken(candidate)) return candidate;
  }
}

// The ordered JSON type keeps the fields as written here. verifyDossier reads "schema", "pieces",
// "nom", "taille" and "sha256", so those keys must change on both sides together. Ill-formed UTF-8
// in a text is replaced rather than making the dump throw.
std::string dossierManifest(std::span<const DossierPiece> pieces, const DossierTexts& texts) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const DossierPiece& piece : pieces)
    list.push_back({{"nom", safeFileName(piece.nom)},
                    {"type", piece.type},
                    {"taille", piece.bytes.size()},
                    {"sha256", hexDigest(piece.bytes)},
                    {"observeeLe", piece.observeeLe},
                    {"note", piece.note}});
  nlohmann::ordered_json manifest = {{"schema", kDossierSchema},
                                     {"creeLe", texts.creeLe},
                                     {"avertissement", texts.avertissement},
                                     {"pieces", list}};
  return manifest.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Piece names must already differ once made safe, as uniqueFileName ensures: two equal ones would
// share a path, and the check would report the second as a duplicate.
std::vector<uint8_t> buildDossier(std::span<const DossierPiece> pieces, const DossierTexts& texts) {
  const DossierNames names = dossierNames(texts.locale);
  const std::string manifest = dossierManifest(pieces, texts);
  const std::string readme = texts.lisezMoi + "\n\n" + texts.avertissement + "\n";
  std::vector<ZipInput> entries;
  entries.push_back({std::string(names.manifest), asBytes(manifest)});
  entries.push_back({std::string(names.readme), asBytes(readme)});
  for (const DossierPiece& piece : pieces)
    entries.push_back({std::string(names.folder) + "/" + safeFileName(piece.nom), piece.bytes});
  return makeZip(entries);
}

// Throws dossierNoManifest unless exactly one manifest qualifies. After that, a piece that does
// not agree gets a state of its own and the loop goes on, so the result covers the whole list.
DossierCheck verifyDossier(std::span<const uint8_t> archive) {
  const ZipReader reader(archive);
  const std::vector<ZipEntry>& entries = reader.entries();

  // The manifest: at the root, under one of its names, with the schema.
  DossierCheck check;
  nlohmann::json manifest;
  int found = 0;
  const ZipEntry* manifestEntry = nullptr;
  for (const ZipEntry& entry : entries) {
    // The size limit is tested before the entry is read, so a large file under a manifest name is
    // not unpacked or parsed.
    if (!isRootName(entry.name, &DossierNames::manifest) || entry.size > kDossierManifestMaxBytes) continue;
    Bytes bytes = reader.read(entry);
    nlohmann::json value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!value.is_object() || value.value("schema", std::string()) != kDossierSchema) continue;
    // Counting goes on after the first match: with two valid manifests there is no telling which
    // one describes the pieces.
    ++found;
    manifest = std::move(value);
    manifestEntry = &entry;
  }
  if (found != 1 || !manifest.contains("pieces") || !manifest["pieces"].is_array())
    throw privacyError("dossierNoManifest");
  check.manifestPath = manifestEntry->name;

  // Candidates for a piece: every entry but the dossier's own manifest and readme.
  std::vector<const ZipEntry*> candidates;
  // Without this exclusion, a piece called "README.txt" would match both the root readme and its
  // own file and be ambiguous. A root file with a manifest name but no valid manifest inside
  // remains a candidate.
  for (const ZipEntry& entry : entries)
    if (&entry != manifestEntry && !isRootName(entry.name, &DossierNames::readme)) candidates.push_back(&entry);

  std::vector<std::string> seen;
  for (const nlohmann::json& piece : manifest["pieces"]) {
    PieceCheck result;
    const nlohmann::json name = fieldOf(piece, "nom");
    // A name of another JSON type is compared as its JSON text, 12 as "12"; a null or absent one
    // becomes safeFileName's fallback.
    result.nom = safeFileName(name.is_string() ? name.get<std::string>() : name.is_null() ? "" : name.dump());
    if (std::find(seen.begin(), seen.end(), result.nom) != seen.end()) {
      result.state = "duplicate";
      check.pieces.push_back(std::move(result));
      continue;
    }
    seen.push_back(result.nom);
    std::vector<const ZipEntry*> matches;
    // The folder is free, so pieces are still found after repacking under another one. The slash
    // makes the match start at a path segment: "a.txt" matches "files/a.txt" but not
    // "files/ba.txt".
    const std::string suffix = "/" + result.nom;
    for (const ZipEntry* entry : candidates)
      if (entry->name == result.nom ||
          (entry->name.size() > suffix.size() && entry->name.compare(entry->name.size() - suffix.size(), suffix.size(), suffix) == 0))
        matches.push_back(entry);
    if (matches.size() != 1) {
      result.state = matches.empty() ? "missing" : "ambiguous";
      check.pieces.push_back(std::move(result));
      continue;
    }
    result.path = matches[0]->name;
    Bytes bytes = reader.read(*matches[0]);
    result.size = bytes.size();
    result.sha256 = hexDigest(bytes);
    const std::optional<uint64_t> size = safeSize(fieldOf(piece, "taille"));
    const nlohmann::json hash = fieldOf(piece, "sha256");
    // Size comes before digest, so a shortened file is reported as "size". A missing or unusable
    // "taille" gives that state too.
    if (!size || *size != bytes.size()) result.state = "size";
    else if (!hash.is_string() || lower(hash.get<std::string>()) != result.sha256) result.state = "hash";
    else result.state = "match";
    check.pieces.push_back(std::move(result));
  }
  // all_of is true for an empty list, hence the first test: a manifest without pieces is not
  // valid.
  check.valide = !check.pieces.empty() &&
                 std::all_of(check.pieces.begin(), check.pieces.end(), [](const PieceCheck& p) { return p.state == "match"; });
  return check;
}

// For missing, ambiguous and duplicate pieces, path, size and digest keep their initial values, as
// no file was read for them.
std::string dossierCheckJson(const DossierCheck& check) {
  nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
  for (const PieceCheck& piece : check.pieces)
    pieces.push_back({{"nom", piece.nom}, {"path", piece.path}, {"state", piece.state}, {"size", piece.size}, {"sha256", piece.sha256}});
  nlohmann::ordered_json result = {{"manifest", check.manifestPath}, {"pieces", pieces}, {"valide", check.valide}};
  return result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace orvane::textdev
