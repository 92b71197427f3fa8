#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "project/NumberFormat.h"
#include "project/NumberRow.h"

namespace {

std::string Printf(const char* format, auto value) {
  char text[400];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Every file byte must stay as "%f" and "%d" printed it, so the reference is printf itself.
TEST(NumberFormat, FixedIsPrintfsFixedOnHardValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {
      0.0, -0.0, 0.5, -120.0, 1.0, 1e-7, -1e-7, 4e-7, 5e-7, 6e-7, -5e-7,
      // exact halves at the sixth decimal, rounded half to even, and decimal near-halves
      0.0078125, 0.0234375, -0.0078125, 0.0390625, 1.5 / 1024.0, 1.0000005, 0.1234565, 0.9999995,
      0.00000049999999999999, 999999.9999995,
      // large magnitudes print every integer digit
      1e15, 123456789.123456789, 1e300, -1e300, DBL_MAX, -DBL_MAX, 9007199254740993.0,
      // tiny ones
      DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 1e-300,
      // typical results
      0.012345, -0.006789, 16.89, 121689.0, 6.2831853071796, 0.1 + 0.2, inf, -inf, nan, -nan,
      std::copysign(nan, -1.0)};
  for (double value : values) {
    SCOPED_TRACE(Printf("%.17g", value));
    EXPECT_EQ(NumberFormat::Fixed(value), Printf("%f", value));
  }
  // Every six decimals, each pair of digits written from its own part of the fraction.
  for (int k = 0; k < 1000000; ++k) {
    const double value = (3e6 + k) / 1e6;
    ASSERT_EQ(NumberFormat::Fixed(value), Printf("%f", value)) << k;
  }
  // Every odd multiple of 1/128 lies exactly halfway between two sixth decimals.
  for (int k = -4000; k <= 4000; ++k) {
    const double value = k + std::ldexp(2 * k + 1, -7);
    ASSERT_EQ(NumberFormat::Fixed(value), Printf("%f", value)) << value;
  }
}

// Random bit patterns of every magnitude a test produces, and around the largest magnitude that is
// formatted without the library.
TEST(NumberFormat, FixedIsPrintfsFixedOnRandomValues) {
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<int> exponent(-60, 45);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  for (int i = 0; i < 300000; ++i) {
    const double value = std::ldexp(mantissa(random), exponent(random));
    ASSERT_EQ(NumberFormat::Fixed(value), Printf("%f", value)) << Printf("%.17g", value);
  }
  // Values whose product by 10^6 lies at and near a half, below and above the magnitude up to
  // which the product in doubles decides.
  std::uniform_int_distribution<int> scale(0, 50);
  for (int i = 0; i < 4000; ++i) {
    const double units = std::floor(std::ldexp(std::fabs(mantissa(random)), scale(random)));
    double value = (units + 0.5) / 1e6;
    for (int k = 0; k < 32; ++k) value = std::nextafter(value, 0.0);
    for (int k = 0; k < 64; ++k, value = std::nextafter(value, 3e9))
      ASSERT_EQ(NumberFormat::Fixed(value), Printf("%f", value)) << Printf("%.17g", value);
  }
  for (const double edge : {1e12, -1e12, 1e9, -1e9, 1e6, 999999.9999995, 0.0000005}) {
    double value = edge;
    for (int i = 0; i < 64; ++i) value = std::nextafter(value, 0.0);
    for (int i = 0; i < 128; ++i, value = std::nextafter(value, 2 * edge))
      ASSERT_EQ(NumberFormat::Fixed(value), Printf("%f", value)) << Printf("%.17g", value);
  }
}

TEST(NumberFormat, AppendingKeepsWhatIsThere) {
  std::string row = "3\t";
  NumberFormat::AppendFixed(row, 0.03);
  row += '\t';
  NumberFormat::AppendInteger(row, -2147483647LL - 1);
  row += '\t';
  NumberFormat::AppendInteger(row, 0);
  EXPECT_EQ(row, "3\t0.030000\t" + Printf("%d", INT_MIN) + "\t0");
}

// A row written in place is the row printf builds, past the room it was made with, whatever
// its numbers: every magnitude of the random test, the library's large ones, NaN and infinities.
TEST(NumberFormat, RowIsPrintfsRow) {
  std::mt19937_64 random(20270101);
  std::uniform_int_distribution<int> exponent(-30, 60);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  for (const size_t room : {0, 1, 8, 400}) {
    SCOPED_TRACE(room);
    NumberRow row(room);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
      const double value = i % 50 == 7   ? std::numeric_limits<double>::quiet_NaN()
                           : i % 50 == 8 ? -std::numeric_limits<double>::infinity()
                           : i % 50 == 9 ? -DBL_MAX
                                         : std::ldexp(mantissa(random), exponent(random));
      const char separator = i % 3 == 0 ? ',' : '\t';
      if (i % 10 == 0) {
        row.Integer(i - 150, separator);
        expected += Printf("%d", i - 150) + separator;
      }
      row.Fixed(value, separator);
      expected += Printf("%f", value) + separator;
      if (i % 40 == 39) {
        row.EndLine();
        expected += '\n';
      }
    }
    EXPECT_EQ(std::move(row).Text(), expected);
  }
}

}  // namespace
