#pragma once

#include <string>
#include <string_view>

// A Text's code units and the UTF-8 the programs hold: invalid sequences become U+FFFD.
namespace protocol {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace protocol
