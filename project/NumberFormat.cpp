#include "NumberFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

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

// round(|value| x 10^6), halves to even, from the exact binary value: value = m x 2^e, and
// m x 10^6 = (m x 5^6) x 2^6 needs at most 67 bits.
std::uint64_t ScaledMagnitude(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = -((field == 0 ? 1 : field) - 1075 + 6);
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 15625;
  if (shift <= 0) return static_cast<std::uint64_t>(scaled << -shift);
  // Below half of a unit whatever m is.
  if (shift > 68) return 0;
  const unsigned __int128 one = 1;
  const std::uint64_t quotient = static_cast<std::uint64_t>(scaled >> shift);
  const unsigned __int128 rest = scaled & ((one << shift) - 1);
  const unsigned __int128 half = one << (shift - 1);
  return rest > half || (rest == half && (quotient & 1) != 0) ? quotient + 1 : quotient;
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
    end = std::to_chars(end, digits + sizeof digits, scaled / kMillion).ptr;
    *end++ = '.';
    std::uint64_t decimals = scaled % kMillion;
    for (int i = kDecimals - 1; i >= 0; --i) {
      end[i] = static_cast<char>('0' + decimals % 10);
      decimals /= 10;
    }
    end += kDecimals;
  } else {
    end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals)
              .ptr;
  }
  text.append(digits, end);
}

std::string Fixed(double value) {
  std::string text;
  AppendFixed(text, value);
  return text;
}

}  // namespace NumberFormat
