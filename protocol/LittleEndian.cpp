/*
 * Converts int32 and float64 values to and from little-endian bytes. The public functions move a
 * value's bits into or out of an unsigned integer and leave the byte order to two private helpers,
 * which take the field's size. Both branches of a helper give the same bytes, whichever the host's
 * order.
 */
#include "LittleEndian.h"

#include <bit>
#include <cstring>

namespace protocol {

namespace {

// On a little-endian host the field is the value's own bytes: one load or store.
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// Takes the low `size` bytes, at most eight: 0x01020304 with size 4 becomes 04 03 02 01.
void WriteLittleEndian(char* at, std::uint64_t value, int size) {
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(at, &value, static_cast<size_t>(size));
    return;
  }
  for (int i = 0; i < size; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint64_t LittleEndian(const char* at, int size) {
  std::uint64_t value = 0;
  if constexpr (kHostIsLittleEndian) {
    std::memcpy(&value, at, static_cast<size_t>(size));
    return value;
  }
  // Through unsigned char, a byte of 0x80 or more does not sign-extend over the higher ones.
  for (int i = 0; i < size; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  return value;
}

}  // namespace

void WriteInt32(char* at, std::int32_t value) {
  WriteLittleEndian(at, static_cast<std::uint32_t>(value), 4);
}

void WriteFloat64(char* at, double value) {
  WriteLittleEndian(at, std::bit_cast<std::uint64_t>(value), 8);
}

void AppendInt32(std::string& bytes, std::int32_t value) {
  char field[4];
  WriteInt32(field, value);
  bytes.append(field, 4);
}

void AppendFloat64(std::string& bytes, double value) {
  char field[8];
  WriteFloat64(field, value);
  bytes.append(field, 8);
}

std::int32_t ReadInt32(const char* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(at, 4)));
}

double ReadFloat64(const char* at) { return std::bit_cast<double>(LittleEndian(at, 8)); }

}  // namespace protocol
