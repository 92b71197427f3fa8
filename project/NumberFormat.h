#pragma once

#include <cstddef>
#include <span>
#include <string>

// Numbers as every file of the programs prints them: integers as "%d", reals as "%f" (fixed
// notation, six decimals) in the "C" locale, so 0.5 is 0.500000 and -120 is -120.000000.
namespace NumberFormat {

// Room for a usual number and its separator: a row reserved with it is built in one buffer.
inline constexpr std::size_t kUsualWidth = 16;
// Below it in magnitude a real is formatted here, in at most kExactWidth characters (a sign,
// twelve digits, the point, six decimals); beyond it, and NaN and the infinities, by the library.
inline constexpr double kExactLimit = 1e12;
inline constexpr std::size_t kExactWidth = 20;

// "%f" of a value below kExactLimit in magnitude written at `at`, which has room for
// kExactWidth characters; returns the end of what was written.
char* WriteExactFixed(char* at, double value);

void AppendInteger(std::string& text, long long value);
void AppendFixed(std::string& text, double value);
std::string Fixed(double value);
// "%.6g": a value in a line for the operator (350000, 0.0833333, 1e+07).
std::string General(double value);
// Every value "%f," one after the other: 0.500000,1.250000, for 0.5 and 1.25.
std::string ValueString(std::span<const double> values);

}  // namespace NumberFormat
