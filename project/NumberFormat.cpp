#include "NumberFormat.h"

#include <cstdio>

namespace NumberFormat {

namespace {
// "%f" of the largest double has 309 integer digits.
constexpr int kFixedCapacity = 330;
}  // namespace

void AppendInteger(std::string& text, long long value) {
  char digits[24];
  const int length = std::snprintf(digits, sizeof digits, "%lld", value);
  text.append(digits, static_cast<size_t>(length));
}

void AppendFixed(std::string& text, double value) {
  char digits[kFixedCapacity];
  const int length = std::snprintf(digits, sizeof digits, "%f", value);
  text.append(digits, static_cast<size_t>(length));
}

std::string Fixed(double value) {
  std::string text;
  AppendFixed(text, value);
  return text;
}

}  // namespace NumberFormat
