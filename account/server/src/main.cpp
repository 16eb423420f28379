// orvane-server: the web deployment's site with its header rules (and, next,
// the account API) over HTTP/1.1, on a loopback address unless told otherwise.
#include <unistd.h>

#include <charconv>
#include <climits>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "orvane/server/http_server.h"
#include "orvane/server/site.h"

namespace {

using orvane::server::ServerOptions;

constexpr const char* kUsage =
    "usage: orvane-server [--root DIR] [--listen HOST:PORT | --host HOST --port PORT]\n"
    "                     [--threads N] [--max-connections N]\n"
    "  --root DIR          the built site (default: ../site beside this program's folder)\n"
    "  --listen HOST:PORT  address to listen on (default 127.0.0.1:8080; [::1]:PORT for IPv6)\n"
    "  --port 0            any free port; the chosen one is printed on the first line\n";

template <class T>
bool parseNumber(std::string_view text, T& out, T min, T max) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < static_cast<long long>(min) ||
      v > static_cast<long long>(max))
    return false;
  out = static_cast<T>(v);
  return true;
}

bool parseListen(std::string_view text, ServerOptions& options) {
  std::string_view host, port;
  if (text.starts_with("[")) {
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  options.host = std::string(host);
  return !host.empty() && parseNumber<unsigned short>(port, options.port, 0, 65535);
}

std::filesystem::path defaultRoot() {
  char self[PATH_MAX];
  const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "build/site";
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path() / "site";
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  std::filesystem::path root;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "orvane-server: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    const std::string_view value = argv[++i];
    bool ok = true;
    if (arg == "--root") {
      root = std::string(value);
    } else if (arg == "--listen") {
      ok = parseListen(value, options);
    } else if (arg == "--host") {
      options.host = std::string(value);
    } else if (arg == "--port") {
      ok = parseNumber<unsigned short>(value, options.port, 0, 65535);
    } else if (arg == "--threads") {
      ok = parseNumber<unsigned>(value, options.threads, 1, 256);
    } else if (arg == "--max-connections") {
      ok = parseNumber<std::size_t>(value, options.maxConnections, 1, 100000);
    } else {
      std::cerr << "orvane-server: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    if (!ok) {
      std::cerr << "orvane-server: bad value for " << arg << ": " << value << "\n";
      return 2;
    }
  }
  if (root.empty()) root = defaultRoot();

  try {
    const auto site = orvane::server::SiteHandler::fromDirectory(root);
    const orvane::server::HttpHandler handler{
        [&site](const orvane::server::Request& head) { return site.bodyLimit(head); },
        [&site](const orvane::server::Request& request) { return site.handle(request); }};
    orvane::server::runServer(options, handler, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "orvane-server: stopped\n";
  return 0;
}
