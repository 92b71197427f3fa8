#pragma once

#include <cstdint>
#include <string>

// Little-endian fields at any byte offset, unaligned: the peers' binary records pack them without
// padding. Readers take bytes the caller knows are there.
namespace protocol {

void AppendInt32(std::string& bytes, std::int32_t value);
void AppendFloat64(std::string& bytes, double value);
// Written over the four or eight bytes at `at`.
void WriteInt32(char* at, std::int32_t value);
void WriteFloat64(char* at, double value);
std::int32_t ReadInt32(const char* at);
double ReadFloat64(const char* at);

}  // namespace protocol
