#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TlsSettings.h"

namespace quelvra {

// A connection failed or could not be made; the text names the address and the reason.
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TlsSession;

// One blocking TCP connection with Nagle off (every message is one small write that must not
// wait for the peer's delayed acknowledgement) and waits that end at a deadline, since neither
// a coordinator nor a rig controller owes an answer in time. With TLS the same bytes travel
// inside it.
class TcpStream {
 public:
  // Connects to host:port, trying again after a refusal or failure until retrySeconds have
  // passed; an attempt that hangs ends at that limit too. With tls, the TLS handshake follows
  // and the coordinator's certificate is checked, once: a refusal is not tried again. Throws
  // LinkError.
  static TcpStream Connect(const std::string& host, int port, double retrySeconds,
                           const std::optional<TlsSettings>& tls = std::nullopt);
  // Takes over a connected socket.
  explicit TcpStream(int descriptor);
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream();

  // Writes every byte; false when the connection is gone.
  bool SendAll(std::string_view bytes);
  // Waits up to timeoutMs (-1: no limit) for bytes and appends what one read brings. Returns
  // the count read, 0 when the time passed first, -1 when the peer closed or the link broke.
  long ReadSome(std::string& into, int timeoutMs);
  // Whether bytes or the peer's close are waiting to be read, without waiting.
  bool Readable() const;
  // Ends the connection once the link has been silent for about `seconds`; false when the
  // system refused.
  bool LimitSilence(int seconds);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

 private:
  // The TLS handshake on the connected socket, within a time limit. Throws LinkError.
  void Secure(std::unique_ptr<TlsSession> session, const std::string& host,
              const std::string& where);

  int descriptor_ = -1;
  std::unique_ptr<TlsSession> tls_;
};

}  // namespace quelvra
