#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <string_view>

#include "TlsSettings.h"

namespace quelvra {

// The TLS layer of one connection to the coordinator (TLS 1.2 or later): presents the
// controller's certificate and checks the coordinator's before a byte of the protocol is sent.
// It never blocks; the stream waits on the socket for what a step needs.
class TlsSession {
 public:
  // What a step needs before it can go on.
  enum class Wait { None, Readable, Writable };

  // Reads the certificate and key. Throws LinkError for a file that cannot be read, a key that
  // group or others may read, or a key that is not the certificate's.
  explicit TlsSession(const TlsSettings& settings);
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;
  ~TlsSession();

  // Takes the connected socket (made non-blocking); `where` is "host:port", host is checked
  // against the coordinator's certificate when verifying by CA.
  void Attach(int descriptor, const std::string& host, const std::string& where);
  // One handshake step; Wait::None once the handshake is done and the coordinator's certificate
  // is the one expected. Throws LinkError with what the coordinator presented.
  Wait Handshake();
  // Appends decrypted bytes: the count, or 0 and what to wait for, or -1 when the coordinator
  // closed or the link broke.
  long Read(std::string& into, Wait& wait);
  // Writes from the start of bytes: the count taken, or 0 and what to wait for, or -1 when the
  // link is gone.
  long Write(std::string_view bytes, Wait& wait);
  // Bytes wait inside the layer, read ahead or decrypted, which polling the socket does not see.
  bool Pending() const;

 private:
  // The coordinator's certificate once the handshake has gone far enough to receive it.
  void CheckPin() const;
  [[noreturn]] void Refuse(const std::string& why) const;

  TlsSettings settings_;
  std::string where_;
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_{nullptr, SSL_CTX_free};
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_{nullptr, SSL_free};
  // The fingerprint of the certificate the coordinator presented, as the verification saw it.
  std::string presented_;
  bool established_ = false;
};

}  // namespace quelvra
