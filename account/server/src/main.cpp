// orvane-server: the web deployment's site with its header rules and, with
// --data or --database, the account API, over HTTP/1.1, on a loopback address
// unless told otherwise.
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <memory>
#include <climits>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "orvane/account/api.h"
#include "orvane/account/database.h"
#include "orvane/account/store.h"
#include "orvane/server/http_server.h"
#include "orvane/server/site.h"
#include "orvane/site/page_contract.h"

namespace {

using orvane::server::ServerOptions;

// Printed on standard output for --help and on standard error after a missing value or an unknown
// option. The defaults and limits named here are plain text: the working ones sit in
// ServerOptions, ApiOptions and the ranges in main, so a change to either side has to be repeated
// here by hand.
constexpr const char* kUsage =
    "usage: orvane-server [--root DIR] [--listen HOST:PORT | --host HOST --port PORT]\n"
    "                     [--threads N] [--workers N] [--max-connections N] [--max-connections-per-address N]\n"
    "                     [--data DIR] [--database postgresql://...] [--allow-origin ORIGIN]... [--account-origin ORIGIN]\n"
    "                     [--token-lifetime SECONDS] [--space-quota BYTES] [--max-file BYTES] [--auth-rate N]\n"
    "  --root DIR          the built site (default: ../site beside this program's folder)\n"
    "  --listen HOST:PORT  address to listen on (default 127.0.0.1:8080; [::1]:PORT for IPv6)\n"
    "  --port 0            any free port; the chosen one is printed on the first line\n"
    "  --threads N         I/O threads (default 4)\n"
    "  --workers N         threads for the requests' storage calls (default 16; 4 more for uploads and downloads)\n"
    "  --max-connections N  open connections at most (default 256; the last quarter for addresses holding fewer than 2)\n"
    "  --max-connections-per-address N  from one client address (default 32)\n"
    "  --data DIR          the account API with its SQLite file DIR/account.sqlite3 (created)\n"
    "  --database URI      the account API on PostgreSQL instead (postgresql://...)\n"
    "  --allow-origin O    an application origin allowed to call the API from a browser (repeatable)\n"
    "  --account-origin O  the API origin the account page calls (default: the page's own origin)\n"
    "  --token-lifetime S  session lifetime in seconds (default 43200, 12 hours)\n"
    "  --space-quota B     bytes of each account's document space (default 1073741824, 1 GiB)\n"
    "  --max-file B        bytes of one encrypted file upload (default 67108864)\n"
    "  --auth-rate N       sign-up, challenge, session and recovery calls per minute per address and kind (default 20)\n";

// Reads a whole decimal number and writes out only when it lies within min and max, so a refused
// value leaves the default in place. Parsing goes through long long whatever T is, which lets "-1"
// for an unsigned option be read as -1 and refused by min instead of wrapping round. min and max
// must themselves fit in long long.
template <class T>
bool parseNumber(std::string_view text, T& out, T min, T max) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Comparing end with the end of the text refuses trailing characters: "80x" stops at the x.
  // Empty text and numbers too large for long long come back as an error in ec.
  if (ec != std::errc() || end != text.data() + text.size() || v < static_cast<long long>(min) ||
      v > static_cast<long long>(max))
    return false;
  out = static_cast<T>(v);
  return true;
}

// Splits HOST:PORT into options. An IPv6 host has to be in brackets because it contains colons
// itself: "[::1]:8080" finds "]:" at 4, giving host "::1" and port "8080". An empty host is
// refused; port 0 is accepted and asks for any free port.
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
  // readlink writes no terminating zero, so the path is built from the returned length n. For
  // /opt/x/bin/orvane-server the two parent_path calls give /opt/x, and the result is /opt/x/site.
  const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // Without a readable /proc/self/exe the default becomes a path relative to the working
  // directory.
  if (n <= 0) return "build/site";
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path() / "site";
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  std::filesystem::path root;
  std::string dataDir, databaseUri, accountOrigin;
  orvane::account::ApiOptions api;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Tested before the check for a value, since help is the one option that takes none.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "orvane-server: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    // Takes the next argument whatever it looks like, so a value may itself begin with dashes. The
    // extra step of i keeps the loop from reading it as an option.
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
    } else if (arg == "--workers") {
      ok = parseNumber<unsigned>(value, options.workers, 1, 1024);
    } else if (arg == "--max-connections") {
      ok = parseNumber<std::size_t>(value, options.maxConnections, 1, 100000);
    } else if (arg == "--max-connections-per-address") {
      ok = parseNumber<std::size_t>(value, options.maxConnectionsPerAddress, 1, 100000);
    } else if (arg == "--data") {
      dataDir = std::string(value);
    } else if (arg == "--database") {
      databaseUri = std::string(value);
      // An empty URI fails this test too, so a non-empty databaseUri below means that --database
      // was given and has a PostgreSQL scheme.
      ok = databaseUri.starts_with("postgresql://") || databaseUri.starts_with("postgres://");
    } else if (arg == "--allow-origin") {
      // Adds to a list, so repeating the option allows several origins; for the other options the
      // last value given wins.
      api.allowedOrigins.emplace_back(value);
    } else if (arg == "--account-origin") {
      accountOrigin = std::string(value);
      ok = orvane::site::isAccountOrigin(accountOrigin);
    } else if (arg == "--token-lifetime") {
      ok = parseNumber<std::int64_t>(value, api.tokenLifetimeSeconds, 60, 30LL * 24 * 3600);
    } else if (arg == "--space-quota") {
      ok = parseNumber<std::int64_t>(value, api.spaceQuotaBytes, 0, 1LL << 50);
    } else if (arg == "--max-file") {
      ok = parseNumber<std::uint64_t>(value, api.maxFileBytes, 40, 1ULL << 31);
    } else if (arg == "--auth-rate") {
      ok = parseNumber<unsigned>(value, api.authRatePerMinute, 1, 1000000);
    } else {
      std::cerr << "orvane-server: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    if (!ok) {
      std::cerr << "orvane-server: bad value for " << arg << ": " << value << "\n";
      // Exit status 2 stands for a bad command line, 1 for a failure while starting or running, 0
      // for help or a normal stop.
      return 2;
    }
  }
  if (root.empty()) root = defaultRoot();

  try {
    const auto site = orvane::server::SiteHandler::fromDirectory(root, accountOrigin);
    std::unique_ptr<orvane::account::Database> database;
    // PostgreSQL wins when both --database and --data are given. With neither, database stays null
    // and the server has just the site. The number passed is the sum of both kinds of worker, 16 +
    // 4 = 20 with the defaults in the usage text.
    if (!databaseUri.empty()) {
      database = orvane::account::openPostgres(databaseUri, options.workers + options.bulkWorkers);
    } else if (!dataDir.empty()) {
      std::filesystem::create_directories(dataDir);
      // Replaces the folder's mode with owner-only access, also when the folder existed before.
      // This comes before openSqlite so that the database file is created in a folder already
      // closed to other users.
      std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
      database = orvane::account::openSqlite((std::filesystem::path(dataDir) / "account.sqlite3").string(),
                                                 options.workers + options.bulkWorkers);
    }
    // Upload bodies wait for their commit beside the database, or in the temporary folder.
    api.spoolDirectory = dataDir.empty() ? std::filesystem::temp_directory_path().string() : dataDir;
    // The store is built on *database and the API on *store. Declaring them in this order destroys
    // them in reverse, so neither outlives what it was built on.
    std::unique_ptr<orvane::account::AccountStore> store;
    std::unique_ptr<orvane::account::AccountApi> accountApi;
    if (database) {
      // The store's clock gives milliseconds since the Unix epoch.
      store = std::make_unique<orvane::account::AccountStore>(*database, [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      });
      // The schema is brought up to date before the API exists and before runServer can pass on a
      // request.
      store->migrate();
      accountApi = std::make_unique<orvane::account::AccountApi>(*store, api);
    }
    // Without a database, /api/ keeps the site's reserved answer (404).
    const auto forApi = [&](const orvane::server::Request& r) {
      return accountApi && orvane::account::AccountApi::owns(r.target);
    };
    const orvane::server::HttpHandler handler{
        [&](const orvane::server::Request& head) {
          return forApi(head) ? accountApi->plan(head) : orvane::server::HeadPlan{site.bodyLimit(head)};
        },
        [&](const orvane::server::Request& request) {
          return forApi(request) ? accountApi->handle(request) : site.handle(request);
        }};
    // Returns when the server stops. The callbacks hold references to site, accountApi and forApi,
    // so this call has to stay inside the block that owns them.
    orvane::server::runServer(options, handler, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "orvane-server: stopped\n";
  return 0;
}
