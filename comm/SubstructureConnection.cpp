#include "SubstructureConnection.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "CoordinatorCertificate.h"
#include "SteadyClock.h"
#include "TlsChannel.h"

SubstructureConnection::SubstructureConnection(QTcpSocket* socket, std::unique_ptr<TlsChannel> tls,
                                               QObject* parent)
    : QObject(parent), socket_(socket), tls_(std::move(tls)) {
  socket_->setParent(this);
  // Without it a message written after an unacknowledged one waits for the delayed ACK.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  peerAddress_ = AddressOf(*socket_);
  peerPort_ = socket_->peerPort();
  if (const QByteArray der = tls_ ? tls_->PeerCertificate() : QByteArray(); !der.isEmpty()) {
    const QSslCertificate certificate(der, QSsl::Der);
    fingerprint_ = CoordinatorCertificate::Fingerprint(certificate);
    commonName_ = CoordinatorCertificate::CommonName(certificate);
  }
  connect(socket_, &QTcpSocket::readyRead, this, &SubstructureConnection::ReadAvailable);
  connect(socket_, &QTcpSocket::disconnected, this, &SubstructureConnection::MarkClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
    if (socket_->state() != QAbstractSocket::ConnectedState) MarkClosed();
  });
  socket_->setReadBufferSize(kUnregisteredBytes);
  assembler_.SetMaxMessageBytes(kUnregisteredBytes);
  // The controller's first message may have come with the end of its handshake.
  if (tls_ && tls_->HasPending())
    QMetaObject::invokeMethod(this, &SubstructureConnection::ReadAvailable, Qt::QueuedConnection);
}

std::string SubstructureConnection::AddressOf(const QAbstractSocket& socket) {
  bool isIpv4 = false;
  const quint32 ipv4 = socket.peerAddress().toIPv4Address(&isIpv4);
  return (isIpv4 ? QHostAddress(ipv4) : socket.peerAddress()).toString().toStdString();
}

std::string SubstructureConnection::Certificate() const {
  return commonName_.empty() ? fingerprint_ : fingerprint_ + " (CN " + commonName_ + ")";
}

void SubstructureConnection::SetNumber(int number) {
  number_ = number;
  assembler_.SetNumber(number);
  socket_->setReadBufferSize(0);
  assembler_.SetMaxMessageBytes(kMaxValuesMessageBytes);
  announced_ = true;
}

void SubstructureConnection::Close() { socket_->abort(); }

void SubstructureConnection::Send(const QByteArray& bytes) {
  if (!open_ || socket_->state() != QAbstractSocket::ConnectedState) return;
  Transmit(tls_ ? tls_->Encrypt(bytes) : bytes);
}

void SubstructureConnection::Transmit(const QByteArray& bytes) {
  // Out now, not when the event loop next looks at the socket: the rig starts moving at once.
  // While nothing waits in the socket's buffer the bytes go straight to the system: the socket's
  // own write would arm and disarm its write notifier, two wake-ups of the event loop per message.
  if (socket_->bytesToWrite() == 0) {
    const ssize_t sent = ::send(socket_->socketDescriptor(), bytes.constData(),
                                static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == bytes.size()) return;
    // The rest follows through the socket, behind what went out.
    if (sent > 0) {
      socket_->write(bytes.constData() + sent, bytes.size() - sent);
      return;
    }
  }
  // A full send buffer, or a failure that the socket reports as the connection's end.
  socket_->write(bytes);
  socket_->flush();
}

void SubstructureConnection::Deliver(QDeadlineTimer deadline) {
  while (open_ && socket_->bytesToWrite() > 0 && !deadline.hasExpired())
    if (!socket_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return;
}

void SubstructureConnection::Discard() {
  discarded_ = true;
  if (!reading_) deleteLater();
}

void SubstructureConnection::ReadAvailable() {
  // Messages are handled in order: data that arrives while a handler runs an event loop is read
  // once the handler has returned.
  if (reading_ || discarded_) return;
  QByteArray bytes = number_ == 0 ? socket_->read(ReadBudget()) : socket_->readAll();
  budgetUsed_ += bytes.size();
  if (tls_ && !Decrypt(bytes)) return;
  if (bytes.isEmpty()) return;
  const std::vector<ProtocolMessage> messages = assembler_.Feed(bytes, SteadyClockMs());
  reading_ = true;
  if (assembler_.Dropped()) emit messageCutShort(this, *assembler_.Dropped());
  if (assembler_.RefusedCount()) emit forcesCountRefused(this, *assembler_.RefusedCount());
  for (const ProtocolMessage& message : messages) emit messageReceived(this, message);
  emit messagesHandled();
  reading_ = false;
  if (discarded_) {
    deleteLater();
    return;
  }
  // The socket does not signal data that arrived meanwhile again.
  if (socket_->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &SubstructureConnection::ReadAvailable, Qt::QueuedConnection);
}

bool SubstructureConnection::Decrypt(QByteArray& bytes) {
  QByteArray plain;
  const bool intact = tls_->Decrypt(bytes, plain);
  if (const QByteArray own = tls_->TakeOutgoing(); !own.isEmpty()) Transmit(own);
  bytes = plain;
  if (intact) return true;
  // A record that does not decrypt was not sent by the controller.
  Close();
  MarkClosed();
  return false;
}

qint64 SubstructureConnection::ReadBudget() {
  const std::int64_t now = SteadyClockMs();
  if (now - budgetSecondMs_ >= 1000) {
    budgetSecondMs_ = now;
    budgetUsed_ = 0;
  }
  const qint64 budget = kUnregisteredBytesPerSecond - budgetUsed_;
  if (budget <= 0 && !resumeDue_) {
    resumeDue_ = true;
    QTimer::singleShot(static_cast<int>(budgetSecondMs_ + 1000 - now), this, [this] {
      resumeDue_ = false;
      ReadAvailable();
    });
  }
  return std::max<qint64>(budget, 0);
}

void SubstructureConnection::MarkClosed() {
  if (!open_) return;
  open_ = false;
  emit closed(this);
}
