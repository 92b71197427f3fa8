#pragma once

#include <openssl/ssl.h>

#include <QByteArray>
#include <memory>
#include <string>

// One controller's TLS session on the coordinator's side, kept apart from its socket: the
// connection hands it the bytes that arrived and sends the bytes it gives back. So a message
// leaves in one send of one record and arrives through one read, as over plain TCP, with no
// buffering or event of a TLS socket in between.
class TlsChannel {
 public:
  enum class Handshake { Going, Done, Failed };

  // A server session of the coordinator's context: TLS 1.2 or later, the controller asked for
  // its certificate.
  explicit TlsChannel(SSL_CTX* context);
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Takes what the controller sent during the handshake and goes as far as it allows; what is
  // to be answered waits in TakeOutgoing. Bytes of the link beyond the handshake are kept.
  Handshake Continue(const QByteArray& received);
  // The TLS library's reason for a failed handshake or record.
  const std::string& Failure() const { return failure_; }
  // Whether the controller sent an alert: it speaks TLS, and refused the handshake.
  bool Alerted() const { return alerted_; }
  // The DER bytes of the certificate the controller presented; empty when it presented none.
  QByteArray PeerCertificate() const;
  // Bytes of the link are kept that no Decrypt has taken yet.
  bool HasPending() const;
  // Appends the plain bytes of every whole record among what arrived and what was kept. False
  // when a record does not decrypt: the link was tampered with, and is to be closed.
  bool Decrypt(const QByteArray& received, QByteArray& plain);
  // The message as the record that carries it.
  QByteArray Encrypt(const QByteArray& plain);
  // What the session sends of its own: handshake flights, alerts, answers to a key update.
  QByteArray TakeOutgoing();

 private:
  // Notes an alert from the controller.
  static void Observe(const SSL* ssl, int where, int value);
  // Records OpenSSL's reason for the last failure on this thread.
  void Fail();

  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_;
  BIO* received_;  // owned by the session
  BIO* outgoing_;  // owned by the session
  std::string failure_;
  bool alerted_ = false;
};
