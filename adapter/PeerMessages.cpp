/*
 * Builds the bytes of outgoing messages and converts numbers and text between memory and wire
 * form. Numbers pass through two helpers that shift bytes one at a time, so the result does not
 * depend on the machine's byte order. Text goes through code points: NextCodePoint checks UTF-8 on
 * the way in and AppendUtf8 writes it on the way out, with U+FFFD standing for what cannot be
 * converted.
 */
#include "PeerMessages.h"

#include <bit>

namespace quelvra {

namespace {

constexpr char kHello = 1;
constexpr char kText = 2;
constexpr char kForces = 3;
constexpr char kStop = 6;
constexpr char32_t kReplacement = 0xFFFD;

void AppendLittleEndian(std::string& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads size bytes from at without a bounds check; the caller must know they are there.
std::uint64_t LittleEndian(const char* at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  return value;
}

// The code point of the UTF-8 sequence at `at`, advancing past it.
char32_t NextCodePoint(std::string_view utf8, size_t& at) {
  // Unsigned, so that the comparisons and masks below work for bytes from 0x80 up.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t code = 0;
  if ((lead & 0xe0) == 0xc0) {
    more = 1;
    code = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    more = 2;
    code = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    more = 3;
    code = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < more; ++i) {
    // The byte that does not fit is not consumed and starts the next sequence: C3 41 gives U+FFFD,
    // then 'A'.
    if (at >= utf8.size() || (byte(at) & 0xc0) != 0x80) return kReplacement;
    // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (byte(at++) & 0x3f);
  }
  // Indexed by the number of continuation bytes; a smaller code is an overlong form, such as C0 80
  // for 0.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return kReplacement;
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

}  // namespace

void AppendInt32(std::string& bytes, std::int32_t value) {
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
}

void AppendFloat64(std::string& bytes, double value) {
  // Sends the bit pattern itself, so no digit is lost to formatting and NaN or -0.0 keep their
  // bits.
  AppendLittleEndian(bytes, std::bit_cast<std::uint64_t>(value), 8);
}

std::int32_t ReadInt32(const char* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(at, 4)));
}

double ReadFloat64(const char* at) { return std::bit_cast<double>(LittleEndian(at, 8)); }

std::string EncodeHello() { return std::string(1, kHello); }

std::string EncodeForces(std::int32_t number, std::span<const double> forces) {
  std::string bytes(1, kForces);
  bytes.reserve(9 + 8 * forces.size());
  AppendInt32(bytes, number);
  AppendInt32(bytes, static_cast<std::int32_t>(forces.size()));
  for (double force : forces) AppendFloat64(bytes, force);
  return bytes;
}

std::string EncodeText(std::string_view utf8) {
  const std::u16string units = Utf16FromUtf8(utf8);
  std::string bytes(1, kText);
  for (char16_t unit : units) AppendLittleEndian(bytes, unit, 2);
  // One zero unit per code unit: two letters make 1 + 4 + 4 = 9 bytes, and an empty text is the
  // type byte alone.
  bytes.append(2 * units.size(), '\0');
  return bytes;
}

std::string EncodeStopRequest(std::int32_t number) {
  std::string bytes(1, kStop);
  AppendInt32(bytes, number);
  return bytes;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string units;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t code = NextCodePoint(utf8, at);
    if (code < 0x10000) {
      units += static_cast<char16_t>(code);
    } else {
      // Codes above 0xFFFF take two units: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and
      // 0xDE00.
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3ff));
    }
  }
  return units;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // A high surrogate counts only with a low one right after it; the size check comes before that
    // look ahead.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      // The low half has been used as well.
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace quelvra
