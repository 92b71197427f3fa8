/*
 * Moves messages between the wire protocol's standard-library types and the QByteArray the sockets
 * hold; the protocol functions do the layout and parsing, and Qt does the text conversion.
 */
#include "MessageCodec.h"

#include <QString>

namespace {

QByteArray Bytes(const std::string& bytes) { return QByteArray::fromStdString(bytes); }

std::string Utf8FromUnits(std::u16string_view units) {
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

}  // namespace

QByteArray EncodeHelloReply(std::int32_t number) {
  return Bytes(protocol::EncodeHelloReply(number));
}
QByteArray EncodeReset() { return Bytes(protocol::EncodeReset()); }
QByteArray EncodeStop() { return Bytes(protocol::EncodeStop()); }

// UTF-16 units, not UTF-8 bytes, set the size: one character outside the basic plane is two units,
// so it takes 1 + 4 * 2 = 9 bytes.
QByteArray EncodeText(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  return Bytes(protocol::EncodeText(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()))));
}

// Written in place: an exchange encodes every substructure's targets, eight bytes per value.
QByteArray EncodeTargets(std::int32_t step, std::span<const double> values) {
  // Must be sized from the same values that are written next, because the buffer starts
  // uninitialised.
  QByteArray bytes(static_cast<qsizetype>(protocol::ValuesMessageBytes(values.size())),
                   Qt::Uninitialized);
  protocol::WriteValuesMessage(bytes.data(), MessageType::Targets, step, values);
  return bytes;
}

std::optional<ProtocolMessage> DecodeMessage(Sender sender, QByteArrayView bytes) {
  return protocol::DecodeMessage(
      sender, std::string_view(bytes.data(), static_cast<size_t>(bytes.size())), Utf8FromUnits);
}
