#include "NumberFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "NumberRow.h"

namespace NumberFormat {

namespace {
// "%f" of the largest double has 309 integer digits.
constexpr int kFixedCapacity = 330;
// Six decimals in fixed notation, correctly rounded from the exact binary value, with halves to
// even, as "%f" prints them; NaN and the infinities as "nan", "-nan", "inf" and "-inf".
constexpr int kDecimals = 6;
constexpr std::uint64_t kMillion = 1000000;

// round(|value| x 10^6), halves to even, from the exact binary value of a value below 1e12:
// value = m x 2^-shift x 2^-6 with shift >= 7, and m x 10^6 = (m x 5^6) x 2^6 needs at most 67
// bits.
std::uint64_t ExactScaledMagnitude(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = 1075 - 6 - (field == 0 ? 1 : field);
  // Below half of a unit whatever m is.
  if (shift > 68) return 0;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 15625;
  // The quotient and, in its last bit, whether the rest reaches half a unit.
  const std::uint64_t halves = static_cast<std::uint64_t>(scaled >> (shift - 1));
  // 5^6 is odd, so the bits of m x 5^6 below the half are all zero exactly when m's are.
  const std::uint64_t below = (std::uint64_t{1} << std::min(shift - 1, 63)) - 1;
  const bool beyondHalf = (m & below) != 0;
  const std::uint64_t quotient = halves >> 1;
  const bool up = (halves & 1) != 0 && (beyondHalf || (quotient & 1) != 0);
  return quotient + (up ? 1 : 0);
}

// Below it |value| x 10^6 stays under 2^51, where every half of an integer is a double.
constexpr double kProductLimit = 1e9;
// 2^52: adding it rounds a smaller double to an integer, halves to even in the default rounding.
constexpr double kRounder = 4503599627370496.0;

// round(|value| x 10^6): for most values of a test from the product in doubles. Rounding to a
// double keeps a product on the side of a half the exact one lies on, since the half is a double
// itself, so only a product that is a half exactly needs the exact value; larger values too.
std::uint64_t ScaledMagnitude(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude < kProductLimit) {
    const double product = magnitude * 1e6;
    const double rounded = (product + kRounder) - kRounder;
    if (std::fabs(product - rounded) < 0.5) return static_cast<std::uint64_t>(rounded);
  }
  return ExactScaledMagnitude(value);
}

// "00" to "99": the six decimals go out two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the two digits of `pair` at `at`.
void WritePair(char* at, std::uint32_t pair) { std::memcpy(at, &kDigitPairs[2 * pair], 2); }

// Numbers of 1e12 and more, NaN and the infinities: rare enough for the library's conversion.
[[gnu::noinline]] void AppendLarge(std::string& text, double value) {
  char digits[kFixedCapacity];
  const char* end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals).ptr;
  text.append(digits, static_cast<size_t>(end - digits));
}
}  // namespace

void AppendInteger(std::string& text, long long value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

char* WriteExactFixed(char* at, double value) {
  const std::uint64_t scaled = ScaledMagnitude(value);
  const std::uint64_t whole = scaled / kMillion;
  const auto decimals = static_cast<std::uint32_t>(scaled % kMillion);
  if (std::signbit(value)) *at++ = '-';
  // Most values of a test have one integer digit.
  if (whole < 10)
    *at++ = static_cast<char>('0' + whole);
  else
    at = std::to_chars(at, at + 12, whole).ptr;
  *at = '.';
  const std::uint32_t first = decimals / 10000;
  const std::uint32_t rest = decimals - 10000 * first;
  const std::uint32_t second = rest / 100;
  WritePair(at + 1, first);
  WritePair(at + 3, second);
  WritePair(at + 5, rest - 100 * second);
  return at + 7;
}

void AppendFixed(std::string& text, double value) {
  if (!(std::fabs(value) < kExactLimit)) return AppendLarge(text, value);
  char digits[kExactWidth];
  text.append(digits, static_cast<size_t>(WriteExactFixed(digits, value) - digits));
}

std::string Fixed(double value) {
  std::string text;
  AppendFixed(text, value);
  return text;
}

std::string General(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string ValueString(std::span<const double> values) {
  NumberRow text(values.size());
  for (double value : values) text.Fixed(value, ',');
  return std::move(text).Text();
}

}  // namespace NumberFormat
