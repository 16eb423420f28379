// Line and word differences: the walk's tie-breaking, the page's rows and
// counts, and the counts against GNU diff --minimal and words against git.
#include "orvane/textdev/diff.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace orvane::textdev;
namespace fs = std::filesystem;

// Writes the edit script as one character per operation, which works because the values of the
// kind enumeration are themselves the characters '-', '+' and '='.
std::string ops(std::vector<std::string_view> a, std::vector<std::string_view> b) {
  std::string out;
  for (const DiffOp& op : diffSequences(a, b)) out += static_cast<char>(op.kind);
  return out;
}

// Rows as "mark number text", word parts of a modified line in brackets.
std::vector<std::string> rows(const TextDiff& diff) {
  std::vector<std::string> out;
  for (const DiffRow& row : diff.rows) {
    std::string shown = std::string(1, row.mark) + std::to_string(row.number) + " ";
    // A row without parts was not compared word by word, so its whole text is shown without
    // brackets.
    if (row.parts.empty()) shown += row.text;
    for (const DiffPart& part : row.parts) shown += part.changed ? "[" + std::string(part.text) + "]" : std::string(part.text);
    out.push_back(shown);
  }
  return out;
}

TEST(Diff, RemovalWinsTiesAndRemainingRemovalsComeFirst) {
  EXPECT_EQ(ops({"a"}, {"b"}), "-+");
  // Keeping "a" or keeping "b" would be equally short. Removal wins the tie, so "a" goes first,
  // "b" is kept and "a" is added again.
  EXPECT_EQ(ops({"a", "b"}, {"b", "a"}), "-=+");
  EXPECT_EQ(ops({"x"}, {"x", "x"}), "=+");  // the first equal pair is kept, not the last
  EXPECT_EQ(ops({"a", "b", "c"}, {}), "---");
  EXPECT_EQ(ops({}, {"a"}), "+");
  EXPECT_EQ(ops({"a", "x", "y"}, {"a", "p", "q"}), "=--++");
}

TEST(Diff, OneLineInsertedAtTheTopChangesNothingElse) {
  TextDiff diff = diffTexts("un\ndeux\ntrois", "zéro\nun\ndeux\ntrois", {});
  EXPECT_EQ(rows(diff), (std::vector<std::string>{"+1 zéro", " 1 un", " 2 deux", " 3 trois"}));
  EXPECT_EQ(diff.added, 1u);
  EXPECT_EQ(diff.removed, 0u);
  EXPECT_EQ(diff.kept, 3u);
}

TEST(Diff, SpaceAndCaseOptions) {
  // Spaces: trimmed and collapsed, a carriage return included; rows show the raw lines.
  TextDiff spaced = diffTexts("Le  prix est fixé \r", "Le prix est fixé", {.ignoreSpace = true, .words = true});
  // The normalised form serves only for comparison; the kept row shows the original's text, with
  // its double space and carriage return.
  EXPECT_EQ(rows(spaced), (std::vector<std::string>{" 1 Le  prix est fixé \r"}));
  TextDiff exact = diffTexts("Le  prix", "Le prix", {.ignoreSpace = false, .words = true});
  // With spaces significant the line no longer matches, which costs one removal and one addition.
  EXPECT_EQ(exact.added + exact.removed, 2u);
  // Case: the page passes lower-cased keys.
  TextDiff cased = diffTexts("Paiement", "paiement", {});
  EXPECT_EQ(cased.added, 1u);
  // The last two arguments are compared in place of the texts, line for line, while the row still
  // shows the original's capital letter.
  TextDiff folded = diffTexts("Paiement", "paiement", {}, "paiement", "paiement");
  EXPECT_EQ(rows(folded), (std::vector<std::string>{" 1 Paiement"}));
  // Keys with other lines than the texts are not used.
  EXPECT_EQ(diffTexts("a\nb", "a\nc", {}, "a", "a").removed, 1u);
}

TEST(Diff, ModifiedLineShowsOnlyTheChangedWord) {
  TextDiff words = diffTexts("Préavis de quinze jours.", "Préavis de trente jours.", {});
  // The default options compare words, so the brackets fall on the one word that differs and the
  // rest of the line stays unmarked.
  EXPECT_EQ(rows(words), (std::vector<std::string>{"-1 Préavis de [quinze] jours.", "+1 Préavis de [trente] jours."}));
  EXPECT_EQ(words.added, 1u);
  EXPECT_EQ(words.removed, 1u);
  // With word comparison off the rows carry no parts, and the same change appears as two whole
  // lines.
  TextDiff whole = diffTexts("Préavis de quinze jours.", "Préavis de trente jours.", {.ignoreSpace = true, .words = false});
  EXPECT_EQ(rows(whole), (std::vector<std::string>{"-1 Préavis de quinze jours.", "+1 Préavis de trente jours."}));
  // In a block of three removals and three additions only the third removal
  // and the first addition are paired.
  TextDiff block = diffTexts("a1\na2\na3", "b1\nb2\nb3", {});
  EXPECT_EQ(rows(block), (std::vector<std::string>{"-1 a1", "-2 a2", "-3 [a3]", "+1 [b1]", "+2 b2", "+3 b3"}));
}

TEST(Diff, LimitsAndLongLines) {
  std::string lines3000, lines3001;
  // The newline goes before each number except the first, so the text has exactly 3000 lines and
  // no empty last line.
  for (int i = 0; i < 3000; ++i) lines3000 += (i ? "\n" : "") + std::to_string(i);
  lines3001 = lines3000 + "\nencore";
  // The limit is inclusive: 3000 lines on both sides still pass, and one line more on either side
  // alone sets the flag.
  EXPECT_FALSE(diffTexts(lines3000, lines3000, {}).limited);
  EXPECT_TRUE(diffTexts(lines3001, "a", {}).limited);
  EXPECT_TRUE(diffTexts("a", lines3001, {}).limited);
  // A pair of lines too long to compare word by word is shown whole.
  std::string longA, longB;
  // The comma operator keeps both appends in the loop body, giving two single lines of 1100 words
  // with no word in common.
  for (int i = 0; i < 1100; ++i) longA += "mot ", longB += "autre ";
  TextDiff diff = diffTexts(longA, longB, {});
  ASSERT_EQ(diff.rows.size(), 2u);
  EXPECT_TRUE(diff.rows[0].parts.empty());
  // The pair that was not compared by words is counted, so a caller can tell it from a pair with
  // nothing to mark.
  EXPECT_EQ(diff.longPairs, 1u);
}

TEST(Diff, ReportAndPageJson) {
  TextDiff diff = diffTexts("a\nb", "a\nc", {});
  EXPECT_EQ(diffReport(diff), "     1  a\n-    2  b\n+    2  c");
  auto answer = nlohmann::json::parse(diffJson(R"({"original":"a\nb","modified":"a\nc","ignoreSpace":true,"words":true})"));
  EXPECT_EQ(answer["added"], 1);
  // A row travels as mark, number and parts, and each part as its text and whether it changed.
  EXPECT_EQ(answer["rows"][1], nlohmann::json::parse(R"(["-", 2, [["b", true]]])"));
  // 3001 newlines make 3002 lines, over the limit; the answer then names the limit instead of
  // throwing. Input that is not an object does throw.
  nlohmann::json tooLong = {{"original", ""}, {"modified", std::string(3001, '\n')}};
  EXPECT_EQ(nlohmann::json::parse(diffJson(tooLong.dump()))["limit"], 3000);
  EXPECT_THROW(diffJson("[]"), std::invalid_argument);
}

// Shell helpers for the outside references.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  // fread returns 0 at the end of the output, which ends the loop. The buffer has no terminator,
  // so exactly n bytes are appended.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A working directory for one test, named after the process so that parallel runs do not share it.
// The destructor removes it even when a failed ASSERT leaves the test early.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("orvane-diff-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  fs::path write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // command reads it. Writing the same name again replaces the file.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
};

TEST(Diff, CountsEqualGnuDiffMinimalOnGeneratedPairs) {
  Scratch scratch;
  // The fixed seed repeats the same pairs from run to run with a given standard library.
  std::mt19937 random(20270102);
  for (int pair = 0; pair < 40; ++pair) {
    // Lines from a small vocabulary, so that many are repeated; then edits.
    std::uniform_int_distribution<int> word(0, 6 + pair % 10), length(1, 120), edit(0, 9);
    std::vector<std::string> a;
    for (int i = length(random); i > 0; --i) a.push_back("ligne " + std::to_string(word(random)));
    std::vector<std::string> b;
    for (const std::string& line : a) {
      int e = edit(random);
      if (e == 0) continue;                                          // removed
      if (e == 1) b.push_back("nouvelle " + std::to_string(word(random)));  // replaced
      else b.push_back(line);
      // Runs after the line itself was copied, so value 2 keeps the line and adds another behind
      // it.
      if (e == 2) b.push_back("ligne " + std::to_string(word(random)));     // inserted
    }
    std::string textA, textB;
    for (const auto& l : a) textA += l + "\n";
    for (const auto& l : b) textB += l + "\n";
    fs::path fa = scratch.write("a.txt", textA), fb = scratch.write("b.txt", textB);
    // With --minimal GNU diff looks for the smallest edit script, which fixes the number of
    // removals and additions. Equally short scripts may still pick different lines, so only the
    // counts are compared.
    std::string gnu = run("diff --minimal " + fa.string() + " " + fb.string());
    size_t gnuRemoved = 0, gnuAdded = 0;
    for (size_t at = 0; at < gnu.size(); at = gnu.find('\n', at) + 1) {
      if (gnu[at] == '<') ++gnuRemoved;
      if (gnu[at] == '>') ++gnuAdded;
      // Without this break an output lacking a final newline would loop forever: find returns
      // npos, and npos + 1 wraps round to 0.
      if (gnu.find('\n', at) == std::string::npos) break;
    }
    TextDiff ours = diffTexts(textA, textB, {.ignoreSpace = false, .words = true});
    EXPECT_EQ(ours.removed, gnuRemoved) << "pair " << pair;
    EXPECT_EQ(ours.added, gnuAdded) << "pair " << pair;
  }
}

TEST(Diff, WordLevelBesideGitWordDiff) {
  Scratch scratch;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Le préavis est de quinze jours ouvrés.", "Le préavis est de trente jours ouvrés."},
      {"Paiement à trente jours fin de mois", "Paiement à quarante-cinq jours fin de mois net"},
      {"un deux trois quatre", "un trois quatre cinq"},
  };
  for (const auto& [before, after] : cases) {
    fs::path fa = scratch.write("a.txt", before + "\n"), fb = scratch.write("b.txt", after + "\n");
    std::string git = run("git diff --no-index --word-diff=porcelain " + fa.string() + " " + fb.string());
    std::string gitRemoved, gitAdded;
    // Starts at the first hunk header, past the file headers. The position rests on the newline
    // before the line to read, hence the + 1 below.
    for (size_t at = git.find("\n@@"); at != std::string::npos && at + 1 < git.size();) {
      size_t end = git.find('\n', at + 1);
      std::string line = git.substr(at + 1, end - at - 1);
      // Porcelain output puts each removed or added run on its own line. The bar after each run
      // keeps the grouping visible in the comparison.
      if (!line.empty() && line[0] == '-' && line.rfind("---", 0) != 0) gitRemoved += line.substr(1) + "|";
      if (!line.empty() && line[0] == '+' && line.rfind("+++", 0) != 0) gitAdded += line.substr(1) + "|";
      at = end;
    }
    TextDiff ours = diffTexts(before, after, {});
    // One removed and one added row are needed before rows 0 and 1 can stand for the two sides.
    ASSERT_EQ(ours.rows.size(), 2u) << before;
    // Our changed parts, consecutive ones (with the spaces between) joined as git groups them.
    auto changed = [](const DiffRow& row) {
      std::string out, run;
      for (const DiffPart& part : row.parts) {
        bool space = part.text.find_first_not_of(' ') == std::string_view::npos;
        if (part.changed) run += part.text;
        else if (!(space && !run.empty())) {
          if (!run.empty()) out += run + "|";
          run.clear();
        } else run += part.text;
      }
      if (!run.empty()) out += run + "|";
      return out;
    };
    // Removes the spaces around each run, since the two tools may attach them differently. Both
    // inputs end every run with a bar, so the search for one succeeds; the sample sentences
    // contain none themselves.
    auto trimmed = [](std::string s) {
      std::string out;
      for (size_t at = 0, end; at < s.size(); at = end + 1) {
        end = s.find('|', at);
        std::string piece = s.substr(at, end - at);
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
        out += piece + "|";
      }
      return out;
    };
    EXPECT_EQ(trimmed(changed(ours.rows[0])), trimmed(gitRemoved)) << before;
    EXPECT_EQ(trimmed(changed(ours.rows[1])), trimmed(gitAdded)) << after;
  }
}

}  // namespace
