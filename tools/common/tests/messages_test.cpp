/*
 * Checks placeholder filling on well-formed and odd sentences, then the path from a table and a
 * code to a finished EngineError.
 */
#include "orvane/common/messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Messages, PlaceholdersAreFilledByName) {
  const nlohmann::json params = {{"name", "a.xml"}, {"method", 12}, {"empty", ""}};
  struct Case {
    const char* french;
    const char* filled;
  };
  // The brace cases expect unmatched or unknown placeholders to survive as written, while an empty
  // value does replace its placeholder.
  for (const auto& c : std::initializer_list<Case>{
           {"Compression (méthode {method}) pour {name}.", "Compression (méthode 12) pour a.xml."},
           {"{name}{name}", "a.xmla.xml"},
           {"{unknown} reste", "{unknown} reste"},
           {"vide : «{empty}»", "vide : «»"},
           {"accolade { ouverte", "accolade { ouverte"},
           {"fin {name", "fin {name"},
           {"x { y {name}", "x { y a.xml"},
           {"", ""},
       }) {
    EXPECT_EQ(orvane::fillMessage(c.french, params), c.filled) << c.french;
  }
  // An array has no names to look up, so the placeholder stays.
  EXPECT_EQ(orvane::fillMessage("{name}", nlohmann::json::array()), "{name}");
}

TEST(Messages, AnErrorTakesItsSentenceAndParametersFromTheTable) {
  static constexpr orvane::Message kList[] = {{"tooBig", "Trop grand : {size} octets."}};
  constexpr orvane::MessageTable kTable{"_module", kList};
  orvane::EngineError error = orvane::tableError(kTable, "tooBig", {{"size", 70000}});
  EXPECT_EQ(error.code(), "tooBig");
  EXPECT_STREQ(error.what(), "Trop grand : 70000 octets.");
  // Comparing parsed JSON keeps the test independent of how the text is formatted.
  EXPECT_EQ(nlohmann::json::parse(error.paramsJson()), nlohmann::json({{"size", 70000}}));
  // A code absent from the table raises std::logic_error while the message is being looked up,
  // before any EngineError is built.
  EXPECT_THROW(orvane::tableError(kTable, "missing"), std::logic_error);
}

}  // namespace
