/*
 * Starts one controller process per peer, connects each over loopback TCP and exchanges messages
 * of fixed length with them. The constructor does all encoding, starting and accepting, then runs
 * a hundred round trips before a caller can time any. SendTargets must come before ReceiveForces,
 * whose blocking read would otherwise wait for an answer to targets not yet sent.
 */
#include "RawPingPong.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "ReadExactly.h"
#include "comm/MessageCodec.h"
#include "protocol/WireMessage.h"

namespace {

void WriteWhole(int socket, const QByteArray& bytes) {
  if (::write(socket, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
    throw std::runtime_error("short write on loopback");
}

}  // namespace

RawPingPong::RawPingPong(int peers, int values) {
  const std::vector<double> numbers(static_cast<size_t>(values), 0.125);
  targets_ = EncodeTargets(1, numbers);
  forces_ = QByteArray::fromStdString(protocol::EncodeForces(1, numbers));
  // The buffer has the length of a Forces message encoded for the same number of values, so
  // ReceiveForces knows how many bytes to wait for without parsing.
  answer_ = QByteArray(forces_.size(), Qt::Uninitialized);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zero port in address lets the system pick a free one; getsockname reads back which, for
  // the controllers' command line.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, peers) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on loopback");

  const QString port = QString::number(ntohs(address.sin_port));
  // Each controller is accepted before the next is started, so sockets_[k] belongs to
  // controllers_[k].
  for (int k = 0; k < peers; ++k) {
    auto process = std::make_unique<QProcess>();
    process->start(FLOOR_CONTROLLER, {port, QString::number(values)});
    if (!process->waitForStarted()) throw std::runtime_error("floor_controller did not start");
    controllers_.push_back(std::move(process));
    // Close-on-exec keeps later controllers from inheriting this connection; a copy held there
    // would keep it open after the destructor closes it.
    const int coordinator = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (coordinator < 0) throw std::runtime_error("floor_controller did not connect");
    const int on = 1;
    ::setsockopt(coordinator, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockets_.push_back(coordinator);
  }
  ::close(listener);
  for (int i = 0; i < 100; ++i) RoundTrip();  // warm
}

RawPingPong::~RawPingPong() {
  for (int socket : sockets_) ::close(socket);  // the controllers end at the closed connection
  for (auto& process : controllers_) process->waitForFinished(5000);
}

void RawPingPong::SendTargets() {
  for (int socket : sockets_) WriteWhole(socket, targets_);
}

void RawPingPong::ReceiveForces(int peer) {
  if (!ReadExactly(sockets_[static_cast<size_t>(peer)], answer_.data(), answer_.size()))
    throw std::runtime_error("floor_controller gone");
}

void RawPingPong::RoundTrip() {
  SendTargets();
  for (int k = 0; k < Peers(); ++k) ReceiveForces(k);
}
