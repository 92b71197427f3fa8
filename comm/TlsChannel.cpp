/*
 * Runs a server-side TLS session over two memory BIOs and touches no socket. Peer bytes go into
 * received_, the session consumes them in Continue or Decrypt, and what it produces collects in
 * outgoing_ until TakeOutgoing or Encrypt drains it. The caller goes on with Continue until it
 * returns Done, and sends on what it drains.
 */
#include "TlsChannel.h"

#include <openssl/err.h>

TlsChannel::TlsChannel(SSL_CTX* context)
    : ssl_(SSL_new(context), SSL_free),
      received_(BIO_new(BIO_s_mem())),
      outgoing_(BIO_new(BIO_s_mem())) {
  SSL_set_bio(ssl_.get(), received_, outgoing_);
  SSL_set_accept_state(ssl_.get());
  // Leads the static callback back to this object. The session keeps this address, so the channel
  // must stay where it was built.
  SSL_set_app_data(ssl_.get(), this);
  SSL_set_info_callback(ssl_.get(), &TlsChannel::Observe);
}

void TlsChannel::Observe(const SSL* ssl, int where, int) {
  // Both bits must be set: testing for either alone would also match alerts this side writes, or
  // plain reads.
  if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT)
    static_cast<TlsChannel*>(SSL_get_app_data(ssl))->alerted_ = true;
}

void TlsChannel::Fail() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
  failure_ = reason ? reason : "no reason given";
}

TlsChannel::Handshake TlsChannel::Continue(const QByteArray& received) {
  BIO_write(received_, received.constData(), static_cast<int>(received.size()));
  // SSL_get_error looks at the thread's error queue, so an entry left by another session would
  // turn a mere wait for bytes into a failure.
  ERR_clear_error();
  const int result = SSL_do_handshake(ssl_.get());
  if (result == 1) return Handshake::Done;
  if (SSL_get_error(ssl_.get(), result) == SSL_ERROR_WANT_READ) return Handshake::Going;
  Fail();
  return Handshake::Failed;
}

QByteArray TlsChannel::PeerCertificate() const {
  X509* certificate = SSL_get0_peer_certificate(ssl_.get());
  const int length = certificate ? i2d_X509(certificate, nullptr) : 0;
  if (length <= 0) return {};
  QByteArray der(length, Qt::Uninitialized);
  auto* into = reinterpret_cast<unsigned char*>(der.data());
  // i2d_X509 moves the pointer past what it wrote, so it gets a copy; the call with nullptr above
  // only measured.
  i2d_X509(certificate, &into);
  return der;
}

bool TlsChannel::HasPending() const {
  return BIO_ctrl_pending(received_) > 0 || SSL_has_pending(ssl_.get()) == 1;
}

bool TlsChannel::Decrypt(const QByteArray& received, QByteArray& plain) {
  if (!received.isEmpty())
    BIO_write(received_, received.constData(), static_cast<int>(received.size()));
  ERR_clear_error();
  while (true) {
    char chunk[16384];
    size_t read = 0;
    const int result = SSL_read_ex(ssl_.get(), chunk, sizeof chunk, &read);
    if (result == 1) {
      plain.append(chunk, static_cast<qsizetype>(read));
      // A read that finds nothing costs as much as one that opens a record.
      if (!HasPending()) return true;
      continue;
    }
    switch (SSL_get_error(ssl_.get(), result)) {
      case SSL_ERROR_WANT_READ:
      // The controller's close_notify: its socket's close follows.
      case SSL_ERROR_ZERO_RETURN:
        return true;
      // Records opened before the bad one have already been appended to plain.
      default:
        Fail();
        return false;
    }
  }
}

// Whatever already waited in outgoing_ leaves ahead of this record, in the order the session wrote
// it.
QByteArray TlsChannel::Encrypt(const QByteArray& plain) {
  size_t written = 0;
  // A memory sink takes every record whole.
  SSL_write_ex(ssl_.get(), plain.constData(), static_cast<size_t>(plain.size()), &written);
  return TakeOutgoing();
}

QByteArray TlsChannel::TakeOutgoing() {
  const size_t length = BIO_ctrl_pending(outgoing_);
  if (length == 0) return {};
  QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
  BIO_read(outgoing_, bytes.data(), static_cast<int>(length));
  return bytes;
}
