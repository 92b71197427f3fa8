/*
 * Keeps one controller's conversation with the coordinator going over a TcpStream that can be
 * replaced. Receive reads bytes, has framing_ cut them into messages and hands these out one at a
 * time from queued_, while the send methods encode a message and pass it to Send. number_ and
 * inRun_ follow the messages handed out and outlive a lost connection, which is what lets
 * Reconnect ask for the same place again.
 */
#include "SubstructureLink.h"

#include <algorithm>
#include <chrono>

#include "protocol/WireMessage.h"

namespace quelvra {

SubstructureLink::SubstructureLink(const std::string& host, int port, double retrySeconds,
                                   const std::optional<TlsSettings>& tls)
    : host_(host),
      port_(port),
      retrySeconds_(retrySeconds),
      tls_(tls),
      stream_(TcpStream::Connect(host, port, retrySeconds, tls)) {
  SendHello();
}

void SubstructureLink::Reconnect() {
  stream_.Close();
  // Half a message from the old connection would otherwise be joined to the first bytes of the new
  // one. Whole messages in queued_ stay and are still handed out.
  framing_ = CoordinatorStream();
  stream_ = TcpStream::Connect(host_, port_, retrySeconds_, tls_);
  // The limit belongs to the socket, so the new one has to be given it again.
  if (silenceSeconds_ > 0) LimitSilence(silenceSeconds_);
  SendHello();
}

void SubstructureLink::LimitSilence(int seconds) {
  silenceSeconds_ = seconds;
  if (!stream_.LimitSilence(seconds))
    throw LinkError("the link to " + host_ + ":" + std::to_string(port_) +
                    " takes no silence limit");
}

void SubstructureLink::SendHello() {
  // Asking for the number it had keeps a rig from being given another's targets when several
  // come back at once.
  const std::string hello =
      number_ == 0 ? protocol::EncodeHello() : protocol::EncodeRejoinHello(number_);
  if (!stream_.SendAll(hello))
    throw LinkError("the coordinator at " + host_ + ":" + std::to_string(port_) +
                    " closed the connection");
}

std::optional<CoordinatorMessage> SubstructureLink::Receive(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (queued_.empty()) {
    // Reached only with queued_ empty, so messages that came before the loss are handed out first.
    // A default message has the type Closed.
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
    // A read may complete no message; the loop then waits again for the time left. With a timeout
    // of 100 ms and 30 ms used, that is 70 ms.
    for (CoordinatorMessage& message : framing_.Feed(bytes)) queued_.push_back(std::move(message));
  }
  CoordinatorMessage message = std::move(queued_.front());
  queued_.pop_front();
  // The state changes when a message is handed out, not when it arrives, so Number() and InRun()
  // agree with what the caller has seen.
  switch (message.type) {
    case CoordinatorMessageType::HelloReply:
      number_ = message.field;
      break;
    case CoordinatorMessageType::Targets:
      inRun_ = true;
      break;
    case CoordinatorMessageType::Reset:
    case CoordinatorMessageType::Stop:
      inRun_ = false;
      break;
    case CoordinatorMessageType::Text:
    case CoordinatorMessageType::Closed:
      break;
  }
  return message;
}

bool SubstructureLink::SendForces(std::span<const double> forces) {
  return Send(protocol::EncodeForces(number_, forces));
}

bool SubstructureLink::SendText(std::string_view utf8) { return Send(protocol::EncodeText(utf8)); }

bool SubstructureLink::SendStopRequest() { return Send(protocol::EncodeStopRequest(number_)); }

bool SubstructureLink::Send(std::string_view bytes) {
  if (stream_.SendAll(bytes)) return true;
  // With the stream closed, Receive gives Closed as soon as queued_ is empty.
  stream_.Close();
  return false;
}

void SubstructureLink::Close() {
  inRun_ = false;
  stream_.Close();
}

}  // namespace quelvra
