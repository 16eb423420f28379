// The test-data generator: fictitious records drawn from one seeded
// generator in a fixed order, so that a seed always gives the same data;
// written as JSON, as CSV through the shared writer, or as SQL inserts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::data {

inline constexpr int kFakeMaxRows = 5000;

// FNV-1a (32 bits) over the first UTF-16 code unit of each character ("0" when empty).
uint32_t seedHash(std::string_view seed);

// mulberry32: each draw in [0, 1).
class Mulberry32 {
 public:
  explicit Mulberry32(uint32_t seed) : state_(seed) {}
  double next();

 private:
  uint32_t state_;
};

// The fields, in the order they are generated.
inline constexpr const char* kFakeFields[] = {"id", "uuid", "prenom", "nom", "email", "telephone", "societe", "adresse", "ville",
                                              "code_postal", "date_naissance", "date", "iban", "produit", "montant", "quantite",
                                              "statut", "actif"};

// ISO 13616: "FR" + check digits + the BBAN.
std::string frenchIban(const std::string& bban);

struct FakeOptions {
  std::vector<std::string> fields;  // identifiers; generated in kFakeFields' order
  int rows = 25;
  std::string seed = "orvane";
  std::string format = "csv";  // csv, json, sql
  std::string table = "clients";
  bool englishColumns = false;
  std::string today = "2026-01-01";  // the page's local day, for the recent-date field
  // The translated names (10 companies, 10 streets, 10 products, 5 statuses); French when missing.
  std::vector<std::string> companies, streets, products, statuses;
};

struct FakeData {
  std::string text;
  int records = 0;
  size_t fields = 0;
};

FakeData generateFakeData(const FakeOptions& options);

// The page's call: {fields, rows, seed, format, table, english, today,
// companies, streets, products, statuses} → {text, records, fields}.
std::string fakeDataJson(std::string_view request);

}  // namespace orvane::data
