#pragma once
// Real databases for the account tests: a SQLite file in a temporary folder,
// and a private PostgreSQL cluster on a free loopback port, started once for
// the test program (as the "postgres" user when the tests run as root, since
// PostgreSQL refuses to run as root) and stopped at its end.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/account/database.h"

namespace orvane::account::testing {

inline std::string tempDir(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

inline int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class PostgresCluster {
 public:
  // Nothing when the server programs are not installed.
  static PostgresCluster* shared() {
    static std::unique_ptr<PostgresCluster> cluster = [] {
      auto c = std::make_unique<PostgresCluster>();
      failure() = c->start();
      return failure().empty() ? std::move(c) : nullptr;
    }();
    return cluster.get();
  }
  // Why the cluster did not start (empty when it did).
  static std::string& failure() {
    static std::string text;
    return text;
  }

  ~PostgresCluster() {
    if (started_) run(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A fresh schema in the cluster's database, reached through its own URI.
  std::string freshUri() {
    static std::atomic<int> counter{0};
    const std::string schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const std::string base = "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/postgres";
    auto db = openPostgres(base, 1);
    auto tx = db->begin();
    tx->query("CREATE SCHEMA " + schema);
    tx->commit();
    return base + "?options=-csearch_path%3D" + schema;
  }

  std::string start() {
    for (const char* v : {"18", "17", "16", "15", "14", "13"}) {
      const std::string candidate = std::string("/usr/lib/postgresql/") + v + "/bin";
      if (std::filesystem::exists(candidate + "/initdb")) {
        bin_ = candidate;
        break;
      }
    }
    if (bin_.empty()) return "PostgreSQL server programs are not installed";
    dir_ = tempDir("orvane-pg");
    asPostgres_ = ::geteuid() == 0;
    if (asPostgres_ && std::system(("chown postgres " + dir_).c_str()) != 0) return "chown failed";
    port_ = freePort();
    if (run(bin_ + "/initdb -D " + dir_ + "/data -U postgres -A trust --no-sync >" + dir_ + "/initdb.log 2>&1") != 0)
      return "initdb failed, see " + dir_;
    const std::string options = "-p " + std::to_string(port_) + " -k " + dir_ +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=60";
    if (run(bin_ + "/pg_ctl -D " + dir_ + "/data -o '" + options + "' -l " + dir_ + "/server.log -w start >/dev/null") !=
        0)
      return "pg_ctl start failed";
    started_ = true;
    return {};
  }

 private:
  int run(const std::string& command) {
    const std::string full = asPostgres_ ? "runuser -u postgres -- sh -c \"" + command + "\"" : command;
    return std::system(full.c_str());
  }
  std::string bin_, dir_;
  int port_ = 0;
  bool asPostgres_ = false;
  bool started_ = false;
};

// Whether a PostgreSQL cluster that does not start fails the cases instead of
// skipping them: in CI (CI=true, as CI services and .ci/run set it) every
// back end must really run; elsewhere a machine without it may skip, saying why.
inline bool postgresRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// A fresh database of the kind named ("sqlite" or "postgresql"); nothing when
// PostgreSQL is not available here.
inline std::unique_ptr<Database> freshDatabase(const std::string& kind, unsigned connections = 4) {
  if (kind == "sqlite") return openSqlite(tempDir("orvane-account") + "/account.sqlite3");
  auto* cluster = PostgresCluster::shared();
  if (!cluster) return nullptr;
  return openPostgres(cluster->freshUri(), connections);
}

}  // namespace orvane::account::testing
