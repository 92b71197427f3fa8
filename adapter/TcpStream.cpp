/*
 * Makes and runs one TCP connection, plain or with TLS inside it. Connect repeats TryConnect until
 * a socket is connected or the time is up, then has Secure finish the TLS handshake before the
 * stream is given to the caller. From then on SendAll and ReadSome go through tls_ when it is set
 * and straight to the socket when it is not. Under TLS the socket does not block, so both wait
 * with poll for whatever the session asks for.
 */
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

#include "TlsSession.h"
#include "protocol/LinkSilence.h"

namespace quelvra {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRetryPause = std::chrono::milliseconds(200);
// A coordinator answers a handshake at once; one that does not speak TLS may never answer.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);

// Rounded up: a wait cut to whole milliseconds must not end before the deadline.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  // A passed deadline gives 0, since poll takes a negative timeout as no limit at all.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

short Events(TlsSession::Wait wait) {
  return wait == TlsSession::Wait::Writable ? POLLOUT : POLLIN;
}

// One attempt; the descriptor of the connected socket, or -1 with the reason.
int TryConnect(const std::string& host, int port, Clock::time_point deadline, std::string& reason) {
  addrinfo hints{};
  // Only IPv4 addresses are asked for, and the first one found is the one tried.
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
  // The socket is non-blocking just for the connect, so that poll can end the wait at the
  // deadline. The old flags are put back on success.
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = ::connect(fd, found->ai_addr, found->ai_addrlen) == 0 ? 0 : errno;
  ::freeaddrinfo(found);
  if (error == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, MillisecondsUntil(deadline));
    socklen_t length = sizeof error;
    // Writable means that the attempt has ended, not that it succeeded: SO_ERROR holds the outcome
    // and replaces EINPROGRESS, with 0 for a connection. If poll reports nothing, the attempt
    // counts as timed out.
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

TcpStream TcpStream::Connect(const std::string& host, int port, double retrySeconds,
                             const std::optional<TlsSettings>& tls) {
  const std::string where = host + ":" + std::to_string(port);
  // The certificate and key first: a key others may read is refused before any connection.
  std::unique_ptr<TlsSession> session = tls ? std::make_unique<TlsSession>(*tls) : nullptr;
  const auto start = Clock::now();
  const auto limit =
      start + std::chrono::milliseconds(static_cast<long long>(retrySeconds * 1000.0));
  while (true) {
    std::string reason;
    // Even without retries an attempt gets the time of one pause.
    const int fd = TryConnect(host, port, std::max(limit, Clock::now() + kRetryPause), reason);
    if (fd >= 0) {
      // The stream owns the descriptor from here on, so it is closed if Secure throws. That throw
      // leaves the loop, which is why a failed handshake is not tried again.
      TcpStream stream(fd);
      if (session) stream.Secure(std::move(session), host, where);
      return stream;
    }
    // Gives up when the next attempt would start after the limit. With retrySeconds 1, a failure
    // at 0.7 s is followed by another attempt at 0.9 s, and a failure at 0.9 s is the last; with 0
    // there is one attempt.
    if (Clock::now() + kRetryPause > limit)
      throw LinkError("cannot connect to " + where + ": " + reason);
    std::this_thread::sleep_for(kRetryPause);
  }
}

void TcpStream::Secure(std::unique_ptr<TlsSession> session, const std::string& host,
                       const std::string& where) {
  session->Attach(descriptor_, host, where);
  const auto deadline = Clock::now() + kHandshakeLimit;
  // Each call takes the handshake as far as it can go and names what it waits for. A poll cut
  // short by a signal just leads to another call, and the deadline covers all rounds together.
  for (TlsSession::Wait wait; (wait = session->Handshake()) != TlsSession::Wait::None;) {
    pollfd waiting{descriptor_, Events(wait), 0};
    const int ready = ::poll(&waiting, 1, MillisecondsUntil(deadline));
    if (ready == 0)
      throw LinkError("the coordinator at " + where +
                      " did not complete the TLS handshake within " +
                      std::to_string(kHandshakeLimit.count()) + " s; it may not use TLS");
    if (ready < 0 && errno != EINTR)
      throw LinkError("TLS handshake: " + std::string(std::strerror(errno)));
  }
  // Set only after the handshake, so no message can be sent through a session whose peer has not
  // been checked.
  tls_ = std::move(session);
}

TcpStream::TcpStream(int descriptor) : descriptor_(descriptor) {
  const int on = 1;
  ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool TcpStream::LimitSilence(int seconds) { return protocol::NoticeSilence(descriptor_, seconds); }

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
TcpStream::TcpStream(TcpStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), tls_(std::move(other.tls_)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    tls_ = std::move(other.tls_);
  }
  return *this;
}

TcpStream::~TcpStream() { Close(); }

bool TcpStream::SendAll(std::string_view bytes) {
  while (!bytes.empty() && descriptor_ >= 0) {
    ssize_t sent = 0;
    if (tls_) {
      // The socket does not block under TLS: wait for what the layer needs, without limit as
      // a plain send does.
      TlsSession::Wait wait = TlsSession::Wait::None;
      sent = tls_->Write(bytes, wait);
      // bytes stays unchanged on this path, because OpenSSL wants a write that could not finish
      // repeated with the same data.
      if (sent == 0) {
        pollfd waiting{descriptor_, Events(wait), 0};
        if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) return false;
        continue;
      }
    } else {
      // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
      // end the program.
      sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
    }
    if (sent <= 0) return false;
    // A send may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return bytes.empty();
}

long TcpStream::ReadSome(std::string& into, int timeoutMs) {
  if (descriptor_ < 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Bytes already inside the TLS layer are not seen by poll: they are read before any wait.
  bool readFirst = tls_ && tls_->Pending();
  short events = POLLIN;
  while (true) {
    if (readFirst) {
      TlsSession::Wait wait = TlsSession::Wait::None;
      const long read = tls_->Read(into, wait);
      // Either a count or -1 for a lost link. Zero means that TLS has no whole record yet, so the
      // wait below goes on for the event it named.
      if (read != 0) return read;
      events = Events(wait);
    }
    pollfd waiting{descriptor_, events, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs < 0 ? -1 : MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // The deadline is fixed at the start, so waking for part of a TLS record does not prolong the
    // wait.
    if (ready == 0) return 0;
    if (ready < 0) return -1;
    if (tls_) {
      readFirst = true;
      continue;
    }
    char chunk[65536];
    const ssize_t read = ::recv(descriptor_, chunk, sizeof chunk, 0);
    if (read < 0 && errno == EINTR) continue;
    // recv gives 0 when the peer has closed. It becomes -1 here, as 0 tells the caller that the
    // time has passed.
    if (read <= 0) return -1;
    into.append(chunk, static_cast<size_t>(read));
    return read;
  }
}

bool TcpStream::Readable() const {
  // Bytes the TLS layer has already taken from the socket would not show in poll.
  if (tls_ && tls_->Pending()) return true;
  pollfd waiting{descriptor_, POLLIN, 0};
  return descriptor_ >= 0 && ::poll(&waiting, 1, 0) == 1;
}

void TcpStream::Close() {
  // The session goes first: its destructor may still send a close_notify, which needs the open
  // descriptor. The -1 left below makes a second Close harmless.
  tls_.reset();
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

}  // namespace quelvra
