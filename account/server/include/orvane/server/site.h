#pragma once
// The built site as a static host serves it: request path → file, content
// type, validators, and the header rules; `/api/` is reserved for the account API.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/server/header_rules.h"

namespace orvane::server {

// What the HTTP layer hands over (headers names as received; looked up case-insensitively).
struct Request {
  std::string method;
  std::string target;  // as on the request line, query included
  Fields headers;
  std::string body;
  std::string remote;  // the peer's address (rate limits); empty when unknown
  std::string_view header(std::string_view name) const;
};

struct Response {
  int status = 200;
  Fields headers;  // never Content-Length: the HTTP layer sets it
  std::string body;
  // For HEAD: the length the GET body would have; the body itself stays empty.
  std::optional<std::uint64_t> headLength;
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
  static SiteHandler fromDirectory(const std::filesystem::path& root);

  // The largest body accepted for a request, decided from its head alone.
  std::uint64_t bodyLimit(const Request& head) const;

  Response handle(const Request& request) const;

 private:
  Response serveFile(const Request& request, const SiteRoot::Found& found, int status,
                     const Fields& ruleHeaders) const;
  Response notFound(const Request& request) const;

  SiteRoot root_;
  HeaderRules rules_;
};

}  // namespace orvane::server
