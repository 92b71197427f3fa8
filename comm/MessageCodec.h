#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The binary messages between the coordinator and its substructure controllers: a type byte,
// little-endian int32 fields and float64 values, packed without padding.
enum class MessageType : std::uint8_t { Hello = 1, Text = 2, Forces = 3, Targets = 4, Reset = 5, Stop = 6 };

// Who wrote the bytes: the same type byte means different layouts in the two directions
// (Hello and Stop).
enum class Sender { Substructure, Coordinator };

struct ProtocolMessage {
  MessageType type = MessageType::Hello;
  // Hello reply: the assigned number; Forces and Stop from a substructure: its number; Targets:
  // the step field.
  std::int32_t field = 0;
  std::vector<double> values;  // Forces, Targets
  std::string text;            // Text, UTF-8
  bool operator==(const ProtocolMessage&) const = default;
};

// No sane exchange carries more values; a larger count is treated as garbage, never allocated.
constexpr std::int64_t kMaxValueCount = std::int64_t{1} << 20;
// The longest Forces or Targets: the header and kMaxValueCount values.
constexpr std::int64_t kMaxValuesMessageBytes = 9 + 8 * kMaxValueCount;

QByteArray EncodeHello();
QByteArray EncodeHelloReply(std::int32_t number);
// n UTF-16LE code units, then 2n zero bytes: 1 + 4n bytes.
QByteArray EncodeText(const std::string& utf8);
QByteArray EncodeForces(std::int32_t number, std::span<const double> values);
QByteArray EncodeTargets(std::int32_t step, std::span<const double> values);
QByteArray EncodeReset();
// The coordinator's one-byte Stop.
QByteArray EncodeStop();
// A substructure's Stop carries its number.
QByteArray EncodeStopRequest(std::int32_t number);

// Decodes one message from bytes that start with its type byte; trailing bytes are ignored. No
// value is returned for an unknown type, a negative or oversized count, or bytes too short for
// the layout. A Text runs to its first zero code unit or the end, an odd last byte dropped.
std::optional<ProtocolMessage> DecodeMessage(Sender sender, QByteArrayView bytes);

// Little-endian field access at any byte offset; the caller guarantees the bytes are there.
std::int32_t ReadInt32(const char* at);
double ReadFloat64(const char* at);
