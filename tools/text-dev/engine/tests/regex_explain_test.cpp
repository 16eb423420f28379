// The pattern explainer: each construct read as its phrase, with the escapes
// that are more than a letter read for what they are.
#include "orvane/textdev/regex_explain.h"

#include <gtest/gtest.h>

#include "orvane/common/messages.h"
#include "orvane/textdev/text_messages.h"

namespace {

using namespace orvane::textdev;

// The phrases as the French page writes them, joined by "; ".
std::string explained(std::string_view pattern, bool unicode = false) {
  std::string out;
  for (const Phrase& phrase : explainPattern(pattern, unicode)) {
    // The separator goes before each phrase except the first, so an empty pattern would give an
    // empty string.
    if (!out.empty()) out += "; ";
    // The phrase carries a code and parameters, not wording: the code selects the French message
    // and the parameters fill its blanks.
    out += orvane::fillMessage(orvane::messageOf(kRegexPhrases, phrase.code).french, phrase.params);
    // The lazy wording brings its own comma and joins the phrase it qualifies, so "+?" stays one
    // phrase: "répété une fois ou plus, au plus court".
    if (phrase.lazy) out += orvane::messageOf(kRegexPhrases, "lazy").french;
  }
  return out;
}

TEST(RegexExplain, ReadsEachConstruct) {
  // A quantifier is a phrase of its own, placed after what it repeats. Brackets and braces that
  // open nothing fall back to literal text: the "]" of "a]" and the "{x}" of "c{x}" each get a
  // separate phrase, while the letters of "été" share one. In the class case the first "]" closes
  // the class, even after a backslash, which leaves the second as text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(\\d{2})/(\\d{4})",
       "début d'un groupe capturé; un chiffre; répété exactement 2 fois; fin du groupe; le texte « / »; début d'un "
       "groupe capturé; un chiffre; répété exactement 4 fois; fin du groupe"},
      {"\\d+?", "un chiffre; répété une fois ou plus, au plus court"},
      {"a]", "le texte « a »; le texte « ] »"},
      {"^[^a-z]*$", "le début de la chaîne (ou de la ligne en mode multiligne); tout caractère sauf : a-z; répété zéro "
                    "fois ou plus; la fin de la chaîne (ou de la ligne en mode multiligne)"},
      {"(?<jour>\\d)(?:x|y)", "début du groupe nommé « jour »; un chiffre; fin du groupe; début d'un groupe non capturant; "
                              "le texte « x »; ou bien; le texte « y »; fin du groupe"},
      {"(?=a)(?!b)(?<=c)(?<!d)", "condition : ce qui suit doit correspondre; le texte « a »; fin du groupe; condition : ce "
                                 "qui suit ne doit pas correspondre; le texte « b »; fin du groupe; condition : ce qui "
                                 "précède doit correspondre; le texte « c »; fin du groupe; condition : ce qui précède ne "
                                 "doit pas correspondre; le texte « d »; fin du groupe"},
      {"a{2,}b{1,3}?c{x}", "le texte « a »; répété au moins 2 fois; le texte « b »; répété entre 1 et 3 fois, au plus "
                           "court; le texte « c »; le texte « {x} »"},
      {"x??.\\.", "le texte « x »; facultatif, au plus court; n'importe quel caractère; le caractère « . » pris au pied de la lettre"},
      {"[\\]]", "l'un des caractères : \\; le texte « ] »"},  // escapes are not read inside a class
      {"été", "le texte « été »"},
  };
  for (const auto& [pattern, phrases] : cases) EXPECT_EQ(explained(pattern), phrases) << pattern;
}

TEST(RegexExplain, EscapesReadForWhatTheyAre) {
  // The middle value is the u flag. The same escape can change meaning with its surroundings: \1
  // is a back-reference after "(a)" but U+0001 with no group, and \p{L} names a property only
  // under the flag. Without it, "{L}" is no quantifier and stays text, whereas "{2}" repeats the
  // u. For \c, the letter's rank gives the code whatever its case: J is the tenth, hence U+000A.
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"(a)\\1", false, "début d'un groupe capturé; le texte « a »; fin du groupe; le même texte que celui capturé par le groupe 1"},
      {"(?<n>a)\\k<n>", false, "début du groupe nommé « n »; le texte « a »; fin du groupe; le même texte que celui capturé par le groupe « n »"},
      {"\\r\\f\\v\\0", false, "un retour chariot; un saut de page; une tabulation verticale; le caractère nul (U+0000)"},
      {"\\x41\\u00e9", false, "le caractère U+0041; le caractère U+00E9"},
      {"\\u{1F600}", true, "le caractère U+1F600"},
      // Without the u flag, \u{2} is the letter u repeated twice.
      {"\\u{2}", false, "le caractère « u » pris au pied de la lettre; répété exactement 2 fois"},
      {"\\p{L}\\P{Script=Greek}", true, "un caractère de la propriété Unicode « L »; tout caractère hors de la propriété Unicode « Script=Greek »"},
      {"\\p{L}", false, "le caractère « p » pris au pied de la lettre; le texte « {L} »"},
      {"\\cJ\\ca", false, "le caractère de contrôle Ctrl+J (U+000A); le caractère de contrôle Ctrl+A (U+0001)"},
      // Without such a group, \1 is an octal code and \8 the digit itself; \k without named groups is the letter k.
      {"\\1\\8\\k<x>", false, "le caractère U+0001; le caractère « 8 » pris au pied de la lettre; le caractère « k » pris au pied de la lettre; le texte « <x> »"},
      {"\\xZ\\é", false, "le caractère « x » pris au pied de la lettre; le texte « Z »; le caractère « é » pris au pied de la lettre"},
      {"\\", false, "le texte « \\ »"},
  };
  // The pattern is printed on failure, since the phrases alone would not tell which case broke.
  for (const auto& [pattern, unicode, phrases] : cases) EXPECT_EQ(explained(pattern, unicode), phrases) << pattern;
}

TEST(RegexExplain, PageJson) {
  auto phrases = nlohmann::json::parse(explainJson(R"({"pattern":"a+?","unicode":false})"));
  // Both sides are parsed, so spacing and key order do not matter, but the order of the phrases
  // does. The page gets the lazy wording apart, in "suffix", which is empty for a phrase that is
  // not lazy.
  EXPECT_EQ(phrases, nlohmann::json::parse(R"([{"code":"literalText","params":{"text":"a"},"lazy":false,"text":"le texte « a »","suffix":""},
                                               {"code":"repeatSome","params":{},"lazy":true,"text":"répété une fois ou plus","suffix":", au plus court"}])"));
  // An object without the expected fields is refused with an exception, not explained as an empty
  // pattern.
  EXPECT_THROW(explainJson("{}"), std::invalid_argument);
}

}  // namespace
