// The security policy of the shell's pages and the per-response page
// treatment (nonces replacing the site builder's placeholders).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {


struct Directive {
  std::string name;
  std::vector<std::string> sources;
};
using Policy = std::vector<Directive>;

// The one policy of every page: the application origin and the account API.
Policy shellPolicy(std::string_view accountOrigin);

struct PageSecrets {
  std::string_view scriptNonce;  // empty: none added
  std::string_view styleNonce;
  std::span<const std::string_view> pageHashes;
  std::span<const std::string_view> scriptFileHashes;
};

// The header value: nonces and hashes go into script-src and style-src only
// if the policy has them; no directive is created.
std::string renderPolicy(const Policy& policy, const PageSecrets& secrets = {});

// 128 random bits from the system, in Base64.
std::string makeNonce();

// Replaces every occurrence of the site builder's placeholders
// (orvane/site/page_contract.h): the nonces, and the account API's origin
// (which must pass site::isAccountOrigin).
std::string fillPage(std::string_view page, std::string_view scriptNonce, std::string_view styleNonce,
                     std::string_view accountOrigin);


}  // namespace orvane::shell
