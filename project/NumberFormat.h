#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

// Numbers as every file of the programs prints them: integers as "%d", reals as "%f" (fixed
// notation, six decimals) in the "C" locale, so 0.5 is 0.500000 and -120 is -120.000000.
namespace NumberFormat {

// Below it in magnitude a real is formatted here, in at most kExactWidth characters (a sign,
// twelve digits, the point, six decimals); beyond it, and NaN and the infinities, by the library.
inline constexpr double kExactLimit = 1e12;
inline constexpr std::size_t kExactWidth = 20;

// round(|value| x 10^6), halves to even, from the exact binary value of a value below
// kExactLimit in magnitude.
std::uint64_t ExactScaledMagnitude(double value);

// Below it |value| x 10^6 stays under 2^51, where every half of an integer is a double.
inline constexpr double kProductLimit = 1e9;
// 2^52: adding it rounds a smaller double to an integer, halves to even in the default rounding.
inline constexpr double kRounder = 4503599627370496.0;

// round(|value| x 10^6): for most values of a test from the product in doubles. Rounding to a
// double keeps a product on the side of a half the exact one lies on, since the half is a double
// itself, so only a product that is a half exactly needs the exact value; larger values too.
inline std::uint64_t ScaledMagnitude(double value) {
  const double magnitude = std::fabs(value);
  const double product = magnitude * 1e6;
  const double rounded = (product + kRounder) - kRounder;
  if (magnitude < kProductLimit && std::fabs(product - rounded) < 0.5) [[likely]]
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
  return ExactScaledMagnitude(value);
}

// "00" to "99": decimals go out two at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// "%f" of a value below kExactLimit in magnitude written at `at`, which has room for
// kExactWidth characters; returns the end of what was written.
inline char* WriteExactFixed(char* at, double value) {
  const std::uint64_t scaled = ScaledMagnitude(value);
  const std::uint64_t whole = scaled / 1000000;
  const auto decimals = static_cast<std::uint32_t>(scaled - 1000000 * whole);
  *at = '-';
  at += std::signbit(value) ? 1 : 0;
  // Most values of a test have one integer digit.
  if (whole < 10)
    *at++ = static_cast<char>('0' + whole);
  else
    at = std::to_chars(at, at + 12, whole).ptr;
  *at = '.';
  // decimals x ceil(2^32 / 10^4): the first two decimals are the bits above 2^32, and each
  // further pair the bits above 2^32 of the rest times 100 (exact for every value below 10^6).
  const auto pair = [](char* to, std::uint64_t digits) {
    std::memcpy(to, &kDigitPairs[2 * (digits >> 32)], 2);
    return (digits & 0xffffffff) * 100;
  };
  pair(at + 5, pair(at + 3, pair(at + 1, std::uint64_t{decimals} * 429497)));
  return at + 7;
}

void AppendInteger(std::string& text, long long value);
void AppendFixed(std::string& text, double value);
std::string Fixed(double value);
// "%.6g": a value in a line for the operator (350000, 0.0833333, 1e+07).
std::string General(double value);
// Every value "%f," one after the other: 0.500000,1.250000, for 0.5 and 1.25.
std::string ValueString(std::span<const double> values);

}  // namespace NumberFormat
