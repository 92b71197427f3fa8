#include "NumberFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "NumberRow.h"

namespace NumberFormat {

namespace {
// "%f" of the largest double has 309 integer digits.
constexpr int kFixedCapacity = 330;
// Six decimals in fixed notation, correctly rounded from the exact binary value, with halves to
// even, as "%f" prints them; NaN and the infinities as "nan", "-nan", "inf" and "-inf".
constexpr int kDecimals = 6;

// Numbers of 1e12 and more, NaN and the infinities: rare enough for the library's conversion.
[[gnu::noinline]] void AppendLarge(std::string& text, double value) {
  char digits[kFixedCapacity];
  const char* end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals).ptr;
  text.append(digits, static_cast<size_t>(end - digits));
}
}  // namespace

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

void AppendInteger(std::string& text, long long value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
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
  text.Fixed(values, ',');
  return std::move(text).Text();
}

}  // namespace NumberFormat
