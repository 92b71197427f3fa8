#include "MessageAssembler.h"

#include "protocol/LittleEndian.h"

using protocol::kHeaderBytes;
using protocol::ReadInt32;

namespace {

constexpr std::int64_t kWaitForMore = 0;
constexpr std::int64_t kGarbage = -1;

MessageType TypeOf(char byte) { return static_cast<MessageType>(static_cast<std::uint8_t>(byte)); }

std::int64_t Fixed(std::int64_t length, std::int64_t available) {
  return available >= length ? length : kWaitForMore;
}

// Offset of a Text's first zero code unit, or -1 when its bytes hold none.
std::int64_t TextEnd(QByteArrayView bytes) {
  for (std::int64_t at = 1; at + 1 < bytes.size(); at += 2)
    if (bytes[at] == 0 && bytes[at + 1] == 0) return at;
  return -1;
}

// A Text runs through its first zero code unit or to the end of its read: the bytes held are
// always the end of a read. The padding after it is skipped as zero bytes.
std::int64_t TextLength(QByteArrayView bytes) {
  const std::int64_t end = TextEnd(bytes);
  return end < 0 ? bytes.size() : end + 2;
}

std::int64_t ValuesLength(QByteArrayView bytes, std::int64_t maxBytes = kMaxValuesMessageBytes) {
  if (bytes.size() < kHeaderBytes) return kWaitForMore;
  const std::int64_t count = ReadInt32(bytes.data() + 5);
  if (count < 0 || count > kMaxValueCount || kHeaderBytes + 8 * count > maxBytes) return kGarbage;
  return Fixed(kHeaderBytes + 8 * count, bytes.size());
}

// A Text as the coordinator writes it: n >= 1 code units, then 2n zero bytes.
bool WholePaddedText(QByteArrayView bytes) {
  if (bytes.empty() || TypeOf(bytes[0]) != MessageType::Text) return false;
  const std::int64_t end = TextEnd(bytes);
  const std::int64_t units = (end - 1) / 2;
  if (units < 1 || bytes.size() < 1 + 4 * units) return false;
  for (std::int64_t at = end; at < 1 + 4 * units; ++at)
    if (bytes[at] != 0) return false;
  return true;
}

// The length a partial message's header gives; 0 while the header itself is incomplete.
std::int64_t PromisedLength(QByteArrayView bytes) {
  if (TypeOf(bytes[0]) != MessageType::Forces && TypeOf(bytes[0]) != MessageType::Targets) return 5;
  return bytes.size() < kHeaderBytes ? 0
                                     : kHeaderBytes + 8 * std::int64_t{ReadInt32(bytes.data() + 5)};
}

}  // namespace

std::int64_t MessageAssembler::FrameLength(QByteArrayView bytes) const {
  const std::int64_t available = bytes.size();
  const bool fromSubstructure = sender_ == Sender::Substructure;
  switch (TypeOf(bytes[0])) {
    case MessageType::Hello:
      return fromSubstructure ? available : Fixed(5, available);
    case MessageType::Text:
      return TextLength(bytes);
    case MessageType::Forces:
      return fromSubstructure ? ForcesLength(bytes) : kGarbage;
    case MessageType::Targets:
      return fromSubstructure ? kGarbage : ValuesLength(bytes, maxMessageBytes_);
    case MessageType::Reset:
      return fromSubstructure ? kGarbage : 1;
    case MessageType::Stop:
      return fromSubstructure ? Fixed(5, available) : 1;
  }
  return kGarbage;
}

std::int64_t MessageAssembler::ForcesLength(QByteArrayView bytes) const {
  // More forces than the substructure controls are no answer, and what follows their header may
  // be the bytes of the next answer: never waited for, never taken as values.
  if (bytes.size() >= kHeaderBytes && ReadInt32(bytes.data() + 5) > expectedForces_)
    return kGarbage;
  return ValuesLength(bytes, maxMessageBytes_);
}

bool MessageAssembler::StartsOwnMessage(QByteArrayView bytes) const {
  if (sender_ != Sender::Substructure || number_ < 1) return false;
  if (WholePaddedText(bytes)) return true;
  if (bytes.size() < 5 || ReadInt32(bytes.data() + 1) != number_) return false;
  const MessageType type = TypeOf(bytes[0]);
  if (type == MessageType::Stop) return true;
  return type == MessageType::Forces && ValuesLength(bytes) != kGarbage;
}

qsizetype MessageAssembler::Resynchronise(QByteArrayView bytes) const {
  if (sender_ != Sender::Substructure || number_ < 1) return bytes.size();
  for (qsizetype at = 1; at + 5 <= bytes.size(); ++at) {
    const MessageType type = TypeOf(bytes[at]);
    if ((type == MessageType::Forces || type == MessageType::Stop) &&
        ReadInt32(bytes.data() + at + 1) == number_)
      return at;
  }
  return bytes.size();
}

std::vector<ProtocolMessage> MessageAssembler::Feed(QByteArrayView bytes, std::int64_t atMs) {
  dropped_.reset();
  refusedCount_.reset();
  if (!buffer_.isEmpty() && atMs - heldSinceMs_ >= kStaleMs && StartsOwnMessage(bytes)) {
    dropped_ = CutShort{TypeOf(buffer_[0]), buffer_.size(), PromisedLength(buffer_)};
    buffer_.clear();
  }
  buffer_.append(bytes);
  std::vector<ProtocolMessage> messages;
  qsizetype start = 0;
  while (start < buffer_.size()) {
    const QByteArrayView rest = QByteArrayView(buffer_).sliced(start);
    // No message starts with a zero byte: it is a Text's padding.
    if (rest[0] == 0) {
      ++start;
      continue;
    }
    const std::int64_t length = FrameLength(rest);
    if (length == kWaitForMore) break;
    if (length == kGarbage) {
      if (!refusedCount_ && sender_ == Sender::Substructure &&
          TypeOf(rest[0]) == MessageType::Forces && rest.size() >= kHeaderBytes)
        refusedCount_ = ReadInt32(rest.data() + 5);
      start += Resynchronise(rest);
      continue;
    }
    if (auto message = DecodeMessage(sender_, rest.first(static_cast<qsizetype>(length))))
      messages.push_back(std::move(*message));
    start += static_cast<qsizetype>(length);
  }
  buffer_.remove(0, start);
  heldSinceMs_ = atMs;
  return messages;
}
