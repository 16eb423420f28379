#include <gtest/gtest.h>

#include "orvane/data/format.h"
#include "orvane/data/sheet.h"

using namespace orvane::data;

TEST(Sheet, Smoke) {
  Evaluated e = evaluateGrid({{"1", "2", "=A1+B1"}});
  EXPECT_EQ(display(e.values[0][2], ColumnFormat::auto_), "3");
}
