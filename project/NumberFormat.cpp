#include "NumberFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace NumberFormat {

namespace {
// "%f" of the largest double has 309 integer digits.
constexpr int kFixedCapacity = 330;
// Six decimals in fixed notation, correctly rounded from the exact binary value, with halves to
// even, as "%f" prints them; NaN and the infinities as "nan", "-nan", "inf" and "-inf".
constexpr int kDecimals = 6;
constexpr std::uint64_t kMillion = 1000000;
// Below it the exact value times 10^6 is taken in integers; the rest goes to the library.
constexpr double kExactLimit = 1e12;

// round(|value| x 10^6), halves to even, from the exact binary value of a value below 1e12:
// value = m x 2^-shift x 2^-6 with shift >= 7, and m x 10^6 = (m x 5^6) x 2^6 needs at most 67
// bits.
std::uint64_t ScaledMagnitude(double value) {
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

// "00" to "99": the six decimals go out two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the two digits of `pair` just before `end`.
char* PrependPair(char* end, std::uint32_t pair) {
  std::memcpy(end - 2, &kDigitPairs[2 * pair], 2);
  return end - 2;
}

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

void AppendFixed(std::string& text, double value) {
  if (!(std::fabs(value) < kExactLimit)) return AppendLarge(text, value);
  // Written from the last decimal backwards: a sign, up to twelve digits, the point, six decimals.
  char digits[20];
  char* const end = digits + sizeof digits;
  const std::uint64_t scaled = ScaledMagnitude(value);
  std::uint64_t whole = scaled / kMillion;
  std::uint32_t decimals = static_cast<std::uint32_t>(scaled % kMillion);
  char* first = PrependPair(end, decimals % 100);
  decimals /= 100;
  first = PrependPair(first, decimals % 100);
  first = PrependPair(first, decimals / 100);
  *--first = '.';
  do {
    *--first = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (std::signbit(value)) *--first = '-';
  text.append(first, static_cast<size_t>(end - first));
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
  std::string text;
  text.reserve(kUsualWidth * values.size());
  for (double value : values) {
    AppendFixed(text, value);
    text += ',';
  }
  return text;
}

}  // namespace NumberFormat
