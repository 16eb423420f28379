/*
 * Checks the policy text, the nonces and their place in a page, and which account origins are
 * accepted. Policies are compared as whole strings, so the order of directives and of sources
 * within them is part of the contract. Nonces cannot be predicted, so they are tested by length
 * and difference.
 */
#include <gtest/gtest.h>

#include <set>

#include "orvane/shell/policy.h"
#include "orvane/site/page_contract.h"

namespace orvane::shell {
namespace {

TEST(PolicyTest, ShellPolicyWithNoncesAndHashes) {
  const std::string_view pageHashes[] = {"'sha256-AAA='"};
  const std::string_view fileHashes[] = {"'sha256-BBB='", "'sha256-CCC='"};
  EXPECT_EQ(renderPolicy(shellPolicy("https://orvane.example"), {"sn", "st", pageHashes, fileHashes}),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'nonce-sn' 'sha256-AAA=' 'sha256-BBB=' "
            "'sha256-CCC='; style-src 'self' 'unsafe-inline' 'nonce-st'; img-src 'self' data: blob:; "
            "font-src 'self'; media-src 'self' blob:; connect-src 'self' https://orvane.example; "
            "worker-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
}

TEST(PolicyTest, NoncesGoOnlyIntoDirectivesThatExist) {
  const std::string_view hashes[] = {"'sha256-AAA='"};
  Policy onlyDefault = {{"default-src", {"'self'"}}};
  // Scripts fall back to default-src in a browser, yet the secrets are not added there.
  EXPECT_EQ(renderPolicy(onlyDefault, {"sn", "st", hashes, hashes}), "default-src 'self'");
  Policy scripts = {{"script-src", {"'self'"}}, {"img-src", {"'self'"}}};
  EXPECT_EQ(renderPolicy(scripts, {"sn", "st", {}, {}}), "script-src 'self' 'nonce-sn'; img-src 'self'");
  Policy styles = {{"style-src", {"'self'"}}};
  // The hashes are passed but belong to scripts, so they do not appear in style-src.
  EXPECT_EQ(renderPolicy(styles, {"sn", "st", hashes, {}}), "style-src 'self' 'nonce-st'");
  // Without secrets (non-page responses) the policy is as declared.
  EXPECT_EQ(renderPolicy(scripts), "script-src 'self'; img-src 'self'");
}

TEST(PolicyTest, NoncesAreFreshAndReplaceEveryPlaceholder) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string nonce = makeNonce();
    // 16 random bytes need six base64 groups, the last one padded: 6 times 4 is 24 characters.
    EXPECT_EQ(nonce.size(), 24u);
    EXPECT_TRUE(seen.insert(nonce).second);
  }
  // The script nonce comes before the style nonce in the arguments; swapping them would still
  // compile. An unknown name and a cut-off prefix stay in the page as text.
  EXPECT_EQ(fillPage("<style nonce=\"__ORVANE_STYLE_NONCE__\"></style><style nonce=\"__ORVANE_STYLE_NONCE__\">"
                     "<script nonce=\"__ORVANE_SCRIPT_NONCE__\">__ORVANE_OTHER__ __ORVANE_"
                     "<div data-account-origin=\"__ORVANE_ACCOUNT_ORIGIN__\">",
                     "S1", "T1", "http://127.0.0.1:8080"),
            "<style nonce=\"T1\"></style><style nonce=\"T1\"><script nonce=\"S1\">__ORVANE_OTHER__ __ORVANE_"
            "<div data-account-origin=\"http://127.0.0.1:8080\">");
  EXPECT_EQ(fillPage("", "a", "b", "https://orvane.example"), "");
}

// The account origin option is taken exactly like the build setting: it
// lands in the policy's connect-src and in a page attribute as it stands.
TEST(PolicyTest, AccountOriginIsASchemeAHostAndAnOptionalPort) {
  for (const char* good : {"https://orvane.example", "http://127.0.0.1:43117", "https://a-b.c.example:8443", "http://localhost"}) {
    EXPECT_TRUE(site::isAccountOrigin(good)) << good;
  }
  // A space, a semicolon or a quote would let the value add a policy source, add a directive or
  // end the page attribute. A path, a user part, a bare colon and a bracketed address are refused
  // as well.
  for (const char* bad : {"", "https://", "ftp://orvane.example", "https://orvane.example/", "https://orvane.example/api",
                          "https://orvane.example:", "https://orvane.example:80x", "https://user@orvane.example",
                          "https://orvane.example?x", "https://orvane.example\"", "https://orvane.example 'unsafe-eval'",
                          "https://orvane.example;script-src *", "orvane.example", "https://[::1]:80", "HTTPS://orvane.example"}) {
    EXPECT_FALSE(site::isAccountOrigin(bad)) << bad;
  }
}

}  // namespace
}  // namespace orvane::shell
