#include "NumberRow.h"

#include <algorithm>
#include <charconv>

NumberRow::NumberRow(std::size_t numbers) {
  const std::size_t bytes = std::max<std::size_t>(numbers, 1) * kNumberRoom;
  room_ = std::make_unique_for_overwrite<char[]>(bytes);
  at_ = room_.get();
  end_ = at_ + bytes;
}

void NumberRow::Integer(long long value, char separator) {
  Room(kNumberRoom);
  at_ = std::to_chars(at_, end_, value).ptr;
  *at_++ = separator;
}

void NumberRow::Fixed(std::span<const double> values, char separator) {
  Room(values.size() * kNumberRoom);
  // The end kept apart from the member: a write through a char pointer could change the member, so
  // it would be read again for every number.
  char* at = at_;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double value = values[i];
    if (!(std::fabs(value) < NumberFormat::kExactLimit)) [[unlikely]] {
      at_ = at;
      Large(value, separator);
      Room((values.size() - i - 1) * kNumberRoom);
      at = at_;
      continue;
    }
    at = NumberFormat::WriteExactFixed(at, value);
    *at++ = separator;
  }
  at_ = at;
}

// Numbers of 1e12 and more, NaN and the infinities.
void NumberRow::Large(double value, char separator) {
  const std::string digits = NumberFormat::Fixed(value);
  Room(digits.size() + 1);
  at_ = std::copy(digits.begin(), digits.end(), at_);
  *at_++ = separator;
}

void NumberRow::Grow(std::size_t bytes) {
  const auto written = static_cast<std::size_t>(at_ - room_.get());
  const std::size_t size =
      std::max(2 * static_cast<std::size_t>(end_ - room_.get()), written + bytes);
  std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(size);
  std::copy(room_.get(), at_, larger.get());
  room_ = std::move(larger);
  at_ = room_.get() + written;
  end_ = room_.get() + size;
}

std::string NumberRow::Text() && { return std::string(room_.get(), at_); }
