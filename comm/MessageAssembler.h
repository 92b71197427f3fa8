#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

#include "MessageCodec.h"

// Turns the byte stream of one connection into whole messages: a message may arrive in several
// segments, several messages in one. Forces, Targets and Stop are framed by their header, a Text
// by its first zero code unit (1 + 4n bytes), a substructure's Hello takes the rest of its read.
// An unknown type byte, a negative count or one above kMaxValueCount drops what is buffered, so
// garbage never stalls the connection and never allocates.
class MessageAssembler {
 public:
  explicit MessageAssembler(Sender sender) : sender_(sender) {}

  // One read's bytes; returns the messages they complete, in arrival order.
  std::vector<ProtocolMessage> Feed(QByteArrayView bytes);
  // Bytes of an incomplete message held for the next read.
  qsizetype Pending() const { return buffer_.size(); }

 private:
  // Length of the message at the start of bytes, 0 to wait for more, -1 for garbage.
  std::int64_t FrameLength(QByteArrayView bytes);

  static constexpr std::int64_t kFirstCodeUnit = 1;

  Sender sender_;
  QByteArray buffer_;
  // How far the text at the start of the buffer has been searched for its zero code unit.
  std::int64_t textScanned_ = kFirstCodeUnit;
};
