#include <gtest/gtest.h>

#include <set>

#include "orvane/shell/policy.h"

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
  EXPECT_EQ(renderPolicy(onlyDefault, {"sn", "st", hashes, hashes}), "default-src 'self'");
  Policy scripts = {{"script-src", {"'self'"}}, {"img-src", {"'self'"}}};
  EXPECT_EQ(renderPolicy(scripts, {"sn", "st", {}, {}}), "script-src 'self' 'nonce-sn'; img-src 'self'");
  Policy styles = {{"style-src", {"'self'"}}};
  EXPECT_EQ(renderPolicy(styles, {"sn", "st", hashes, {}}), "style-src 'self' 'nonce-st'");
  // Without secrets (non-page responses) the policy is as declared.
  EXPECT_EQ(renderPolicy(scripts), "script-src 'self'; img-src 'self'");
}

TEST(PolicyTest, NoncesAreFreshAndReplaceEveryPlaceholder) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string nonce = makeNonce();
    EXPECT_EQ(nonce.size(), 24u);
    EXPECT_TRUE(seen.insert(nonce).second);
  }
  EXPECT_EQ(applyNonces("<style nonce=\"__ORVANE_STYLE_NONCE__\"></style><style nonce=\"__ORVANE_STYLE_NONCE__\">"
                        "<script nonce=\"__ORVANE_SCRIPT_NONCE__\">__ORVANE_OTHER__ __ORVANE_",
                        "S1", "T1"),
            "<style nonce=\"T1\"></style><style nonce=\"T1\"><script nonce=\"S1\">__ORVANE_OTHER__ __ORVANE_");
  EXPECT_EQ(applyNonces("", "a", "b"), "");
}

}  // namespace
}  // namespace orvane::shell
