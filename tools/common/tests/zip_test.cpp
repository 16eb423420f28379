// ZIP writers and reader: the exact layout, the external validators (unzip,
// 7z, python's zipfile), archives made by other programs, and damaged
// archives failing with the right message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <filesystem>
#include <fstream>

#include "orvane/common/checksum.h"
#include "orvane/common/zip.h"
#include "test_corpus.h"

namespace orvane {
namespace {

using testing::kPython;
using testing::randomBytes;
using testing::run;
using testing::Shell;
using testing::TempDir;
using testing::writeFile;
using ::testing::HasSubstr;

// Builds archives in memory with the three writers, reads them back through readZip or ZipReader,
// and compares names, bytes and error texts. The small helpers read and patch little-endian fields
// at fixed offsets, and centralRecord finds the directory record that a test wants to inspect or
// damage. Some tests pass archives to or from unzip, 7z, zip and Python through the shell, so
// those tools must be installed. The damage tests copy a good archive, change a few bytes and
// compare readError's "code: message" string exactly.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Keeps spaces and accents in a path literal for the shell. `s` must not itself contain an
// apostrophe, which would end the quoting.
std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Little-endian read without a bounds check: the caller guarantees that i + 1 is inside `b`. The
// bytes 50 4B give 0x4B50.
uint16_t at16(const Bytes& b, size_t i) { return static_cast<uint16_t>(b[i] | (b[i + 1] << 8)); }
// The high half is widened to uint32_t before the shift, since shifting a promoted int by 16 could
// overflow its sign bit.
uint32_t at32(const Bytes& b, size_t i) { return at16(b, i) | (uint32_t{at16(b, i + 2)} << 16); }
void set32(Bytes& b, size_t i, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Turns the outcome into one comparable string. A successful read gives "no error", so a test
// expecting a failure shows the difference instead of passing silently; exceptions other than
// ZipError go through to the test framework.
std::string readError(std::span<const uint8_t> archive, const InflateLimits& limits = {}) {
  try {
    readZip(archive, limits);
  } catch (const ZipError& e) {
    return e.code() + ": " + e.what();
  }
  return "no error";
}

// Offset of the central directory record of entry `index` in a written archive.
size_t centralRecord(const Bytes& zip, size_t index) {
  // The end record is 22 bytes when the archive has no comment, so this arithmetic holds for
  // freshly written archives and not for ones with bytes appended. The directory's offset is at
  // byte 16 of that record.
  size_t end = zip.size() - 22;
  size_t at = at32(zip, end + 16);
  // A directory record is 46 fixed bytes followed by the name, extra field and comment, whose
  // lengths are at 28, 30 and 32. `index` is not checked against the number of entries.
  for (size_t i = 0; i < index; ++i) at += 46 + at16(zip, at + 28) + at16(zip, at + 30) + at16(zip, at + 32);
  return at;
}

TEST(ZipWriters, LayoutAndCompressionThresholds) {
  // The sizes sit on both sides of two thresholds: 64 and 65 bytes for makeZip, 96 and 97 for
  // writeZip. The random 65 bytes are long enough for makeZip to deflate but do not shrink.
  Bytes compressible64(64, 'a'), compressible65(65, 'a'), random65 = randomBytes(65, 4);
  Bytes compressible96(96, 'b'), compressible97(97, 'b');
  std::vector<ZipInput> entries = {{"a64", compressible64},  {"a65", compressible65},  {"r65", random65},
                                   {"b96", compressible96}, {"b97", compressible97}};
  auto methods = [](const Bytes& zip) {
    std::vector<uint16_t> m;
    // The compression method is at byte 10 of a directory record: 0 is stored, 8 is deflated.
    for (size_t i = 0; i < 5; ++i) m.push_back(at16(zip, centralRecord(zip, i) + 10));
    return m;
  };
  Bytes made = makeZip(entries), written = writeZip(entries), stored = storedZip(entries);
  // The same five entries separate the writers: "a65" and "b96" are deflated by makeZip but stored
  // by writeZip, and storedZip deflates nothing.
  EXPECT_EQ(methods(made), (std::vector<uint16_t>{0, 8, 0, 8, 8}));
  EXPECT_EQ(methods(written), (std::vector<uint16_t>{0, 0, 0, 0, 8}));
  EXPECT_EQ(methods(stored), (std::vector<uint16_t>{0, 0, 0, 0, 0}));

  // The fixed fields of the first local header and directory record.
  EXPECT_EQ(at32(stored, 0), 0x04034B50u);
  EXPECT_EQ(at16(stored, 4), 20);
  // Bit 11 of the flags declares the name to be UTF-8; without it other programs may read accented
  // names in an older code page.
  EXPECT_EQ(at16(stored, 6), 0x0800);
  EXPECT_EQ(at32(stored, 10), 0u) << "time and date are 0";
  EXPECT_EQ(at32(stored, 14), crc32(compressible64));
  EXPECT_EQ(at32(stored, 18), 64u);
  EXPECT_EQ(at32(stored, 22), 64u);
  EXPECT_EQ(at16(stored, 26), 3);
  EXPECT_EQ(at16(stored, 28), 0) << "no extra field";
  size_t c = centralRecord(stored, 0);
  EXPECT_EQ(at32(stored, c), 0x02014B50u);
  EXPECT_EQ(at16(stored, c + 4), 20);
  EXPECT_EQ(at16(stored, c + 8), 0x0800);
  // The first entry's local header starts the file, so its recorded offset is 0.
  EXPECT_EQ(at32(stored, c + 42), 0u);
  size_t end = stored.size() - 22;
  EXPECT_EQ(at32(stored, end), 0x06054B50u);
  // The entry count is written twice, for this disk and for the whole archive; the two agree in a
  // single-file archive.
  EXPECT_EQ(at16(stored, end + 8), 5);
  EXPECT_EQ(at16(stored, end + 10), 5);
  EXPECT_EQ(at16(stored, end + 20), 0) << "no comment";

  for (const Bytes* zip : {&made, &written, &stored}) {
    auto files = readZip(*zip);
    ASSERT_EQ(files.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(files[i].name, entries[i].name);
      EXPECT_TRUE(std::equal(files[i].data.begin(), files[i].data.end(), entries[i].data.begin(), entries[i].data.end()));
    }
  }
}

TEST(ZipWriters, RefuseWhatTheFormatCannotHoldInsteadOfWrapping) {
  // The count fields are 16 bits wide, so 65,536 entries would wrap to 0 and the archive would
  // look empty. The writer has to throw instead.
  std::vector<ZipInput> many(65536, ZipInput{"x", {}});
  try {
    storedZip(many);
    FAIL() << "65,536 entries were written";
  } catch (const ZipError& e) {
    EXPECT_EQ(e.code(), "zipTooLarge");
    EXPECT_THAT(e.what(), HasSubstr("65 535 fichiers"));
  }
  // The largest count that fits must still be written and read back, which pins the limit exactly.
  many.resize(65535);
  EXPECT_EQ(readZip(storedZip(many)).size(), 65535u);
  // The name length is a 16-bit field too: 65,536 bytes would be recorded as 0.
  std::string longName(65536, 'n');
  std::vector<ZipInput> named = {{longName, {}}};
  EXPECT_THROW(storedZip(named), ZipError);
}

// One archive of every kind of entry, for the validators.
struct Sample {
  std::vector<std::pair<std::string, Bytes>> files;
  std::vector<ZipInput> inputs() const {
    std::vector<ZipInput> in;
    for (const auto& [name, data] : files) in.push_back({name, data});
    return in;
  }
};

// Each file exercises something different: plain ASCII, an accented name with a space inside a
// folder, an empty file, data that does not compress, and a long run of zeros that compresses very
// well.
Sample sample() {
  Sample s;
  s.files.push_back({"lisez-moi.txt", text("Bonjour, archive.\n")});
  s.files.push_back({"été/facture n°1 ü.xml", testing::sheetXml(500, 3)});
  s.files.push_back({"vide.txt", {}});
  s.files.push_back({"bruit.bin", randomBytes(100000, 5)});
  s.files.push_back({"zéros.bin", Bytes(300000, 0)});
  return s;
}

TEST(ZipWriters, ArchivesPassUnzip7zAndPython) {
  Sample s = sample();
  for (auto writer : {&makeZip, &writeZip, &storedZip}) {
    TempDir dir;
    Bytes zip = writer(s.inputs());
    writeFile(dir / "a.zip", zip);
    std::string path = (dir / "a.zip").string();
    Shell unzip = run("unzip -t " + shellQuoted(path));
    // Both the exit status and the closing phrase are checked, and the tool's output is shown on
    // failure.
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    EXPECT_THAT(unzip.output, HasSubstr("No errors detected"));
    Shell sevenZip = run("7z t " + shellQuoted(path));
    EXPECT_EQ(sevenZip.status, 0) << sevenZip.output;
    EXPECT_THAT(sevenZip.output, HasSubstr("Everything is Ok"));
    // Python lists the names as UTF-8 and checks every CRC.
    Shell python = run(std::string(kPython) +
                     " -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                     "print('|'.join(i.filename + ':' + str(i.file_size) for i in z.infolist()))\" " + shellQuoted(path));
    EXPECT_EQ(python.status, 0) << python.output;
    std::string expected;
    // Follows the order of s.files, so the comparison also checks that the directory keeps the
    // input order. The string begins "lisez-moi.txt:18|".
    for (const auto& [name, data] : s.files) expected += (expected.empty() ? "" : "|") + name + ":" + std::to_string(data.size());
    EXPECT_EQ(python.output, expected + "\n");
  }
}

// Archives made by other programs, read back against the files they hold.
TEST(ZipReader, ReadsArchivesOfZip7zAndPython) {
  TempDir dir;
  Sample s = sample();
  for (const auto& [name, data] : s.files) writeFile(dir / ("in/" + name), data);
  std::string in = shellQuoted((dir / "in").string());
  std::string out = dir.str();
  // A long archive comment pushes the end record 40,000 bytes away from the end of the file, so
  // the reader has to search backwards for it.
  std::string comment(40000, 'c');
  writeFile(dir / "comment.txt", text(comment));
  struct Maker {
    const char* what;
    std::string command;
    bool hasFolders;
  };
  const Maker makers[] = {
      {"zip, deflated", "cd " + in + " && zip -q -r " + out + "/deflated.zip .", true},
      {"zip, stored", "cd " + in + " && zip -q -0 -r " + out + "/stored.zip .", true},
      {"zip, data descriptors", "cd " + in + " && zip -q -fd -r " + out + "/descriptors.zip .", true},
      {"zip, 40,000-byte comment", "cd " + in + " && zip -q -r -z " + out + "/comment.zip . < " + out + "/comment.txt",
       true},
      {"7z", "cd " + in + " && 7z a -tzip -bd " + out + "/seven.zip . > /dev/null", true},
      {"python", std::string(kPython) + " -c \"import os, sys, zipfile\n"
                 "z = zipfile.ZipFile(sys.argv[2], 'w')\n"
                 "for root, _, files in os.walk(sys.argv[1]):\n"
                 "  for f in sorted(files):\n"
                 "    p = os.path.join(root, f); n = os.path.relpath(p, sys.argv[1])\n"
                 "    z.write(p, n, zipfile.ZIP_DEFLATED if f.endswith('.xml') else zipfile.ZIP_STORED)\n"
                 "z.comment = b'x' * 40000\n"
                 "z.close()\" " + in + " " + out + "/python.zip",
       false},
  };
  // Parallel to `makers`: the same index gives the command and the name of the archive it writes,
  // so both lists must change together.
  const char* files[] = {"deflated", "stored", "descriptors", "comment", "seven", "python"};
  for (size_t m = 0; m < std::size(makers); ++m) {
    SCOPED_TRACE(makers[m].what);
    Shell made = run(makers[m].command);
    ASSERT_EQ(made.status, 0) << made.output;
    Bytes zip = testing::readFile(out + "/" + files[m] + ".zip");
    ASSERT_FALSE(zip.empty());
    auto read = readZip(zip);
    std::map<std::string, Bytes> byName;
    for (auto& f : read) byName[f.name] = std::move(f.data);
    // zip -r also records an entry for the folder "été/". Equal counts therefore show that readZip
    // leaves folder entries out.
    ASSERT_EQ(byName.size(), s.files.size());
    for (const auto& [name, data] : s.files) {
      ASSERT_TRUE(byName.count(name)) << name;
      EXPECT_EQ(byName[name], data) << name;
    }
    if (std::string(files[m]) == "descriptors") {
      // Streamed entries: the local header carries the descriptor flag.
      ZipReader reader(zip);
      // Confirms that the archive really holds the streamed form (flag bit 3), where sizes and CRC
      // follow the data; otherwise the comparison above would not have covered it.
      EXPECT_TRUE(std::any_of(reader.entries().begin(), reader.entries().end(),
                              [](const ZipEntry& e) { return (e.flags & 8) != 0; }));
    }
  }
}

TEST(ZipReader, DamagedArchivesFailWithTheRightMessage) {
  Bytes text1 = testing::sheetXml(200, 1);
  Bytes raw = text("données en clair");
  std::vector<ZipInput> entries = {{"xl/workbook.xml", text1}, {"brut.txt", raw}};
  const Bytes good = writeZip(entries);
  // The deflate damage below needs the first entry to be compressed, so this is checked before any
  // case is built.
  ASSERT_EQ(at16(good, centralRecord(good, 0) + 10), 8);

  struct Case {
    const char* what;
    Bytes archive;
    std::string expected;
  };
  std::vector<Case> cases;
  // One byte less than the smallest possible archive, a bare 22-byte end record.
  cases.push_back({"21 bytes", Bytes(21, 0), "zipTooSmall: Ce fichier est trop petit pour être une archive."});
  cases.push_back({"no end record", randomBytes(70000, 2),
                   "notZip: Ce fichier n'est pas une archive ZIP (donc ni .xlsx, ni .docx, ni .pptx)."});
  {
    Bytes z = good;
    // All ones in the directory offset is the format's sign that the real value is in a ZIP64
    // record.
    set32(z, z.size() - 22 + 16, 0xFFFFFFFF);
    cases.push_back({"ZIP64 directory offset", z, "zip64Unsupported: Archive ZIP64 non prise en charge."});
  }
  {
    Bytes z = good;
    size_t c = centralRecord(z, 0);
    // The data begins after the 30-byte local header and the 15-byte name "xl/workbook.xml", as
    // the writer adds no extra field; the changed byte is 40 further on.
    z[at32(z, c + 42) + 30 + 15 + 40] ^= 0x55;  // inside the deflated data
    cases.push_back({"damaged deflate data", z, "archiveEntryUnreadable: Contenu illisible dans l'archive : xl/workbook.xml"});
  }
  {
    Bytes z = good;
    size_t c = centralRecord(z, 1);
    // "brut.txt" is 8 bytes long and its short content is stored, so this flips a bit in the first
    // content byte.
    z[at32(z, c + 42) + 30 + 8] ^= 1;  // a stored byte: only the CRC can tell
    cases.push_back({"wrong CRC", z, "archiveEntryUnreadable: Contenu illisible dans l'archive : brut.txt"});
  }
  {
    Bytes z = good;
    size_t c = centralRecord(z, 0);
    set32(z, c + 24, at32(z, c + 24) + 100);  // recorded size longer than the data inflates to
    cases.push_back({"short entry", z, "archiveEntryUnreadable: Contenu illisible dans l'archive : xl/workbook.xml"});
  }
  {
    Bytes z = good;
    size_t c = centralRecord(z, 0);
    set32(z, c + 20, static_cast<uint32_t>(z.size()));  // compressed data runs past the end
    cases.push_back({"truncated entry", z, "archiveEntryUnreadable: Contenu illisible dans l'archive : xl/workbook.xml"});
  }
  {
    Bytes z = good;
    // Changes the low byte of the method field; the high byte is already 0, so the reader sees
    // method 12.
    z[centralRecord(z, 1) + 10] = 12;
    cases.push_back({"bzip2 method", z,
                     "compressionUnsupported: Compression non prise en charge (méthode 12) pour brut.txt."});
  }
  {
    // A name ending in "/" counts as a folder, so the archive is well formed but has no file to
    // return.
    std::vector<ZipInput> folders = {{"dossier/", {}}};
    cases.push_back({"only folders", storedZip(folders), "emptyArchive: Archive vide ou illisible."});
  }
  for (const Case& c : cases) EXPECT_EQ(readError(c.archive), c.expected) << c.what;

  // A ZIP64 archive written by zip -fz (its end record points to the ZIP64 one).
  TempDir dir;
  writeFile(dir / "grand.bin", Bytes(1000, 'x'));
  Shell made = run("cd " + dir.str() + " && zip -q -fz z64.zip grand.bin");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(readError(testing::readFile((dir / "z64.zip").string())), "zip64Unsupported: Archive ZIP64 non prise en charge.");
}

TEST(ZipReader, BombsFailByNameAndOtherEntriesStayReadable) {
  Bytes zeros(50u << 20, 0);
  Bytes small = text("petit fichier");
  std::vector<ZipInput> entries = {{"petit.txt", small}, {"bombe.bin", zeros}};
  Bytes zip = makeZip(entries);
  ASSERT_LT(zip.size(), 100000u);
  InflateLimits limits;
  // 10 MiB is below the 50 MiB that "bombe.bin" inflates to and far above "petit.txt", so the
  // error must name the second entry.
  limits.maxOutput = 10u << 20;
  EXPECT_EQ(readError(zip, limits), "archiveEntryUnreadable: Contenu illisible dans l'archive : bombe.bin");
  // The default ratio limit refuses 50 MiB from 50 KiB once past its floor.
  InflateLimits ratio;
  // The last check of this test reads the same archive under the default limits, so lowering this
  // floor to 1 MiB is what makes the ratio rule apply.
  ratio.ratioFloor = 1u << 20;
  EXPECT_EQ(readError(zip, ratio), "archiveEntryUnreadable: Contenu illisible dans l'archive : bombe.bin");
  ZipReader reader(zip);
  // Reading one entry at a time succeeds under the very limits that make readZip fail as a whole.
  EXPECT_EQ(reader.read(reader.entries()[0], limits), small);
  EXPECT_EQ(readZip(zip)[1].data.size(), zeros.size()) << "within the default limits it is an ordinary file";
}

TEST(ZipReader, EndRecordSearchAndBrokenDirectory) {
  std::vector<ZipInput> entries = {{"a", text("un")}, {"b", text("deux")}, {"c", text("trois")}};
  Bytes zip = storedZip(entries);
  // A comment of the longest length is still found; one byte more is not.
  for (size_t comment : {size_t{40000}, size_t{65535}}) {
    Bytes z = zip;
    // The comment length is the last field of the end record, low byte first: 40,000 is 0x9C40,
    // written as 40 then 9C. It must match the number of bytes appended next.
    z[z.size() - 2] = static_cast<uint8_t>(comment);
    z[z.size() - 1] = static_cast<uint8_t>(comment >> 8);
    z.resize(z.size() + comment, 'k');
    EXPECT_EQ(readZip(z).size(), 3u) << comment;
  }
  Bytes far = zip;
  // A comment has at most 65,535 bytes, so this puts the end record one byte beyond the farthest
  // place where a valid one can start.
  far.resize(far.size() + 65536, 'k');
  EXPECT_EQ(readError(far), "notZip: Ce fichier n'est pas une archive ZIP (donc ni .xlsx, ni .docx, ni .pptx).");
  // A directory broken at its third record keeps the first two.
  Bytes broken = zip;
  // Spoils the record's signature while the end record still announces three entries. Reading
  // stops there without an error.
  broken[centralRecord(broken, 2)] = 'X';
  auto files = readZip(broken);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].name, "b");
  // A name that is not UTF-8 is read as TextDecoder would.
  Bytes latin = zip;
  // The name starts after the 46 fixed bytes of the record. A lone E9 is an incomplete UTF-8
  // sequence and becomes U+FFFD; the local header still says "a", so the name comes from the
  // directory.
  latin[centralRecord(latin, 0) + 46] = 0xE9;
  EXPECT_EQ(readZip(latin)[0].name, "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orvane
