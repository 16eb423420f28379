// The CSS minifier: what it drops, and the spaces it must keep. That the
// output parses to the same rules as the input is checked with css-tree on
// the page side (tools/text-dev/tests/css-minify-tree.test.mjs).
#include "orvane/textdev/css_minify.h"

#include <gtest/gtest.h>

namespace {

using orvane::textdev::minifyCss;

TEST(CssMinify, DropsWhatCarriesNoMeaning) {
  // Each case holds the sheet, the flag that allows colours to be shortened, and the expected
  // text. The first two differ in the flag alone: #FFFFFF becomes #FFF only when it is true.
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"a { color : #FFFFFF ; }", true, "a{color:#FFF}"},
      {"a { color : #FFFFFF ; }", false, "a{color:#FFFFFF}"},
      {"/* note */ a{b:c}  /*! Licence MIT */  d{e:f}", true, "a{b:c}/*! Licence MIT */ d{e:f}"},
      {".carte{padding: 0.75rem 1.25rem;opacity:0.5;width:10.5px;;;}", true, ".carte{padding:.75rem 1.25rem;opacity:.5;width:10.5px}"},
      {"a{content:\"{ a ; b }  /* x */\"}", true, "a{content:\"{ a ; b }  /* x */\"}"},
      {"a{background:URL( a b.png ) no-repeat}", true, "a{background:URL(a b.png) no-repeat}"},
      {"a{background:url( \"x y.png\" )}", true, "a{background:url(\"x y.png\")}"},
      {"a , b > c + d ~ e { x : y }", true, "a,b>c+d~e{x:y}"},
      // An id selector is no colour; a colour of three distinct pairs stays.
      {"#aabbcc{color:#aabbcd;border-color:#AaBbCc}", true, "#aabbcc{color:#aabbcd;border-color:#ABC}"},
      {"a{b:c;d:e;}\n\n", true, "a{b:c;d:e}"},
  };
  for (const auto& [sheet, shorten, expected] : cases) EXPECT_EQ(minifyCss(sheet, shorten).css, expected) << sheet;
  // The two ordinary comments are dropped and counted; the one opening with an exclamation mark is
  // kept, so the count stays at 2.
  EXPECT_EQ(minifyCss("/* a */ /* b */ x{} /*! c */", true).commentsRemoved, 2u);
}

TEST(CssMinify, KeepsTheSpacesThatChangeMeaning) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@media screen and (max-width: 600px) { .a { b: c } }", "@media screen and (max-width:600px){.a{b:c}}"},
      {".nav :hover { x: y }", ".nav :hover{x:y}"},
      {".a:not(.b) .c{x:y}", ".a:not(.b) .c{x:y}"},
      {"a{width:calc(100% - 2 * 1rem + 4px)}", "a{width:calc(100% - 2 * 1rem + 4px)}"},
      {"a{margin:calc(1px) 2px}", "a{margin:calc(1px) 2px}"},
      {"@media (min-width: 1px) and (max-width: 2px){a{b:c}}", "@media (min-width:1px) and (max-width:2px){a{b:c}}"},
      {"@page :first { margin: 1in }", "@page :first{margin:1in}"},
      {"a{margin:1px/**/2px}", "a{margin:1px/**/2px}"},
      {".a/**/.b{x:y}", ".a.b{x:y}"},
      // Nested rules inside a rule's block are selectors, not declarations.
      {".card { color: red; & :hover { color: blue } }", ".card{color:red;& :hover{color:blue}}"},
      {"@supports (display: grid) { div :first-child { float: none } }", "@supports (display:grid){div :first-child{float:none}}"},
      {"@font-face { font-family: \"A B\" ; src: url(a.woff2) format(\"woff2\") }",
       "@font-face{font-family:\"A B\";src:url(a.woff2) format(\"woff2\")}"},
  };
  for (const auto& [sheet, expected] : cases) EXPECT_EQ(minifyCss(sheet, true).css, expected) << sheet;
}

TEST(CssMinify, UnfinishedInputEndsCleanly) {
  // The sheets stop inside a string, a comment, a url, a media condition or a block, or open with
  // stray closing braces. The loop checks only that no exception leaves the minifier.
  for (std::string sheet : {"a{b:\"open", "/* open", "a{b:url(x", "}}}a{", "@media (", "a{b:c;"}) {
    EXPECT_NO_THROW(minifyCss(sheet, true)) << sheet;
  }
  // The output closes neither the string nor the block: what was left open stays open.
  EXPECT_EQ(minifyCss("a{b:\"open", true).css, "a{b:\"open");
}

}  // namespace
