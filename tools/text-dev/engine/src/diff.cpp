/*
 * Compares two texts line by line, then the words inside replaced lines. diffTexts splits the
 * texts, chooses what to compare for each line, and passes it to diffStrings, which numbers equal
 * strings alike and lets diffIds find a longest common subsequence. The resulting operations index
 * the original lines, so rows show the text as given even when spacing was ignored or separate
 * keys were compared. diffJson wraps this for a JSON request and adds the plain report.
 */
#include "orvane/textdev/diff.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "code_points.h"
#include <stdexcept>

namespace orvane::textdev {
namespace {

using detail::codePointAt;
using detail::isJsSpace;

// Items are compared as small integers: equal strings get the same id.
std::vector<DiffOp> diffIds(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // The table costs (rows × cols) cells after the common prefix. diffTexts therefore caps the line
  // count and the word cells before coming here.
  const size_t n = a.size(), m = b.size();
  std::vector<DiffOp> ops;
  ops.reserve(n + m);
  // A common prefix walks as "=" whatever follows: it needs no table.
  size_t start = 0;
  while (start < n && start < m && a[start] == b[start]) {
    ops.push_back({DiffKind::kept, static_cast<uint32_t>(start), static_cast<uint32_t>(start)});
    ++start;
  }
  const size_t rows = n - start + 1, cols = m - start + 1;
  std::vector<uint32_t> table(rows * cols, 0);  // entry (i, j): LCS of a[start + i…] and b[start + j…]
  auto at = [&](size_t i, size_t j) -> uint32_t& { return table[i * cols + j]; };
  // Filled from the end, because each entry depends on the ones below and to the right. The last
  // row and column stay 0: nothing is common with an empty rest.
  for (size_t i = rows - 1; i-- > 0;) {
    for (size_t j = cols - 1; j-- > 0;) {
      at(i, j) = a[start + i] == b[start + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  size_t i = 0, j = 0;
  while (i + 1 < rows && j + 1 < cols) {
    if (a[start + i] == b[start + j]) {
      ops.push_back({DiffKind::kept, static_cast<uint32_t>(start + i), static_cast<uint32_t>(start + j)});
      // On a tie the removal goes first, so [1, 2] against [1, 3] gives kept, removed, added.
      // diffTexts relies on a removal directly followed by an addition to recognise a replaced
      // line.
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ops.push_back({DiffKind::removed, static_cast<uint32_t>(start + i), kNoIndex});
      ++i;
    } else {
      ops.push_back({DiffKind::added, kNoIndex, static_cast<uint32_t>(start + j)});
      ++j;
    }
  }
  for (; i + 1 < rows; ++i) ops.push_back({DiffKind::removed, static_cast<uint32_t>(start + i), kNoIndex});
  for (; j + 1 < cols; ++j) ops.push_back({DiffKind::added, kNoIndex, static_cast<uint32_t>(start + j)});
  return ops;
}

std::vector<DiffOp> diffStrings(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  // One map serves both sides, otherwise ids could not be compared. A new string takes the current
  // map size as its id: {x, y} and {y, z} become 0, 1 and 1, 2.
  std::unordered_map<std::string_view, uint32_t> ids;
  auto idsOf = [&](std::span<const std::string_view> items) {
    std::vector<uint32_t> out;
    out.reserve(items.size());
    for (std::string_view item : items) out.push_back(ids.try_emplace(item, static_cast<uint32_t>(ids.size())).first->second);
    return out;
  };
  std::vector<uint32_t> idsA = idsOf(a);
  std::vector<uint32_t> idsB = idsOf(b);
  return diffIds(idsA, idsB);
}

// Gives one line more than there are "\n", as countLines does: "" is one empty line and "a\n" is
// "a" and "". A "\r" stays part of its line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string_view::npos; from = at + 1) lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

// Trimmed, each inner run of white space written as one space.
std::string collapseSpace(std::string_view line) {
  std::string out;
  bool pendingSpace = false;
  for (size_t at = 0; at < line.size();) {
    detail::CodePoint c = codePointAt(line, at);
    if (isJsSpace(c.value)) {
      // Leading white space finds `out` empty and is forgotten. A trailing run stays pending and
      // is not written.
      pendingSpace = !out.empty();
    } else {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out.append(line.substr(at, c.length));
    }
    at += c.length;
  }
  return out;
}

// Runs of white space and runs of anything else, alternating, none empty.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t from = 0;
  bool inSpace = false;
  for (size_t at = 0; at < line.size();) {
    detail::CodePoint c = codePointAt(line, at);
    bool space = isJsSpace(c.value);
    // `at > from` keeps a line that starts with white space from producing an empty first token.
    // "a  b" gives "a", "  ", "b", which joined give the line back.
    if (at > from && space != inSpace) {
      tokens.push_back(line.substr(from, at - from));
      from = at;
    }
    inSpace = space;
    at += c.length;
  }
  if (from < line.size()) tokens.push_back(line.substr(from));
  return tokens;
}

size_t countLines(std::string_view text) { return 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

std::vector<DiffOp> diffSequences(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  return diffStrings(a, b);
}

TextDiff diffTexts(std::string_view original, std::string_view modified, const DiffOptions& options,
                   std::optional<std::string_view> originalKeys, std::optional<std::string_view> modifiedKeys) {
  TextDiff diff;
  // Counted before splitting, so that texts over the limit cost neither line lists nor a table.
  // The result then has `limited` set and no rows.
  if (countLines(original) > kDiffMaxLines || countLines(modified) > kDiffMaxLines) {
    diff.limited = true;
    return diff;
  }
  const std::vector<std::string_view> a = splitLines(original), b = splitLines(modified);
  std::vector<std::string_view> keysA = a, keysB = b;
  // Keys stand in for the lines in the comparison, one per line. Both sets are ignored unless each
  // has as many lines as its text, since the operations' indexes are used on `a` and `b`.
  if (originalKeys && modifiedKeys) {
    std::vector<std::string_view> ka = splitLines(*originalKeys), kb = splitLines(*modifiedKeys);
    if (ka.size() == a.size() && kb.size() == b.size()) keysA = std::move(ka), keysB = std::move(kb);
  }
  // The collapsed forms must outlive the views compared.
  std::vector<std::string> heldA, heldB;
  if (options.ignoreSpace) {
    for (auto& key : keysA) heldA.push_back(collapseSpace(key));
    for (auto& key : keysB) heldB.push_back(collapseSpace(key));
    // Views are taken only once the held vectors are full: growing them would move the strings and
    // could leave earlier views dangling.
    for (size_t i = 0; i < keysA.size(); ++i) keysA[i] = heldA[i];
    for (size_t i = 0; i < keysB.size(); ++i) keysB[i] = heldB[i];
  }
  const std::vector<DiffOp> ops = diffStrings(keysA, keysB);
  for (size_t k = 0; k < ops.size(); ++k) {
    const DiffOp& op = ops[k];
    if (op.kind == DiffKind::kept) {
      ++diff.kept;
      diff.rows.push_back({' ', op.a + 1, a[op.a], {}});
    } else if (op.kind == DiffKind::removed && options.words && k + 1 < ops.size() && ops[k + 1].kind == DiffKind::added) {
      const DiffOp& next = ops[++k];
      ++diff.removed, ++diff.added;
      DiffRow before{'-', op.a + 1, a[op.a], {}}, after{'+', next.b + 1, b[next.b], {}};
      std::vector<std::string_view> wordsA = splitWords(before.text), wordsB = splitWords(after.text);
      // The product counts the table's extra row and column, in 64 bits so it cannot wrap where
      // size_t is narrower. A pair over the limit keeps both rows, without parts.
      if (uint64_t{wordsA.size() + 1} * (wordsB.size() + 1) > kWordDiffMaxCells) {
        ++diff.longPairs;
      } else {
        for (const DiffOp& w : diffStrings(wordsA, wordsB)) {
          // A kept word goes to both rows, a removed one to the first and an added one to the
          // second, so each row's parts spell its whole line.
          if (w.kind != DiffKind::added) before.parts.push_back({wordsA[w.a], w.kind == DiffKind::removed});
          if (w.kind != DiffKind::removed) after.parts.push_back({wordsB[w.b], w.kind == DiffKind::added});
        }
      }
      diff.rows.push_back(std::move(before));
      diff.rows.push_back(std::move(after));
    } else if (op.kind == DiffKind::removed) {
      ++diff.removed;
      diff.rows.push_back({'-', op.a + 1, a[op.a], {}});
    } else {
      ++diff.added;
      diff.rows.push_back({'+', op.b + 1, b[op.b], {}});
    }
  }
  return diff;
}

// The mark, the line number right-aligned on five columns, two spaces, the text: "-   12  x".
// Longer numbers widen the column. No newline follows the last row.
std::string diffReport(const TextDiff& diff) {
  std::string report;
  for (const DiffRow& row : diff.rows) {
    if (!report.empty()) report += '\n';
    std::string number = std::to_string(row.number);
    report += row.mark;
    if (number.size() < 5) report.append(5 - number.size(), ' ');
    report += number;
    report += "  ";
    report.append(row.text);
  }
  return report;
}

// Throws std::invalid_argument unless both texts are strings. An optional field of the wrong type
// counts as absent.
std::string diffJson(std::string_view request) {
  nlohmann::json options = nlohmann::json::parse(request, nullptr, false);
  if (!options.is_object() || !options.contains("original") || !options["original"].is_string() ||
      !options.contains("modified") || !options["modified"].is_string()) {
    throw std::invalid_argument("diff request");
  }
  auto text = [&](const char* key) -> std::optional<std::string_view> {
    auto it = options.find(key);
    if (it == options.end() || !it->is_string()) return std::nullopt;
    // The reference matters: a copy would die here and leave the view dangling. The views point
    // into `options`, which must stay unchanged while they are used.
    return std::string_view(it->get_ref<const std::string&>());
  };
  auto flag = [&](const char* key, bool fallback) {
    auto it = options.find(key);
    return it != options.end() && it->is_boolean() ? it->get<bool>() : fallback;
  };
  DiffOptions settings{flag("ignoreSpace", true), flag("words", true)};
  TextDiff diff = diffTexts(*text("original"), *text("modified"), settings, text("originalKeys"), text("modifiedKeys"));
  nlohmann::json answer;
  // Over the limit, the answer holds `limit` alone, without counts, rows or report.
  if (diff.limited) {
    answer["limit"] = kDiffMaxLines;
  } else {
    nlohmann::json rows = nlohmann::json::array();
    for (const DiffRow& row : diff.rows) {
      nlohmann::json shown;
      // No parts means the line is sent as one string: a kept or unpaired row, a pair too long for
      // words, or an empty line. Otherwise it is an array of [text, changed] pairs.
      if (row.parts.empty()) {
        shown = std::string(row.text);
      } else {
        shown = nlohmann::json::array();
        for (const DiffPart& part : row.parts) shown.push_back({std::string(part.text), part.changed});
      }
      rows.push_back({std::string(1, row.mark), row.number, std::move(shown)});
    }
    answer = {{"added", diff.added}, {"removed", diff.removed}, {"kept", diff.kept}, {"longPairs", diff.longPairs},
              {"rows", std::move(rows)}, {"report", diffReport(diff)}};
  }
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvane::textdev
