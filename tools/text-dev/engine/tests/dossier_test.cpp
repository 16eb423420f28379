// The proof dossier: archives checked by unzip, 7z and sha256sum, and the
// verification of unchanged, tampered and rearranged archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "orvane/common/engine_error.h"
#include "orvane/common/zip.h"
#include "orvane/textdev/dossier.h"

namespace fs = std::filesystem;
using namespace orvane::textdev;
using orvane::Bytes;

namespace {

std::string run(const std::string& command) {
  std::string output;
  // Error output is merged in, so a tool's complaint shows up in the text that the tests compare.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Returns a view, not a copy: the string must outlive the span, and a temporary may be passed only
// within a single expression.
std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

const std::string kReport = std::string(300, 'r') + "rapport";  // deflated (longer than 64 bytes)
// The hex escape ends at P, which is no hex digit, so this is 10 bytes. Being stored uncompressed,
// they can be found again inside the finished archive.
const std::string kPhoto = "\x89PNG photo";                      // stored

// The second piece has separators in its name and an empty type and note, so both the renaming and
// the empty fields pass through the archive.
std::vector<DossierPiece> pieces() {
  return {{"rapport.pdf", "application/pdf", bytesOf(kReport), "2027-01-02T08:00:00.000Z", "Reçu par courriel"},
          {"a/b\\c.txt", "", bytesOf(kPhoto), "2027-01-02T08:00:01.000Z", ""}};
}

const DossierTexts kTexts{"fr", "2027-01-02T09:00:00.000Z", "Ce dossier atteste la réunion et l'empreinte des pièces.",
                          "Les octets originaux sont conservés."};

// Gives "name:state" for each piece in the order of the check, so one comparison covers names,
// states and order.
std::vector<std::string> states(const DossierCheck& check) {
  std::vector<std::string> result;
  for (const PieceCheck& piece : check.pieces) result.push_back(piece.nom + ":" + piece.state);
  return result;
}

// Turns the outcome into text: "code: message" for an engine error, "accepted" when nothing is
// thrown. Any other exception passes through and fails the test.
std::string failure(std::span<const uint8_t> archive) {
  try {
    verifyDossier(archive);
  } catch (const orvane::EngineError& e) {
    return e.code() + ": " + e.what();
  }
  return "accepted";
}

Bytes zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<orvane::ZipInput> inputs;
  // The span points into the caller's entries, which outlive the call to makeZip; the loop must
  // bind by reference, as a copy would be gone by then.
  for (const auto& [name, data] : entries) inputs.push_back({name, bytesOf(data)});
  return orvane::makeZip(inputs);
}

}  // namespace

TEST(Dossier, NamesAreMadeSafeAndUnique) {
  EXPECT_EQ(safeFileName("a/b\\c.txt"), "a_b_c.txt");
  EXPECT_EQ(safeFileName("  "), "piece");
  // The length is given because the string would otherwise end at the NUL.
  EXPECT_EQ(safeFileName(std::string("x\0y", 3)), "x_y");
  const std::vector<std::string> existing = {"rapport.pdf", "rapport-2.pdf", ".profile"};
  // The number 2 is taken, so the search goes on to 3. For ".profile" the leading dot starts no
  // extension, and the number goes at the end.
  EXPECT_EQ(uniqueFileName("rapport.pdf", existing), "rapport-3.pdf");
  EXPECT_EQ(uniqueFileName("autre.pdf", existing), "autre.pdf");
  EXPECT_EQ(uniqueFileName(".profile", existing), ".profile-2");
}

TEST(Dossier, ArchivePassesOutsideToolsAndItsOwnCheck) {
  const Bytes archive = buildDossier(pieces(), kTexts);
  const std::string manifest = dossierManifest(pieces(), kTexts);
  // This json type sorts its keys, so it cannot show the written order; the order is checked below
  // by positions in the raw text.
  const nlohmann::json parsed = nlohmann::json::parse(manifest);
  EXPECT_EQ(manifest.back(), '\n');
  EXPECT_EQ(parsed["schema"], "orvane.dossier-preuve.v1");
  EXPECT_EQ(parsed["pieces"][1]["nom"], "a_b_c.txt");
  EXPECT_EQ(parsed["pieces"][0]["taille"], kReport.size());
  // Keys in their documented order.
  EXPECT_LT(manifest.find("\"schema\""), manifest.find("\"creeLe\""));
  EXPECT_LT(manifest.find("\"taille\""), manifest.find("\"sha256\""));
  EXPECT_LT(manifest.find("\"observeeLe\""), manifest.find("\"note\""));

  const fs::path dir = fs::temp_directory_path() / "orvane-dossier-test";
  // The directory name is fixed, so leftovers of an interrupted run are cleared before unzip
  // extracts into it.
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  std::ofstream(dir / "d.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  // The helper does not return the exit status, so success is recognised by the phrase the tool
  // prints.
  EXPECT_NE(run("unzip -t '" + (dir / "d.zip").string() + "'").find("No errors detected"), std::string::npos);
  EXPECT_NE(run("7z t '" + (dir / "d.zip").string() + "'").find("Everything is Ok"), std::string::npos);
  run("cd '" + (dir / "out").string() + "' && unzip -q ../d.zip");
  std::ofstream list(dir / "out" / "sums");
  for (const auto& piece : parsed["pieces"])
    list << piece["sha256"].get<std::string>() << "  pieces/" << piece["nom"].get<std::string>() << "\n";
  // Closing flushes the list of hash, two spaces and path before sha256sum reads it.
  list.close();
  // Exact equality also fixes the order of the pieces and rules out any warning, since error
  // output would appear in the text.
  EXPECT_EQ(run("cd '" + (dir / "out").string() + "' && sha256sum -c sums"), "pieces/rapport.pdf: OK\npieces/a_b_c.txt: OK\n");
  EXPECT_EQ(run("cat '" + (dir / "out" / "LISEZ-MOI.txt").string() + "'"),
            "Les octets originaux sont conservés.\n\nCe dossier atteste la réunion et l'empreinte des pièces.\n");
  fs::remove_all(dir);

  const DossierCheck check = verifyDossier(archive);
  EXPECT_TRUE(check.valide);
  EXPECT_EQ(check.manifestPath, "orvane-manifeste.json");
  EXPECT_EQ(states(check), (std::vector<std::string>{"rapport.pdf:match", "a_b_c.txt:match"}));
}

TEST(Dossier, TamperedAndRearrangedArchives) {
  const std::string manifest = dossierManifest(pieces(), kTexts);
  // The temporary vector lives until the end of this statement, so the one-piece span stays valid
  // during the call.
  const std::string earlier = dossierManifest({pieces().begin(), 1}, kTexts);  // an earlier dossier's manifest
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // Expected states follow the manifest's order. Replacing byte 10 keeps the length, so only the
  // hash differs, while dropping the first byte already shows as a size. Files are matched by name
  // whatever their folder, so two of one name are ambiguous even with equal bytes.
  struct Case {
    const char* what;
    Entries entries;
    std::vector<std::string> expected;
    bool valide;
  } cases[] = {
      {"a changed byte", {{"orvane-manifeste.json", manifest}, {"pieces/rapport.pdf", kReport.substr(0, 10) + "X" + kReport.substr(11)}, {"pieces/a_b_c.txt", kPhoto}},
       {"rapport.pdf:hash", "a_b_c.txt:match"}, false},
      {"a truncation", {{"orvane-manifeste.json", manifest}, {"pieces/rapport.pdf", kReport.substr(1)}, {"pieces/a_b_c.txt", kPhoto}},
       {"rapport.pdf:size", "a_b_c.txt:match"}, false},
      {"a deletion", {{"orvane-manifeste.json", manifest}, {"pieces/a_b_c.txt", kPhoto}}, {"rapport.pdf:missing", "a_b_c.txt:match"}, false},
      {"two files of one name", {{"orvane-manifeste.json", manifest}, {"pieces/rapport.pdf", kReport}, {"autre/rapport.pdf", kReport}, {"pieces/a_b_c.txt", kPhoto}},
       {"rapport.pdf:ambiguous", "a_b_c.txt:match"}, false},
      {"pieces under another folder", {{"orvane-manifest.json", manifest}, {"ailleurs/rapport.pdf", kReport}, {"x/y/a_b_c.txt", kPhoto}},
       {"rapport.pdf:match", "a_b_c.txt:match"}, true},
      {"an earlier dossier among the pieces", {{"orvane-manifeste.json", manifest}, {"LISEZ-MOI.txt", "…"}, {"pieces/rapport.pdf", kReport}, {"pieces/a_b_c.txt", kPhoto}, {"pieces/orvane-manifeste.json", earlier}},
       {"rapport.pdf:match", "a_b_c.txt:match"}, true},
  };
  for (const Case& c : cases) {
    const DossierCheck check = verifyDossier(zipOf(c.entries));
    EXPECT_EQ(states(check), c.expected) << c.what;
    EXPECT_EQ(check.valide, c.valide) << c.what;
  }
  // A manifest naming one piece twice.
  nlohmann::ordered_json twice = nlohmann::ordered_json::parse(manifest);
  // The repeated entry goes to the end, so the last state is its own; the earlier entries are not
  // checked here.
  twice["pieces"].push_back(twice["pieces"][0]);
  EXPECT_EQ(states(verifyDossier(zipOf({{"orvane-manifeste.json", twice.dump()}, {"pieces/rapport.pdf", kReport}, {"pieces/a_b_c.txt", kPhoto}}))).back(),
            "rapport.pdf:duplicate");

  // One message covers three cases: two manifests at the root, one only in a folder, and one with
  // another schema.
  const std::string noManifest = "dossierNoManifest: Aucun manifeste Orvane unique et lisible n'a été trouvé dans cette archive.";
  EXPECT_EQ(failure(zipOf({{"orvane-manifeste.json", manifest}, {"orvane-manifest.json", manifest}, {"pieces/rapport.pdf", kReport}})), noManifest)
      << "two manifests at the root";
  EXPECT_EQ(failure(zipOf({{"pieces/orvane-manifeste.json", manifest}, {"pieces/rapport.pdf", kReport}})), noManifest)
      << "a manifest only in a folder";
  EXPECT_EQ(failure(zipOf({{"orvane-manifeste.json", "{\"schema\":\"autre\",\"pieces\":[]}"}})), noManifest) << "another schema";

  // A byte changed inside the archive itself: the reader names the damaged entry.
  Bytes archive = buildDossier(pieces(), kTexts);
  const Bytes stored(kPhoto.begin(), kPhoto.end());
  auto at = std::search(archive.begin(), archive.end(), stored.begin(), stored.end());
  ASSERT_NE(at, archive.end());
  // Turns the G into an F without changing the length. The archive's own checksum no longer fits,
  // so an error is thrown, unlike the rebuilt archives above, which yield a "hash" state.
  at[3] ^= 1;
  EXPECT_EQ(failure(archive), "archiveEntryUnreadable: Contenu illisible dans l'archive : pieces/a_b_c.txt");
  // A cut archive is no archive.
  Bytes cut = buildDossier(pieces(), kTexts);
  // A ZIP ends with a record of 22 bytes when it has no comment, so cutting 30 takes all of it
  // away.
  cut.resize(cut.size() - 30);
  EXPECT_EQ(failure(cut).substr(0, 7), "notZip:");
}
