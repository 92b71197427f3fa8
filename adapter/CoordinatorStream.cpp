/*
 * Cuts the coordinator's bytes into messages. Feed adds each read to buffer_, asks FrameLength how
 * long the message at the front is, and decodes it once that many bytes are there. What stays
 * incomplete is kept in buffer_ for the next call, so reads must be fed in the order they came.
 */
#include "CoordinatorStream.h"

#include "protocol/LittleEndian.h"

namespace quelvra {

namespace {

// Neither value can be a real length: a message has at least its type byte, and none is as long as
// the largest size_t.
constexpr size_t kWaitForMore = 0;
constexpr size_t kGarbage = static_cast<size_t>(-1);
constexpr size_t kMaxMessage = protocol::kMaxValuesMessageBytes;

size_t Fixed(size_t length, size_t available) {
  return available >= length ? length : kWaitForMore;
}

// n code units, then n zero units: 1 + 4n bytes.
size_t TextLength(std::string_view bytes) {
  // A lone type byte is the empty text; waiting for more would take the next message's bytes.
  if (bytes.size() == 1) return 1;
  // The first zero unit ends the text, and as many zero bytes as text bytes follow it. For "Hi"
  // the units stand at 1 and 3 and the zero unit at 5, so the length is 1 + 2 * 4 = 9.
  for (size_t at = 1; at + 1 < bytes.size(); at += 2)
    if (bytes[at] == '\0' && bytes[at + 1] == '\0') return Fixed(1 + 2 * (at - 1), bytes.size());
  return bytes.size() > kMaxMessage ? kGarbage : kWaitForMore;
}

size_t TargetsLength(std::string_view bytes) {
  if (bytes.size() < protocol::kHeaderBytes) return kWaitForMore;
  const std::int64_t count = protocol::ReadInt32(bytes.data() + protocol::kCountOffset);
  // The count is checked before it goes into a size: a negative one would turn huge as size_t.
  if (count < 0 || count > CoordinatorStream::kMaxValueCount) return kGarbage;
  return Fixed(protocol::ValuesMessageBytes(static_cast<size_t>(count)), bytes.size());
}

size_t FrameLength(std::string_view bytes) {
  switch (static_cast<CoordinatorMessageType>(static_cast<unsigned char>(bytes[0]))) {
    case CoordinatorMessageType::HelloReply:
      return Fixed(5, bytes.size());
    case CoordinatorMessageType::Text:
      return TextLength(bytes);
    case CoordinatorMessageType::Targets:
      return TargetsLength(bytes);
    case CoordinatorMessageType::Reset:
    case CoordinatorMessageType::Stop:
      return 1;
    case CoordinatorMessageType::Closed:
      break;
  }
  return kGarbage;
}

// A whole message whose length FrameLength gave: its layout is one the coordinator sends.
CoordinatorMessage Decode(std::string_view bytes) {
  protocol::Message message = *protocol::DecodeMessage(protocol::Sender::Coordinator, bytes);
  return CoordinatorMessage{static_cast<CoordinatorMessageType>(message.type), message.field,
                            std::move(message.values), std::move(message.text)};
}

}  // namespace

std::vector<CoordinatorMessage> CoordinatorStream::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<CoordinatorMessage> messages;
  size_t at = 0;
  while (true) {
    while (at < buffer_.size() && buffer_[at] == '\0') ++at;
    if (at == buffer_.size()) break;
    const std::string_view rest = std::string_view(buffer_).substr(at);
    const size_t length = FrameLength(rest);
    if (length == kWaitForMore) break;
    if (length == kGarbage) {
      at = buffer_.size();
      break;
    }
    messages.push_back(Decode(rest.substr(0, length)));
    at += length;
  }
  // Erased once, after the loop, because rest is a view into buffer_.
  buffer_.erase(0, at);
  return messages;
}

}  // namespace quelvra
