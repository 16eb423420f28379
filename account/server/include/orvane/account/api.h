#pragma once
// The account API under /api/v1/: authentication by device signature, the
// issuer profile, customers, documents with encrypted files, versions, trash
// and export. Sees identifiers, sizes, versions and ciphertext only.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvane/account/spool.h"
#include "orvane/account/store.h"
#include "orvane/server/http_server.h"
#include "orvane/server/site.h"

namespace orvane::account {

struct ApiOptions {
  std::vector<std::string> allowedOrigins;  // CORS: exact origins ("https://app.example")
  std::int64_t tokenLifetimeSeconds = 12 * 3600;
  std::int64_t spaceQuotaBytes = std::int64_t(1) << 30;
  std::int64_t challengeLifetimeSeconds = 120;
  std::uint64_t maxFileBytes = 64u << 20;     // one encrypted file
  std::uint64_t maxProfileBytes = 4u << 20;   // the profile carries the logo
  std::uint64_t maxRecordBytes = 64u << 10;   // every other request body
  unsigned authRatePerMinute = 20;            // per client address, per kind of call
  std::string spoolDirectory;                 // where upload bodies wait for their commit (empty: the temporary folder)
};

class AccountApi {
 public:
  AccountApi(AccountStore& store, ApiOptions options);

  // True for "/api" and "/api/…" as written on the request line.
  static bool owns(std::string_view target);
  // From the request line and headers only: the body's limit; for a file
  // upload, a spool file that takes the body as it arrives, counted for its
  // account (other bodies are small and collected whole), or the answer 413
  // when it is announced larger than its space's room.
  server::HeadPlan plan(const server::Request& head);
  server::Response handle(const server::Request& request);

 private:
  struct Call;
  struct Route;
  // Every call's route: method and path pattern → handler (api.cpp).
  static const std::vector<Route>& routes();
  server::Response route(Call& call);
  server::Response exportAnswer(const Call& call);
  // A stored revision streamed as the answer's body, or 404.
  server::Response fileAnswer(const std::optional<AccountStore::StoredFile>& file);
  std::optional<AccountStore::Session> sessionOf(const server::Request& request) const;
  // For an upload: the session's account, its space's free bytes, and what
  // is left of them beside the bytes its other uploads hold in spools.
  struct UploadRoom {
    std::string accountId;
    std::int64_t free = 0, left = 0;
  };
  std::optional<UploadRoom> uploadRoom(const server::Request& head);
  server::HeadPlan uploadPlan(const server::Request& head);
  bool rateLimited(std::string_view kind, const std::string& client);
  std::pair<std::string, std::string> newChallenge(const std::string& purpose, const std::string& subject);

  AccountStore& store_;
  ApiOptions options_;
  std::mutex rateMutex_;
  std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, unsigned>> rates_;  // (kind, client) → (minute, count)
  std::int64_t lastPurge_ = 0;
  SpoolLedger spools_;
};

}  // namespace orvane::account
