#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Utf16.h"

// The binary messages between the coordinator and its substructure controllers: a type byte,
// little-endian int32 fields and float64 values, packed without padding; a Text is UTF-16LE.
namespace protocol {

enum class MessageType : std::uint8_t {
  Hello = 1,
  Text = 2,
  Forces = 3,
  Targets = 4,
  Reset = 5,
  Stop = 6
};

// Who wrote the bytes: the same type byte means different layouts in the two directions
// (Hello and Stop).
enum class Sender { Substructure, Coordinator };

struct Message {
  MessageType type = MessageType::Hello;
  // Hello reply: the assigned number; Hello from a substructure: the number it asks for (0: a
  // plain Hello, or one that is not exactly five bytes long); Forces and Stop from a substructure:
  // its number; Targets: the step field.
  std::int32_t field = 0;
  std::vector<double> values;  // Forces, Targets
  std::string text;            // Text, UTF-8
  bool operator==(const Message&) const = default;
};

// A Forces or Targets: type, int32 field, int32 count, then the values.
inline constexpr std::int64_t kHeaderBytes = 9;
inline constexpr std::int64_t kCountOffset = 5;
// No sane exchange carries more values; a larger count is treated as garbage, never allocated.
inline constexpr std::int64_t kMaxValueCount = std::int64_t{1} << 20;
// The longest Forces or Targets: the header and kMaxValueCount values.
inline constexpr std::int64_t kMaxValuesMessageBytes = kHeaderBytes + 8 * kMaxValueCount;

constexpr std::size_t ValuesMessageBytes(std::size_t count) { return kHeaderBytes + 8 * count; }
// A Forces or Targets written over the ValuesMessageBytes(values.size()) bytes at `at`.
void WriteValuesMessage(char* at, MessageType type, std::int32_t field,
                        std::span<const double> values);

// A first connection's Hello is the type byte alone; a controller that connects again after a
// lost connection asks for the number it had, which a coordinator that holds that number for
// it gives back (one that does not reads the plain Hello).
std::string EncodeHello();
std::string EncodeRejoinHello(std::int32_t formerNumber);
std::string EncodeHelloReply(std::int32_t number);
// n UTF-16LE code units, then 2n zero bytes: 1 + 4n bytes.
std::string EncodeText(std::u16string_view units);
std::string EncodeText(std::string_view utf8);
std::string EncodeForces(std::int32_t number, std::span<const double> values);
std::string EncodeTargets(std::int32_t step, std::span<const double> values);
std::string EncodeReset();
// The coordinator's one-byte Stop.
std::string EncodeStop();
// A substructure's Stop carries its number.
std::string EncodeStopRequest(std::int32_t number);

// How a side reads a Text's code units as UTF-8.
using TextReader = std::string (*)(std::u16string_view units);

// Decodes one message from bytes that start with its type byte; trailing bytes are ignored. No
// value is returned for an unknown type, a negative or oversized count, or bytes too short for
// the layout. A Text runs to its first zero code unit or the end, an odd last byte dropped.
std::optional<Message> DecodeMessage(Sender sender, std::string_view bytes,
                                     TextReader readText = Utf8FromUtf16);

}  // namespace protocol
