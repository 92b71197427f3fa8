#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

// A property that does not hold ends the run, so libFuzzer keeps the input that broke it.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// The fuzzer's bytes read as the choices of a test: bytes, doubles by their bits, the rest. Past
// the end every byte reads 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  double Real() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string_view Rest() const {
    return Empty() ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
