// Number text shared by the JSON writer and the tables.
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ob {
namespace {

// Magnitude picks the layout, not the number of digits: 999999 and 0.0001 stay plain, while 1e6
// and 1e-5 take an exponent of at least two digits. The literal 9007199254740993 has no exact
// double and is rounded to the even neighbour ending in 2.
TEST(FormatFloat, ShortestFormInPlainOrExponentLayout) {
  struct Case {
    double in;
    const char* want;
  } const kCases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {90, "90"},
      {2500, "2500"},
      {999999, "999999"},
      {123456.7, "123456.7"},
      {1e6, "1e+06"},
      {2.5e6, "2.5e+06"},
      {1234567, "1.234567e+06"},
      {-1234567, "-1.234567e+06"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {2.5e-5, "2.5e-05"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9007199254740993.0, "9.007199254740992e+15"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {NAN, "NaN"},
      {INFINITY, "+Inf"},
      {-INFINITY, "-Inf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    // Comparing text also covers NaN, which never equals itself, and -0, which equals 0 as a
    // double.
    EXPECT_EQ(FormatFloat(c.in), c.want);
  }
}

// Unlike FormatFloat, 2500000 keeps its plain digits here.
TEST(FormatWhole, Decimal) {
  EXPECT_EQ(FormatWhole(2500000), "2500000");
  EXPECT_EQ(FormatWhole(-7), "-7");
  EXPECT_EQ(FormatWhole(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

}  // namespace
}  // namespace ob
