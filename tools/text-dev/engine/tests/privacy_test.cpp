// Digests, encodings, UUIDs, passwords, contrast and JWT decoding against
// outside references: coreutils' sha*sum and base64, node's
// encodeURIComponent, python3-jwt's tokens, hand-checked WCAG figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"
#include "orvane/common/text_codec.h"
#include "orvane/textdev/codec.h"
#include "orvane/textdev/contrast.h"
#include "orvane/textdev/hash.h"
#include "orvane/textdev/jwt.h"
#include "orvane/textdev/password.h"
#include "orvane/textdev/uuid.h"

namespace fs = std::filesystem;
using namespace orvane::textdev;

namespace {

// Returns only what the command writes to standard output. The exit status is dropped, and a pipe
// that cannot open gives the same empty string as a silent command, so callers must judge success
// from the text.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[65536];
  // fread returns 0 at the end of the stream, which ends the loop. Appending with the count keeps
  // zero bytes that a C string would stop at.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string hex(const std::vector<uint8_t>& bytes) { return orvane::toHex(std::span<const uint8_t>(bytes)); }

// Gives the code of an EngineError, or an empty string when the work completes. An exception of
// another type passes through and fails the test.
std::string errorCode(auto&& work) {
  try {
    work();
  } catch (const orvane::EngineError& e) {
    return e.code();
  }
  return "";
}

// Bytes of every value, line feeds, and more than one block of each digest.
std::vector<std::string> samples() {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The lengths sit on the padding edges. SHA-1 and SHA-256 add one byte and an 8-byte length, so
  // 55 bytes just fill a 64-byte block and 56 need a second. SHA-384 and SHA-512 add a 16-byte
  // length to 128-byte blocks, which puts the same edge at 111 and 112.
  return {"", "abc", "é", std::string(55, 'a'), std::string(56, 'a'), std::string(111, 'b'), std::string(112, 'b'),
          std::string(128, 'c'), all + all + "\n", std::string(100000, 'z') + "fin"};
}

}  // namespace

TEST(Hash, EqualsCoreutilsForEveryAlgorithmAndPieceBoundaries) {
  const fs::path file = fs::temp_directory_path() / "orvane-hash-sample";
  const std::pair<HashAlgorithm, const char*> tools[] = {{HashAlgorithm::sha1, "sha1sum"},
                                                         {HashAlgorithm::sha256, "sha256sum"},
                                                         {HashAlgorithm::sha384, "sha384sum"},
                                                         {HashAlgorithm::sha512, "sha512sum"}};
  for (const std::string& sample : samples()) {
    // The stream is a temporary, closed at the end of this statement, so the tools below read a
    // complete file.
    std::ofstream(file, std::ios::binary).write(sample.data(), static_cast<std::streamsize>(sample.size()));
    for (auto [algorithm, tool] : tools) {
      // The tool prints the digest, then the file name. The digest of an empty message gives the
      // length to keep: 20 bytes for SHA-1, hence 40 hex characters.
      const std::string reference = run(std::string(tool) + " '" + file.string() + "'").substr(0, 2 * digest(algorithm, "").size());
      EXPECT_EQ(hex(digest(algorithm, sample)), reference) << tool << " of " << sample.size() << " bytes";
      // Fed in pieces of 7 bytes, the same digest.
      Digest pieces(algorithm);
      // Since 7 divides neither 64 nor 128, pieces straddle block edges: the tenth covers bytes 63
      // to 69. The empty sample makes no update call, so finish alone must give the digest of
      // nothing.
      for (size_t at = 0; at < sample.size(); at += 7) pieces.update(std::string_view(sample).substr(at, 7));
      EXPECT_EQ(hex(pieces.finish()), reference) << tool << " in pieces";
    }
  }
  fs::remove(file);
}

TEST(Hash, HmacEqualsRfc4231) {
  // RFC 4231 test case 2 and test case 6 (a key longer than the block).
  EXPECT_EQ(hex(hmac(HashAlgorithm::sha256, "Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hex(hmac(HashAlgorithm::sha512, "Jefe", "what do ya want for nothing?")),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
  // The key's 131 bytes exceed SHA-384's 128-byte block, so HMAC must hash the key before using
  // it.
  EXPECT_EQ(hex(hmac(HashAlgorithm::sha384, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952");
  EXPECT_EQ(hashAlgorithmFromName("sha-384"), HashAlgorithm::sha384);
  EXPECT_EQ(hashAlgorithmFromName("MD5"), std::nullopt);
}

TEST(Codec, Base64EqualsCoreutilsBothWays) {
  const fs::path file = fs::temp_directory_path() / "orvane-base64-sample";
  for (const std::string& sample : samples()) {
    std::ofstream(file, std::ios::binary).write(sample.data(), static_cast<std::streamsize>(sample.size()));
    // The wrapped form also ends with a line feed, so decoding has to pass over line feeds. For
    // the empty sample it must return an empty string, not an absent value.
    std::string wrapped = run("base64 '" + file.string() + "'");  // lines of 76
    std::string unwrapped = run("base64 -w0 '" + file.string() + "'");
    EXPECT_EQ(base64Encode(sample), unwrapped);
    EXPECT_EQ(base64Decode(wrapped), sample) << sample.size();
  }
  fs::remove(file);
  EXPECT_EQ(base64Encode("é"), "w6k=");
  // What coreutils refuses is refused: a missing pad, a stray character, data after the pad.
  for (const char* bad : {"w6k", "w6k=x", "w6 k=", "w6k=w6k=", "====", "a"}) {
    // The echo turns the decoder's exit status into output, the only thing run returns. printf
    // '%s' adds no line feed to the text under test.
    const bool coreutils = run(std::string("printf '%s' '") + bad + "' | base64 -d >/dev/null 2>&1 && echo ok") == "ok\n";
    EXPECT_EQ(base64Decode(bad).has_value(), coreutils) << bad;
  }
  // Ten characters without padding, not a multiple of four, still decode to seven bytes.
  EXPECT_EQ(base64UrlDecode("eyJhIjoxfQ"), "{\"a\":1}");
}

TEST(Codec, PercentEncodingEqualsNode) {
  // The second text holds the reserved characters that encodeURI keeps and encodeURIComponent
  // escapes. The third mixes marks both leave alone, a bare percent sign, and an emoji that
  // JavaScript stores as surrogate pairs.
  const std::string samples[] = {"https://exemple.fr/chemin?q=café & thé#ancre", "a+b=c;d,e/f?g:h@i&j$k#l",
                                 "-_.!~*'() 100 % 東京 👍🏽", "\x7f\x01 tab\t"};
  nlohmann::json texts = nlohmann::json::array();
  for (const std::string& s : samples) texts.push_back(s);
  const fs::path script = fs::temp_directory_path() / "orvane-uri.mjs";
  // The JSON array is also a valid JavaScript literal, so node receives the same texts.
  // JSON.stringify escapes control characters, which keeps each answer on one line for getline.
  std::ofstream(script) << "const texts = " << texts.dump() << ";\n"
                        << "for (const t of texts) console.log(JSON.stringify([encodeURI(t), encodeURIComponent(t)]));\n";
  std::istringstream lines(run("node '" + script.string() + "'"));
  for (const std::string& sample : samples) {
    std::string line;
    // Stops here if node printed too little, before an empty line reaches the JSON parser.
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json expected = nlohmann::json::parse(line);
    EXPECT_EQ(percentEncode(sample, UrlPart::wholeAddress), expected[0].get<std::string>());
    EXPECT_EQ(percentEncode(sample, UrlPart::componentValue), expected[1].get<std::string>());
    EXPECT_EQ(percentDecodeComponent(expected[1].get<std::string>()), sample);
  }
  fs::remove(script);
  // decodeURIComponent's URIError cases: a malformed escape, bytes that are not UTF-8.
  for (const char* bad : {"%", "%4", "%zz", "%C3", "%C3%28", "%ED%A0%80"}) EXPECT_EQ(percentDecodeComponent(bad), std::nullopt) << bad;
}

TEST(Uuid, VersionFourFromTheGivenBytes) {
  std::vector<uint8_t> random(33);
  // The cast keeps the low eight bits, so the values run from F0 to FF, then restart at 00 for the
  // second UUID.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(0xF0 + i);
  const std::vector<std::string> uuids = uuidsFromRandom(random);
  ASSERT_EQ(uuids.size(), 2u);  // the 33rd byte is left over
  // Only two bytes differ from the input. The seventh, F6, becomes 46 to carry version 4; the
  // ninth, F8, becomes B8 because its top two bits are set to 10.
  EXPECT_EQ(uuids[0], "f0f1f2f3-f4f5-46f7-b8f9-fafbfcfdfeff");
  std::vector<uint8_t> zeros(16, 0);
  EXPECT_EQ(uuidsFromRandom(zeros)[0], "00000000-0000-4000-8000-000000000000");
}

TEST(Password, UnbiasedDrawFromThePoolAndItsEntropy) {
  // The pool of the four classes holds 70 characters; 2^32 mod 70 = 46, so a
  // word ≥ 4294967250 is skipped rather than folded onto the first 46.
  const PasswordClasses all;
  EXPECT_EQ(passwordPool(all).size(), 70u);
  // Each draw reads four bytes, most significant first.
  std::vector<uint8_t> random = {0xFF, 0xFF, 0xFF, 0xD2,  // 4294967250: skipped
                                 0xFF, 0xFF, 0xFF, 0xD1,  // 4294967249 = 70 × 61356674 + 69 → "?"
                                 0x00, 0x00, 0x00, 0x1D};  // 29 → "f"
  // Six more words, 0 to 5, bring the total to nine. One is skipped, leaving exactly eight usable
  // draws.
  for (int i = 0; i < 6; ++i) random.insert(random.end(), {0, 0, 0, static_cast<uint8_t>(i)});
  EXPECT_EQ(generatePassword(all, 8, random), "?fABCDEF");
  // A ninth character would need one more usable word; the shortage is an error, not a shorter
  // password.
  EXPECT_EQ(errorCode([&] { generatePassword(all, 9, random); }), "passwordRandomShort");
  EXPECT_EQ(errorCode([&] { generatePassword(PasswordClasses{false, false, false, false}, 8, random); }), "passwordNoClass");
  // 20 × log2(70) is about 122.6, so the result is rounded to the nearest bit, not cut down to
  // 122.
  EXPECT_EQ(passwordEntropyBits(20, 70), 123);
  EXPECT_EQ(passwordEntropyBits(8, 8), 24);
  EXPECT_EQ(passwordRating(24), "faible");
  EXPECT_EQ(passwordRating(75), "solide");
  EXPECT_EQ(passwordRating(123), "excellent");
}

TEST(Contrast, DefaultColoursAndTheirCorrections) {
  const nlohmann::json result = nlohmann::json::parse(contrastJson(R"({"text":[91,141,239],"background":[255,255,255]})"));
  EXPECT_EQ(result["ratioText"], "3.23");
  std::vector<bool> passes;
  for (const auto& verdict : result["verdicts"]) passes.push_back(verdict["pass"].get<bool>());
  // A ratio of 3.23 clears the 3:1 limit for large text and interface parts, but neither 4.5:1 nor
  // 7:1. The comparison also fixes the order of the verdicts.
  EXPECT_EQ(passes, (std::vector<bool>{false, true, false, true}));  // AA normal, AA large, AAA, interface
  // Each correction changes one colour and keeps the other: the new text is measured on white, the
  // new background against the original text. Both must reach 4.5:1.
  EXPECT_EQ(result["corrections"]["text"]["hex"], "#3170eb");
  EXPECT_EQ(result["corrections"]["text"]["ratioText"], "4.52");
  EXPECT_EQ(result["corrections"]["background"]["hex"], "#292929");
  EXPECT_EQ(result["corrections"]["background"]["ratioText"], "4.50");
  EXPECT_EQ(nlohmann::json::parse(contrastJson(R"({"text":[0,0,0],"background":[255,255,255]})"))["ratioText"], "21.00");
  EXPECT_FALSE(nlohmann::json::parse(contrastJson(R"({"text":[0,0,0],"background":[255,255,255]})")).contains("corrections"));
}

TEST(Jwt, DecodesAndChecksPython3JwtTokens) {
  // Each line pairs a genuine token with an altered one, made of the same header and signature
  // around the other token's payload.
  const std::string script =
      "import jwt\n"
      "for alg in ('HS256', 'HS384', 'HS512'):\n"
      "    token = jwt.encode({'sub': 'é42', 'exp': 1700000000, 'roles': ['a', 'b']}, 'secret-clé', algorithm=alg)\n"
      "    other = jwt.encode({'sub': 'é43', 'exp': 1700000000, 'roles': ['a', 'b']}, 'secret-clé', algorithm=alg)\n"
      "    header, _, signature = token.split('.')\n"
      "    print(token, header + '.' + other.split('.')[1] + '.' + signature)\n";
  const fs::path file = fs::temp_directory_path() / "orvane-jwt.py";
  std::ofstream(file) << script;
  std::istringstream tokens(run("/usr/bin/python3 '" + file.string() + "'"));
  // The script can go already, since run returns only after python has ended.
  fs::remove(file);
  int checked = 0;
  for (std::string token, altered; tokens >> token >> altered; ++checked) {
    // The prefix, its two spaces and the final line feed must all be stripped before the token is
    // split.
    const DecodedJwt decoded = decodeJwt("Bearer  " + token + "\n");
    EXPECT_EQ(decoded.payload["sub"], "é42");
    // The exp claim lies in the past, yet the verdict is valid: it speaks of the signature alone.
    EXPECT_EQ(verifyJwtHmac(decoded, "secret-clé"), JwtVerdict::valid) << decoded.alg;
    EXPECT_EQ(verifyJwtHmac(decoded, "secret-cle"), JwtVerdict::invalid);
    // The payload changed (é42 → é43), the signature kept.
    EXPECT_EQ(decodeJwt(altered).payload["sub"], "é43");
    EXPECT_EQ(verifyJwtHmac(decodeJwt(altered), "secret-clé"), JwtVerdict::invalid);
  }
  // Without python3-jwt there is no output and the loop body never runs; this count makes that a
  // failure.
  EXPECT_EQ(checked, 3);
}

TEST(Jwt, ShapesAlgorithmsAndRefusals) {
  // {"alg":"hs256","typ":"JWT"} . {"b":1,"a":[1,2]} . signature of "x"
  const std::string lowerAlg = "eyJhbGciOiJoczI1NiIsInR5cCI6IkpXVCJ9.eyJiIjoxLCJhIjpbMSwyXX0.eA";
  const nlohmann::json view = nlohmann::json::parse(jwtDecodeJson(lowerAlg));
  EXPECT_EQ(view["algUpper"], "HS256");
  // A lower-case name is flagged as not strict, yet still resolves to its HMAC digest.
  EXPECT_EQ(view["algStrict"], false);
  EXPECT_EQ(view["hmac"], "SHA-256");
  EXPECT_EQ(view["payload"], "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2\n  ]\n}");  // key order as written
  // Claims follow the written order too, so index 1 is "a". Its array is shown compact here,
  // unlike the indented payload.
  EXPECT_EQ(view["claims"][1]["text"], "[1,2]");
  // "eA" decodes to the single byte 0x78, the letter x, and the signature is shown in hex.
  EXPECT_EQ(view["signature"], "78");
  // RS256 is decoded, its check left to a public key.
  const DecodedJwt rs = decodeJwt("eyJhbGciOiJSUzI1NiJ9.e30.c2ln");
  EXPECT_EQ(verifyJwtHmac(rs, "x"), JwtVerdict::publicKey);
  // The trailing dot leaves an empty third part, so the token still counts as three.
  EXPECT_EQ(verifyJwtHmac(decodeJwt("eyJhbGciOiJub25lIn0.e30."), "x"), JwtVerdict::unsigned_);
  // The number of parts is judged first: "a" alone is not decodable either, but the code reported
  // is jwtParts.
  EXPECT_EQ(errorCode([] { decodeJwt("a.b.c.d"); }), "jwtParts");
  EXPECT_EQ(errorCode([] { decodeJwt("a.b"); }), "jwtParts");
  EXPECT_EQ(errorCode([] { decodeJwt("eyJhIjox.e30.x"); }), "jwtUnreadable");  // header cut: not JSON
  EXPECT_EQ(errorCode([] { decodeJwt("WzFd.e30.x"); }), "jwtUnreadable");      // [1]: JSON, not an object
}
