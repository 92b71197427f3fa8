#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <memory>
#include <string>

#include "MessageAssembler.h"
#include "TlsChannel.h"

class QAbstractSocket;
class QTcpSocket;

// One accepted substructure controller: its socket, the reassembly of its byte stream, and the
// number it was given on Hello (0 while unregistered).
//
// Until it has a number, a connection is anybody's: it is read at kUnregisteredBytesPerSecond,
// holds at most kUnregisteredBytes (what a Hello or a Text needs), and what it sends beyond is
// left to the network's flow control, so a flooding peer costs neither memory nor the run's time.
class SubstructureConnection : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kUnregisteredBytes = 8192;
  static constexpr qint64 kUnregisteredBytesPerSecond = 16384;

  // Messages that are not used, each named once per connection and run.
  enum class Oddity : unsigned {
    ForcesOfAnother = 1,  // a Forces in another substructure's number
    StopOfAnother = 2,
    NegativeCount = 4,
    CountBeyond = 8,  // more forces than the substructure controls
  };

  // Takes ownership of the connected socket and, over TLS, of the session whose handshake is done
  // (nullptr on plain TCP).
  SubstructureConnection(QTcpSocket* socket, std::unique_ptr<TlsChannel> tls, QObject* parent);

  // The dotted IPv4 address of a socket's peer (an IPv4-mapped IPv6 one unmapped).
  static std::string AddressOf(const QAbstractSocket& socket);

  int Number() const { return number_; }
  // A number lifts the limits of an unregistered connection.
  void SetNumber(int number);
  // Whether it sent a Hello, taken or refused, and the number its last Hello asked for (0: none).
  bool Announced() const { return announced_; }
  int AskedNumber() const { return askedNumber_; }
  void MarkAnnounced(int askedNumber) {
    announced_ = true;
    askedNumber_ = askedNumber;
  }
  // Dotted IPv4 address and port of the peer, kept after it has gone.
  const std::string& PeerAddress() const { return peerAddress_; }
  int PeerPort() const { return peerPort_; }
  // "address(port)", as the status lines name a peer.
  std::string Peer() const { return peerAddress_ + "(" + std::to_string(peerPort_) + ")"; }
  bool IsOpen() const { return open_; }
  bool OverTls() const { return tls_ != nullptr; }
  // Over TLS, the SHA-256 fingerprint "AB:CD:..." of the certificate its controller presented;
  // empty when it presented none, or on plain TCP.
  const std::string& CertificateFingerprint() const { return fingerprint_; }
  // Its subject's common name; empty when it has none.
  const std::string& CertificateName() const { return commonName_; }
  // The fingerprint and the subject's common name, "AB:CD:... (CN lab-a)", as the status lines
  // name a certificate.
  std::string Certificate() const;
  // The forces it controls: a Forces of more is dropped, whatever follows its header.
  void SetExpectedForces(std::int64_t count) { assembler_.SetExpectedForces(count); }
  // Whether this oddity was named since the run began.
  bool Named(Oddity oddity) const { return (named_ & static_cast<unsigned>(oddity)) != 0; }
  void MarkNamed(Oddity oddity) { named_ |= static_cast<unsigned>(oddity); }
  void ForgetNamed() { named_ = 0; }

  // The whole message in one write; nothing is written once the peer has gone.
  void Send(const QByteArray& bytes);
  // Waits until what the socket still holds of the sent messages has gone to the system, at
  // most until the deadline.
  void Deliver(QDeadlineTimer deadline);
  // Drops the connection; the peer sees it closed.
  void Close();
  // Deletes the connection, once none of its handlers is running: a message box shown by one
  // runs the event loop, in which the peer may close.
  void Discard();

 signals:
  void messageReceived(SubstructureConnection* connection, const ProtocolMessage& message);
  // Every message of one read has been handled; the connection's next read waits until the
  // handlers of this signal have returned.
  void messagesHandled();
  void closed(SubstructureConnection* connection);
  // A partial message was dropped because the peer cut it short.
  void messageCutShort(SubstructureConnection* connection, const MessageAssembler::CutShort& cut);
  // A Forces was dropped for its count.
  void forcesCountRefused(SubstructureConnection* connection, std::int64_t count);

 private:
  void ReadAvailable();
  // The bytes as they go onto the link: over TLS, the records of a message or the session's own.
  void Transmit(const QByteArray& bytes);
  // Turns what arrived over TLS into the controller's bytes; false, with the connection closed,
  // when a record does not decrypt.
  bool Decrypt(QByteArray& bytes);
  // The bytes an unregistered connection may still be read this second; a read is resumed when
  // the next second starts.
  qint64 ReadBudget();
  void MarkClosed();

  QTcpSocket* socket_;
  std::unique_ptr<TlsChannel> tls_;
  std::string fingerprint_;
  std::string commonName_;
  MessageAssembler assembler_{Sender::Substructure};
  int number_ = 0;
  std::string peerAddress_;
  int peerPort_ = 0;
  bool open_ = true;
  bool announced_ = false;
  int askedNumber_ = 0;
  bool reading_ = false;
  bool discarded_ = false;
  std::int64_t budgetSecondMs_ = 0;
  qint64 budgetUsed_ = 0;
  bool resumeDue_ = false;
  unsigned named_ = 0;
};
