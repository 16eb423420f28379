// Texts as JavaScript strings: UTF-16 code units, with JavaScript's full
// Unicode case mapping and white space.
#pragma once

#include <string>
#include <string_view>

namespace orvane::data {

using Text = std::u16string;

// UTF-8 → UTF-16 (ill-formed parts become U+FFFD) and back (a lone surrogate becomes U+FFFD).
Text toText(std::string_view utf8);
std::string toUtf8(std::u16string_view text);

// String.prototype.toUpperCase / toLowerCase (including the final sigma).
Text upper(std::u16string_view text);
Text lower(std::u16string_view text);
// Each run of letters: its first letter upper-cased, the rest lower-cased.
Text proper(std::u16string_view text);
bool isLetter(char32_t cp);

// JavaScript's white space and line terminators (what String.prototype.trim removes).
bool isJsSpace(char16_t c);
Text trim(std::u16string_view text);

}  // namespace orvane::data
