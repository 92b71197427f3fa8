/*
 * Encodes and decodes the messages between the coordinator and the substructure controllers. The
 * encoders build a type byte, a type byte with a number, a block of values or a text, the last
 * passing through UTF-16. Decoding picks the layout from the type byte and the sender together,
 * and checks the length before it reads a field. It keeps no state and does not report how many
 * bytes a message took, so splitting a stream into messages is left to the caller.
 */
#include "WireMessage.h"

#include "LittleEndian.h"

namespace protocol {

namespace {

std::string OneByte(MessageType type) { return std::string(1, static_cast<char>(type)); }

std::string WithNumber(MessageType type, std::int32_t number) {
  std::string bytes = OneByte(type);
  AppendInt32(bytes, number);
  return bytes;
}

// Written in place: an exchange encodes every substructure's targets, eight bytes per value.
std::string EncodeValues(MessageType type, std::int32_t field, std::span<const double> values) {
  std::string bytes(ValuesMessageBytes(values.size()), '\0');
  WriteValuesMessage(bytes.data(), type, field, values);
  return bytes;
}

std::optional<Message> DecodeValues(MessageType type, std::string_view bytes) {
  // The count can be read only once the whole header is there.
  if (static_cast<std::int64_t>(bytes.size()) < kHeaderBytes) return std::nullopt;
  const std::int64_t count = ReadInt32(bytes.data() + kCountOffset);
  // Checked before the resize below, so a corrupt count cannot ask for more than 2^20 values, 8
  // MiB.
  if (count < 0 || count > kMaxValueCount) return std::nullopt;
  // Two values need 9 + 16 = 25 bytes.
  if (static_cast<std::int64_t>(bytes.size()) < kHeaderBytes + 8 * count) return std::nullopt;
  Message message{type, ReadInt32(bytes.data() + 1), {}, {}};
  message.values.resize(static_cast<size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    message.values[static_cast<size_t>(i)] = ReadFloat64(bytes.data() + kHeaderBytes + 8 * i);
  return message;
}

std::u16string TextUnits(std::string_view bytes) {
  std::u16string units;
  // Units start behind the type byte, at odd offsets, so they are put together from bytes rather
  // than read as char16_t. A lone type byte gives no units.
  for (size_t at = 1; at + 1 < bytes.size(); at += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                            (static_cast<unsigned char>(bytes[at + 1]) << 8));
    // The encoder's zero padding ends the text here, and so does a zero unit inside the text.
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

}  // namespace

void WriteValuesMessage(char* at, MessageType type, std::int32_t field,
                        std::span<const double> values) {
  *at = static_cast<char>(type);
  // The fields are placed relative to the type byte, so they must be written before `at` moves on
  // to the first value.
  WriteInt32(at + 1, field);
  WriteInt32(at + kCountOffset, static_cast<std::int32_t>(values.size()));
  at += kHeaderBytes;
  for (double value : values) {
    WriteFloat64(at, value);
    at += 8;
  }
}

std::string EncodeHello() { return OneByte(MessageType::Hello); }
std::string EncodeRejoinHello(std::int32_t formerNumber) {
  return WithNumber(MessageType::Hello, formerNumber);
}
std::string EncodeHelloReply(std::int32_t number) { return WithNumber(MessageType::Hello, number); }
std::string EncodeReset() { return OneByte(MessageType::Reset); }
std::string EncodeStop() { return OneByte(MessageType::Stop); }
std::string EncodeStopRequest(std::int32_t number) { return WithNumber(MessageType::Stop, number); }

std::string EncodeText(std::u16string_view units) {
  // The string starts out zeroed, so the loop fills only the units and the 2n bytes behind them
  // are already right: "ab" is 9 bytes, 02 61 00 62 00 and four zeros.
  std::string bytes(1 + 4 * units.size(), '\0');
  bytes[0] = static_cast<char>(MessageType::Text);
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[1 + 2 * i] = static_cast<char>(units[i] & 0xff);
    bytes[2 + 2 * i] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

// The length follows the UTF-16 units, not the UTF-8 bytes: a character outside the basic plane
// counts as two.
std::string EncodeText(std::string_view utf8) { return EncodeText(Utf16FromUtf8(utf8)); }

std::string EncodeForces(std::int32_t number, std::span<const double> values) {
  return EncodeValues(MessageType::Forces, number, values);
}

std::string EncodeTargets(std::int32_t step, std::span<const double> values) {
  return EncodeValues(MessageType::Targets, step, values);
}

std::optional<Message> DecodeMessage(Sender sender, std::string_view bytes, TextReader readText) {
  if (bytes.empty()) return std::nullopt;
  // The enum has a fixed underlying type, so an unknown byte is a valid value that matches no case
  // and reaches the return at the end.
  const auto type = static_cast<MessageType>(static_cast<std::uint8_t>(bytes[0]));
  const bool fromSubstructure = sender == Sender::Substructure;
  switch (type) {
    case MessageType::Hello:
      // A Hello takes the rest of its read: only one of exactly five bytes asks for a number.
      if (fromSubstructure)
        return Message{type, bytes.size() == 5 ? ReadInt32(bytes.data() + 1) : 0, {}, {}};
      // The coordinator's reply must carry the number; without it there is nothing to report.
      if (bytes.size() < 5) return std::nullopt;
      return Message{type, ReadInt32(bytes.data() + 1), {}, {}};
    case MessageType::Text:
      return Message{type, 0, {}, readText(TextUnits(bytes))};
    case MessageType::Forces:
      if (!fromSubstructure) return std::nullopt;
      return DecodeValues(type, bytes);
    case MessageType::Targets:
      if (fromSubstructure) return std::nullopt;
      return DecodeValues(type, bytes);
    case MessageType::Reset:
      if (fromSubstructure) return std::nullopt;
      return Message{type, 0, {}, {}};
    case MessageType::Stop:
      // The coordinator's Stop is the type byte alone, so whatever follows it in the buffer is not
      // looked at.
      if (!fromSubstructure) return Message{type, 0, {}, {}};
      if (bytes.size() < 5) return std::nullopt;
      return Message{type, ReadInt32(bytes.data() + 1), {}, {}};
  }
  return std::nullopt;
}

}  // namespace protocol
