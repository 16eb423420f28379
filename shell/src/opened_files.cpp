/*
 * Picks the files named on the command line and writes their paths as a JSON array of strings.
 * keptArguments filters by name and file type, and payloadJson escapes what is left. The UTF-8
 * check belongs to the first step, because payloadJson copies bytes from 0x80 up without looking
 * at them.
 */
#include "orvane/shell/opened_files.h"

#include <sys/stat.h>

#include <cstdio>

namespace orvane::shell {

namespace {

bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the Unicode limit: C0 AF decodes to 0x2F,
    // below the two-byte minimum of 0x80.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::vector<std::string> keptArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> kept;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg.empty() || arg.front() == '-' || !isUtf8(arg)) continue;
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is kept under its own name and a
    // dangling one is dropped.
    if (::stat(arg.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || !S_ISREG(info.st_mode)) continue;
    kept.push_back(arg);
  }
  return kept;
}

std::string payloadJson(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    for (char ch : paths[i]) {
      auto c = static_cast<unsigned char>(ch);
      switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          // JSON allows no raw control characters; the unsigned copy keeps bytes from 0x80 up out
          // of this branch.
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += ch;  // UTF-8 passes through
          }
      }
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace orvane::shell
