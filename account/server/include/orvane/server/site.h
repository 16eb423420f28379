#pragma once
// The built site as a static host serves it: request path → file, content
// type, validators, and the header rules; `/api/` is reserved for the account API.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/server/header_rules.h"

namespace orvane::server {

// Takes a request body piece by piece as it arrives, instead of Request::body
// (large uploads never sit whole in memory). Throwing refuses the request.
class BodySink {
 public:
  virtual ~BodySink() = default;
  virtual void write(std::string_view piece) = 0;
};

// Gives an answer's body piece by piece; its length is known before the first.
class BodySource {
 public:
  virtual ~BodySource() = default;
  virtual std::uint64_t length() const = 0;
  // The next piece, valid until the next call; empty only after `length()` bytes.
  virtual std::string_view next() = 0;
};

// What the HTTP layer hands over (headers names as received; looked up case-insensitively).
struct Request {
  std::string method;
  std::string target;  // as on the request line, query included
  Fields headers;
  std::string body;
  std::string remote;  // the peer's address (rate limits); empty when unknown
  // When the handler chose to take the body piece by piece (`body` stays empty).
  std::shared_ptr<BodySink> sink = nullptr;
  std::string_view header(std::string_view name) const;
};

struct Response {
  int status = 200;
  Fields headers;  // never Content-Length: the HTTP layer sets it
  std::string body;
  // For HEAD: the length the GET body would have; the body itself stays empty.
  std::optional<std::uint64_t> headLength;
  // A body written as it is produced, in place of `body`.
  std::shared_ptr<BodySource> stream = nullptr;
};

// The request path, percent-decoded, without query or fragment; nothing when
// it cannot name a file safely: no leading "/", a malformed escape, a NUL or
// other control byte, a backslash, a "." or ".." segment (escaped or not).
std::optional<std::string> decodeRequestPath(std::string_view target);

// "/api" and everything under "/api/" belong to the account API.
bool isApiPath(std::string_view decodedPath);

// The content type a file's name gives (by extension; octet-stream without one).
std::string contentTypeFor(std::string_view sitePath);

// If-None-Match (a list, "*", weak comparison) against one entity tag.
bool etagListMatches(std::string_view ifNoneMatch, std::string_view etag);
std::string httpDate(std::time_t t);
std::optional<std::time_t> parseHttpDate(std::string_view s);

class SiteRoot {
 public:
  // Throws std::runtime_error when `root` is not a directory.
  explicit SiteRoot(const std::filesystem::path& root);

  struct Found {
    std::string sitePath;  // "/calcul-tva/index.html"
    std::string file;      // the resolved file, inside the root
  };
  // A page is its folder's index.html: "/" → "/index.html", "/calcul-tva" and
  // "/calcul-tva/" → "/calcul-tva/index.html". Symlinks resolving outside the
  // root, dot files and the rules file itself are never found.
  std::optional<Found> lookup(std::string_view decodedPath) const;

  const std::string& path() const { return root_; }

 private:
  std::string root_;  // canonical, no trailing "/"
};

class SiteHandler {
 public:
  SiteHandler(SiteRoot root, HeaderRules rules) : root_(std::move(root)), rules_(std::move(rules)) {}

  // Reads `<root>/_headers` once; throws on a missing or malformed file.
  // `accountOrigin` fills the account page's placeholder (empty: the page
  // calls the API on its own origin); it must be empty or pass
  // site::isAccountOrigin.
  static SiteHandler fromDirectory(const std::filesystem::path& root, std::string accountOrigin = {});

  // The largest body accepted for a request, decided from its head alone.
  std::uint64_t bodyLimit(const Request& head) const;

  Response handle(const Request& request) const;

 private:
  Response serveFile(const Request& request, const SiteRoot::Found& found, int status,
                     const Fields& ruleHeaders) const;
  Response notFound(const Request& request) const;

  SiteRoot root_;
  HeaderRules rules_;
  std::string accountOrigin_;
};

}  // namespace orvane::server
