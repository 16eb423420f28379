// The test-data generator: reproducible draws, the fields' dependencies,
// valid IBAN keys and the three output formats. IBANs are also checked by
// python3-stdnum and the SQL run by sqlite3 in tools/data/tests/fake-data.test.mjs.
#include <gtest/gtest.h>

#include <regex>

#include "orvane/common/engine_error.h"
#include "orvane/data/fakedata.h"

using namespace orvane::data;

namespace {

// Fixes the date and the row count, so that the output depends on neither the clock nor the
// generator's default size. The seed keeps its default unless a test sets it.
FakeOptions options(std::vector<std::string> fields, std::string format = "csv") {
  FakeOptions o;
  o.fields = std::move(fields);
  o.format = std::move(format);
  o.rows = 40;
  o.today = "2026-03-15";
  return o;
}

// The IBAN check: the first four characters move to the end, each capital letter becomes two
// digits (F gives 15, R gives 27), and a valid number leaves a remainder of 1.
uint32_t mod97(const std::string& iban) {
  std::string moved = iban.substr(4) + iban.substr(0, 4), digits;
  for (char c : moved) digits += std::isalpha(static_cast<unsigned char>(c)) ? std::to_string(c - 'A' + 10) : std::string(1, c);
  // Reducing digit by digit avoids a big integer: the running value is at most 96 * 10 + 9 = 969
  // before each reduction.
  uint32_t rest = 0;
  for (char c : digits) rest = (rest * 10 + static_cast<uint32_t>(c - '0')) % 97;
  return rest;
}

}  // namespace

TEST(FakeData, TheSeedGivesTheSameDataAndAFieldShiftsEverythingAfterIt) {
  std::vector<std::string> fields = {"id", "prenom", "nom", "email", "ville", "montant", "statut"};
  std::string first = generateFakeData(options(fields)).text;
  EXPECT_EQ(generateFakeData(options(fields)).text, first);
  FakeOptions other = options(fields);
  other.seed = "autre";
  EXPECT_NE(generateFakeData(other).text, first);
  fields.push_back("uuid");  // generated second, before prenom
  std::string withUuid = generateFakeData(options(fields)).text;
  EXPECT_EQ(withUuid.substr(0, withUuid.find("\r\n")), "id;uuid;prenom;nom;email;ville;montant;statut");
  EXPECT_NE(withUuid.substr(withUuid.find("\r\n")), first.substr(first.find("\r\n")));
  EXPECT_EQ(seedHash(""), seedHash("0"));
  // One round of 32-bit FNV-1a: XOR the byte into the offset basis, then multiply by the prime.
  // The unsigned product wraps modulo 2^32, as the hash requires.
  EXPECT_EQ(seedHash("a"), (2166136261u ^ 'a') * 16777619u);
}

TEST(FakeData, IbansUuidsEmailsAndPhones) {
  FakeOptions o = options({"uuid", "email", "telephone", "iban"}, "json");
  o.rows = 500;
  std::string text = generateFakeData(o).text;
  // FR, 2 check digits, 99999 and 18 more digits add up to the 27 characters of a French IBAN.
  std::regex iban("\"(FR\\d{2}99999\\d{18})\"");
  size_t ibans = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), iban); it != std::sregex_iterator(); ++it, ++ibans) {
    EXPECT_EQ(mod97((*it)[1]), 1u) << (*it)[1];
  }
  // One match per record: a single malformed value would bring the count below 500, which the loop
  // alone would not notice.
  EXPECT_EQ(ibans, 500u);
  // The fixed 4 is the UUID version, and the class [89ab] holds the four digits allowed for the
  // variant.
  std::regex uuid("\"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\"");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), uuid), std::sregex_iterator()), 500);
  // Without the name fields, the documentation names; domains reserved by RFC 2606 only.
  std::regex email("\"test\\.exemple\\d{2}@example\\.(org|com|net)\"");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), email), std::sregex_iterator()), 500);
  std::regex phone("\"\\+33 6 39 98 \\d{2} \\d{2}\"");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), phone), std::sregex_iterator()), 500);
}

TEST(FakeData, CsvThroughTheSharedWriterAndSqlValues) {
  FakeOptions o = options({"id", "nom", "telephone", "montant", "actif"});
  o.rows = 3;
  std::string csv = generateFakeData(o).text;
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "id;nom;telephone;montant;actif");
  EXPECT_NE(csv.find(";'+33 6 39 98 "), std::string::npos);  // no spreadsheet runs it as a formula
  // The first line feed comes right after the first carriage return, so the header line ends in
  // CRLF.
  EXPECT_EQ(csv.find('\n'), csv.find("\r\n") + 1);
  o.format = "sql";
  // The spaces and the semicolon are removed from the table name, which leaves mesclientsDROP in
  // the statement.
  o.table = "mes clients; DROP";
  o.fields = {"id", "nom", "montant", "actif"};
  std::string sql = generateFakeData(o).text;
  std::smatch m;
  // Numbers and booleans must be unquoted and the name quoted. The amount always has a decimal
  // point and two digits, whatever the CSV uses.
  ASSERT_TRUE(std::regex_search(sql, m, std::regex("^INSERT INTO mesclientsDROP \\(id, nom, montant, actif\\) VALUES \\(1, '[^']+', \\d+\\.\\d{2}, (true|false)\\);\n")));
  o.fields = {"societe"};
  o.companies = {"L'Atelier", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  // Sixty rows drawn from ten companies, so that the name with the apostrophe comes up. The draw
  // is seeded, so the outcome is the same on each run.
  o.rows = 60;
  EXPECT_NE(generateFakeData(o).text.find("'L''Atelier'"), std::string::npos);
  // An empty field list is refused rather than giving empty rows.
  o.fields.clear();
  EXPECT_THROW(generateFakeData(o), orvane::EngineError);
}
