#include "NumberFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

char* AppendPair(char* out, std::uint32_t pair) {
  std::memcpy(out, &kDigitPairs[2 * pair], 2);
  return out + 2;
}
}  // namespace

void AppendInteger(std::string& text, long long value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

void AppendFixed(std::string& text, double value) {
  char digits[kFixedCapacity];
  char* end = digits;
  if (std::fabs(value) < kExactLimit) {
    // The common case of every result row, without the library's general conversion.
    if (std::signbit(value)) *end++ = '-';
    const std::uint64_t scaled = ScaledMagnitude(value);
    const std::uint64_t whole = scaled / kMillion;
    if (whole < 10)
      *end++ = static_cast<char>('0' + whole);
    else
      end = std::to_chars(end, digits + sizeof digits, whole).ptr;
    *end++ = '.';
    std::uint32_t decimals = static_cast<std::uint32_t>(scaled % kMillion);
    end = AppendPair(end, decimals / 10000);
    decimals %= 10000;
    end = AppendPair(end, decimals / 100);
    end = AppendPair(end, decimals % 100);
  } else {
    end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals)
              .ptr;
  }
  text.append(digits, static_cast<size_t>(end - digits));
}

std::string Fixed(double value) {
  std::string text;
  AppendFixed(text, value);
  return text;
}

}  // namespace NumberFormat
