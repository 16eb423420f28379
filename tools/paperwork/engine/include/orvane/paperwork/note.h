// The calculation note: a calculator's result turned into a dated,
// fingerprinted A4 PDF carrying the hypotheses one by one, the steps, the
// result, the reference applied (or the statement that none governs the
// calculation), the tool's caveat in full and the document's own scope.
//
// Texts arrive as generalised UTF-8 (WTF-8): a lone surrogate of a
// JavaScript string is kept as its three-byte form, so that the canonical
// record is exactly what JSON.stringify writes for the page's record, and
// the fingerprint the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::paperwork {

// A value of the record: a text, or a number written as JavaScript writes it.
struct NoteValue {
  std::string text;
  std::optional<double> number;
  std::string asText() const;
};

struct Hypothesis {
  std::string libelle;
  NoteValue valeur;
  std::string unite;
  bool saisie = true;  // entered by the user (false: proposed by the tool, unchanged)
};

struct Step {
  std::string libelle, expression;
  NoteValue resultat;
  std::string unite;
};

struct NoteRecord {
  std::string outil, objet;
  std::vector<Hypothesis> hypotheses;
  std::vector<Step> etapes;
  std::string resultatLibelle;
  NoteValue resultatValeur;
  std::string resultatUnite;
  std::optional<std::string> reference, prudence, etabliPar;
};

// Bounds of a record: beyond them the note is refused (noteTooLarge).
inline constexpr size_t kNoteMaxEntries = 5000;    // hypotheses, and steps
inline constexpr size_t kNoteMaxText = 20000;      // bytes of one text

// The text as the standard fonts print it: typographic spaces become
// no-break spaces, dashes "-", π "pi", ≈ "~", √ "racine de ", ≤ "<=", ≥ ">=",
// ≠ "!=", the fraction slash "/"; invisible marks and the soft hyphen go.
std::string normalizeNoteText(std::string_view text);

// The canonical record, compact JSON as JavaScript's JSON.stringify writes
// it: {"outil","objet","h":[[label, value as text, unit, entered]…],
// "e":[[label, expression, result as text, unit]…],"r":[label, value, unit],
// "ref"}. The caveat, the author and the date are not part of it.
std::string canonicalNote(const NoteRecord& record);
// The first 8 bytes of the SHA-256 of the canonical record, upper-case hexadecimal.
std::string noteFingerprint(const NoteRecord& record);

// A JSON string literal as JSON.stringify writes it (well-formed: a lone
// surrogate as \udxxx, other characters above U+001F as they are).
std::string jsonStringLiteral(std::string_view wtf8);

// note-de-calcul-{slug}-{YYYYMMDD}.pdf; the slug from the tool's name with
// its diacritics already decomposed (the page's Unicode normalisation):
// combining marks dropped, lower case, every run of characters other than
// a–z and 0–9 one "-", no hyphen at either end, 40 characters at most,
// "note" when empty.
std::string noteFileName(std::string_view decomposedTool, int64_t day);

struct NoteDocument {
  std::string locale = "fr";  // the page's; Arabic pages get the English frame
  int64_t day = 0;            // the device's local date, as a day number
  int64_t now = 0;            // seconds since 1970-01-01 UTC
  std::string id;             // 32 hexadecimal digits
};

struct ComposedNote {
  std::vector<uint8_t> pdf;
  std::string fingerprint;
  std::vector<std::string> unprintable;  // characters that print as "?"
  std::string fileName;
};
ComposedNote composeNote(const NoteRecord& record, const NoteDocument& document, std::string_view decomposedTool);

// The page's call: a frame of the JSON header { locale, date ("YYYY-MM-DD"),
// now, id, hypotheses: [{ saisie, valeur (number or null) }], etapes:
// [{ resultat (number or null) }], resultat (number or null), reference,
// prudence, etabliPar (booleans: present) } and then counted texts: outil,
// objet, the decomposed tool name, the result's label, value and unit, each
// hypothesis's label, value and unit, each step's label, expression, result
// and unit, then the reference, caveat and author when present. The answer:
// a JSON header { fingerprint, canonical, fileName, unprintable } and the PDF.
std::vector<uint8_t> noteFrame(std::span<const uint8_t> request);

}  // namespace orvane::paperwork
