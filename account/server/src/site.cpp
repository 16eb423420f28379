/*
 * Serves a built site from a folder: it turns a request target into a checked path, finds the
 * file, and answers with the headers that the folder's _headers rules give.
 * SiteHandler::fromDirectory resolves the root and reads the rules once; after that, handle works
 * through const methods and reads files afresh for each request. The path is decoded and checked
 * first, then SiteRoot::lookup maps it to a real file inside the root, and serveFile builds the
 * answer, including the 304 for a copy the client already has. Paths under /api get a fixed JSON
 * 404 here.
 */
#include "orvane/server/site.h"

#include "orvane/common/text_codec.h"
#include "orvane/site/page_contract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace orvane::server {

namespace {

// Strips spaces and tabs, the optional white space HTTP allows around list items and field values.
// Line breaks are left in place.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Looks for the dot in the last segment alone, so "/v1.2/readme" has no extension while
// "/app.min.js" gives "js". A name whose sole dot comes first, such as ".profile", has none
// either.
std::string_view extensionOf(std::string_view sitePath) {
  const auto slash = sitePath.rfind('/');
  const auto name = slash == std::string_view::npos ? sitePath : sitePath.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Changes A to Z and leaves other bytes as they are, so the result does not depend on the locale.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The resolved path, or nothing when it does not exist.
std::optional<std::string> resolve(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath follows symbolic links and removes "." and "..", so callers can compare the result
  // with the root as plain text.
  if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

// Tells whether a path relative to the root must not be served: the rules file at the top, or a
// segment starting with a dot at any depth, as in "a/.git/config". The name "_headers" counts at
// the top level only.
bool hiddenSegment(std::string_view relative) {
  if (relative == "_headers") return true;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    // end > start skips empty segments and keeps relative[start] from being read at the end of the
    // text, as after the slash of "a/".
    if (end > start && relative[start] == '.') return true;
    start = end + 1;
  }
  return false;
}

struct FileData {
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  long mtimeNanos = 0;
  std::string content;
};

// The account page's placeholder replaced by the API origin (checked at start).
std::string fillAccountOrigin(std::string page, std::string_view origin) {
  const std::string_view token = site::kAccountOriginPlaceholder;
  // The search goes on after the inserted origin, so an origin that contained the placeholder
  // would not be replaced again without end. An empty origin simply removes the placeholder.
  for (size_t at = page.find(token); at != std::string::npos; at = page.find(token, at + origin.size())) {
    page.replace(at, token.size(), origin);
  }
  return page;
}

// Opens without following a final symlink (the path is already resolved) and
// refuses anything but a regular file.
std::optional<FileData> readFile(const std::string& file, bool withContent) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // fstat asks about the opened descriptor, so type, size and times belong to the very file that
  // is read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  FileData data;
  data.size = static_cast<std::uint64_t>(st.st_size);
  data.mtime = st.st_mtim.tv_sec;
  data.mtimeNanos = st.st_mtim.tv_nsec;
  if (withContent) {
    data.content.resize(data.size);
    std::size_t done = 0;
    while (done < data.content.size()) {
      const auto n = ::read(fd, data.content.data() + done, data.content.size() - done);
      // A read may return fewer bytes than asked or be interrupted by a signal; the loop carries
      // on from done. A return of 0 means that the file ended before its reported size.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    data.content.resize(done);  // a file shrinking meanwhile serves what was read
    data.size = done;
  }
  ::close(fd);
  return data;
}

// `variant` tells apart answers made from the same file, such as a page
// filled with another account origin after a restart.
std::string entityTag(const FileData& data, std::size_t variant) {
  // Builds a quoted tag with the numbers in hexadecimal: size 255, time 16, 0 nanoseconds and
  // variant 0 give "ff-10-0-0". The nanoseconds tell apart two writes of equal size within one
  // second.
  std::ostringstream out;
  out << '"' << std::hex << data.size << '-' << data.mtime << '-' << data.mtimeNanos << '-' << variant << '"';
  return out.str();
}

// Overwrites the first field of that name in place, or appends a new one, so a header rule
// replaces a default instead of sending the field twice.
void setField(Fields& fields, std::string_view name, std::string value) {
  for (auto& field : fields) {
    if (sameFieldName(field.first, name)) {
      field.second = std::move(value);
      return;
    }
  }
  fields.emplace_back(std::string(name), std::move(value));
}

Response plain(int status, std::string text) {
  Response r;
  r.status = status;
  r.headers = {{"Content-Type", "text/plain; charset=utf-8"},
               {"Cache-Control", "no-store"},
               {"X-Content-Type-Options", "nosniff"}};
  r.body = std::move(text) + "\n";
  return r;
}

// For HEAD, records the length the body would have had and then drops the body, so the answer
// still states the GET length. A headLength set earlier is kept.
Response finish(const Request& request, Response response) {
  if (request.method == "HEAD" && !response.headLength) {
    response.headLength = response.body.size();
    response.body.clear();
  }
  return response;
}

}  // namespace

// Returns the first match as a view into this request, so it must not outlive it. A missing field
// and an empty one both give an empty view.
std::string_view Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameFieldName(key, name)) return value;
  return {};
}

// Returns the decoded path without query or fragment, or nothing when it must be refused.
std::optional<std::string> decodeRequestPath(std::string_view target) {
  // The query is cut before decoding, so an escaped question mark stays part of the path:
  // "/a%3Fb?x=1" becomes "/a?b".
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto decoded = percentDecode(target);
  if (!decoded) return std::nullopt;
  const std::string& path = *decoded;
  // A control byte or a backslash, escaped or not.
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\') return std::nullopt;
  }
  // Segments are checked after decoding, so "/%2e%2e/x" and "/a%2F.." are refused just like their
  // plain spellings.
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view segment(path.data() + start, end - start);
    if (segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  return path;
}

// The slash in the prefix keeps a site path such as "/apiary" out of the API.
bool isApiPath(std::string_view p) { return p == "/api" || p.starts_with("/api/"); }

std::string contentTypeFor(std::string_view sitePath) {
  static const std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},
      {"csv", "text/csv; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"wasm", "application/wasm"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"gz", "application/gzip"},
      {"pdf", "application/pdf"},
  }};
  // Lower-casing lets "/IMG.PNG" match "png". Without a match the type is
  // application/octet-stream, which a header rule may still replace.
  const std::string ext = lowerAscii(extensionOf(sitePath));
  for (const auto& [e, type] : types)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

// Weak comparison, as If-None-Match asks for: a leading W/ is dropped on both sides, so W/"a"
// matches "a". Splitting at commas works because entityTag puts none inside its tags.
bool etagListMatches(std::string_view list, std::string_view etag) {
  auto opaque = [](std::string_view t) { return t.starts_with("W/") ? t.substr(2) : t; };
  const auto wanted = opaque(etag);
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto item = trim(list.substr(0, comma));
    if (item == "*" || (!item.empty() && opaque(item) == wanted)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// The English names come from tables because HTTP dates must not follow the locale. Time 0 gives
// "Thu, 01 Jan 1970 00:00:00 GMT".
std::string httpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

std::optional<std::time_t> parseHttpDate(std::string_view s) {
  // IMF-fixdate only ("Sun, 06 Nov 1994 08:49:37 GMT"), the form every client sends back.
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  s = trim(s);
  if (s.size() != 29 || s[3] != ',' || s.substr(25) != " GMT") return std::nullopt;
  auto number = [&](std::size_t at, std::size_t len) -> int {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      // A character that is not a digit yields -1, which the range checks below refuse for day,
      // year, hour, minute and second alike.
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  // The position in the joined names gives the month: "Nov" is found at 30, and 30 / 3 = 10,
  // counted from January as 0. A match across two names, such as "anF" at 1, fails the month % 3
  // test.
  const auto month = months.find(s.substr(8, 3));
  std::tm tm{};
  tm.tm_mday = number(5, 2);
  tm.tm_year = number(12, 4) - 1900;
  tm.tm_hour = number(17, 2);
  tm.tm_min = number(20, 2);
  tm.tm_sec = number(23, 2);
  if (month == std::string_view::npos || month % 3 != 0 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_year < 70 ||
      tm.tm_hour < 0 || tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 60)
    return std::nullopt;
  tm.tm_mon = static_cast<int>(month / 3);
  // timegm reads the fields as UTC, where mktime would apply the local time zone. Second 60,
  // accepted for leap seconds, rolls into the next minute.
  return timegm(&tm);
}

SiteRoot::SiteRoot(const std::filesystem::path& root) {
  const auto resolved = resolve(root.string());
  std::error_code ec;
  if (!resolved || !std::filesystem::is_directory(*resolved, ec))
    throw std::runtime_error("site root is not a directory: " + root.string());
  root_ = *resolved;
  if (root_ == "/") root_.clear();  // "/" + relative path below
}

// Maps a decoded path to a file: "/docs/" tries docs/index.html, while "/docs" tries docs and then
// docs/index.html. The result holds the site path as asked and the real file behind it.
std::optional<SiteRoot::Found> SiteRoot::lookup(std::string_view decodedPath) const {
  if (decodedPath.empty() || decodedPath.front() != '/') return std::nullopt;
  std::string relative(decodedPath.substr(1));
  const bool trailingSlash = !relative.empty() && relative.back() == '/';
  if (trailingSlash) relative.pop_back();
  // Empty segments, as in "/a//b", are refused, so one file does not answer under several
  // spellings that the header rules might treat differently.
  if (relative.find("//") != std::string::npos || relative.starts_with("/") || relative.ends_with("/"))
    return std::nullopt;

  std::vector<std::string> candidates;
  if (relative.empty()) {
    candidates = {"index.html"};
  } else if (trailingSlash) {
    candidates = {relative + "/index.html"};
  } else {
    candidates = {relative, relative + "/index.html"};
  }
  for (const auto& candidate : candidates) {
    if (hiddenSegment(candidate)) continue;
    const auto resolved = resolve(root_ + "/" + candidate);
    // The slash after the root matters: without it "/srv/site2/x" would pass as lying inside
    // "/srv/site". This test stops symbolic links that lead out of the root.
    if (!resolved || !resolved->starts_with(root_ + "/")) continue;
    const std::string_view inside = std::string_view(*resolved).substr(root_.size() + 1);
    // Checked again on the resolved path, since a link with an ordinary name may point to a hidden
    // file.
    if (hiddenSegment(inside)) continue;
    struct stat st {};
    // A directory is skipped here, which is how "/docs" moves on to its index.html.
    if (::stat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    return Found{"/" + candidate, *resolved};
  }
  return std::nullopt;
}

SiteHandler SiteHandler::fromDirectory(const std::filesystem::path& root, std::string accountOrigin) {
  SiteRoot site(root);
  std::ifstream in(site.path() + "/_headers", std::ios::binary);
  // A site without _headers stops the start, so pages are not served without their header rules.
  if (!in) throw std::runtime_error("no header rules file: " + (root / "_headers").string());
  std::ostringstream text;
  text << in.rdbuf();
  SiteHandler handler(std::move(site), HeaderRules::parse(text.str()));
  handler.accountOrigin_ = std::move(accountOrigin);
  return handler;
}

std::uint64_t SiteHandler::bodyLimit(const Request& head) const {
  // The account API will set its own limits per call; the site takes no body.
  const auto path = decodeRequestPath(head.target);
  // An API path may carry up to 1,048,576 bytes; other paths, and those that cannot be decoded,
  // get 0.
  return path && isApiPath(*path) ? 1u << 20 : 0;
}

Response SiteHandler::handle(const Request& request) const {
  const auto path = decodeRequestPath(request.target);
  if (!path) return finish(request, plain(400, "Bad request"));
  // Comes before the method check, so a POST to an API path gets the JSON 404 and not the site's
  // 405.
  if (isApiPath(*path)) {
    Response r;
    r.status = 404;
    r.headers = {{"Content-Type", "application/json"},
                 {"Cache-Control", "no-store"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"}};
    r.body = R"({"error":"not_found"})";
    return finish(request, std::move(r));
  }
  if (request.method != "GET" && request.method != "HEAD") {
    auto r = plain(405, "Method not allowed");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return finish(request, std::move(r));
  }
  const auto found = root_.lookup(*path);
  if (!found) return notFound(request);
  // The rules are looked up by the requested path, so "/docs" is matched as "/docs" even when
  // docs/index.html is served.
  return serveFile(request, *found, 200, rules_.headersFor(*path));
}

Response SiteHandler::notFound(const Request& request) const {
  // The not-found page carries its own rules, not the request path's: a
  // missing "/vendor/…" must not be cached for a year.
  if (const auto page = root_.lookup("/404.html"))
    return serveFile(request, *page, 404, rules_.headersFor("/404.html"));
  return finish(request, plain(404, "Not found"));
}

Response SiteHandler::serveFile(const Request& request, const SiteRoot::Found& found, int status,
                                const Fields& ruleHeaders) const {
  const bool head = request.method == "HEAD";
  const bool wantBody = !head;
  // Pages are read even for HEAD: the account origin changes their length.
  const bool page = found.sitePath.ends_with(".html");
  auto data = readFile(found.file, wantBody || page);
  if (!data) return finish(request, plain(404, "Not found"));  // vanished since the lookup
  if (page) {
    data->content = fillAccountOrigin(std::move(data->content), accountOrigin_);
    // The length changes with the filled-in origin; the tag and the HEAD length below both use the
    // new size.
    data->size = data->content.size();
  }

  Response r;
  r.status = status;
  r.headers.emplace_back("Content-Type", contentTypeFor(found.sitePath));
  // Two origins of equal length leave size and times the same, so the origin's hash is what
  // changes the tag of a page.
  const std::string etag = entityTag(*data, page ? std::hash<std::string>{}(accountOrigin_) : 0);
  // Validators go with status 200 alone, so the not-found page cannot lead to a 304.
  if (status == 200) {
    r.headers.emplace_back("ETag", etag);
    r.headers.emplace_back("Last-Modified", httpDate(data->mtime));
  }
  // The rules come last and win: extensionless script addresses get their
  // type from them.
  for (const auto& [name, value] : ruleHeaders) setField(r.headers, name, value);

  if (status == 200) {
    const auto inm = request.header("If-None-Match");
    bool notModified = false;
    // If-None-Match takes precedence: when it is present, If-Modified-Since is ignored even if the
    // tags differ.
    if (!inm.empty()) {
      notModified = etagListMatches(inm, etag);
    } else if (const auto since = parseHttpDate(request.header("If-Modified-Since"))) {
      // Compares whole seconds, because an HTTP date carries no fraction.
      notModified = data->mtime <= *since;
    }
    if (notModified) {
      r.status = 304;
      // A 304 has no body to describe, but it keeps the tag and the rules' fields, so the client
      // can refresh its stored copy.
      std::erase_if(r.headers, [](const auto& f) { return sameFieldName(f.first, "Content-Type"); });
      return r;
    }
  }
  if (head) {
    r.headLength = data->size;
  } else {
    r.body = std::move(data->content);
  }
  return r;
}

}  // namespace orvane::server
