#pragma once
// The HTTP/1.1 layer (Boost.Beast): connections, limits, timeouts, logging,
// graceful shutdown. What to answer is the handler's business.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "orvane/server/site.h"

namespace orvane::server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;  // 0: any free port (the chosen one is announced)
  unsigned threads = 4;   // I/O: reading requests, writing answers
  unsigned workers = 16;  // the handler's calls (storage waits happen here)
  unsigned bulkWorkers = 4;  // the same for streamed request bodies and answers
  std::size_t maxConnections = 256;  // further connections are closed at once
  // No client address holds more; and the last quarter of maxConnections is
  // kept for addresses holding fewer than two, so that one caller, or a few,
  // holding many slow connections never shut everyone else out.
  std::size_t maxConnectionsPerAddress = 32;
  std::uint32_t headerLimit = 16 * 1024;  // request line and headers together
  std::chrono::seconds requestTimeout{10};  // to receive a whole request (idle keep-alive included)
  std::chrono::seconds writeTimeout{60};
  std::chrono::seconds shutdownGrace{10};  // for requests in progress at SIGINT/SIGTERM
};

// What the handler decides from a request's line and headers, before any
// body byte is read.
struct HeadPlan {
  std::uint64_t bodyLimit = 0;
  // A sink that takes the body as it arrives, or null to have it collected
  // into Request::body.
  std::shared_ptr<BodySink> sink = nullptr;
  // An answer given at once, the body left unread (an upload larger than the
  // room left), or nothing.
  std::optional<Response> answer = std::nullopt;
};

struct HttpHandler {
  std::function<HeadPlan(const Request&)> plan;
  std::function<Response(const Request&)> handle;
};

// Binds, writes "orvane-server: listening on http://HOST:PORT/" as one line to
// `announce`, serves until SIGINT or SIGTERM, then lets requests in progress
// finish (at most shutdownGrace). Request log lines go to `log`. Throws when
// it cannot bind.
void runServer(const ServerOptions& options, const HttpHandler& handler, std::ostream& announce, std::ostream& log);

}  // namespace orvane::server
