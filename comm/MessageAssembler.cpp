#include "MessageAssembler.h"

namespace {

constexpr std::int64_t kHeaderBytes = 9;
constexpr std::int64_t kMaxMessageBytes = kHeaderBytes + 8 * kMaxValueCount;

constexpr std::int64_t kWaitForMore = 0;
constexpr std::int64_t kGarbage = -1;

std::int64_t Fixed(std::int64_t length, std::int64_t available) {
  return available >= length ? length : kWaitForMore;
}

// `scanned`: the offset of the first code unit not yet looked at (or of the zero unit found),
// kept between reads so a long text arriving in many segments is scanned once, not once per
// segment.
std::int64_t TextLength(QByteArrayView bytes, std::int64_t& scanned) {
  const std::int64_t available = bytes.size();
  // A lone type byte is the empty text (1 + 4 * 0 bytes); waiting for more would swallow the
  // peer's next message.
  if (available == 1) return 1;
  for (std::int64_t& at = scanned; at + 1 < available; at += 2) {
    if (bytes[at] == 0 && bytes[at + 1] == 0) return Fixed(1 + 4 * ((at - 1) / 2), available);
  }
  return available > kMaxMessageBytes ? kGarbage : kWaitForMore;
}

std::int64_t ValuesLength(QByteArrayView bytes) {
  if (bytes.size() < kHeaderBytes) return kWaitForMore;
  const std::int64_t count = ReadInt32(bytes.data() + 5);
  if (count < 0 || count > kMaxValueCount) return kGarbage;
  return Fixed(kHeaderBytes + 8 * count, bytes.size());
}

}  // namespace

std::int64_t MessageAssembler::FrameLength(QByteArrayView bytes) {
  const std::int64_t available = bytes.size();
  const bool fromSubstructure = sender_ == Sender::Substructure;
  switch (static_cast<MessageType>(static_cast<std::uint8_t>(bytes[0]))) {
    case MessageType::Hello:
      return fromSubstructure ? available : Fixed(5, available);
    case MessageType::Text:
      return TextLength(bytes, textScanned_);
    case MessageType::Forces:
      return fromSubstructure ? ValuesLength(bytes) : kGarbage;
    case MessageType::Targets:
      return fromSubstructure ? kGarbage : ValuesLength(bytes);
    case MessageType::Reset:
      return fromSubstructure ? kGarbage : 1;
    case MessageType::Stop:
      return fromSubstructure ? Fixed(5, available) : 1;
  }
  return kGarbage;
}

std::vector<ProtocolMessage> MessageAssembler::Feed(QByteArrayView bytes) {
  buffer_.append(bytes);
  std::vector<ProtocolMessage> messages;
  qsizetype start = 0;
  while (start < buffer_.size()) {
    const QByteArrayView rest = QByteArrayView(buffer_).sliced(start);
    const std::int64_t length = FrameLength(rest);
    if (length == kWaitForMore) break;
    textScanned_ = kFirstCodeUnit;
    if (length == kGarbage) {
      start = buffer_.size();
      break;
    }
    if (auto message = DecodeMessage(sender_, rest.first(static_cast<qsizetype>(length))))
      messages.push_back(std::move(*message));
    start += static_cast<qsizetype>(length);
  }
  buffer_.remove(0, start);
  return messages;
}
