/*
 * Compares number formatting and rounding with results recorded from JavaScript, then checks
 * argument limits and round trips. Each table row starts with a double's bit pattern, from which
 * the input is rebuilt exactly; the header row names the columns and so tells which digit count to
 * test.
 */
#include "orvane/common/js_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// A file that cannot be opened gives no rows, which the caller catches by its row count.
std::vector<std::vector<std::string>> readGoldenTable() {
  std::ifstream file(ORVANE_SOURCE_DIR "/tools/common/tests/golden/js-number.tsv");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(file, line)) {
    std::vector<std::string> cells;
    std::stringstream cellsOfLine(line);
    std::string cell;
    while (std::getline(cellsOfLine, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

double fromBits(const std::string& hex) {
  uint64_t bits = std::stoull(hex, nullptr, 16);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// The table was written by JavaScript itself (golden/make-js-number.mjs).
TEST(JsNumber, MatchesJavaScriptOnTheGoldenTable) {
  auto rows = readGoldenTable();
  ASSERT_GT(rows.size(), 1000u) << "golden table missing or truncated";
  const auto& header = rows[0];
  ASSERT_EQ(header[0], "bits");
  int mismatches = 0;
  // The limit is tested between rows, so the row that reaches 20 mismatches is still finished.
  for (size_t r = 1; r < rows.size() && mismatches < 20; ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), header.size()) << "row " << r;
    double x = fromBits(row[0]);
    auto expect = [&](size_t column, const std::string& actual) {
      if (actual != row[column]) {
        ++mismatches;
        ADD_FAILURE() << header[column] << " of " << row[1] << " (bits " << row[0] << "): got " << actual
                      << ", JavaScript gives " << row[column];
      }
    };
    expect(1, orvane::numberToString(x));
    // Comparing bits tells -0 from 0, which == would not: Math.round(-0.2) is -0, bits
    // 8000000000000000.
    expect(2, bitsOf(orvane::jsRound(x)));
    for (size_t column = 3; column < header.size(); ++column) {
      // The digit count follows the prefix, so a column headed fixed2 calls toFixed(x, 2).
      int digits = std::stoi(header[column].substr(std::strlen("fixed")));
      expect(column, orvane::toFixed(x, digits));
    }
  }
}

TEST(JsNumber, ToFixedRefusesDigitCountsJavaScriptRefuses) {
  EXPECT_THROW(orvane::toFixed(1.5, -1), std::invalid_argument);
  EXPECT_THROW(orvane::toFixed(1.5, 101), std::invalid_argument);
  // The accepted maximum of 100 digits gives "0." plus 100 characters, hence 102.
  EXPECT_EQ(orvane::toFixed(0.5, 100).size(), 102u);
}

// Every double survives a round trip through its text; the fuzz target checks
// the same property on arbitrary bit patterns.
TEST(JsNumber, TextReadsBackAsTheSameDouble) {
  // Includes the extremes: a subnormal, the largest finite double and the smallest normal one.
  for (double x : {0.1, 1e-323, 1.7976931348623157e308, 123456.789, 2.0 / 3.0, std::ldexp(1.0, -1022)}) {
    EXPECT_EQ(std::strtod(orvane::numberToString(x).c_str(), nullptr), x) << orvane::numberToString(x);
  }
}

}  // namespace
