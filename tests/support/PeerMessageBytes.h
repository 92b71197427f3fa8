/*
 * Turns the protocol encoders' strings into QByteArray by length, not up to a terminator, so zero
 * bytes inside a binary message reach the socket.
 */
#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

#include "protocol/WireMessage.h"

// A rig's messages as the tests' peers write them to a socket.
inline QByteArray EncodeHello() { return QByteArray::fromStdString(protocol::EncodeHello()); }

inline QByteArray EncodeRejoinHello(std::int32_t formerNumber) {
  return QByteArray::fromStdString(protocol::EncodeRejoinHello(formerNumber));
}

// The result owns its bytes; `values` need only outlive the call.
inline QByteArray EncodeForces(std::int32_t number, std::span<const double> values) {
  return QByteArray::fromStdString(protocol::EncodeForces(number, values));
}

inline QByteArray EncodeStopRequest(std::int32_t number) {
  return QByteArray::fromStdString(protocol::EncodeStopRequest(number));
}
