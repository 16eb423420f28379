// orvane-cli inflate [--raw]: a zlib (or raw DEFLATE) stream from standard
// input, decompressed to standard output. A damaged stream, or one that would
// pass the output cap, fails and writes nothing.
#include <istream>
#include <iterator>
#include <ostream>

#include "commands.h"
#include "orvane/common/deflate.h"

namespace orvane::cli {
namespace {

Bytes readAll(std::istream& in) { return Bytes(std::istreambuf_iterator<char>(in), {}); }

}  // namespace

int inflateCommand(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  bool raw = false;
  for (const std::string& arg : args) {
    if (arg == "--raw") {
      raw = true;
    } else {
      err << "orvane-cli inflate: unknown argument '" << arg << "'\nusage: orvane-cli inflate [--raw]\n";
      return kBadUsage;
    }
  }
  Bytes input = readAll(in);
  InflateResult result = raw ? inflateRaw(input) : inflateZlib(input);
  if (!result.ok()) {
    err << "orvane-cli inflate: "
        << (result.status == InflateStatus::tooLarge ? "Flux compressé illisible : il dépasse la taille permise."
                                                      : "Flux compressé illisible.")
        << '\n';
    return kFailed;
  }
  out.write(reinterpret_cast<const char*>(result.data.data()), static_cast<std::streamsize>(result.data.size()));
  return out ? kOk : kFailed;
}

}  // namespace orvane::cli
