#pragma once

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <string>
#include <vector>

#include "comm/MessageAssembler.h"

// A raw TCP client in the test's own event loop: what it sends is bytes, what it receives is
// kept both as bytes and as messages.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(int port) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
      const QByteArray bytes = socket.readAll();
      raw += bytes;
      for (ProtocolMessage& message : assembler.Feed(bytes)) received.push_back(message);
    });
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  }

  bool WaitConnected() {
    return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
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

  QTcpSocket socket;
  MessageAssembler assembler{Sender::Coordinator};
  QByteArray raw;
  std::vector<ProtocolMessage> received;
};
