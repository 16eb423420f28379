// Line and word differences of two texts: the longest common subsequence,
// walked from the start so that a removal wins a tie, as the text comparison
// page shows it (rows, counts, the copied report).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::textdev {

// Lines per side beyond which the page shows the limit sentence instead.
inline constexpr size_t kDiffMaxLines = 3000;
// A modified pair of lines is compared word by word only while its table of
// (tokens + 1)² counts stays under this many entries (16 MiB); longer lines
// are shown whole.
inline constexpr uint64_t kWordDiffMaxCells = uint64_t{4} << 20;

enum class DiffKind : char { kept = '=', removed = '-', added = '+' };
inline constexpr uint32_t kNoIndex = std::numeric_limits<uint32_t>::max();

struct DiffOp {
  DiffKind kind;
  uint32_t a;  // index in the first list, or kNoIndex
  uint32_t b;  // index in the second list, or kNoIndex
};

// The operations turning `a` into `b`: a table of suffix LCS lengths walked
// from (0, 0); equal items are kept, a removal wins a tie, and once a side is
// exhausted the remaining removals come before the remaining additions.
std::vector<DiffOp> diffSequences(std::span<const std::string_view> a, std::span<const std::string_view> b);

struct DiffOptions {
  bool ignoreSpace = true;  // compare lines trimmed, inner runs of white space as one space
  bool words = true;        // show a removal directly followed by an addition word by word
};

struct DiffPart {
  std::string_view text;
  bool changed;
};

struct DiffRow {
  char mark;        // ' ' kept, '-' removed, '+' added
  uint32_t number;  // line number on its own side, from 1
  std::string_view text;
  std::vector<DiffPart> parts;  // word-level parts of a modified line, else empty
};

struct TextDiff {
  bool limited = false;  // a side has more than kDiffMaxLines lines: nothing compared
  uint32_t added = 0, removed = 0, kept = 0;
  uint32_t longPairs = 0;  // modified pairs shown whole, being too long for words
  std::vector<DiffRow> rows;
};

// Compares `original` with `modified` split at every line feed. The keys,
// when given, are the texts to compare instead (the page passes them lower-
// cased for "ignore case"; they must have the same lines as the texts, or
// they are not used). Rows view the texts.
TextDiff diffTexts(std::string_view original, std::string_view modified, const DiffOptions& options,
                   std::optional<std::string_view> originalKeys = std::nullopt,
                   std::optional<std::string_view> modifiedKeys = std::nullopt);

// The copied report: per row its mark, its number right-aligned in five
// characters, two spaces and its text; rows joined by line feeds.
std::string diffReport(const TextDiff& diff);

// The page's call: {"original", "modified", "originalKeys"?, "modifiedKeys"?,
// "ignoreSpace", "words"} → {"limit"} or {"added", "removed", "kept",
// "longPairs", "rows": [[mark, number, text | [[text, changed]…]]…], "report"}.
std::string diffJson(std::string_view request);

}  // namespace orvane::textdev
