#pragma once

#include <QTcpServer>
#include <map>
#include <memory>
#include <string>

#include "TlsChannel.h"

class QTcpSocket;
class QTimer;

// Listens for controllers over TLS. A connection is handed on (nextPendingConnection, after
// pendingConnectionAvailable, then TakeChannel) only once its handshake is done, before a byte of
// the link is read. A peer whose first byte does not start a TLS handshake, whose handshake
// fails, or that has not finished it in time is closed, and said to be.
class TlsListener : public QTcpServer {
  Q_OBJECT
 public:
  static constexpr int kHandshakeTimeoutMs = 3000;
  // Handshakes at once: enough for every rig to connect together, and no more, so peers that
  // connect and fall silent cannot use up the program's files.
  static constexpr int kMaxHandshakes = 16;
  // What a handshake's flight may hold unread: a certificate chain, with room.
  static constexpr qint64 kHandshakeBytes = 65536;

  // The context holds the coordinator's certificate and key.
  TlsListener(std::shared_ptr<SSL_CTX> context, QObject* parent);

  // The TLS session of a socket handed on; nullptr for any other socket.
  std::unique_ptr<TlsChannel> TakeChannel(QTcpSocket* socket);

 signals:
  // The socket is closed, and deleted once the handlers have returned; `why` is for a status line.
  void refused(QTcpSocket* socket, const std::string& why);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  // What arrived, for the handshake; the first byte of a TLS connection is a handshake record's.
  void Continue(QTcpSocket* socket);
  // The peer closed or its socket failed during the handshake.
  void Ended(QTcpSocket* socket);
  void Refuse(QTcpSocket* socket, const std::string& why);
  // Why the handshake failed, as a status line says it.
  static std::string Failed(const TlsChannel& channel);

  struct Handshake {
    std::unique_ptr<TlsChannel> channel;
    QTimer* timeout = nullptr;  // the socket's child
    bool started = false;       // its first byte was a handshake record's
  };

  std::shared_ptr<SSL_CTX> context_;
  std::map<QTcpSocket*, Handshake> handshaking_;
  // The sessions of sockets handed on, until they are taken.
  std::map<QTcpSocket*, std::unique_ptr<TlsChannel>> established_;
};
