#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

#include "MessageCodec.h"

// Turns the byte stream of one connection into whole messages: a message may arrive in several
// segments, several messages in one. Forces, Targets, Stop and the Hello reply are framed by
// their header and joined over reads; a Text ends at its first zero code unit or where its read
// ends, and zero bytes between messages are skipped; a substructure's Hello takes the rest of
// its read. An unknown type byte, a negative count, one above kMaxValueCount and a Forces of more
// values than the substructure controls are garbage: the bytes up to the next message in this
// connection's own number (or all of them) are dropped, so garbage never stalls the connection,
// never allocates and never takes the next answer's bytes.
//
// A message cut short by its peer must not take the next message's bytes as its own. A peer
// writes each message at once, so the rest of a message split by TCP follows soon and never
// starts like a message of its own; a partial message that has waited kStaleMs when a read
// starts with a Forces or Stop in this connection's number, or with a whole padded Text, was cut
// short: it is dropped and reported, and the read is framed afresh.
class MessageAssembler {
 public:
  // A dropped partial message: its type, the bytes that came and the length its header gave
  // (0 when the header itself was incomplete).
  struct CutShort {
    MessageType type;
    std::int64_t received;
    std::int64_t length;
  };

  static constexpr std::int64_t kStaleMs = 10;

  explicit MessageAssembler(Sender sender) : sender_(sender) {}

  // The number the coordinator gave this substructure; 0 while it has none.
  void SetNumber(std::int32_t number) { number_ = number; }
  // A Forces or Targets longer than this is garbage; never more than kMaxValueCount values.
  void SetMaxMessageBytes(std::int64_t bytes) { maxMessageBytes_ = bytes; }
  // The forces the substructure controls: a Forces of more is garbage.
  void SetExpectedForces(std::int64_t count) { expectedForces_ = count; }

  // One read's bytes, arriving at `atMs` on a steady clock; returns the messages they complete,
  // in arrival order.
  std::vector<ProtocolMessage> Feed(QByteArrayView bytes, std::int64_t atMs = 0);
  // Bytes of an incomplete message held for the next read.
  qsizetype Pending() const { return buffer_.size(); }
  // The partial message the last Feed dropped because it was cut short.
  const std::optional<CutShort>& Dropped() const { return dropped_; }
  // The count of the first Forces the last Feed dropped for its count: negative, more than a
  // message may hold, or more than expected.
  const std::optional<std::int64_t>& RefusedCount() const { return refusedCount_; }

 private:
  // Length of the message at the start of bytes, 0 to wait for more, -1 for garbage.
  std::int64_t FrameLength(QByteArrayView bytes) const;
  std::int64_t ForcesLength(QByteArrayView bytes) const;
  // Whether bytes start with a message that only this connection's peer would send now.
  bool StartsOwnMessage(QByteArrayView bytes) const;
  // Where the next message in this connection's own number starts after garbage; the end if
  // there is none.
  qsizetype Resynchronise(QByteArrayView bytes) const;

  Sender sender_;
  std::int32_t number_ = 0;
  std::int64_t maxMessageBytes_ = kMaxValuesMessageBytes;
  std::int64_t expectedForces_ = kMaxValueCount;
  QByteArray buffer_;
  std::int64_t heldSinceMs_ = 0;
  std::optional<CutShort> dropped_;
  std::optional<std::int64_t> refusedCount_;
};
