#include "TlsListener.h"

#include <QSslSocket>
#include <QTimer>

namespace {
constexpr char kHandshakeRecord = 0x16;
// Set on a socket whose peer sent an alert: it speaks TLS, and refused the handshake.
constexpr const char* kAlerted = "quelvraAlerted";
// Set once the socket is refused: an error or the timer may still come before it is deleted.
constexpr const char* kRefused = "quelvraRefused";
}  // namespace

TlsListener::TlsListener(const QSslConfiguration& configuration, QObject* parent)
    : QTcpServer(parent), configuration_(configuration) {}

void TlsListener::incomingConnection(qintptr descriptor) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  ++handshakes_;
  if (handshakes_ > kMaxHandshakes) {
    Refuse(socket, "too many connections in their TLS handshake");
    return;
  }
  socket->setSslConfiguration(configuration_);
  connect(socket, &QSslSocket::readyRead, this, [this, socket] { Inspect(socket); });
  connect(socket, &QSslSocket::alertReceived, this,
          [socket] { socket->setProperty(kAlerted, true); });
  connect(socket, &QSslSocket::errorOccurred, this, [this, socket] {
    const std::string reason = socket->errorString().toStdString();
    Refuse(socket, socket->property(kAlerted).toBool()
                       ? "its TLS handshake failed (" + reason + ")"
                       : "it did not speak TLS 1.2 or later (" + reason + ")");
  });
  // Goes with the handshake: the socket lives on as a controller's link.
  auto* timeout = new QTimer(socket);
  timeout->setSingleShot(true);
  connect(timeout, &QTimer::timeout, this, [this, socket] {
    Refuse(socket, "it did not finish a TLS handshake within " +
                       std::to_string(kHandshakeTimeoutMs / 1000) + " s");
  });
  timeout->start(kHandshakeTimeoutMs);
  connect(socket, &QSslSocket::encrypted, this, [this, socket, timeout] {
    --handshakes_;
    delete timeout;
    socket->disconnect(this);
    addPendingConnection(socket);
  });
}

void TlsListener::Inspect(QSslSocket* socket) {
  if (socket->mode() != QSslSocket::UnencryptedMode) return;
  char first = 0;
  // Looked at, not read: the handshake starts from it.
  if (socket->peek(&first, 1) != 1) return;
  if (first != kHandshakeRecord) {
    Refuse(socket, "it did not speak TLS");
    return;
  }
  socket->startServerEncryption();
}

void TlsListener::Refuse(QSslSocket* socket, const std::string& why) {
  if (socket->property(kRefused).toBool()) return;
  socket->setProperty(kRefused, true);
  --handshakes_;
  socket->disconnect(this);
  emit refused(socket, why);
  socket->abort();
  socket->deleteLater();
}
