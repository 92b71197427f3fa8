// Byte streams of one connection, cut into reads, through the reassembly and the decoder.
//
// Byte 0 chooses the mode. Raw mode feeds the remaining bytes as they are, in reads of a chosen
// size: whatever a peer sends, nothing may read past the bytes, allocate without bound or hang,
// and every message that comes out must survive re-encoding. Stream mode builds a sequence of
// well-formed messages from the bytes and cuts it at points the bytes choose: the same messages
// must come out, in order, however the stream was cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "comm/MessageAssembler.h"
#include "comm/MessageCodec.h"
#include "tests/support/PeerMessageBytes.h"

namespace {

// The bytes a decoded message goes back to; values compare bit for bit, NaN included.
QByteArray Encoded(Sender sender, const ProtocolMessage& message) {
  const bool fromSubstructure = sender == Sender::Substructure;
  switch (message.type) {
    case MessageType::Hello:
      return fromSubstructure ? EncodeHello() : EncodeHelloReply(message.field);
    case MessageType::Text:
      return EncodeText(message.text);
    case MessageType::Forces:
      return EncodeForces(message.field, message.values);
    case MessageType::Targets:
      return EncodeTargets(message.field, message.values);
    case MessageType::Reset:
      return EncodeReset();
    case MessageType::Stop:
      return fromSubstructure ? EncodeStopRequest(message.field) : EncodeStop();
  }
  std::abort();
}

// A peer's text goes through UTF-8 (a lone surrogate becomes U+FFFD), so only the other
// messages must come back byte for byte.
void CheckMessage(Sender sender, const ProtocolMessage& message) {
  if (message.type == MessageType::Text) return;
  const QByteArray bytes = Encoded(sender, message);
  const auto again = DecodeMessage(sender, bytes);
  Require(again.has_value());
  Require(Encoded(sender, *again) == bytes);
}

void Raw(Sender sender, std::size_t readSize, QByteArrayView stream) {
  MessageAssembler assembler(sender);
  for (qsizetype at = 0; at < stream.size(); at += static_cast<qsizetype>(readSize)) {
    const QByteArrayView read =
        stream.sliced(at, std::min<qsizetype>(readSize, stream.size() - at));
    for (const ProtocolMessage& message : assembler.Feed(read)) CheckMessage(sender, message);
    Require(assembler.Pending() <= 9 + 8 * kMaxValueCount);
  }
}

// One well-formed message of the sender's kinds. A substructure's Hello is left out: it takes
// the whole read, so it cannot share one with others.
QByteArray NextMessage(Sender sender, FuzzInput& in) {
  const std::uint8_t kind = in.Byte() % 4;
  const auto number = static_cast<std::int32_t>(in.Byte()) - 8;
  if (kind == 0) {
    std::string text(1 + in.Byte() % 12, 'a');
    for (char& c : text) c = static_cast<char>(' ' + in.Byte() % 95);
    return EncodeText(text);
  }
  if (kind == 1) {
    std::vector<double> values(in.Byte() % 6);
    for (double& value : values) value = in.Real();
    return sender == Sender::Substructure ? EncodeForces(number, values)
                                          : EncodeTargets(number, values);
  }
  if (kind == 2) return sender == Sender::Substructure ? EncodeStopRequest(number) : EncodeStop();
  return sender == Sender::Substructure ? EncodeText("ok")
                                        : (number % 2 ? EncodeReset() : EncodeHelloReply(number));
}

void Stream(Sender sender, FuzzInput& in) {
  std::vector<QByteArray> sent;
  QByteArray stream;
  // A Text ends where its read ends, so no read ends inside one.
  std::vector<std::pair<qsizetype, qsizetype>> texts;
  for (int count = 1 + in.Byte() % 16; count > 0 && !in.Empty(); --count) {
    sent.push_back(NextMessage(sender, in));
    if (sent.back()[0] == static_cast<char>(MessageType::Text))
      texts.emplace_back(stream.size(), stream.size() + sent.back().size());
    stream += sent.back();
  }
  MessageAssembler assembler(sender);
  std::vector<QByteArray> received;
  qsizetype at = 0;
  while (at < stream.size()) {
    qsizetype end = std::min<qsizetype>(stream.size(), at + 1 + in.Byte() % 40);
    for (const auto& [start, textEnd] : texts)
      if (end > start && end < textEnd) end = textEnd;
    for (const ProtocolMessage& message :
         assembler.Feed(QByteArrayView(stream).sliced(at, end - at)))
      received.push_back(Encoded(sender, message));
    at = end;
  }
  Require(received == sent);
  Require(assembler.Pending() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const Sender sender = mode & 1 ? Sender::Coordinator : Sender::Substructure;
  if (mode & 2)
    Stream(sender, in);
  else
    Raw(sender, 1 + (mode >> 2), QByteArrayView(in.Rest()));
  return 0;
}
