/*
 * Converts text between UTF-8 and UTF-16 by way of single code points. One direction decodes a
 * UTF-8 sequence at a time and splits large code points into surrogate pairs; the other joins
 * pairs and encodes the result. Neither direction fails: malformed input yields a replacement
 * character and the loop goes on behind it.
 */
#include "Utf16.h"

namespace protocol {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point of the UTF-8 sequence at `at`, advancing past it.
char32_t NextCodePoint(std::string_view utf8, size_t& at) {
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
    // A stray continuation byte or a lead of 0xf8 and up: only this one byte is used up.
    return kReplacement;
  }
  for (int i = 0; i < more; ++i) {
    // The byte that breaks the sequence is not consumed, so it starts the next one: C3 41 gives
    // U+FFFD, then "A".
    if (at >= utf8.size() || (byte(at) & 0xc0) != 0x80) return kReplacement;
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

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string units;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t code = NextCodePoint(utf8, at);
    if (code < 0x10000) {
      units += static_cast<char16_t>(code);
    } else {
      // U+1D6FF less 0x10000 is 0xD6FF: its upper bits 0x35 give D835, its low ten bits 0x2FF give
      // DEFF.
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
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner; the unit after it is still read on its own.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace protocol
