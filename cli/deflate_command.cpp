// orvane-cli deflate [--raw] [--level N]: standard input compressed to
// standard output, zlib format unless --raw.
#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "orvane/common/deflate.h"

namespace orvane::cli {
namespace {

// The extra pair of braces gives a default-constructed iterator, which marks the end of the
// stream, so empty input gives empty Bytes.
Bytes readAll(std::istream& in) { return Bytes(std::istreambuf_iterator<char>(in), {}); }

}  // namespace

int deflateCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  bool raw = false;
  int level = kDefaultLevel;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--raw") {
      raw = true;
    } else if (args[i] == "--level" && i + 1 < args.size()) {
      char* end = nullptr;
      long n = std::strtol(args[i + 1].c_str(), &end, 10);
      // strtol leaves end at the first character it did not read, so "9x" is refused here. The
      // empty check is needed because "" would otherwise pass as level 0.
      if (*end != '\0' || args[i + 1].empty() || n < 0 || n > 9) {
        err << "orvane-cli deflate: the level must be between 0 and 9\n";
        return kBadUsage;
      }
      level = static_cast<int>(n);
      // The level was read along with its option, so the index steps over it; otherwise the next
      // turn would report it as unknown.
      ++i;
    } else {
      // A --level that ends the command line has no value and lands here too.
      err << "orvane-cli deflate: unknown argument '" << args[i] << "'\nusage: orvane-cli deflate [--raw] [--level N]\n";
      return kBadUsage;
    }
  }
  Bytes input = readAll(in);
  Bytes packed = raw ? deflateRaw(input, level) : deflateZlib(input, level);
  out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  return out ? kOk : kFailed;
}

}  // namespace orvane::cli
