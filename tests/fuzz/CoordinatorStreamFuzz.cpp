// The coordinator's byte stream, cut into reads, through the rig-adapter library's framing.
//
// Byte 0 chooses the mode. Raw mode feeds the remaining bytes as they are, in reads of a chosen
// size: nothing may read past the bytes, allocate without bound or hang. Stream mode builds a
// sequence of well-formed messages with the coordinator's own encoder and cuts it at points the
// bytes choose: the same messages must come out, in order, however the stream was cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CoordinatorStream.h"
#include "FuzzInput.h"
#include "comm/MessageCodec.h"

namespace {

using quelvra::CoordinatorMessage;
using quelvra::CoordinatorMessageType;
using quelvra::CoordinatorStream;

// The coordinator's bytes for a message; values compare bit for bit, NaN included.
std::string Encoded(const CoordinatorMessage& message) {
  switch (message.type) {
    case CoordinatorMessageType::HelloReply:
      return EncodeHelloReply(message.field).toStdString();
    case CoordinatorMessageType::Text:
      return EncodeText(message.text).toStdString();
    case CoordinatorMessageType::Targets:
      return EncodeTargets(message.field, message.values).toStdString();
    case CoordinatorMessageType::Reset:
      return EncodeReset().toStdString();
    case CoordinatorMessageType::Stop:
      return EncodeStop().toStdString();
    case CoordinatorMessageType::Closed:
      break;
  }
  std::abort();
}

void Raw(std::size_t readSize, const std::string& stream) {
  CoordinatorStream framing;
  for (std::size_t at = 0; at < stream.size(); at += readSize) {
    for (const CoordinatorMessage& message : framing.Feed(stream.substr(at, readSize))) {
      Require(message.type != CoordinatorMessageType::Closed);
      if (message.type == CoordinatorMessageType::Targets)
        Require(EncodeTargets(message.field, message.values).size() ==
                static_cast<qsizetype>(9 + 8 * message.values.size()));
    }
    Require(framing.Pending() <= 9 + 8 * CoordinatorStream::kMaxValueCount);
  }
}

std::string NextMessage(FuzzInput& in) {
  const std::uint8_t kind = in.Byte() % 5;
  const auto number = static_cast<std::int32_t>(in.Byte()) - 8;
  if (kind == 0) {
    std::string text(1 + in.Byte() % 12, 'a');
    for (char& c : text) c = static_cast<char>(' ' + in.Byte() % 95);
    return EncodeText(text).toStdString();
  }
  if (kind == 1) {
    std::vector<double> values(in.Byte() % 6);
    for (double& value : values) value = in.Real();
    return EncodeTargets(number, values).toStdString();
  }
  if (kind == 2) return EncodeStop().toStdString();
  if (kind == 3) return EncodeReset().toStdString();
  return EncodeHelloReply(number).toStdString();
}

void Stream(FuzzInput& in) {
  std::vector<std::string> sent;
  std::string stream;
  // A read holding only a Text's type byte is the empty text, so no read ends just after one.
  std::vector<std::size_t> textStarts;
  for (int count = 1 + in.Byte() % 16; count > 0 && !in.Empty(); --count) {
    sent.push_back(NextMessage(in));
    if (sent.back()[0] == static_cast<char>(CoordinatorMessageType::Text))
      textStarts.push_back(stream.size());
    stream += sent.back();
  }
  CoordinatorStream framing;
  std::vector<std::string> received;
  std::size_t at = 0;
  while (at < stream.size()) {
    std::size_t end = std::min(stream.size(), at + 1 + in.Byte() % 40);
    for (std::size_t start : textStarts)
      if (end == start + 1) ++end;
    for (const CoordinatorMessage& message : framing.Feed(stream.substr(at, end - at)))
      received.push_back(Encoded(message));
    at = end;
  }
  Require(received == sent);
  Require(framing.Pending() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  if (mode & 1)
    Stream(in);
  else
    Raw(1 + (mode >> 1), std::string(in.Rest()));
  return 0;
}
