#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/WireMessage.h"

// The coordinator's side of the wire protocol as its sockets hold it: bytes in QByteArray, text
// converted by Qt as it always was (a rig's lone surrogate is relayed as '?', a leading
// byte-order mark is read as one), so every relayed Text keeps its bytes.
using MessageType = protocol::MessageType;
using Sender = protocol::Sender;
using ProtocolMessage = protocol::Message;
using protocol::kMaxValueCount;
using protocol::kMaxValuesMessageBytes;

QByteArray EncodeHelloReply(std::int32_t number);
// n UTF-16LE code units, then 2n zero bytes: 1 + 4n bytes.
QByteArray EncodeText(const std::string& utf8);
QByteArray EncodeTargets(std::int32_t step, std::span<const double> values);
QByteArray EncodeReset();
// The coordinator's one-byte Stop.
QByteArray EncodeStop();

// One message as protocol::DecodeMessage reads it.
std::optional<ProtocolMessage> DecodeMessage(Sender sender, QByteArrayView bytes);
