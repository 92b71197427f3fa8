/*
 * Converts messages to and from their wire bytes. Encoders build a complete byte array from a type
 * byte, an optional number and optional values or text; decoding switches on the type byte and the
 * sender, then hands values and text to their own readers. It keeps no state between calls, so the
 * caller must pass bytes that already begin at a message boundary.
 */
#include "MessageCodec.h"

#include <QString>
#include <QtEndian>
#include <bit>
#include <cstring>

namespace {

constexpr qsizetype kHeaderBytes = 9;  // type, int32 field, int32 count

void AppendInt32(QByteArray& out, std::int32_t value) {
  char bytes[4];
  qToLittleEndian<std::int32_t>(value, bytes);
  out.append(bytes, 4);
}

// Written in place: an exchange encodes every substructure's targets, eight bytes per value.
QByteArray EncodeValues(MessageType type, std::int32_t field, std::span<const double> values) {
  // Left uninitialised because every byte is written below: 2 values make 9 + 16 = 25 bytes.
  QByteArray out(kHeaderBytes + static_cast<qsizetype>(values.size()) * 8, Qt::Uninitialized);
  char* at = out.data();
  *at = static_cast<char>(type);
  qToLittleEndian<std::int32_t>(field, at + 1);
  // The count sits at offset 5, after the type byte and the four-byte field; DecodeValues reads it
  // from there.
  qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(values.size()), at + 5);
  at += kHeaderBytes;
  for (double value : values) {
    // Sends the double's bit pattern, so the value arrives exactly, with no rounding through text.
    qToLittleEndian<std::uint64_t>(std::bit_cast<std::uint64_t>(value), at);
    at += 8;
  }
  return out;
}

QByteArray OneByte(MessageType type) { return QByteArray(1, static_cast<char>(type)); }

QByteArray WithNumber(MessageType type, std::int32_t number) {
  QByteArray out = OneByte(type);
  AppendInt32(out, number);
  return out;
}

std::optional<ProtocolMessage> DecodeValues(MessageType type, QByteArrayView bytes) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  // Widened to 64 bits so that the length arithmetic below cannot overflow.
  const std::int64_t count = ReadInt32(bytes.data() + 5);
  if (count < 0 || count > kMaxValueCount) return std::nullopt;
  // Checked before the resize and the reads, so a count larger than the bytes present neither
  // allocates nor reads past the end. A count of 2 needs 25 bytes.
  if (static_cast<std::int64_t>(bytes.size()) < kHeaderBytes + 8 * count) return std::nullopt;
  ProtocolMessage message{type, ReadInt32(bytes.data() + 1), {}, {}};
  message.values.resize(static_cast<size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    message.values[static_cast<size_t>(i)] = ReadFloat64(bytes.data() + kHeaderBytes + 8 * i);
  return message;
}

std::string DecodeText(QByteArrayView bytes) {
  std::u16string units;
  // Starts after the type byte and takes two bytes at a time; the bound keeps both bytes of a unit
  // inside the view.
  for (qsizetype at = 1; at + 1 < bytes.size(); at += 2) {
    const auto unit = static_cast<char16_t>(qFromLittleEndian<quint16>(bytes.data() + at));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

}  // namespace

std::int32_t ReadInt32(const char* at) { return qFromLittleEndian<std::int32_t>(at); }

double ReadFloat64(const char* at) {
  return std::bit_cast<double>(qFromLittleEndian<std::uint64_t>(at));
}

QByteArray EncodeHello() { return OneByte(MessageType::Hello); }
QByteArray EncodeHelloReply(std::int32_t number) { return WithNumber(MessageType::Hello, number); }
QByteArray EncodeReset() { return OneByte(MessageType::Reset); }
QByteArray EncodeStop() { return OneByte(MessageType::Stop); }
QByteArray EncodeStopRequest(std::int32_t number) { return WithNumber(MessageType::Stop, number); }

QByteArray EncodeText(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  // Counts UTF-16 code units, not characters: one outside the basic plane takes two.
  const qsizetype n = text.size();
  // Zero-filled, so the loop writes only the text and the padding is already there. "Hi" gives 9
  // bytes: the type, 4 of text, 4 zeros.
  QByteArray out(1 + 4 * n, '\0');
  out[0] = static_cast<char>(MessageType::Text);
  for (qsizetype i = 0; i < n; ++i)
    qToLittleEndian<quint16>(text.at(i).unicode(), out.data() + 1 + 2 * i);
  return out;
}

QByteArray EncodeForces(std::int32_t number, std::span<const double> values) {
  return EncodeValues(MessageType::Forces, number, values);
}

QByteArray EncodeTargets(std::int32_t step, std::span<const double> values) {
  return EncodeValues(MessageType::Targets, step, values);
}

std::optional<ProtocolMessage> DecodeMessage(Sender sender, QByteArrayView bytes) {
  // The type byte is read next, so an empty view must leave here.
  if (bytes.empty()) return std::nullopt;
  const auto type = static_cast<MessageType>(static_cast<std::uint8_t>(bytes[0]));
  const bool fromSubstructure = sender == Sender::Substructure;
  switch (type) {
    case MessageType::Hello:
      // A substructure has no number yet when it says hello, so the field stays 0; only the reply
      // carries one.
      if (fromSubstructure) return ProtocolMessage{type, 0, {}, {}};
      if (bytes.size() < 5) return std::nullopt;
      return ProtocolMessage{type, ReadInt32(bytes.data() + 1), {}, {}};
    case MessageType::Text:
      return ProtocolMessage{type, 0, {}, DecodeText(bytes)};
    case MessageType::Forces:
      if (!fromSubstructure) return std::nullopt;
      return DecodeValues(type, bytes);
    case MessageType::Targets:
      if (fromSubstructure) return std::nullopt;
      return DecodeValues(type, bytes);
    case MessageType::Reset:
      if (fromSubstructure) return std::nullopt;
      return ProtocolMessage{type, 0, {}, {}};
    case MessageType::Stop:
      // The coordinator's Stop is a lone type byte, so the length test below applies only to a
      // substructure's.
      if (!fromSubstructure) return ProtocolMessage{type, 0, {}, {}};
      if (bytes.size() < 5) return std::nullopt;
      return ProtocolMessage{type, ReadInt32(bytes.data() + 1), {}, {}};
  }
  // Reached when the type byte matches no enumerator, such as 0 or 7.
  return std::nullopt;
}
