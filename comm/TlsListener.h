#pragma once

#include <QSslConfiguration>
#include <QTcpServer>
#include <string>

class QSslSocket;

// Listens for controllers over TLS. A connection is handed on (nextPendingConnection, after
// pendingConnectionAvailable) only once its handshake is done, before a byte of the link is read.
// A peer whose first byte does not start a TLS handshake, whose handshake fails, or that has not
// finished it in time is closed, and said to be.
class TlsListener : public QTcpServer {
  Q_OBJECT
 public:
  static constexpr int kHandshakeTimeoutMs = 3000;
  // Handshakes at once: enough for every rig to connect together, and no more, so peers that
  // connect and fall silent cannot use up the program's files.
  static constexpr int kMaxHandshakes = 16;

  TlsListener(const QSslConfiguration& configuration, QObject* parent);

 signals:
  // The socket is closed, and deleted once the handlers have returned; `why` is for a status line.
  void refused(QSslSocket* socket, const std::string& why);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  // The first byte of a TLS connection is a handshake record's.
  void Inspect(QSslSocket* socket);
  void Refuse(QSslSocket* socket, const std::string& why);

  QSslConfiguration configuration_;
  int handshakes_ = 0;
};
