#include "orvane/textdev/password.h"

#include <algorithm>
#include <cmath>

#include "orvane/common/js_number.h"
#include "orvane/textdev/privacy_messages.h"

namespace orvane::textdev {

std::string passwordPool(const PasswordClasses& classes) {
  std::string pool;
  if (classes.upper) pool += kUpperClass;
  if (classes.lower) pool += kLowerClass;
  if (classes.digits) pool += kDigitClass;
  if (classes.symbols) pool += kSymbolClass;
  return pool;
}

std::string generatePassword(const PasswordClasses& classes, int length, std::span<const uint8_t> random) {
  const std::string pool = passwordPool(classes);
  if (pool.empty()) throw privacyError("passwordNoClass");
  length = std::clamp(length, kPasswordMinLength, kPasswordMaxLength);
  const uint64_t size = pool.size();
  const uint64_t limit = (uint64_t{1} << 32) / size * size;
  std::string password;
  for (size_t at = 0; static_cast<int>(password.size()) < length; at += 4) {
    if (at + 4 > random.size()) throw privacyError("passwordRandomShort");
    uint64_t word = uint64_t{random[at]} << 24 | uint64_t{random[at + 1]} << 16 | uint64_t{random[at + 2]} << 8 |
                    random[at + 3];
    if (word >= limit) continue;
    password += pool[static_cast<size_t>(word % size)];
  }
  return password;
}

int passwordEntropyBits(int length, size_t poolSize) {
  if (poolSize == 0) return 0;
  return static_cast<int>(jsRound(length * std::log2(static_cast<double>(poolSize))));
}

std::string_view passwordRating(int bits) {
  if (bits >= 100) return "excellent";
  if (bits >= 75) return "solide";
  if (bits >= 60) return "correct";
  return "faible";
}

}  // namespace orvane::textdev
