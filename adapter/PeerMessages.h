#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quelvra {

// The substructure's messages to the coordinator as the bytes of one send: a type byte,
// little-endian int32 fields and float64 values, packed without padding.
std::string EncodeHello();
std::string EncodeForces(std::int32_t number, std::span<const double> forces);
// UTF-16LE code units, then as many zero code units: 1 + 4n bytes, as the coordinator sends it.
std::string EncodeText(std::string_view utf8);
// Asks the coordinator to stop the run.
std::string EncodeStopRequest(std::int32_t number);

// UTF-8 to UTF-16 code units and back; invalid sequences become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

void AppendInt32(std::string& bytes, std::int32_t value);
void AppendFloat64(std::string& bytes, double value);
std::int32_t ReadInt32(const char* at);
double ReadFloat64(const char* at);

}  // namespace quelvra
