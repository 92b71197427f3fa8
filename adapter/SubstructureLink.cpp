#include "SubstructureLink.h"

#include <algorithm>
#include <chrono>

#include "protocol/WireMessage.h"

namespace quelvra {

SubstructureLink::SubstructureLink(const std::string& host, int port, double retrySeconds)
    : stream_(TcpStream::Connect(host, port, retrySeconds)) {
  if (!stream_.SendAll(protocol::EncodeHello()))
    throw LinkError("the coordinator at " + host + ":" + std::to_string(port) +
                    " closed the connection");
}

std::optional<CoordinatorMessage> SubstructureLink::Receive(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (queued_.empty()) {
    if (!stream_.IsOpen()) return CoordinatorMessage{};
    int wait = -1;
    if (timeoutMs >= 0) {
      // Rounded up, as a wait of whole milliseconds must not end before the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    std::string bytes;
    const long read = stream_.ReadSome(bytes, wait);
    if (read < 0) {
      stream_.Close();
      return CoordinatorMessage{};
    }
    if (read == 0) return std::nullopt;
    for (CoordinatorMessage& message : framing_.Feed(bytes)) queued_.push_back(std::move(message));
  }
  CoordinatorMessage message = std::move(queued_.front());
  queued_.pop_front();
  if (message.type == CoordinatorMessageType::HelloReply) number_ = message.field;
  return message;
}

bool SubstructureLink::SendForces(std::span<const double> forces) {
  return Send(protocol::EncodeForces(number_, forces));
}

bool SubstructureLink::SendText(std::string_view utf8) { return Send(protocol::EncodeText(utf8)); }

bool SubstructureLink::SendStopRequest() { return Send(protocol::EncodeStopRequest(number_)); }

bool SubstructureLink::Send(std::string_view bytes) { return stream_.SendAll(bytes); }

void SubstructureLink::Close() { stream_.Close(); }

}  // namespace quelvra
