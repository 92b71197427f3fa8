#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "MessageAssembler.h"
#include "MessageCodec.h"
#include "PeerOutputLimit.h"
#include "SubstructureConnection.h"
#include "numerics/Vector.h"

class ProjectModel;
class Operator;
class QTcpServer;

// The coordinator's TCP server: accepts substructure controllers, numbers them on Hello, hands
// on the forces each sends for itself and sends them targets, Reset, Stop and text. What an
// answer means for the run is the engine's. Lives on the thread whose event loop serves the
// sockets (the window thread).
class SubstructureServer : public QObject {
  Q_OBJECT
 public:
  SubstructureServer(ProjectModel& model, Operator& op, QObject* parent = nullptr);
  ~SubstructureServer() override;

  // Listens on every local IPv4 address, or on the loopback address only; shows "Success: Start
  // server", or "Failed: ListenSocket" with the port and the system's reason on a second line.
  // Port 0 picks a free port (tests). Returns whether it listens. Only the model's
  // allowedAddresses (when it names any) may register. With the model's tls on, every link is
  // TLS and only a controller whose certificate is accepted gets as far as its Hello; a
  // certificate or key that is not fit is shown as "Failed: TLS" with the reason, and nothing
  // listens. With the model's silenceSeconds, a link silent that long is lost, as a closed one.
  bool StartServer(int port, bool loopbackOnly = false);
  int ListeningPort() const;
  // Another project: nothing listens any more, every connection is closed (its controller sees
  // the coordinator go) and the numbers are forgotten, so the next Hello registers Sub-1 again.
  // Returns whether there was a server or a connection to stop.
  bool StopServer();

  // Number of registered substructures (the connection list only grows).
  int RegisteredCount() const;
  bool IsConnected(int number) const;
  // While open, a Hello from an allowed address is given back a number whose connection was
  // lost, in place of a new one: a run held for lost controllers takes them back. A Hello that
  // asks for a lost number gets that one, a plain Hello the lowest lost;
  // over TLS only a number lost by a controller with the same certificate. A Hello that came
  // before the loss was noticed is answered at once.
  void KeepLostNumbers(bool open);
  // A resumed test expects numbers 1..count back (before any has registered): a Hello that asks
  // for one of them gets it, whatever order they come in, and a plain Hello the lowest still
  // missing. Without it, Hellos are numbered in arrival order and what they ask is not read.
  void ExpectNumbers(int count);

  // Sends the targets to Sub-subNumber; false when it is not connected and nothing went out.
  bool SendTargets(int step, const Vector& values, int subNumber);
  void SendResetToAll();
  void SendStopToAll();
  // What the sockets still hold of the sent messages goes to the system, or is given up at the
  // deadline: a socket's own buffer is lost when it closes, the system's is delivered.
  void DeliverSent(QDeadlineTimer deadline);
  // "Zivudideduz: %s" to every registered substructure, and to the status box.
  void SendOperatorText(const std::string& text);
  // A run begins: the messages not used are named afresh, and each substructure's answers are
  // framed by the forces it now controls.
  void NewRun();

 signals:
  // After a Hello was accepted and `lastConnection` stored; connectedCount is incremented after
  // the handlers return.
  void substructureRegistered(int number);
  // A lost substructure's number was given to a new connection; "Sub-k rejoined" is shown.
  void substructureRejoined(int number);
  // A registered substructure sent forces for itself, no more than it controls (fewer when it
  // answers short); emitted while the message is handled.
  void forcesArrived(int number, const std::vector<double>& values);
  // A registered substructure sent Stop for itself: the run stops as if the operator pressed it.
  void stopRequested(int number);
  // A registered substructure's connection closed or failed.
  void connectionLost(int number);
  // The messages of one read of a connection have all been handled: an exchange its answer
  // completed may take its step now.
  void messagesHandled();

 private:
  void Accept();
  // Why a connection over TLS is not served (no certificate, or one not accepted); empty when
  // it is, or on plain TCP.
  std::string Refusal(const SubstructureConnection& connection) const;
  // A peer closed before its TLS handshake was done: the status line says why.
  void RefuseHandshake(QTcpSocket* socket, const std::string& why);
  // Closes an unregistered connection, saying why.
  void Drop(SubstructureConnection* connection, const std::string& why);
  // Whether a status line or an echo of this peer may go out now; says how many were held back.
  bool LetThrough(const SubstructureConnection& connection);
  bool LetThrough(const std::string& peer, const std::string& address);
  // One whole message of a connection, dispatched on its type.
  void OnReceiveData(SubstructureConnection* connection, const ProtocolMessage& message);
  // Over TLS, which certificate Sub-number presented, for the record of the run.
  void NameCertificate(const SubstructureConnection& connection);
  void Register(SubstructureConnection* connection, int askedNumber);
  // The number a Hello is given where numbers are kept for their controllers: the one it asked
  // for when that is missing, or else the lowest missing (a lost one counts when `lost`); 0
  // when there is none, or it asked for one that is taken or out of range (the refusal names
  // it).
  struct Numbering {
    int number = 0;
    std::string refusal;
  };
  Numbering KeptNumber(const SubstructureConnection& connection, bool lost) const;
  // Gives the new connection a lost number; false when none is lost. A Hello that asks for a
  // number that is taken or out of range gets none and is refused, with a status line when
  // `report`; it waits and is given its number once that is lost.
  bool Rejoin(SubstructureConnection* connection, bool report);
  // Sub-number is this connection from now on, and its Hello reply says so.
  void Seat(SubstructureConnection* connection, int number);
  // The registration of a new connection in a number still missing; "Sub-k,ADDR(PORT) come in".
  void Take(SubstructureConnection* connection, int number);
  bool Allowed(const SubstructureConnection& connection) const;
  // The warning line with the peer's address, and the warning box unless one is due already.
  void WarnOfUnknownSubsystem(const SubstructureConnection& connection);
  void EchoText(const SubstructureConnection& connection, const std::string& text);
  void ReceiveForces(SubstructureConnection& connection, const ProtocolMessage& message);
  void ReceiveStop(SubstructureConnection& connection, const ProtocolMessage& message);
  void ReportCutShort(SubstructureConnection* connection, const MessageAssembler::CutShort& cut);
  void ReportForcesCount(SubstructureConnection* connection, std::int64_t count);
  // The status line of a message that is not used, once per connection and run.
  void NameOddity(SubstructureConnection& connection, SubstructureConnection::Oddity oddity,
                  const std::string& line);
  // "Sub-2", or the peer of a connection without a number.
  static std::string Sender(const SubstructureConnection& connection);
  // The forces substructure `number` controls; as many as a message may hold when it has no
  // record.
  std::int64_t ControlledForces(int number) const;
  void Closed(SubstructureConnection* connection);
  // Closes a connection without reporting it lost.
  void Forget(SubstructureConnection* connection);
  void SendToAll(const QByteArray& bytes);

  ProjectModel& model_;
  Operator& op_;
  QTcpServer* listener_ = nullptr;
  // Position = number - 1; only grows, closed connections keep their number. Null: a number a
  // resumed test expects back that no controller has taken yet.
  std::vector<SubstructureConnection*> registered_;
  // Accepted and not registered, oldest first.
  std::list<SubstructureConnection*> unregistered_;
  bool unknownSubsystemBoxDue_ = false;
  bool lostNumbersKept_ = false;
  // Lines of one connection, and of all connections from one address.
  PeerOutputLimit connectionLines_{20, 5};
  PeerOutputLimit addressLines_{200, 50};
};
