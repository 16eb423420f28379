#include "orvane/shell/opened_files.h"

#include <sys/stat.h>

#include <cstdio>

#include "orvane/common/text_codec.h"

namespace orvane::shell {

std::vector<std::string> keptArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> kept;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg.empty() || arg.front() == '-' || !isUtf8(arg)) continue;
    struct stat info {};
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
