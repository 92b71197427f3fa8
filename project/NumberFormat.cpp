#include "NumberFormat.h"

#include <charconv>

namespace NumberFormat {

namespace {
// "%f" of the largest double has 309 integer digits.
constexpr int kFixedCapacity = 330;
// Six decimals in fixed notation, correctly rounded from the exact binary value, with halves to
// even, as "%f" prints them; NaN and the infinities as "nan", "-nan", "inf" and "-inf".
constexpr int kDecimals = 6;
}  // namespace

void AppendInteger(std::string& text, long long value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

void AppendFixed(std::string& text, double value) {
  char digits[kFixedCapacity];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value,
                                                 std::chars_format::fixed, kDecimals);
  text.append(digits, end.ptr);
}

std::string Fixed(double value) {
  std::string text;
  AppendFixed(text, value);
  return text;
}

}  // namespace NumberFormat
