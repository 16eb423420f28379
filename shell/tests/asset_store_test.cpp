/*
 * Checks how a request path becomes a key of the asset store and how an asset gets its content
 * type. The lookup tests give resolveKey a predicate over a small set of keys, so they need no
 * generated store; decoding is also tested alone through decodeRequestPath. The content type test
 * pairs paths with leading bytes, because some types follow from the name and others from the
 * signature.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "orvane/shell/asset_store.h"
#include "orvane/shell/content_type.h"

namespace orvane::shell {
namespace {

TEST(LookupTest, RequestPathsResolveInTheStoreOrder) {
  // The keys compete on purpose: a.html and a/index.html both answer /a, and 404.html is present
  // to show that an unknown path does not fall back to it.
  const std::set<std::string, std::less<>> store = {
      "index.html",         "404.html",         "calcul-tva/index.html", "tools/_ui", "a.html", "a/index.html",
      "en/vat-calculator/index.html", "caf\xC3\xA9/index.html", "%zz", "docs/guide.txt"};
  auto exists = [&](std::string_view key) { return store.contains(key); };
  struct Case {
    const char* request;
    const char* key;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/calcul-tva", "calcul-tva/index.html"},
      {"/calcul-tva/", "calcul-tva/index.html"},
      {"/calcul-tva/index.html", "calcul-tva/index.html"},
      {"/a", "a.html"},  // ".html" comes before "/index.html"
      {"/a/", "a.html"},
      {"/tools/_ui?v=35", "tools/_ui"},
      {"/tools/_ui#x", "tools/_ui"},
      {"/%63alcul-%74va", "calcul-tva/index.html"},  // escapes of plain letters
      {"/en/vat%2Dcalculator/", "en/vat-calculator/index.html"},
      {"/caf%C3%A9", "caf\xC3\xA9/index.html"},
      {"/%zz", "%zz"},                                // a malformed escape stays as written
      {"/docs/guide.txt", "docs/guide.txt"},
      {"/nowhere", "index.html"},                     // unknown: the home page, never 404.html
      {"/calcul-tva//", "index.html"},                // only one trailing slash is dropped
      {"/../index.html", "index.html"},
  };
  for (const Case& c : cases) {
    auto key = resolveKey(c.request, exists);
    ASSERT_TRUE(key.has_value()) << c.request;
    EXPECT_EQ(*key, c.key) << c.request;
  }
  // The home page fallback asks the predicate too, so a store without it yields no key.
  EXPECT_FALSE(resolveKey("/x", [](std::string_view) { return false; }).has_value());
}

TEST(LookupTest, DecodingReplacesInvalidUtf8) {
  // U+FFFD is EF BF BD in UTF-8. The literal is split because b is a hex digit and would be read
  // as part of the last escape.
  EXPECT_EQ(decodeRequestPath("/a%FFb"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(decodeRequestPath("/%C3"), "\xEF\xBF\xBD");          // truncated sequence
  EXPECT_EQ(decodeRequestPath("/%C0%AF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
  // An escape short of two hex digits stays as text and is not treated as an invalid byte.
  EXPECT_EQ(decodeRequestPath("/%2"), "%2");
  EXPECT_EQ(decodeRequestPath("/%"), "%");
  EXPECT_EQ(decodeRequestPath("/%2F"), "/");  // decoded after the trailing "/" was looked at
}

// Neither source is enough alone: /image.png without PNG bytes becomes octet-stream, and /sw is
// JavaScript without an extension while /LICENSE-pdfjs is not.
TEST(ContentTypeTest, ByExtensionThenSignature) {
  const std::string png("\x89PNG\r\n\x1A\n....", 12);
  // The length is given because the first byte is zero, where a C string would end.
  const std::string wasm("\0asm\x01\0\0\0", 8);
  struct Case {
    std::string path;
    std::string bytes;
    const char* type;
  } cases[] = {
      {"/index.html", "<!doctype html>", "text/html; charset=utf-8"},
      {"/tools/_ui", "export {}", "text/javascript; charset=utf-8"},
      {"/i18n-modules/fr", "", "text/javascript; charset=utf-8"},
      {"/recherche/en", "", "text/javascript; charset=utf-8"},
      {"/sw", "", "text/javascript; charset=utf-8"},
      {"/engines/pdf.mjs", "", "text/javascript; charset=utf-8"},
      {"/vendor/pdfjs/pdf.min.js", "", "text/javascript; charset=utf-8"},
      {"/data.json", "{}", "application/json"},
      {"/icons/orvane.svg", "<svg", "image/svg+xml"},
      {"/style.css", "", "text/css; charset=utf-8"},
      {"/x.csv", "", "text/csv; charset=utf-8"},
      {"/robots.txt", "", "text/plain; charset=utf-8"},
      {"/icons/orvane-192.png", png, "image/png"},
      {"/engines/pdf.wasm", wasm, "application/wasm"},
      {"/vendor/tesseract/fra.traineddata.gz", "\x1F\x8B\x08", "application/gzip"},
      {"/vendor/fonts/a.woff2", "wOF2", "font/woff2"},
      {"/vendor/fonts/a.ttf", std::string("\0\x01\0\0", 4), "font/ttf"},
      {"/vendor/pdfjs/cmaps/UniJIS-UCS2-H.bcmap", "\xE0\x01", "application/octet-stream"},
      {"/vendor/pdfjs/iccs/CGATS001Compat-v2-micro.icc", "\0\0\x02\x0c", "application/octet-stream"},
      {"/manifest.webmanifest", "{}", "application/octet-stream"},
      {"/LICENSE-pdfjs", "Apache License", "application/octet-stream"},
      {"/tools.dir/readme", "", "application/octet-stream"},  // a dot in a folder is no extension
      {"/image.png", "not a png", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(contentTypeFor(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace orvane::shell
