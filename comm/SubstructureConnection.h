#pragma once

#include <QByteArray>
#include <QObject>
#include <string>

#include "MessageAssembler.h"

class QTcpSocket;

// One accepted substructure controller: its socket, the reassembly of its byte stream, and the
// number it was given on Hello (0 while unregistered).
class SubstructureConnection : public QObject {
  Q_OBJECT
 public:
  // Takes ownership of the connected socket.
  SubstructureConnection(QTcpSocket* socket, QObject* parent);

  int Number() const { return number_; }
  void SetNumber(int number) {
    number_ = number;
    assembler_.SetNumber(number);
  }
  // Dotted IPv4 address and port of the peer, kept after it has gone.
  const std::string& PeerAddress() const { return peerAddress_; }
  int PeerPort() const { return peerPort_; }
  // "address(port)", as the status lines name a peer.
  std::string Peer() const { return peerAddress_ + "(" + std::to_string(peerPort_) + ")"; }
  bool IsOpen() const { return open_; }

  // The whole message in one write; nothing is written once the peer has gone.
  void Send(const QByteArray& bytes);
  // Deletes the connection, once none of its handlers is running: a message box shown by one
  // runs the event loop, in which the peer may close.
  void Discard();

 signals:
  void messageReceived(SubstructureConnection* connection, const ProtocolMessage& message);
  void closed(SubstructureConnection* connection);
  // A partial message was dropped because the peer cut it short.
  void messageCutShort(SubstructureConnection* connection, const MessageAssembler::CutShort& cut);

 private:
  void ReadAvailable();
  void MarkClosed();

  QTcpSocket* socket_;
  MessageAssembler assembler_{Sender::Substructure};
  int number_ = 0;
  std::string peerAddress_;
  int peerPort_ = 0;
  bool open_ = true;
  bool reading_ = false;
  bool discarded_ = false;
};
