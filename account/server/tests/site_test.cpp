/*
 * Checks how a request target becomes a file of the site, and how that file is served. The fixture
 * builds a real folder tree for each test, because symlinks and hidden names only matter on a real
 * file system. A target passes two gates: decodeRequestPath refuses malformed or climbing paths,
 * then SiteRoot::lookup finds a file that may be served. The handler tests go one step further and
 * look at bodies, lengths and entity tags. The last tests need no tree and cover API paths,
 * content types and cache validators.
 */
#include "orvane/server/site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace orvane::server {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as given. The stream is a temporary, so the file is closed
// and complete when the statement ends.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A site folder beside a secret outside it, with symlinks in and out.
class SiteTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test runs that share the temporary folder apart.
    base_ = fs::temp_directory_path() / ("orvane-site-test-" + std::to_string(std::random_device{}()));
    root_ = base_ / "site";
    write(root_ / "index.html", "home");
    write(root_ / "404.html", "missing");
    write(root_ / "calcul-tva/index.html", "vat");
    write(root_ / "tools/_ui", "ui");
    write(root_ / "sw", "worker");
    write(root_ / ".git/config", "hidden");
    write(root_ / "_headers", "/*\n  X-Content-Type-Options: nosniff\n");
    write(base_ / "secret.txt", "secret");
    // "escape" and "leak.txt" lead out of the root, one through a folder and one directly, while
    // "alias.html" stays inside. Lookup must tell them apart by where they point.
    fs::create_directory_symlink(base_, root_ / "escape");
    fs::create_symlink(base_ / "secret.txt", root_ / "leak.txt");
    fs::create_symlink(root_ / "calcul-tva/index.html", root_ / "alias.html");
  }
  // remove_all deletes symlinks without following them, so "escape", which points back at `base_`,
  // causes no loop.
  void TearDown() override { fs::remove_all(base_); }

  std::string found(std::string_view target) const {
    const SiteRoot site(root_);
    const auto path = decodeRequestPath(target);
    if (!path) return "<refused>";
    const auto hit = site.lookup(*path);
    return hit ? hit->sitePath : "<none>";
  }

  fs::path base_, root_;
};

TEST_F(SiteTree, PagesAreTheirFoldersIndex) {
  // The query is cut off, and "%63" is decoded to "c" before the lookup. Doubled slashes are not
  // merged, and a slash after a file's name makes it unknown.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/index.html"},
      {"/?q=1", "/index.html"},
      {"/index.html", "/index.html"},
      {"/calcul-tva", "/calcul-tva/index.html"},
      {"/calcul-tva/", "/calcul-tva/index.html"},
      {"/%63alcul-tva", "/calcul-tva/index.html"},
      {"/tools/_ui?v=35", "/tools/_ui"},
      {"/sw", "/sw"},
      {"/sw/", "<none>"},
      {"/tools", "<none>"},
      {"/calcul-tva//", "<none>"},
      {"//calcul-tva", "<none>"},
      {"/nope", "<none>"},
      {"/alias.html", "/alias.html"},  // a symlink staying inside the root is fine
  };
  for (const auto& [target, expected] : cases) EXPECT_EQ(found(target), expected) << target;
}

TEST_F(SiteTree, NothingOutsideTheRootOrHidden) {
  // Dot segments are judged after decoding, so "%2e%2e" fares no better than "..", and an encoded
  // slash, backslash, NUL or line feed is refused. The last four targets decode well and are
  // stopped by the lookup instead.
  const std::pair<const char*, const char*> cases[] = {
      {"/../secret.txt", "<refused>"},
      {"/%2e%2e/secret.txt", "<refused>"},
      {"/calcul-tva/%2E%2E/%2e%2e/secret.txt", "<refused>"},
      {"/calcul-tva/..", "<refused>"},
      {"/./index.html", "<refused>"},
      {"/..%2fsecret.txt", "<refused>"},
      {"/%2e%2e%2fsecret.txt", "<refused>"},
      {"/..%5csecret.txt", "<refused>"},
      {"/index.html%00.png", "<refused>"},
      {"/%0a", "<refused>"},
      {"/%zz", "<refused>"},
      {"/%2", "<refused>"},
      {"index.html", "<refused>"},
      {"http://host/index.html", "<refused>"},
      {"/escape/secret.txt", "<none>"},
      {"/leak.txt", "<none>"},
      {"/_headers", "<none>"},
      {"/.git/config", "<none>"},
  };
  for (const auto& [target, expected] : cases) EXPECT_EQ(found(target), expected) << target;
}

// The account page calls the API at the origin the server was given, filled
// into pages only; HEAD announces the length GET sends.
TEST_F(SiteTree, AccountPageGetsTheAccountOrigin) {
  // The marker stands once in an attribute and once in plain text, to show that all its
  // occurrences are filled in.
  const std::string page = "<div data-account-origin=\"__ORVANE_ACCOUNT_ORIGIN__\"></div>__ORVANE_ACCOUNT_ORIGIN__";
  write(root_ / "compte/index.html", page);
  write(root_ / "tools/account", "__ORVANE_ACCOUNT_ORIGIN__");
  const auto get = [](const SiteHandler& site, const char* method, const char* target) {
    Request request;
    request.method = method;
    request.target = target;
    return site.handle(request);
  };
  const SiteHandler configured = SiteHandler::fromDirectory(root_, "http://127.0.0.1:8443");
  EXPECT_EQ(get(configured, "GET", "/compte").body,
            "<div data-account-origin=\"http://127.0.0.1:8443\"></div>http://127.0.0.1:8443");
  // The length is that of the filled page: 26 characters up to the first marker, 21 for the
  // origin, 8 up to the second marker and 21 again make 76. The file on disk has 84.
  EXPECT_EQ(get(configured, "HEAD", "/compte").headLength, std::optional<std::uint64_t>(76));
  EXPECT_EQ(get(configured, "GET", "/tools/account").body, "__ORVANE_ACCOUNT_ORIGIN__") << "scripts are served as they are";
  const SiteHandler beside = SiteHandler::fromDirectory(root_);
  // Without an origin the marker is replaced by nothing, so it never shows in the page.
  EXPECT_EQ(get(beside, "GET", "/compte/").body, "<div data-account-origin=\"\"></div>");

  // Restarted with another origin of the same length: a cached page must not be revalidated.
  const auto etag = [&](const SiteHandler& site) {
    const auto headers = get(site, "GET", "/compte").headers;
    const auto found = std::find_if(headers.begin(), headers.end(), [](const auto& f) { return f.first == "ETag"; });
    return found == headers.end() ? std::string() : found->second;
  };
  // File, size and modification time are the same for both handlers, so the tag must depend on the
  // origin itself.
  const SiteHandler moved = SiteHandler::fromDirectory(root_, "http://127.0.0.1:9443");
  // Needed for the last comparison, as a missing tag gives an empty string and two empty strings
  // would be equal.
  EXPECT_FALSE(etag(configured).empty());
  EXPECT_NE(etag(configured), etag(moved));
  EXPECT_EQ(etag(configured), etag(SiteHandler::fromDirectory(root_, "http://127.0.0.1:8443")));
}

TEST(SitePaths, ApiAndContentTypes) {
  // The prefix must end at a segment boundary, so "/apis" is an ordinary path.
  EXPECT_TRUE(isApiPath("/api"));
  EXPECT_TRUE(isApiPath("/api/"));
  EXPECT_TRUE(isApiPath("/api/v1/session"));
  EXPECT_FALSE(isApiPath("/apis"));
  EXPECT_FALSE(isApiPath("/tools/api/"));

  // The last extension decides, whatever its case: ".SVG" counts as svg, and "eng.traineddata.gz"
  // is gzip. Names without a known one fall back to application/octet-stream.
  const std::pair<const char*, const char*> types[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/engines/finance.wasm", "application/wasm"},
      {"/engines/finance.mjs", "text/javascript; charset=utf-8"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/icons/orvane.SVG", "image/svg+xml"},
      {"/vendor/tesseract/eng.traineddata.gz", "application/gzip"},
      {"/tools/_ui", "application/octet-stream"},  // extensionless: the rules give the type
      {"/vendor/.hidden", "application/octet-stream"},
  };
  for (const auto& [path, type] : types) EXPECT_EQ(contentTypeFor(path), type) << path;
}

TEST(SitePaths, Validators) {
  // The quotes are part of the tag. An entry must match it whole, a "W/" prefix is ignored, and an
  // empty list matches nothing.
  const char* tag = "\"1f-65-0\"";
  EXPECT_TRUE(etagListMatches(tag, tag));
  EXPECT_TRUE(etagListMatches("\"x\", \"1f-65-0\"", tag));
  EXPECT_TRUE(etagListMatches("W/\"1f-65-0\"", tag));
  EXPECT_TRUE(etagListMatches("*", tag));
  EXPECT_FALSE(etagListMatches("\"1f-65\"", tag));
  EXPECT_FALSE(etagListMatches("", tag));

  EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), std::optional<std::time_t>(784111777));
  // Only the fixed-length date form is accepted: the older one with the full weekday name gives
  // nothing, and so do an unknown month and hour 25.
  EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), std::nullopt);
  EXPECT_EQ(parseHttpDate("Sun, 06 Xyz 1994 08:49:37 GMT"), std::nullopt);
  EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 25:49:37 GMT"), std::nullopt);
}

}  // namespace
}  // namespace orvane::server
