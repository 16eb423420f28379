// The account API's authentication and routing rules, called directly with a
// clock the test moves (SQLite underneath; the HTTP side is in api.test.mjs).
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "orvane/account/api.h"
#include "orvane/account/codec.h"
#include "test_databases.h"

namespace orvane::account {
namespace {

using nlohmann::json;
using server::Request;
using server::Response;

// A fresh Ed25519 key pair for each object, made with libsodium, so sodium_init has to run first;
// the fixture's SetUp does that. Tests hold several of these to sign with the right key or a wrong
// one.
struct Keys {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  Keys() { crypto_sign_keypair(pk, sk); }
  // The public key in JWK form, as the API takes it. The secret key stays in the object and is
  // used by sign alone.
  json jwk() const { return {{"kty", "OKP"}, {"crv", "Ed25519"}, {"x", x()}, {"ext", true}}; }
  std::string x() const { return base64urlEncode(std::string(reinterpret_cast<const char*>(pk), sizeof pk)); }
  // Signs the text inside a JSON string. Signing its dump would include the quotation marks and
  // the proof would fail.
  std::string sign(const json& text) const { return sign(text.get<std::string>()); }
  std::string sign(const std::string& text) const {
    unsigned char sig[crypto_sign_BYTES];
    // The length argument may be null because a detached Ed25519 signature has the fixed size
    // crypto_sign_BYTES.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), sk);
    return base64urlEncode(std::string(reinterpret_cast<const char*>(sig), sizeof sig));
  }
};

// Builds a store and an API for each test and calls the API directly, without a socket. Tests move
// time by adding to clock_; it stands still otherwise, so expiry and rate limits can be checked to
// the millisecond.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when the library is already initialised, as it is from the second test
    // on, so anything from 0 up is a success.
    ASSERT_GE(sodium_init(), 0);
    db_ = testing::freshDatabase("sqlite");
    // The lambda reads clock_ at each call, so a change made in a test takes effect at once.
    store_ = std::make_unique<AccountStore>(*db_, [this] { return clock_; });
    store_->migrate();
    ApiOptions options;
    options.allowedOrigins = {"https://app.example"};
    // The tests send many sign-in calls from one address while the clock stands still, so they
    // fall into one minute. The high limit keeps 429 out of their results.
    options.authRatePerMinute = 1000;
    api_ = std::make_unique<AccountApi>(*store_, options);
  }
  // Sends one request through the API from a fixed address. With a null body, rawBody is sent as
  // it is, which is how a test can send broken JSON; with an empty token there is no Authorization
  // header.
  Response call(const std::string& method, const std::string& target, const json& body = nullptr,
                const std::string& token = "", std::string rawBody = "") {
    Request r{method, target, {}, body.is_null() ? std::move(rawBody) : body.dump(), "127.0.0.1"};
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    return api_->handle(r);
  }
  static json parsed(const Response& r) { return json::parse(r.body); }

  struct Account {
    std::string accountId, deviceId, token;
    Keys device, recovery;
  };
  // Registers a device with new device and recovery keys and opens its first session. The
  // registration answer already carries a challenge, so no separate challenge call is needed.
  Account registerAccount(const std::string& deviceId) {
    Account a;
    a.deviceId = deviceId;
    const auto reg = call("POST", "/api/v1/auth/register",
                          {{"publicKeyJwk", a.device.jwk()}, {"recoveryPublicKeyJwk", a.recovery.jwk()},
                           {"deviceId", deviceId}, {"displayName", "Atelier"}});
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_EQ(reg.status, 200) << reg.body;
    const auto j = parsed(reg);
    a.accountId = j["accountId"].get<std::string>();
    a.token = openSession(deviceId, j["challengeId"], j["value"], a.device);
    return a;
  }
  // Answers a challenge with a signature of its value and returns the token, or an empty string
  // after a failure, so a test can stop on an empty token.
  std::string openSession(const std::string& deviceId, const json& challengeId, const json& value, const Keys& keys) {
    const auto s = call("POST", "/api/v1/auth/session",
                        {{"deviceId", deviceId}, {"challengeId", challengeId}, {"signature", keys.sign(value)}});
    EXPECT_EQ(s.status, 200) << s.body;
    return s.status == 200 ? parsed(s)["token"].get<std::string>() : "";
  }
  json challenge(const std::string& deviceId) {
    const auto c = call("POST", "/api/v1/auth/challenge", {{"deviceId", deviceId}});
    EXPECT_EQ(c.status, 200);
    return parsed(c);
  }

  // Milliseconds since the Unix epoch, the same unit the server's own clock gives the store.
  std::int64_t clock_ = 1'700'000'000'000;
  // Declared in the order of use: the API goes first on destruction, then the store, then the
  // database beneath them.
  std::unique_ptr<Database> db_;
  std::unique_ptr<AccountStore> store_;
  std::unique_ptr<AccountApi> api_;
};

// A challenge opens one session, for the device it was made for, with that device's key, and for a
// limited time. Each part below breaks one of these conditions.
TEST_F(ApiTest, SessionProofsWrongReplayedExpiredOrForeign) {
  const auto a = registerAccount("dev_AAAAAAAAAAAAAAAA");
  ASSERT_FALSE(a.token.empty());
  // 43 characters is what 32 bytes take in base64url without padding: 256 bits at 6 per character,
  // rounded up.
  EXPECT_EQ(a.token.size(), 43u);
  const auto b = registerAccount("dev_BBBBBBBBBBBBBBBB");

  auto c = challenge(a.deviceId);
  // Kept in a variable so that the very same proof can be sent twice: the first opens a session,
  // the second is refused because the challenge has been used.
  const json good{{"deviceId", a.deviceId}, {"challengeId", c["challengeId"]}, {"signature", a.device.sign(c["value"])}};
  EXPECT_EQ(call("POST", "/api/v1/auth/session", good).status, 200);
  EXPECT_EQ(call("POST", "/api/v1/auth/session", good).status, 401) << "replayed";

  struct Case {
    const char* what;
    // Builds the session request from a challenge just issued for device a, with one thing wrong.
    std::function<json(const json& challenge)> body;
  } cases[] = {
      {"signed by another device's key",
       [&](const json& ch) { return json{{"deviceId", a.deviceId}, {"challengeId", ch["challengeId"]}, {"signature", b.device.sign(ch["value"])}}; }},
      {"signed by the recovery key",
       [&](const json& ch) { return json{{"deviceId", a.deviceId}, {"challengeId", ch["challengeId"]}, {"signature", a.recovery.sign(ch["value"])}}; }},
      {"another value signed",
       [&](const json& ch) { return json{{"deviceId", a.deviceId}, {"challengeId", ch["challengeId"]}, {"signature", a.device.sign(std::string(ch["value"].get<std::string>() + "x"))}}; }},
      {"a challenge made for another device",
       [&](const json& ch) { return json{{"deviceId", b.deviceId}, {"challengeId", ch["challengeId"]}, {"signature", b.device.sign(ch["value"])}}; }},
      {"an unknown challenge",
       [&](const json& ch) { return json{{"deviceId", a.deviceId}, {"challengeId", "chl_AAAAAAAAAAAAAAAA"}, {"signature", a.device.sign(ch["value"])}}; }},
  };
  for (const auto& k : cases) {
    // A new challenge for each case, since the previous one may be used up. The last case names a
    // made-up challenge, so the one issued here stays unused and the right signature still gets
    // 200 afterwards.
    c = challenge(a.deviceId);
    const auto r = call("POST", "/api/v1/auth/session", k.body(c));
    EXPECT_EQ(r.status, 401) << k.what;
    // A refused try uses the challenge up: the right signature afterwards fails too.
    EXPECT_EQ(call("POST", "/api/v1/auth/session",
                   {{"deviceId", a.deviceId}, {"challengeId", c["challengeId"]}, {"signature", a.device.sign(c["value"])}})
                  .status,
              std::string(k.what) == "an unknown challenge" ? 200 : 401)
        << k.what;
  }

  c = challenge(a.deviceId);
  // 120,000 ms is two minutes. The proof is otherwise right, so the 401 shows that a challenge of
  // exactly this age no longer counts.
  clock_ += 120'000;
  EXPECT_EQ(call("POST", "/api/v1/auth/session",
                 {{"deviceId", a.deviceId}, {"challengeId", c["challengeId"]}, {"signature", a.device.sign(c["value"])}})
                .status,
            401)
      << "expired challenge";

  // An unknown device gets a challenge like any other, and no session.
  c = challenge("dev_ZZZZZZZZZZZZZZZZ");
  EXPECT_EQ(call("POST", "/api/v1/auth/session",
                 {{"deviceId", "dev_ZZZZZZZZZZZZZZZZ"}, {"challengeId", c["challengeId"]}, {"signature", a.device.sign(c["value"])}})
                .status,
            401);
}

// Registering a known device id again must not replace its keys, or whoever knows the id could
// take over the account.
TEST_F(ApiTest, RegistrationNeverRebindsADevice) {
  const auto a = registerAccount("dev_AAAAAAAAAAAAAAAA");
  Keys attacker, attackerRecovery;
  const auto again = call("POST", "/api/v1/auth/register",
                          {{"publicKeyJwk", attacker.jwk()}, {"recoveryPublicKeyJwk", attackerRecovery.jwk()},
                           {"deviceId", a.deviceId}, {"displayName", ""}});
  EXPECT_EQ(again.status, 409);
  // The 409 alone would not prove that nothing was stored, so the second key also tries to sign in
  // and has to fail.
  const auto c = challenge(a.deviceId);
  EXPECT_EQ(call("POST", "/api/v1/auth/session",
                 {{"deviceId", a.deviceId}, {"challengeId", c["challengeId"]}, {"signature", attacker.sign(c["value"])}})
                .status,
            401);
  // Four bodies refused with 400: the same key for device and recovery, a malformed device id, a
  // key that is not a JWK object, and a display name that is not a string.
  for (const json& bad : {json{{"publicKeyJwk", attacker.jwk()}, {"recoveryPublicKeyJwk", attacker.jwk()}, {"deviceId", "dev_CCCCCCCCCCCCCCCC"}},
                          json{{"publicKeyJwk", attacker.jwk()}, {"recoveryPublicKeyJwk", attackerRecovery.jwk()}, {"deviceId", "dev_short"}},
                          json{{"publicKeyJwk", "x"}, {"recoveryPublicKeyJwk", attackerRecovery.jwk()}, {"deviceId", "dev_CCCCCCCCCCCCCCCC"}},
                          json{{"publicKeyJwk", attacker.jwk()}, {"recoveryPublicKeyJwk", attackerRecovery.jwk()}, {"deviceId", "dev_CCCCCCCCCCCCCCCC"}, {"displayName", 3}}})
    EXPECT_EQ(call("POST", "/api/v1/auth/register", bad).status, 400) << bad.dump();
  // The null body makes call send the broken text unchanged, so this reaches the API's JSON
  // parsing.
  EXPECT_EQ(call("POST", "/api/v1/auth/register", nullptr, "", "{not json").status, 400);
}

// The recovery key may add a new device to the account. Its signature covers account, challenge,
// challenge value, device id and new public key, so changing one of them in the request has to
// break the proof.
TEST_F(ApiTest, RecoveryProof) {
  const auto a = registerAccount("dev_AAAAAAAAAAAAAAAA");
  Keys fresh;
  const std::string newDevice = "dev_NNNNNNNNNNNNNNNN";
  // Fetches a new recovery challenge for each attempt and passes it to body, so a refused attempt
  // cannot be the reason for the next refusal.
  const auto recover = [&](const std::function<json(const json&)>& body) {
    const auto c = call("POST", "/api/v1/auth/recovery/challenge", {{"accountId", a.accountId}});
    EXPECT_EQ(c.status, 200);
    return call("POST", "/api/v1/auth/recover", body(parsed(c)));
  };
  // The exact text to sign, made by the library's own recoveryProofText; x is the new device key's
  // public part.
  const auto proof = [&](const json& c, const std::string& device, const std::string& x) {
    return recoveryProofText(a.accountId, c["challengeId"].get<std::string>(), c["value"].get<std::string>(), device, x);
  };
  // Takes the signature apart from the device and key it is sent with, so a test can sign one set
  // of values and send another.
  const auto body = [&](const json& c, const std::string& signature, const std::string& device, const json& jwk) {
    return json{{"accountId", a.accountId}, {"challengeId", c["challengeId"]}, {"signature", signature},
                {"deviceId", device}, {"publicKeyJwk", jwk}};
  };
  Keys other;
  // Each field of the proof altered after signing, or the wrong signer.
  EXPECT_EQ(recover([&](const json& c) { return body(c, a.device.sign(proof(c, newDevice, fresh.x())), newDevice, fresh.jwk()); }).status, 401);
  // Signed for newDevice but sent with another device id.
  EXPECT_EQ(recover([&](const json& c) { return body(c, a.recovery.sign(proof(c, newDevice, fresh.x())), "dev_OOOOOOOOOOOOOOOO", fresh.jwk()); }).status, 401);
  // Signed over the fresh key but sent with a different public key.
  EXPECT_EQ(recover([&](const json& c) { return body(c, a.recovery.sign(proof(c, newDevice, fresh.x())), newDevice, other.jwk()); }).status, 401);
  EXPECT_EQ(recover([&](const json& c) {
              // Signed over the word "other" in place of the challenge's value, while the request
              // itself names the right challenge.
              auto j = body(c, a.recovery.sign(recoveryProofText(a.accountId, c["challengeId"].get<std::string>(), "other", newDevice, fresh.x())), newDevice, fresh.jwk());
              return j;
            }).status,
            401);
  // The recovery proof cannot take over a registered device.
  EXPECT_EQ(recover([&](const json& c) { return body(c, a.recovery.sign(proof(c, a.deviceId, fresh.x())), a.deviceId, fresh.jwk()); }).status, 409);

  const auto ok = recover([&](const json& c) { return body(c, a.recovery.sign(proof(c, newDevice, fresh.x())), newDevice, fresh.jwk()); });
  // Fatal on failure, because the lines below read fields from this body.
  ASSERT_EQ(ok.status, 200) << ok.body;
  const auto j = parsed(ok);
  EXPECT_EQ(j["accountId"], a.accountId);
  EXPECT_EQ(j["deviceId"], newDevice);
  // The first session of the recovered device is signed with its new key.
  const auto s = call("POST", "/api/v1/auth/session",
                      {{"deviceId", newDevice}, {"challengeId", j["challengeId"]}, {"signature", a.recovery.sign(j["value"])}});
  EXPECT_EQ(s.status, 401);
  // The refused try has used up the challenge that came with the recovery answer, so a new one is
  // needed.
  const auto next = challenge(newDevice);
  const auto token = openSession(newDevice, next["challengeId"], next["value"], fresh);
  // A call that needs a session shows that the recovered device's token really works.
  EXPECT_EQ(call("GET", "/api/v1/documents", nullptr, token).status, 200);
}

// Runs the same bad tokens against the listed session routes, so a route added without the session
// check shows up once it is listed here.
TEST_F(ApiTest, TokensForgedOrExpiredOnEveryRoute) {
  const auto a = registerAccount("dev_AAAAAAAAAAAAAAAA");
  const std::vector<std::pair<std::string, std::string>> routes{
      {"GET", "/api/v1/issuer-profile"}, {"PUT", "/api/v1/issuer-profile"}, {"GET", "/api/v1/contacts"},
      {"POST", "/api/v1/contacts"}, {"GET", "/api/v1/documents"}, {"POST", "/api/v1/documents"},
      {"PUT", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA"}, {"PUT", "/api/v1/files/doc_AAAAAAAAAAAAAAAA"},
      {"GET", "/api/v1/files/doc_AAAAAAAAAAAAAAAA"}, {"GET", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/versions"},
      {"GET", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/versions/1/file"},
      {"POST", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/versions/1/restore"},
      {"DELETE", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/trash"}, {"POST", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/trash"},
      {"GET", "/api/v1/trash?spaceId=spc_AAAAAAAAAAAAAAAA"}, {"GET", "/api/v1/spaces/spc_AAAAAAAAAAAAAAAA/export"}};
  // 32 random bytes in the encoding of a real token: right in form, but not issued by this API.
  const std::string forged = base64urlEncode(randomBytes(32));
  for (const auto& [method, target] : routes) {
    // No token, a made-up one, a real one with a character added, and a real one without its first
    // character.
    for (const std::string& token : {std::string(), forged, a.token + "A", a.token.substr(1)}) {
      const auto r = call(method, target, nullptr, token);
      // Prints the token's length, which is enough to tell which of the variants failed.
      EXPECT_EQ(r.status, 401) << method << ' ' << target << " token " << token.size();
    }
  }
  EXPECT_EQ(call("GET", "/api/v1/documents", nullptr, a.token).status, 200);
  // 12 * 3600 * 1000 = 43,200,000 ms, the default lifetime, which the fixture leaves unchanged.
  // One millisecond before it the token still works.
  clock_ += 12 * 3600 * 1000 - 1;
  EXPECT_EQ(call("GET", "/api/v1/documents", nullptr, a.token).status, 200);
  // The token was used a millisecond earlier and is refused now, so using a session does not
  // extend it.
  clock_ += 1;
  for (const auto& [method, target] : routes) EXPECT_EQ(call(method, target, nullptr, a.token).status, 401) << target;
}

// Malformed identifiers get the same 404 and code as unknown ones, wherever they stand in the
// address. The valid token matters: without it the answer would be 401 and the identifier would
// not be reached.
TEST_F(ApiTest, HostileIdentifiersAreUnknown) {
  const auto a = registerAccount("dev_AAAAAAAAAAAAAAAA");
  // Escaped slashes, a zero byte, quotes, incomplete or invalid escapes, and parent-folder
  // segments.
  for (const std::string id : {"..%2F..%2Fetc%2Fpasswd", "doc_AAAAAAAAAAAAAAA%00", "doc_AAAAAAAAAAAAAAA%22",
                               "doc_AAAAAAAAAAAAAAA'", "%", "%zz", "doc_AAAAAAAAAAAAAAAA%2F..", ".."}) {
    // Puts each identifier in the place of a file, document, space, query value and revision
    // number.
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/v1/files/" + id}, {"GET", "/api/v1/documents/" + id + "/versions"},
             {"DELETE", "/api/v1/documents/" + id + "/trash"}, {"GET", "/api/v1/spaces/" + id + "/export"},
             {"GET", "/api/v1/trash?spaceId=" + id}, {"GET", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/versions/" + id + "/file"}}) {
      const auto r = call(method, target, nullptr, a.token);
      EXPECT_EQ(r.status, 404) << method << ' ' << target;
      EXPECT_EQ(parsed(r)["code"], "not_found");
    }
  }
}

// What decides the status before any handler's own rules: the session before
// the path, a malformed identifier or revision in the path before the method,
// the method before a space identifier.
TEST_F(ApiTest, UnknownPathsAndWrongMethods) {
  const auto a = registerAccount("dev_AAAAAAAAAAAAAAAA");
  const std::string doc = "/api/v1/documents/doc_AAAAAAAAAAAAAAAA";
  // session says whether a valid token is sent. Pairs of rows show the order: POST to files/x is
  // 404 but 405 with a well-formed id, while spaces/x/export is 405 for POST and 404 for GET.
  const struct {
    const char* method;
    std::string target;
    bool session;
    int status;
  } cases[] = {
      {"GET", "/api/v1/health", false, 200},          {"HEAD", "/api/v1/health", false, 200},
      {"POST", "/api/v1/health", false, 405},         {"GET", "/api/v1/health/x", false, 401},
      {"GET", "/api/v1/auth/register", false, 405},   {"GET", "/api/v1/auth/nope", false, 405},
      {"POST", "/api/v1/auth/nope", false, 404},      {"GET", "/api/v1/auth", false, 405},
      {"POST", "/api/v1/auth", false, 404},           {"POST", "/api/v1/auth/recovery", false, 404},
      {"GET", "/api/v1/nope", false, 401},            {"GET", "/api/v1/nope", true, 404},
      {"GET", "/api/v1", true, 404},                  {"DELETE", "/api/v1/issuer-profile", true, 405},
      {"PATCH", "/api/v1/contacts", true, 405},       {"DELETE", "/api/v1/documents", true, 405},
      {"GET", "/api/v1/documents/x", true, 404},      {"GET", doc, true, 405},
      {"POST", "/api/v1/files/x", true, 404},         {"POST", "/api/v1/files/doc_AAAAAAAAAAAAAAAA", true, 405},
      {"POST", doc + "/versions", true, 405},         {"GET", doc + "/versions/0/file", true, 404},
      {"POST", doc + "/versions/1/file", true, 405},  {"GET", doc + "/versions/1/restore", true, 405},
      {"GET", doc + "/versions/1/other", true, 404},  {"GET", doc + "/trash", true, 405},
      {"GET", doc + "/other", true, 404},             {"POST", "/api/v1/trash", true, 405},
      {"POST", "/api/v1/spaces/x/export", true, 405}, {"GET", "/api/v1/spaces/x/export", true, 404},
      {"GET", "/api/v1/documents/doc_AAAAAAAAAAAAAAAA/versions/1/file/x", true, 404},
      {"GET", "/api/v1/issuer-profile", true, 200},
  };
  for (const auto& c : cases) {
    // No body is sent, so the status comes from path, method and session rather than from a
    // handler's reading of the content.
    const auto r = call(c.method, c.target, nullptr, c.session ? a.token : "");
    EXPECT_EQ(r.status, c.status) << c.method << ' ' << c.target;
  }
}

TEST_F(ApiTest, HeadersCorsAndRates) {
  // Built by hand because call sets no Origin header.
  Request preflight{"OPTIONS", "/api/v1/documents", {{"Origin", "https://app.example"}}, "", "127.0.0.1"};
  auto r = api_->handle(preflight);
  EXPECT_EQ(r.status, 204);
  // Compares names exactly as the API spells them and returns an empty string for a missing
  // header, which the refused origin below relies on.
  const auto header = [](const Response& res, const std::string& name) {
    for (const auto& [k, v] : res.headers)
      if (k == name) return v;
    return std::string();
  };
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "https://app.example");
  EXPECT_NE(header(r, "Access-Control-Allow-Headers").find("x-orvane-base-file-revision"), std::string::npos);
  preflight.headers = {{"Origin", "https://evil.example"}};
  r = api_->handle(preflight);
  EXPECT_EQ(r.status, 403);
  // The refused origin must not be echoed, since that header is what makes a browser allow the
  // call.
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "");

  Request health{"GET", "/api/v1/health", {{"Origin", "https://app.example"}}, "", "127.0.0.1"};
  r = api_->handle(health);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(header(r, "Cache-Control"), "no-store");
  EXPECT_EQ(header(r, "Access-Control-Expose-Headers"), "Content-Disposition");

  ApiOptions strict;
  strict.authRatePerMinute = 3;
  // A second API on the same store with a limit of 3. It shares the fixture's clock through the
  // store, so moving clock_ also moves its rate window.
  AccountApi limited(*store_, strict);
  // Calls limited directly, because call goes to api_ and has a fixed client address.
  const auto challengeFrom = [&](const std::string& address) {
    return limited.handle(Request{"POST", "/api/v1/auth/challenge", {}, R"({"deviceId":"dev_AAAAAAAAAAAAAAAA"})", address}).status;
  };
  // Three calls use up the limit and the fourth gets 429, while another address still has its own
  // count.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(challengeFrom("10.0.0.1"), 200);
  EXPECT_EQ(challengeFrom("10.0.0.1"), 429);
  EXPECT_EQ(challengeFrom("10.0.0.2"), 200) << "per address";
  // 60,000 ms is one minute, after which the first address may call again.
  clock_ += 60'000;
  EXPECT_EQ(challengeFrom("10.0.0.1"), 200) << "a new minute";
}

}  // namespace
}  // namespace orvane::account
