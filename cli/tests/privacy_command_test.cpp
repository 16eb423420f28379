// orvane-cli qr, jwt, dossier and hash: what they write, read back by outside
// tools (zbarimg, unzip, sha256sum, python3-jwt's tokens), and their refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "run_cli.h"

namespace fs = std::filesystem;
using orvane::cli::testing::runCli;

namespace {

// Returns standard output alone, byte for byte, and drops the exit status. If the pipe cannot be
// opened the result is empty, so a missing tool shows up as a failed comparison.
std::string shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Tied to the process id: one instance at a time per process, since the destructor removes the
// whole directory.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("orvane-cli-privacy-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  // Only builds the path; the file need not exist, which is how output names and the absent file
  // are obtained.
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return path(name);
  }
};

}  // namespace

TEST(PrivacyCli, QrWritesPngAndSvgThatReadBack) {
  Scratch s;
  auto png = runCli({"qr", "Ça marche 👍", "-o", s.path("a.png"), "--level", "H"});
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(png.out.rfind("version 1,", 0), std::string::npos);  // 15 UTF-8 bytes at H need version 2
  EXPECT_EQ(shell("zbarimg -q --raw -Sbinary '" + s.path("a.png") + "' 2>/dev/null"), "Ça marche 👍");
  // The final newline of the key file is not part of the key. The ; and : inside the key have to
  // come back escaped with a backslash, as ; separates the fields of a Wi-Fi code.
  const std::string key = s.write("key", "p;ss:1\n");
  auto svg = runCli({"qr", "--wifi", "Café", "--key-file", key, "-o", s.path("w.svg")});
  ASSERT_EQ(svg.status, 0) << svg.err;
  // The SVG is rendered to PNG first so that zbarimg reads pixels.
  shell("rsvg-convert -o '" + s.path("w.png") + "' '" + s.path("w.svg") + "'");
  EXPECT_EQ(shell("zbarimg -q --raw -Sbinary '" + s.path("w.png") + "' 2>/dev/null"), "WIFI:T:WPA;S:Café;P:p\\;ss\\:1;;");
  // Refusals: no output kind, an unknown level, too long (the engine's sentence, status 1).
  EXPECT_EQ(runCli({"qr", "x", "-o", s.path("x.gif")}).status, 2);
  EXPECT_EQ(runCli({"qr", "x", "-o", s.path("x.png"), "--level", "Z"}).status, 2);
  // The largest QR code holds 2953 bytes at level L, so 3000 cannot fit.
  auto tooLong = runCli({"qr", std::string(3000, 'a'), "-o", s.path("x.png"), "--level", "L"});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.err.find("Contenu trop long pour un QR code."), std::string::npos);
}

TEST(PrivacyCli, JwtReadsTheTokenOnInputAndTheSecretFromAFile) {
  Scratch s;
  const std::string script = s.write("t.py",
                                     "import jwt\nprint(jwt.encode({'sub': '1'}, 'top secret', algorithm='HS384'))\n");
  std::string token = shell("/usr/bin/python3 '" + script + "'");
  const std::string secret = s.write("secret", "top secret\n");
  // The input carries a "Bearer " prefix and the newline Python printed, and the secret file ends
  // with a newline the signing key did not have. All three must be stripped for the signature to
  // match.
  auto valid = runCli({"jwt", "--secret-file", secret}, "Bearer " + token);
  EXPECT_EQ(valid.status, 0) << valid.err;
  EXPECT_NE(valid.out.find("\"sub\": \"1\""), std::string::npos);
  EXPECT_NE(valid.out.find("signature: valid (HS384)"), std::string::npos);
  // One extra character in the secret. The verdict still goes to standard output; the status alone
  // tells a script that it failed.
  auto wrong = runCli({"jwt", "--secret-file", s.write("other", "top secret!")}, token);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("signature: invalid"), std::string::npos);
  // The secret is never taken from the command line.
  EXPECT_EQ(runCli({"jwt", "--secret", "top secret"}, token).status, 2);
  auto malformed = runCli({"jwt"}, "a.b");
  EXPECT_EQ(malformed.status, 1);
  EXPECT_NE(malformed.err.find("Un JWT compte exactement trois parties séparées par un point."), std::string::npos);
}

TEST(PrivacyCli, DossierCreateVerifyAndTamper) {
  Scratch s;
  const std::string a = s.write("rapport.pdf", std::string(200, 'p'));
  fs::create_directories(s.dir / "sub");
  // Same base name as the first file but in another directory, so the archive has to rename it to
  // rapport-2.pdf to keep both.
  const std::string b = s.write("sub/rapport.pdf", "autre rapport");
  const std::string zip = s.path("d.zip");
  ::setenv("SOURCE_DATE_EPOCH", "1798761600", 1);
  // The environment variable fixes the clock for this call, which makes the manifest's date
  // predictable: 1798761600 seconds is midnight UTC on 1 January 2027.
  auto created = runCli({"dossier", "create", zip, a, b});
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(created.status, 0) << created.err;
  EXPECT_NE(shell("unzip -t '" + zip + "'").find("No errors detected"), std::string::npos);
  EXPECT_NE(shell("unzip -p '" + zip + "' orvane-manifeste.json").find("\"observeeLe\": \"2027-01-01T00:00:00.000Z\""), std::string::npos);
  auto verified = runCli({"dossier", "verify", zip});
  EXPECT_EQ(verified.status, 0);
  EXPECT_EQ(verified.out, "match\trapport.pdf\nmatch\trapport-2.pdf\nvalid: every file matches the manifest\n");
  // Removes the file but leaves the manifest entry, so verification must go through the manifest's
  // list and not just the files present.
  shell("zip -q -d '" + zip + "' pieces/rapport-2.pdf");
  auto deleted = runCli({"dossier", "verify", zip});
  EXPECT_EQ(deleted.status, 1);
  EXPECT_NE(deleted.out.find("missing\trapport-2.pdf"), std::string::npos);
  EXPECT_EQ(runCli({"dossier", "verify", a}).status, 1);  // not an archive: the reader's message
  EXPECT_EQ(runCli({"dossier", "create", zip}).status, 2);
}

TEST(PrivacyCli, HashEqualsSha256sumAndTheOthers) {
  Scratch s;
  std::string bytes;
  // 7 is odd, so the sequence runs through all 256 byte values, zero and line ends included.
  for (int i = 0; i < 3'000'000; ++i) bytes += static_cast<char>(i * 7 % 256);  // more than one read
  const std::string file = s.write("data.bin", bytes);
  for (const char* tool : {"sha1sum", "sha256sum", "sha384sum", "sha512sum"}) {
    // Three characters from position 3 give "256", "384" or "512", but "1su" for sha1sum, hence
    // the special case.
    const std::string algo = std::string("SHA-") + (std::string(tool).substr(3, 3) == "1su" ? "1" : std::string(tool).substr(3, 3));
    auto ours = runCli({"hash", "--algo", algo, file});
    ASSERT_EQ(ours.status, 0) << ours.err;
    // Compares the whole line, file name and spacing included, so both commands must receive the
    // same path.
    EXPECT_EQ(ours.out, shell(std::string(tool) + " '" + file + "'")) << tool;
  }
  EXPECT_EQ(runCli({"hash", "--algo", "MD5", file}).status, 2);
  EXPECT_EQ(runCli({"hash", s.path("absent")}).status, 1);
}
