#include "RawPingPong.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "Median.h"
#include "comm/MessageCodec.h"
#include "protocol/WireMessage.h"

namespace {

void NoDelay(int socket) {
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool ReadExactly(int socket, char* buffer, qsizetype size) {
  for (qsizetype done = 0; done < size;) {
    const ssize_t got = ::read(socket, buffer + done, static_cast<size_t>(size - done));
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

void WriteWhole(int socket, const QByteArray& bytes) {
  if (::write(socket, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
    throw std::runtime_error("short write on loopback");
}

}  // namespace

RawPingPong::RawPingPong(int peers, int values) {
  const std::vector<double> numbers(static_cast<size_t>(values), 0.125);
  targets_ = EncodeTargets(1, numbers);
  forces_ = QByteArray::fromStdString(protocol::EncodeForces(1, numbers));

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, peers) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on loopback");

  for (int k = 0; k < peers; ++k) {
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect on loopback");
    const int coordinator = ::accept(listener, nullptr, nullptr);
    NoDelay(peer);
    NoDelay(coordinator);
    sockets_.push_back(coordinator);
    peers_.emplace_back([this, peer] { Answer(peer); });
  }
  ::close(listener);
}

RawPingPong::~RawPingPong() {
  for (int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
  for (std::thread& peer : peers_) peer.join();
  for (int socket : sockets_) ::close(socket);
}

void RawPingPong::Answer(int socket) const {
  QByteArray buffer(targets_.size(), '\0');
  while (ReadExactly(socket, buffer.data(), buffer.size())) WriteWhole(socket, forces_);
  ::close(socket);
}

void RawPingPong::RoundTrip() {
  for (int socket : sockets_) WriteWhole(socket, targets_);
  QByteArray buffer(forces_.size(), '\0');
  for (int socket : sockets_)
    if (!ReadExactly(socket, buffer.data(), buffer.size()))
      throw std::runtime_error("peer gone");
}

double RawPingPong::Seconds(int count) {
  for (int i = 0; i < 100; ++i) RoundTrip();
  return MedianSecondsPerCall(count, [this] { RoundTrip(); });
}
