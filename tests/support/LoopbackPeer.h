#pragma once

#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>
#include <string>
#include <vector>

#include "comm/MessageAssembler.h"

// A raw TCP client in the test's own event loop: what it sends is bytes, what it receives is
// kept both as bytes and as messages.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(int port) {
    Receive();
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  }
  // Over TLS 1.2 or later, presenting this certificate and its EC key (PEM files; none when
  // empty). The coordinator's certificate is taken as it comes: what a controller trusts is not
  // the server's to test.
  LoopbackPeer(int port, const QString& certificate, const QString& key) : tls_(true) {
    Receive();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!certificate.isEmpty()) {
      configuration.setLocalCertificate(QSslCertificate::fromPath(certificate).front());
      QFile file(key);
      file.open(QIODevice::ReadOnly);
      configuration.setPrivateKey(QSslKey(file.readAll(), QSsl::Ec));
    }
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted("127.0.0.1", static_cast<quint16>(port));
  }

  // Connected, and over TLS the handshake done.
  bool WaitConnected() {
    return QTest::qWaitFor([this] {
      return socket.state() == QAbstractSocket::ConnectedState && (!tls_ || socket.isEncrypted());
    });
  }
  void Send(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
  }
  bool WaitForMessages(size_t count) {
    return QTest::qWaitFor([this, count] { return received.size() >= count; });
  }
  int LocalPort() const { return socket.localPort(); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ProtocolMessage& message : received)
      if (message.type == MessageType::Text) texts.push_back(message.text);
    return texts;
  }

  // Plain TCP unless made for TLS.
  QSslSocket socket;
  MessageAssembler assembler{Sender::Coordinator};
  QByteArray raw;
  std::vector<ProtocolMessage> received;

 private:
  void Receive() {
    QObject::connect(&socket, &QSslSocket::readyRead, [this] {
      const QByteArray bytes = socket.readAll();
      raw += bytes;
      for (ProtocolMessage& message : assembler.Feed(bytes)) received.push_back(message);
    });
  }

  bool tls_ = false;
};
