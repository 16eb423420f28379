// The wire formats against the shared vectors (vectors.json), which the
// page's code and a Web Crypto checker read too.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "orvane/account/codec.h"

namespace orvane::account {
namespace {

using nlohmann::json;

// Runs the codec functions on known inputs and compares their results with expected values, most
// of them read from vectors.json and some written inline. The JSON is parsed on the first call and
// then shared as a const tree, so tests can run in any order and one that needs a changed value
// must copy it. Binary values stand in the JSON as hex and pass through fromHex() before they are
// compared. Refusals are tested as a false result, so a codec function that threw on bad input
// would fail its test.
const json& vectors() {
  static const json v = [] {
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/account/server/tests/account/vectors.json");
    std::stringstream s;
    s << in.rdbuf();
    // An unopened file leaves the text empty, and parse() throws on empty text, so a wrong source
    // directory fails the test that asks first.
    return json::parse(s.str());
  }();
  return v;
}

// Takes two digits at a time: "4f52" gives 0x4f and 0x52, the bytes "OR". An odd last digit is
// dropped, and stoi throws if a pair does not start with a hex digit.
std::string fromHex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

TEST(AccountCodec, Base64urlVectors) {
  for (const auto& c : vectors()["base64url"]) {
    const auto text = c["text"].get<std::string>();
    const auto bytes = fromHex(c["hex"].get<std::string>());
    EXPECT_EQ(base64urlDecode(text), bytes) << text;
    // A case marked "padded" is checked for decoding only, since the encoder is not expected to
    // give that text back.
    if (!c.contains("padded")) {
      EXPECT_EQ(base64urlEncode(bytes), text);
    }
  }
  for (const auto& c : vectors()["base64urlInvalid"]) EXPECT_FALSE(base64urlDecode(c.get<std::string>())) << c;
}

TEST(AccountCodec, IdentifierVectors) {
  for (const auto& c : vectors()["identifiers"]["valid"])
    EXPECT_TRUE(isIdentifier(c["text"].get<std::string>(), c["prefix"].get<std::string>())) << c;
  for (const auto& c : vectors()["identifiers"]["invalid"])
    EXPECT_FALSE(isIdentifier(c["text"].get<std::string>(), c["prefix"].get<std::string>())) << c["reason"];
  const auto made = makeIdentifier("doc");
  EXPECT_TRUE(isIdentifier(made, "doc")) << made;
  EXPECT_NE(made, makeIdentifier("doc"));
}

TEST(AccountCodec, EnvelopeVectors) {
  const auto& valid = vectors()["envelopes"]["valid"][0]["envelope"];
  // dump() writes the parsed object anew with its keys sorted, so this input need not match the
  // layout in vectors.json. The result carries a number, not just acceptance.
  EXPECT_EQ(checkEnvelope(valid.dump()), 3);
  for (const auto& c : vectors()["envelopes"]["invalid"])
    EXPECT_FALSE(checkEnvelope(c["envelope"].dump())) << c["reason"];
  // Well-formed JSON that is not an object; the next input is an object cut short.
  EXPECT_FALSE(checkEnvelope("[]"));
  EXPECT_FALSE(checkEnvelope("{\"version\":1"));
  // The ciphertext limit is checked before decoding.
  EXPECT_FALSE(checkEnvelope(valid.dump(), EnvelopeLimits{16}));
}

TEST(AccountCodec, JsonDepthIsBoundedOutsideStrings) {
  // nested(3) gives "[[[]]]". The limit itself is still accepted and one level more is refused.
  const auto nested = [](unsigned depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)));
  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)));
  EXPECT_FALSE(parseJson(nested(66000))) << "refused without building the tree";
  // Brackets inside strings, escaped quotes included, are text.
  EXPECT_TRUE(parseJson(R"({"a":"[[[[[[[[[[[[[[[[[[[[\"{{{{{{{{{{{{{{{{{{{{"})"));
  EXPECT_FALSE(parseJson("{\"a\":"));
}

TEST(AccountCodec, EncryptedFileHeaderVectors) {
  for (const auto& c : vectors()["files"])
    EXPECT_EQ(checkEncryptedFileHeader(fromHex(c["hex"].get<std::string>())), c["headerValid"].get<bool>())
        << c["reason"];
}

TEST(AccountCodec, PublicKeyJwk) {
  const auto& jwk = vectors()["session"]["publicKeyJwk"];
  const auto key = ed25519PublicKeyFromJwk(jwk.dump());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 32u);
  for (const char* bad : {R"({"kty":"OKP","crv":"X25519","x":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})",
                          R"({"kty":"EC","crv":"Ed25519","x":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})",
                          R"({"kty":"OKP","crv":"Ed25519","x":"AAAA"})", R"({"kty":"OKP","crv":"Ed25519"})", "[]", "{"}) {
    EXPECT_FALSE(ed25519PublicKeyFromJwk(bad)) << bad;
  }
  // This is a copy, so the shared vectors stay as they are. The same key passed above without "d",
  // which makes the added member the reason for the refusal.
  auto withPrivate = jwk;
  withPrivate["d"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  EXPECT_FALSE(ed25519PublicKeyFromJwk(withPrivate.dump())) << "a private key is never accepted";
}

TEST(AccountCodec, SessionAndRecoveryProofs) {
  const auto& s = vectors()["session"];
  const auto deviceKey = *ed25519PublicKeyFromJwk(s["publicKeyJwk"].dump());
  EXPECT_TRUE(verifyEd25519(deviceKey, s["value"].get<std::string>(), *base64urlDecode(s["signature"].get<std::string>())));

  const auto& r = vectors()["recovery"];
  const auto text = recoveryProofText(r["accountId"].get<std::string>(), r["challengeId"].get<std::string>(),
                                      r["value"].get<std::string>(), r["deviceId"].get<std::string>(),
                                      r["x"].get<std::string>());
  // Comparing the text first tells a change in how the fields are joined apart from a failing
  // signature below.
  EXPECT_EQ(text, r["text"].get<std::string>());
  const auto recoveryKey = *ed25519PublicKeyFromJwk(r["recoveryPublicKeyJwk"].dump());
  EXPECT_TRUE(verifyEd25519(recoveryKey, text, *base64urlDecode(r["signature"].get<std::string>())));
  for (const auto& c : r["refused"])
    EXPECT_FALSE(verifyEd25519(recoveryKey, c["text"].get<std::string>(), *base64urlDecode(c["signature"].get<std::string>())))
        << c["reason"];
  // Ed25519 signatures are 64 bytes; one of 5 bytes must give false, not an exception.
  EXPECT_FALSE(verifyEd25519(recoveryKey, text, "short"));
}

TEST(AccountCodec, Sha256) {
  // The well-known SHA-256 example for "abc". It also fixes that toHex() writes lower-case digits.
  EXPECT_EQ(toHex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace orvane::account
