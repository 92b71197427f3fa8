/*
 * Takes each accepted connection through its TLS handshake and queues it for the server's user
 * once that is done. incomingConnection files the socket in handshaking_ and starts its timer, and
 * Continue feeds arriving bytes to the channel. Success moves the channel to established_, where
 * TakeChannel collects it; failure, timeout and early close end in Refuse. Being in handshaking_
 * means a socket is still undecided, so signals that come after the decision find no entry and do
 * nothing.
 */
#include "TlsListener.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr char kHandshakeRecord = 0x16;
}  // namespace

TlsListener::TlsListener(std::shared_ptr<SSL_CTX> context, QObject* parent)
    : QTcpServer(parent), context_(std::move(context)) {}

// Ownership moves to the caller, so a second call for the same socket gives nullptr.
std::unique_ptr<TlsChannel> TlsListener::TakeChannel(QTcpSocket* socket) {
  const auto found = established_.find(socket);
  if (found == established_.end()) return nullptr;
  std::unique_ptr<TlsChannel> channel = std::move(found->second);
  established_.erase(found);
  return channel;
}

void TlsListener::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // Entered before the count is checked, because Refuse acts only on sockets in the map. The count
  // includes this one: with 16 handshakes under way, the 17th is refused.
  Handshake& handshake = handshaking_[socket];
  if (handshaking_.size() > static_cast<size_t>(kMaxHandshakes)) {
    Refuse(socket, "too many connections in their TLS handshake");
    return;
  }
  socket->setReadBufferSize(kHandshakeBytes);
  handshake.channel = std::make_unique<TlsChannel>(context_.get());
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Continue(socket); });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Ended(socket); });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { Ended(socket); });
  // Goes with the handshake: the socket lives on as a controller's link.
  handshake.timeout = new QTimer(socket);
  handshake.timeout->setSingleShot(true);
  connect(handshake.timeout, &QTimer::timeout, this, [this, socket] {
    Refuse(socket, "it did not finish a TLS handshake within " +
                       std::to_string(kHandshakeTimeoutMs / 1000) + " s");
  });
  // Started once and not restarted by arriving bytes, so the 3 s cover the whole handshake,
  // however slowly a peer sends.
  handshake.timeout->start(kHandshakeTimeoutMs);
}

void TlsListener::Continue(QTcpSocket* socket) {
  const auto found = handshaking_.find(socket);
  if (found == handshaking_.end()) return;
  Handshake& handshake = found->second;
  if (!handshake.started) {
    char first = 0;
    // Looked at, not read: a plain controller's Hello is no handshake record.
    if (socket->peek(&first, 1) != 1) return;
    if (first != kHandshakeRecord) {
      Refuse(socket, "it did not speak TLS");
      return;
    }
    // The first byte is judged once per connection. It is still in the buffer, so readAll below
    // gives the session the record from its start.
    handshake.started = true;
  }
  TlsChannel& channel = *handshake.channel;
  const TlsChannel::Handshake progress = channel.Continue(socket->readAll());
  // Out at once: a refusal's alert too, before the socket is aborted.
  if (const QByteArray answer = channel.TakeOutgoing(); !answer.isEmpty()) {
    socket->write(answer);
    socket->flush();
  }
  if (progress == TlsChannel::Handshake::Failed) {
    Refuse(socket, Failed(channel));
    return;
  }
  if (progress == TlsChannel::Handshake::Going) return;
  delete handshake.timeout;
  // From here on, a close or an error is the next owner's to handle and must not reach Ended.
  socket->disconnect(this);
  socket->setReadBufferSize(0);
  // Filled before the socket is queued, so whoever is told of it can take its channel. The move
  // also has to precede the erase, which destroys the entry that handshake refers to.
  established_[socket] = std::move(handshake.channel);
  handshaking_.erase(found);
  addPendingConnection(socket);
}

void TlsListener::Ended(QTcpSocket* socket) {
  // What came with the close may hold the controller's alert, or finish the handshake.
  if (socket->bytesAvailable() > 0) Continue(socket);
  // Looked up only after Continue, which may have refused the socket or handed it on and so erased
  // the entry.
  const auto found = handshaking_.find(socket);
  if (found == handshaking_.end()) return;
  const TlsChannel& channel = *found->second.channel;
  Refuse(socket,
         channel.Alerted() ? Failed(channel) : "it closed the connection during its TLS handshake");
}

std::string TlsListener::Failed(const TlsChannel& channel) {
  return channel.Alerted() ? "its TLS handshake failed (" + channel.Failure() + ")"
                           : "it did not speak TLS 1.2 or later (" + channel.Failure() + ")";
}

void TlsListener::Refuse(QTcpSocket* socket, const std::string& why) {
  // Once only: an error or the timer may still come before the socket is deleted.
  if (handshaking_.erase(socket) == 0) return;
  socket->disconnect(this);
  emit refused(socket, why);
  socket->abort();
  // Refuse can run inside a signal of the socket or of its child timer, so the deletion waits for
  // the event loop.
  socket->deleteLater();
}
