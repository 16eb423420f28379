// Passwords from character classes without easily confused characters, drawn
// from random bytes the page gives (the engine reads no random source).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane::textdev {

inline constexpr std::string_view kUpperClass = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // no I, no O
inline constexpr std::string_view kLowerClass = "abcdefghijkmnopqrstuvwxyz";  // no l
inline constexpr std::string_view kDigitClass = "23456789";                   // no 0, no 1
inline constexpr std::string_view kSymbolClass = "!@#$%^&*-_=+?";

inline constexpr int kPasswordMinLength = 8;
inline constexpr int kPasswordMaxLength = 64;

struct PasswordClasses {
  bool upper = true, lower = true, digits = true, symbols = true;
};

// The checked classes in the order upper, lower, digits, symbols.
std::string passwordPool(const PasswordClasses& classes);

// `length` characters of the pool, each from one 32-bit big-endian word of
// `random` taken without bias: a word at or above the largest multiple of the
// pool size below 2^32 is skipped. Throws EngineError passwordNoClass for an
// empty pool, passwordRandomShort when the words run out (the caller draws more).
std::string generatePassword(const PasswordClasses& classes, int length, std::span<const uint8_t> random);

// round(length × log2(pool size)).
int passwordEntropyBits(int length, size_t poolSize);

// "excellent" from 100 bits, "solide" from 75, "correct" from 60, else "faible".
std::string_view passwordRating(int bits);

}  // namespace orvane::textdev
