/*
 * Makes rows of invented French-style people, companies and orders from a seed, and renders them
 * as JSON, SQL or semicolon-separated CSV. A JSON request is read into options, the seed text is
 * hashed into the state of one random generator, and cells are drawn from it row by row, in column
 * order. The number and order of draws are therefore part of the result: an extra draw anywhere
 * shifts what comes after it. Cells are first held as text with a kind, and the chosen writer then
 * decides how to quote them. The reference date comes from the options, not from a clock, so equal
 * options give equal text.
 */
#include "orvane/data/fakedata.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "orvane/common/civil_date.h"
#include "orvane/common/csv.h"
#include "orvane/common/engine_error.h"
#include "orvane/common/js_number.h"
#include "orvane/common/wasm_boundary.h"
#include "orvane/data/table_messages.h"

namespace orvane::data {
namespace {

// Fixed lists: their order is part of what a seed gives.
constexpr const char* kFirstNames[30] = {"Camille", "Léa", "Chloé", "Manon", "Inès", "Sarah", "Yasmine", "Salma", "Amina", "Nour",
                                         "Lina", "Zoé", "Jade", "Élise", "Hugo", "Lucas", "Louis", "Gabriel", "Adam", "Mohamed",
                                         "Youssef", "Karim", "Mehdi", "Rayan", "Ilyes", "Nathan", "Théo", "Hamza", "Omar", "Sofiane"};
constexpr const char* kLastNames[30] = {"Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit", "Durand", "Leroy", "Moreau",
                                        "Simon", "Laurent", "Lefèvre", "Michel", "Garcia", "Benali", "Haddad", "El Amrani", "Bouzid",
                                        "Chraibi", "Alaoui", "Benjelloun", "Mansouri", "Tazi", "Ziani", "Saïdi", "Belkacem", "Cherkaoui",
                                        "Idrissi", "Ouazzani"};
// Name and postal code travel together so that a row's code can match its town.
struct City {
  const char* name;
  const char* code;
};
constexpr City kCities[15] = {{"Bruxelles", "1000"}, {"Anvers", "2000"},     {"Liège", "4000"},     {"Gand", "9000"},    {"Charleroi", "6000"},
                              {"Paris", "75001"},    {"Lyon", "69001"},      {"Marseille", "13001"}, {"Lille", "59000"},  {"Nantes", "44000"},
                              {"Casablanca", "20000"}, {"Rabat", "10000"},   {"Tanger", "90000"},   {"Marrakech", "40000"}, {"Fès", "30000"}};
constexpr const char* kDomains[3] = {"example.org", "example.com", "example.net"};
constexpr const char* kCompanies[10] = {"Atelier Lumière", "Boulangerie du Port", "Cabinet Horizon", "Transports Rapides", "Studio Graphique Nova",
                                        "Jardins de l'Ouest", "Librairie des Quais", "Garage Central", "Agence Cap Voyage", "Épicerie Fine Safran"};
constexpr const char* kStreets[10] = {"rue des Lilas", "avenue de la Gare", "boulevard Victor-Hugo", "rue du Marché", "place de la Liberté",
                                      "chemin des Vignes", "rue des Écoles", "avenue des Palmiers", "impasse du Moulin", "quai de la Loire"};
constexpr const char* kProducts[10] = {"Abonnement mensuel", "Formation d'une journée", "Maintenance annuelle", "Audit de sécurité", "Licence logicielle",
                                       "Pack de démarrage", "Assistance téléphonique", "Installation sur site", "Hébergement web", "Conseil stratégique"};
constexpr const char* kStatuses[5] = {"en attente", "validée", "expédiée", "livrée", "annulée"};

// `id` is what a request names and what the generator branches on; `fr` and `en` serve just as
// column headings.
struct Column {
  const char* id;
  const char* fr;
  const char* en;
};
// The order here is the output order, whatever order the request uses. It is also a dependency
// order: email reads the row's prenom and nom, and code_postal reads its ville, so those must stay
// earlier.
constexpr Column kColumns[] = {{"id", "id", "id"}, {"uuid", "uuid", "uuid"}, {"prenom", "prenom", "first_name"}, {"nom", "nom", "last_name"},
                               {"email", "email", "email"}, {"telephone", "telephone", "phone"}, {"societe", "societe", "company"},
                               {"adresse", "adresse", "address"}, {"ville", "ville", "city"}, {"code_postal", "code_postal", "postal_code"},
                               {"date_naissance", "date_naissance", "birth_date"}, {"date", "date", "date"}, {"iban", "iban", "iban"},
                               {"produit", "produit", "product"}, {"montant", "montant", "amount"}, {"quantite", "quantite", "quantity"},
                               {"statut", "statut", "status"}, {"actif", "actif", "active"}};

// Maps a draw in [0, 1) to an index: 0.5 with 30 entries gives 15. The min holds the result at the
// last index if the product reaches count. `count` must not be 0, as count - 1 would wrap.
size_t pick(double d, size_t count) { return std::min(count - 1, static_cast<size_t>(std::floor(d * static_cast<double>(count)))); }

// Zeros go on the left and a longer number is never cut: (7, 2) gives "07", (123, 2) gives "123".
std::string padded(uint64_t value, int width) {
  std::string s = std::to_string(value);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// The letters of a name for an address: lower case, accents removed, nothing else.
std::string addressLetters(std::string_view name) {
  // Each key is a whole UTF-8 sequence of several bytes, hence the substring comparison below.
  // Capitals map straight to lower case. An accented letter absent from this table is dropped from
  // the address.
  static constexpr std::pair<const char*, char> kAccents[] = {
      {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ç", 'c'}, {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"î", 'i'}, {"ï", 'i'},
      {"ô", 'o'}, {"ö", 'o'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'}, {"ÿ", 'y'}, {"É", 'e'}, {"È", 'e'}, {"À", 'a'}, {"Ç", 'c'}};
  std::string out;
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The unsigned char matters: passing a negative char to isalpha is undefined. In the "C"
    // locale the bytes of accented letters are not alphabetic and go on to the table.
    if (std::isalpha(c)) {
      out += static_cast<char>(std::tolower(c));
      ++i;
      continue;
    }
    bool matched = false;
    for (auto [accented, plain] : kAccents) {
      std::string_view a(accented);
      if (name.compare(i, a.size(), a) == 0) {
        out += plain;
        i += a.size();
        matched = true;
        break;
      }
    }
    // Skips one byte, so spaces and unknown characters vanish: "El Amrani" gives "elamrani",
    // "Lefèvre" gives "lefevre".
    if (!matched) ++i;
  }
  return out;
}

// A caller's list is used just when it has exactly `count` entries, which keeps `i` in range; an
// empty entry falls back to the fixed text at the same index. The index is drawn by the caller
// either way, so a custom list does not shift later draws. The result may point into `store`,
// which the next call can overwrite: copy it at once.
const std::string& listed(const std::vector<std::string>& given, const char* const* fallback, size_t count, size_t i,
                          std::vector<std::string>& store) {
  if (given.size() == count && !given[i].empty()) return given[i];
  store.assign(fallback, fallback + count);
  return store[i];
}

// Whether a text can stand unquoted in SQL. It goes by form, not by kind: true, false, or an
// optional minus and digits with at most one inner point. "12.50" passes; "-", ".5" and "5." do
// not.
bool bareSql(const std::string& v) {
  if (v.empty()) return false;
  if (v == "true" || v == "false") return true;
  size_t i = v[0] == '-' ? 1 : 0, digits = 0, points = 0;
  if (i >= v.size()) return false;
  for (; i < v.size(); ++i) {
    if (v[i] >= '0' && v[i] <= '9') digits++;
    else if (v[i] == '.' && digits > 0 && points == 0) points++;
    else return false;
  }
  return v.back() != '.';
}

}  // namespace

// FNV-1a style hash (xor, then multiply, modulo 2^32) fed with UTF-16 units rather than UTF-8
// bytes. An empty seed gives the same result as "0".
uint32_t seedHash(std::string_view seed) {
  if (seed.empty()) seed = "0";
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < seed.size();) {
    unsigned char c = static_cast<unsigned char>(seed[i]);
    uint32_t cp = c;
    // The lead byte gives the sequence length, and the mask below keeps its payload bits. For "é"
    // (C3 A9) the length is 2, the mask 0x1F, and the code point (3 << 6) | 0x29 = 0xE9. The inner
    // loop also stops at the end of the seed, so a truncated sequence is not read past.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (len > 1) {
      cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len && i + k < seed.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(seed[i + k]) & 0x3F);
    }
    // For example U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D.
    uint32_t unit = cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;  // the first UTF-16 code unit
    h ^= unit;
    h *= 16777619u;
    i += len;
  }
  return h;
}

// Advances the state by a fixed step, then scrambles a copy of it. The arithmetic relies on
// uint32_t wrapping, so wider types would change the sequence. Dividing by 2^32 gives a value from
// 0 up to, but not including, 1.
double Mulberry32::next() {
  state_ += 0x6D2B79F5u;
  uint32_t t = state_;
  t = (t ^ (t >> 15)) * (t | 1u);
  t = (t + ((t ^ (t >> 7)) * (t | 61u))) ^ t;
  return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

// Computes the two check digits by the modulo 97 rule, with the country code and "00" moved to the
// end. Taking the remainder digit by digit avoids a big integer. The remainder is 0 to 96, so the
// check is 98 down to 2, padded to two digits. `bban` must hold digits only.
std::string frenchIban(const std::string& bban) {
  std::string digits = bban + "152700";  // "FR00" with F = 15, R = 27
  uint32_t rest = 0;
  for (char c : digits) rest = (rest * 10 + static_cast<uint32_t>(c - '0')) % 97;
  return "FR" + padded(98 - rest, 2) + bban;
}

FakeData generateFakeData(const FakeOptions& o) {
  std::vector<size_t> chosen;
  // Walking the table instead of the request fixes the column order, ignores unknown names and
  // makes duplicates harmless. A request with no known column is an error.
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    if (std::find(o.fields.begin(), o.fields.end(), kColumns[i].id) != o.fields.end()) chosen.push_back(i);
  }
  if (chosen.empty()) throw tableError(kFakeDataMessages, "noField");
  auto has = [&](const char* id) { return std::find(o.fields.begin(), o.fields.end(), id) != o.fields.end(); };
  int rows = std::clamp(o.rows, 1, kFakeMaxRows);
  // An unreadable date counts as day 0 instead of failing.
  int64_t today = parseIsoDate(o.today).value_or(0);
  // One generator serves all the columns, so choosing one more column also changes the values
  // drawn after it under the same seed.
  Mulberry32 random(seedHash(o.seed));
  std::vector<std::string> store;

  // Each record: the chosen columns' values, texts or typed (number, boolean).
  struct Value {
    std::string text;
    // Read by the JSON and CSV writers; the SQL writer looks at the text itself.
    enum class Kind { text, integer, decimal, boolean } kind = Kind::text;
  };
  std::vector<std::vector<Value>> records;
  for (int r = 0; r < rows; ++r) {
    std::vector<Value>& out = records.emplace_back();
    // These link the cells of one row, and are declared inside the loop so that nothing carries
    // over from the row before.
    std::string first, last;
    const City* city = nullptr;
    for (size_t i : chosen) {
      std::string id = kColumns[i].id;
      Value v;
      if (id == "id") {
        v = {std::to_string(r + 1), Value::Kind::integer};
      } else if (id == "uuid") {
        static constexpr char kHex[] = "0123456789abcdef";
        // Version 4 layout: the third group starts with 4 and the fourth with 8, 9, a or b. This
        // digit is drawn before the others, and moving it would change the result of a seed.
        char variant = "89ab"[pick(random.next(), 4)];
        auto hex = [&](int count) {
          std::string s;
          for (int k = 0; k < count; ++k) s += kHex[pick(random.next(), 16)];
          return s;
        };
        // Separate initialisers run left to right. Calling hex inside the concatenation below
        // would leave the order of the draws to the compiler.
        std::string a = hex(8), b = hex(4), c = hex(3), d = hex(3), e = hex(12);
        v.text = a + "-" + b + "-4" + c + "-" + variant + d + "-" + e;
      } else if (id == "prenom") {
        v.text = first = kFirstNames[pick(random.next(), 30)];
      } else if (id == "nom") {
        v.text = last = kLastNames[pick(random.next(), 30)];
      } else if (id == "email") {
        int number = 10 + static_cast<int>(pick(random.next(), 90));
        const char* domain = kDomains[pick(random.next(), 3)];
        // Uses the row's own names when those columns are chosen, fixed words otherwise. "Léa" and
        // "El Amrani" with 42 start the address with "lea.elamrani42".
        std::string local = addressLetters(has("prenom") ? first : "test") + "." + addressLetters(has("nom") ? last : "exemple");
        v.text = local + std::to_string(number) + "@" + domain;
      } else if (id == "telephone") {
        std::string a = padded(pick(random.next(), 100), 2), b = padded(pick(random.next(), 100), 2);
        v.text = "+33 6 39 98 " + a + " " + b;
      } else if (id == "societe") {
        v.text = listed(o.companies, kCompanies, 10, pick(random.next(), 10), store);
      } else if (id == "adresse") {
        // Drawn in its own statement so that the house number, 1 to 180, comes before the street.
        size_t number = pick(random.next(), 180) + 1;
        v.text = std::to_string(number) + " " + listed(o.streets, kStreets, 10, pick(random.next(), 10), store);
      } else if (id == "ville") {
        city = &kCities[pick(random.next(), 15)];
        v.text = city->name;
      } else if (id == "code_postal") {
        // With a town in the row its own code is used and nothing is drawn; without one, a draw
        // picks the code.
        v.text = city ? city->code : kCities[pick(random.next(), 15)].code;
      } else if (id == "date_naissance") {
        int year = 1955 + static_cast<int>(pick(random.next(), 50));
        int month = 1 + static_cast<int>(pick(random.next(), 12));
        // Stopping at 28 keeps the day valid in every month.
        int day = 1 + static_cast<int>(pick(random.next(), 28));
        v.text = padded(static_cast<uint64_t>(year), 4) + "-" + padded(static_cast<uint64_t>(month), 2) + "-" + padded(static_cast<uint64_t>(day), 2);
      } else if (id == "date") {
        v.text = isoDate(today - static_cast<int64_t>(pick(random.next(), 365)));
      } else if (id == "iban") {
        std::string branch = padded(pick(random.next(), 100000), 5);
        // A draw below 1 times 1e11 has at most 11 digits, and the padding makes it exactly 11.
        // With 5 + 5 + 11 + 2 the number passed on has 23 digits.
        std::string account = padded(static_cast<uint64_t>(std::floor(random.next() * 1e11)), 11);
        std::string key = padded(pick(random.next(), 100), 2);
        v.text = frenchIban("99999" + branch + account + key);
      } else if (id == "produit") {
        v.text = listed(o.products, kProducts, 10, pick(random.next(), 10), store);
      } else if (id == "montant") {
        // Rounded to whole cents before dividing: a draw of 0.5 gives 125000 cents, hence
        // "1250.00".
        v = {toFixed(jsRound(random.next() * 250000) / 100, 2), Value::Kind::decimal};
      } else if (id == "quantite") {
        v = {std::to_string(pick(random.next(), 20) + 1), Value::Kind::integer};
      } else if (id == "statut") {
        v.text = listed(o.statuses, kStatuses, 5, pick(random.next(), 5), store);
      } else if (id == "actif") {
        // True for about three rows in four.
        v = {random.next() > 0.25 ? "true" : "false", Value::Kind::boolean};
      }
      out.push_back(std::move(v));
    }
  }

  std::vector<std::string> names;
  for (size_t i : chosen) names.push_back(o.englishColumns ? kColumns[i].en : kColumns[i].fr);
  FakeData result;
  result.records = rows;
  result.fields = chosen.size();
  // Accents stay as they are, and invalid UTF-8, which a caller's list could hold, is replaced
  // where dump would otherwise throw.
  auto jsonText = [](const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  if (o.format == "json") {
    std::string& j = result.text;
    j = "[";
    for (size_t r = 0; r < records.size(); ++r) {
      j += r ? ",\n  {\n" : "\n  {\n";
      for (size_t c = 0; c < names.size(); ++c) {
        const Value& v = records[r][c];
        j += "    " + jsonText(names[c]) + ": ";
        // Decimals are read back and printed in shortest form, so "12.50" becomes 12.5. Text is
        // quoted, which keeps postal codes as strings; integers and booleans go in bare.
        j += v.kind == Value::Kind::text ? jsonText(v.text) : v.kind == Value::Kind::decimal ? numberToString(std::strtod(v.text.c_str(), nullptr)) : v.text;
        j += c + 1 < names.size() ? ",\n" : "\n";
      }
      j += "  }";
    }
    j += "\n]";
  } else if (o.format == "sql") {
    std::string table;
    // The name is written unquoted, so other characters are dropped: "mes clients" becomes
    // "mesclients". Column names come from the fixed table and need no filter.
    for (char c : o.table) if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') table += c;
    if (table.empty()) table = "table";
    std::string columns;
    for (size_t c = 0; c < names.size(); ++c) columns += (c ? ", " : "") + names[c];
    for (const auto& rec : records) {
      std::string values;
      for (size_t c = 0; c < rec.size(); ++c) {
        std::string quoted = "'";
        // A quote inside a text is doubled: l'Ouest becomes 'l''Ouest'. The closing quote is added
        // below, when the quoted form is the one used.
        for (char ch : rec[c].text) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        values += (c ? ", " : "") + (bareSql(rec[c].text) ? rec[c].text : quoted + "'");
      }
      result.text += "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ");\n";
    }
  } else {
    // Any format other than "json" and "sql" ends here.
    std::vector<std::vector<CsvCell>> rowsOut;
    std::vector<CsvCell>& head = rowsOut.emplace_back();
    for (const std::string& n : names) head.push_back(CsvCell::of(n));
    for (const auto& rec : records) {
      std::vector<CsvCell>& line = rowsOut.emplace_back();
      // Integers become number cells; amounts stay text, which keeps both decimals.
      for (const Value& v : rec) line.push_back(v.kind == Value::Kind::integer ? CsvCell::of(std::strtod(v.text.c_str(), nullptr)) : CsvCell::of(v.text));
    }
    result.text = toCsv(rowsOut, ";");
  }
  return result;
}

std::string fakeDataJson(std::string_view request) {
  // With exceptions off, malformed JSON gives a discarded value, which is handed to Options,
  // rather than a throw.
  nlohmann::json j = nlohmann::json::parse(request, nullptr, false);
  engine::Options o(j);
  FakeOptions options;
  auto texts = [&](const char* key) {
    std::vector<std::string> out;
    // Entries that are not strings are skipped. In a replacement list this changes the length, so
    // `listed` then uses the fixed list.
    for (const nlohmann::json& v : o.list(key)) if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
  };
  options.fields = texts("fields");
  // Clamped while still a double, because converting an out-of-range double to int is undefined.
  options.rows = static_cast<int>(std::clamp(o.number("rows", 25), 1.0, static_cast<double>(kFakeMaxRows)));
  options.seed = o.text("seed");
  options.format = o.text("format", "csv");
  options.table = o.text("table", "clients");
  options.englishColumns = o.flag("english");
  options.today = o.text("today", "2026-01-01");
  options.companies = texts("companies");
  options.streets = texts("streets");
  options.products = texts("products");
  options.statuses = texts("statuses");
  FakeData d = generateFakeData(options);
  return engine::dump({{"text", d.text}, {"records", d.records}, {"fields", d.fields}});
}

}  // namespace orvane::data
