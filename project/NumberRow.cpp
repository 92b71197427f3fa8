#include "NumberRow.h"

#include <algorithm>
#include <charconv>

NumberRow::NumberRow(std::size_t numbers)
    : text_(std::max<std::size_t>(numbers, 1) * kNumberRoom, '\0'),
      at_(text_.data()),
      end_(text_.data() + text_.size()) {}

void NumberRow::Integer(long long value, char separator) {
  Room(kNumberRoom);
  at_ = std::to_chars(at_, end_, value).ptr;
  *at_++ = separator;
}

// Numbers of 1e12 and more, NaN and the infinities.
void NumberRow::Large(double value, char separator) {
  const std::string digits = NumberFormat::Fixed(value);
  Room(digits.size() + 1);
  at_ = std::copy(digits.begin(), digits.end(), at_);
  *at_++ = separator;
}

void NumberRow::Grow(std::size_t bytes) {
  const std::size_t written = static_cast<std::size_t>(at_ - text_.data());
  text_.resize(std::max(2 * text_.size(), written + bytes));
  at_ = text_.data() + written;
  end_ = text_.data() + text_.size();
}

std::string NumberRow::Text() && {
  text_.resize(static_cast<std::size_t>(at_ - text_.data()));
  return std::move(text_);
}
