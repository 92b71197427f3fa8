#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "NumberFormat.h"

// A row of numbers as the files print them, each followed by its separator, written straight into
// one buffer: room for the numbers is made once (and not filled first), so a number is no append
// of its own; the row goes to its file from there, or is copied once into its text.
class NumberRow {
 public:
  // Room for `numbers` numbers below NumberFormat::kExactLimit; more get room as they come.
  explicit NumberRow(std::size_t numbers);
  NumberRow(const NumberRow&) = delete;
  NumberRow& operator=(const NumberRow&) = delete;

  void Integer(long long value, char separator);
  void Fixed(double value, char separator) {
    if (!(std::fabs(value) < NumberFormat::kExactLimit)) return Large(value, separator);
    Room(kNumberRoom);
    at_ = NumberFormat::WriteExactFixed(at_, value);
    *at_++ = separator;
  }
  // Every value as Fixed(value, separator) writes it.
  void Fixed(std::span<const double> values, char separator);
  void EndLine() {
    Room(1);
    *at_++ = '\n';
  }
  // The row as written; the NumberRow is spent.
  std::string Text() &&;
  // What is written so far, valid while the row is neither written to nor gone.
  std::string_view Written() const { return {room_.get(), at_}; }

 private:
  static constexpr std::size_t kNumberRoom = NumberFormat::kExactWidth + 1;
  void Room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) Grow(bytes);
  }
  void Grow(std::size_t bytes);
  void Large(double value, char separator);

  std::unique_ptr<char[]> room_;
  char* at_;
  char* end_;
};
