#include "TcpStream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace quelvra {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRetryPause = std::chrono::milliseconds(200);

// Rounded up: a wait cut to whole milliseconds must not end before the deadline.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One attempt; the descriptor of the connected socket, or -1 with the reason.
int TryConnect(const std::string& host, int port, Clock::time_point deadline, std::string& reason) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found)) {
    reason = ::gai_strerror(error);
    return -1;
  }
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) {
    reason = std::strerror(errno);
    ::freeaddrinfo(found);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0 ? 0 : errno;
  ::freeaddrinfo(found);
  if (error == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, MillisecondsUntil(deadline));
    socklen_t length = sizeof error;
    if (ready == 1)
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    else
      error = ETIMEDOUT;
  }
  if (error != 0) {
    reason = std::strerror(error);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  return fd;
}

}  // namespace

TcpStream TcpStream::Connect(const std::string& host, int port, double retrySeconds) {
  const auto start = Clock::now();
  const auto limit =
      start + std::chrono::milliseconds(static_cast<long long>(retrySeconds * 1000.0));
  while (true) {
    std::string reason;
    // Even without retries an attempt gets the time of one pause.
    const int fd = TryConnect(host, port, std::max(limit, Clock::now() + kRetryPause), reason);
    if (fd >= 0) return TcpStream(fd);
    if (Clock::now() + kRetryPause > limit)
      throw LinkError("cannot connect to " + host + ":" + std::to_string(port) + ": " + reason);
    std::this_thread::sleep_for(kRetryPause);
  }
}

TcpStream::TcpStream(int descriptor) : descriptor_(descriptor) {
  const int on = 1;
  ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpStream::TcpStream(TcpStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

TcpStream::~TcpStream() { Close(); }

bool TcpStream::SendAll(std::string_view bytes) {
  while (!bytes.empty() && descriptor_ >= 0) {
    const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return bytes.empty();
}

long TcpStream::ReadSome(std::string& into, int timeoutMs) {
  if (descriptor_ < 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    pollfd waiting{descriptor_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs < 0 ? -1 : MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    char chunk[65536];
    const ssize_t read = ::recv(descriptor_, chunk, sizeof chunk, 0);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return -1;
    into.append(chunk, static_cast<size_t>(read));
    return read;
  }
}

bool TcpStream::Readable() const {
  pollfd waiting{descriptor_, POLLIN, 0};
  return descriptor_ >= 0 && ::poll(&waiting, 1, 0) == 1;
}

void TcpStream::Close() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

}  // namespace quelvra
