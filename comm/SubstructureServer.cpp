/*
 * Takes a controller's link from the TCP accept to a numbered place in the run, and routes
 * messages between the two. Accept wraps a socket and puts it in unregistered_; a Hello goes to
 * Register, which turns it down or has Seat move it into registered_, where position plus one is
 * its number. From then on Forces and Stop in its own number leave as signals, and targets, Reset,
 * Stop and text go out by position. A registered connection that closes keeps its place until
 * Rejoin or StopServer removes it, so a place may be null, closed or open, and code that indexes
 * registered_ has to tell these apart.
 */
#include "SubstructureServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "CoordinatorCertificate.h"
#include "SteadyClock.h"
#include "SubstructureConnection.h"
#include "TlsListener.h"
#include "project/Operator.h"
#include "project/Printed.h"
#include "project/ProjectModel.h"
#include "project/ServerSettings.h"
#include "protocol/LinkSilence.h"

namespace {

// Used for both Qt's queue of accepted sockets and the system's listen queue. Accept empties the
// former at each signal, so this bounds a burst, not the number of controllers.
constexpr int kBacklog = 5;
// Connections without a number: enough for every rig to connect at once, and no more, so idle
// peers cannot use up the program's files.
constexpr size_t kMaxUnregistered = 16;
// A controller sends its Hello as soon as it has connected.
constexpr int kHelloTimeoutMs = 3000;
constexpr const char* kUnknownSubsystem =
    "Warning: An unknow subsystem is trying to connect with you";

}  // namespace

// Both references are kept, so the model and the operator must outlive the server. The model is
// read afresh at each decision, so a changed address list or TLS setting applies to the next peer.
SubstructureServer::SubstructureServer(ProjectModel& model, Operator& op, QObject* parent)
    : QObject(parent), model_(model), op_(op) {}

// The listener and the connections are children, deleted by the QObject destructor after this
// class's own members are gone. A closed signal arriving then would have Closed work on a
// destroyed unregistered_.
SubstructureServer::~SubstructureServer() {
  // Sockets closing while the server is torn down must not reach its handlers.
  for (QObject* child : children()) child->disconnect(this);
}

// The old listener goes before the new settings are checked, so after any failure nothing listens,
// not even on the former port. Connections are not touched here.
bool SubstructureServer::StartServer(int port, bool loopbackOnly) {
  // A second start replaces the listening socket; registered substructures stay connected.
  delete listener_;
  // The pointer is cleared at once because the TLS failure below returns early, and ListeningPort
  // and StopServer would otherwise use a deleted listener.
  listener_ = nullptr;
  QSslCertificate certificate;
  if (model_.tls.on) {
    std::shared_ptr<SSL_CTX> context;
    if (const std::string why = CoordinatorCertificate::Configure(model_, certificate, context);
        !why.empty()) {
      op_.ShowMessage("Failed: TLS\n" + why, Operator::Icon::Warning);
      return false;
    }
    // Held by its own type until its signals are connected, since refused does not exist on
    // QTcpServer. pendingConnectionAvailable is emitted when a socket joins the pending queue,
    // which is the moment nextPendingConnection can return it.
    auto* secure = new TlsListener(std::move(context), this);
    connect(secure, &TlsListener::pendingConnectionAvailable, this, &SubstructureServer::Accept);
    connect(secure, &TlsListener::refused, this, &SubstructureServer::RefuseHandshake);
    listener_ = secure;
  } else {
    listener_ = new QTcpServer(this);
    connect(listener_, &QTcpServer::newConnection, this, &SubstructureServer::Accept);
  }
  // The backlog size has to be set before listen; Qt applies it only when listening starts.
  listener_->setMaxPendingConnections(kBacklog);
  listener_->setListenBacklogSize(kBacklog);
  // Checked before the cast to 16 bits, which would wrap silently: 70000 would become 4464 and the
  // server would listen on a port nobody asked for.
  const bool inRange = port >= 0 && port <= 65535;
  const bool listening =
      inRange && listener_->listen(loopbackOnly ? QHostAddress::LocalHost : QHostAddress::AnyIPv4,
                                   static_cast<quint16>(port));
  if (listening) {
    // Before the box: controllers may register while it is open.
    if (model_.tls.on) {
      op_.AppendStatus("TLS on: certificate " + CoordinatorCertificate::Fingerprint(certificate) +
                       "; " +
                       (model_.tls.accepted.empty()
                            ? std::string("no controller certificate is accepted")
                            : "accepted: " + ServerSettings::FingerprintList(model_.tls.accepted)));
    }
    if (model_.silenceSeconds > 0)
      op_.AppendStatus("A link silent for " + std::to_string(model_.silenceSeconds) + " s is lost");
    op_.ShowMessage("Success: Start server");
    return true;
  }
  // The operator needs the port and the system's reason to choose what to change.
  const std::string reason = inRange ? listener_->errorString().toStdString() : "not a port number";
  op_.ShowMessage("Failed: ListenSocket\nport " + std::to_string(port) + ": " + reason,
                  Operator::Icon::Warning);
  return false;
}

// Gives the port really bound, which matters after a start with port 0. A listener whose listen
// failed still exists, hence the second test; 0 means that nothing listens.
int SubstructureServer::ListeningPort() const {
  return listener_ && listener_->isListening() ? listener_->serverPort() : 0;
}

// The result is worked out first, because the steps after it empty everything it looks at. The
// lists are cleared only after the loops: Forget leaves them alone, so the iteration stays valid.
bool SubstructureServer::StopServer() {
  const bool running = listener_ != nullptr || !registered_.empty() || !unregistered_.empty();
  delete listener_;
  listener_ = nullptr;
  for (SubstructureConnection* connection : registered_)
    if (connection) Forget(connection);
  for (SubstructureConnection* connection : unregistered_) Forget(connection);
  registered_.clear();
  unregistered_.clear();
  model_.connectedCount = 0;
  return running;
}

// Disconnecting comes first, so that closing cannot call back into Closed, which would report a
// lost substructure or change unregistered_ under a caller's loop. The pointer stays in whichever
// list holds it; the caller must clear or overwrite it before anything else uses it.
void SubstructureServer::Forget(SubstructureConnection* connection) {
  connection->disconnect(this);
  connection->Close();
  connection->Discard();
}

// Counts places that were taken, including those whose connection has closed since. After
// ExpectNumbers(3) and one Hello the vector holds 3 places and this returns 1.
int SubstructureServer::RegisteredCount() const {
  return static_cast<int>(std::count_if(registered_.begin(), registered_.end(),
                                        [](const SubstructureConnection* c) { return c; }));
}

// The range test guards the index, the null test a number still awaited, and IsOpen a lost
// connection that keeps its place.
bool SubstructureServer::IsConnected(int number) const {
  return number >= 1 && number <= static_cast<int>(registered_.size()) && registered_[number - 1] &&
         registered_[number - 1]->IsOpen();
}

// Loops until the queue is empty, since several sockets may be waiting by the time this runs. The
// cast gives null for a plain listener, and the connections then get no TLS session.
void SubstructureServer::Accept() {
  auto* secure = qobject_cast<TlsListener*>(listener_);
  while (QTcpSocket* socket = listener_->nextPendingConnection()) {
    auto* connection =
        new SubstructureConnection(socket, secure ? secure->TakeChannel(socket) : nullptr, this);
    // Filed before any check, because Drop takes the connection out of this list again.
    unregistered_.push_back(connection);
    // LetThrough stands last so that the limits are asked only when there is a line to write. A
    // link whose limit could not be set is still served.
    if (model_.silenceSeconds > 0 &&
        !protocol::NoticeSilence(static_cast<int>(socket->socketDescriptor()),
                                 model_.silenceSeconds) &&
        LetThrough(*connection))
      op_.AppendStatus(connection->Peer() + ": the silence limit could not be set");
    // Decided before the signals are connected, so no message of a refused peer reaches a handler.
    if (const std::string why = Refusal(*connection); !why.empty()) {
      Drop(connection, why);
      continue;
    }
    connect(connection, &SubstructureConnection::messageReceived, this,
            &SubstructureServer::OnReceiveData);
    connect(connection, &SubstructureConnection::closed, this, &SubstructureServer::Closed);
    connect(connection, &SubstructureConnection::messagesHandled, this,
            &SubstructureServer::messagesHandled);
    connect(connection, &SubstructureConnection::messageCutShort, this,
            &SubstructureServer::ReportCutShort);
    connect(connection, &SubstructureConnection::forcesCountRefused, this,
            &SubstructureServer::ReportForcesCount);
    // The connection is the timer's context object, so the timer dies with it and the lambda never
    // sees a deleted pointer. Any Hello satisfies it, even one turned down: such a controller may
    // stay connected and wait for a number to become free.
    QTimer::singleShot(kHelloTimeoutMs, connection, [this, connection] {
      if (!connection->Announced())
        Drop(connection,
             "it sent no Hello within " + std::to_string(kHelloTimeoutMs / 1000) + " s");
    });
    // The newcomer is already at the back, so the 17th connection pushes out the first and 16
    // remain. Registered connections are not counted.
    if (unregistered_.size() > kMaxUnregistered)
      Drop(unregistered_.front(), "too many connections without a number, the oldest goes first");
  }
}

std::string SubstructureServer::Refusal(const SubstructureConnection& connection) const {
  // The tick may change while the server listens; the listener keeps the TLS it was started with
  // until the next start, so a link is checked when either asks for TLS.
  if (!connection.OverTls()) return model_.tls.on ? "it did not speak TLS" : std::string();
  const std::string& fingerprint = connection.CertificateFingerprint();
  if (fingerprint.empty()) return "it presented no certificate";
  // Fingerprints are compared as exact text, so the list must use the connection's own notation.
  // An empty list accepts nobody, in contrast to allowedAddresses, where empty means everyone.
  const std::vector<std::string>& accepted = model_.tls.accepted;
  if (std::find(accepted.begin(), accepted.end(), fingerprint) != accepted.end()) return {};
  return "its certificate " + connection.Certificate() + " is not accepted";
}

// No SubstructureConnection exists yet at this point, so the peer's name is built here in the same
// form as Peer(). That keeps its lines under the same key in the per-connection limit.
void SubstructureServer::RefuseHandshake(QTcpSocket* socket, const std::string& why) {
  const std::string address = SubstructureConnection::AddressOf(*socket);
  const std::string peer = address + "(" + std::to_string(socket->peerPort()) + ")";
  if (LetThrough(peer, address)) op_.AppendStatus(peer + " closed: " + why);
}

// Only for connections without a number. registered_ is not touched, so a numbered connection
// dropped here would leave its place pointing at an object due for deletion; Forget is used for
// those.
void SubstructureServer::Drop(SubstructureConnection* connection, const std::string& why) {
  if (LetThrough(*connection)) op_.AppendStatus(connection->Peer() + " closed: " + why);
  unregistered_.remove(connection);
  connection->Close();
  connection->Discard();
}

bool SubstructureServer::LetThrough(const SubstructureConnection& connection) {
  return LetThrough(connection.Peer(), connection.PeerAddress());
}

// A line needs the consent of both limits, and the address is asked only when the connection's own
// limit agrees. Callers ask last, after their other conditions, and skip the line on false.
bool SubstructureServer::LetThrough(const std::string& peer, const std::string& address) {
  const std::int64_t now = SteadyClockMs();
  std::int64_t heldOfConnection = 0;
  std::int64_t heldOfAddress = 0;
  if (!connectionLines_.Allow(peer, now, heldOfConnection) ||
      !addressLines_.Allow(address, now, heldOfAddress))
    return false;
  // The two held counts are added up, so 3 for the connection and 4 for the address are reported
  // as 7. This note appears before the caller's line and is not itself limited.
  if (heldOfConnection + heldOfAddress > 0)
    op_.AppendStatus(address + ": " + std::to_string(heldOfConnection + heldOfAddress) +
                     " more lines of this peer were held back");
  return true;
}

void SubstructureServer::OnReceiveData(SubstructureConnection* connection,
                                       const ProtocolMessage& message) {
  switch (message.type) {
    case MessageType::Hello:
      Register(connection, message.field);
      break;
    case MessageType::Text:
      EchoText(*connection, message.text);
      break;
    case MessageType::Forces:
      ReceiveForces(*connection, message);
      break;
    case MessageType::Stop:
      ReceiveStop(*connection, message);
      break;
    // Any other type is ignored without a line, and the connection stays open.
    default:
      break;
  }
}

// The order of the checks decides the outcome: a repeated Hello first, then a lost number, then a
// full run, then the address, and last a new or still awaited number. A Hello turned down leaves
// the connection open and unregistered. The asked number is stored before all this, because
// KeepLostNumbers reads it later.
void SubstructureServer::Register(SubstructureConnection* connection, int askedNumber) {
  connection->MarkAnnounced(askedNumber);
  const bool full = model_.connectedCount >= model_.subCount;
  if (connection->Number() != 0) {
    if (full) WarnOfUnknownSubsystem(*connection);
    // A repeated Hello keeps the number it was given: registering one connection twice would
    // give one rig two numbers.
    connection->Send(EncodeHelloReply(connection->Number()));
    return;
  }
  // Comes before the test for a full run: Closed does not lower connectedCount, so a run that has
  // lost a controller still looks full and would turn it away. Rejoin returns true for a refusal
  // as well, which ends the Hello here.
  if (lostNumbersKept_ && Allowed(*connection) && Rejoin(connection, true)) return;
  if (full) {
    WarnOfUnknownSubsystem(*connection);
    return;
  }
  if (!Allowed(*connection)) {
    // A rig's targets go only to the addresses the operator named.
    WarnOfUnknownSubsystem(*connection);
    return;
  }
  // With no awaited place left, the vector grows by one and the newcomer gets the new last number:
  // with 2 places it becomes Sub-3. The null goes in first because Seat writes by index and does
  // not grow the vector.
  if (std::find(registered_.begin(), registered_.end(), nullptr) == registered_.end()) {
    registered_.push_back(nullptr);
    Take(connection, static_cast<int>(registered_.size()));
    return;
  }
  // Only null places are on offer here, as `lost` is false; a closed connection keeps its number.
  // At least one null exists, so the result is either a number or a refusal.
  const Numbering numbering = KeptNumber(*connection, false);
  if (!numbering.refusal.empty() && LetThrough(*connection)) op_.AppendStatus(numbering.refusal);
  if (numbering.number != 0) Take(connection, numbering.number);
}

// Shared by Take and Rejoin. The number must lie in 1..registered_.size(), and a former holder
// must have been forgotten already, since its pointer is overwritten. The reply goes out last,
// once the number and the expected count of forces are in place.
void SubstructureServer::Seat(SubstructureConnection* connection, int number) {
  registered_[number - 1] = connection;
  unregistered_.remove(connection);
  connection->SetNumber(number);
  connection->SetExpectedForces(ControlledForces(number));
  model_.SetLastConnection(number, connection->PeerAddress(), connection->PeerPort(),
                           {connection->CertificateFingerprint(), connection->CertificateName()});
  connection->Send(EncodeHelloReply(number));
}

// Seat comes first, so the newcomer's Hello reply is sent before the others hear of it. The
// newcomer gets no copy of the "come in" line.
void SubstructureServer::Take(SubstructureConnection* connection, int number) {
  Seat(connection, number);
  const std::string line = "Sub-" + std::to_string(number) + "," + connection->Peer() + " come in";
  const QByteArray text = EncodeText(line);
  for (SubstructureConnection* other : registered_)
    if (other && other != connection) other->Send(text);
  op_.AppendStatus(line);
  NameCertificate(*connection);
  emit substructureRegistered(number);
  // Handlers of substructureRegistered therefore see the count without this one: when the third of
  // three registers, they still read 2.
  model_.connectedCount += 1;
}

void SubstructureServer::KeepLostNumbers(bool open) {
  lostNumbersKept_ = open;
  if (!open) return;
  // A copy is walked because Seat removes the connection from unregistered_, which would
  // invalidate the loop's iterator. The oldest waiting connection is tried first.
  const std::list<SubstructureConnection*> waiting = unregistered_;
  for (SubstructureConnection* connection : waiting)
    if (connection->Announced() && Allowed(*connection)) Rejoin(connection, false);
}

// Fills the places with nulls, which Register takes as numbers to hand out: after a count of 3, a
// Hello asking for 2 becomes Sub-2 and a plain one Sub-1. Once any place exists the call does
// nothing. The count must not be negative, as the cast would turn it into a huge size.
void SubstructureServer::ExpectNumbers(int count) {
  if (registered_.empty()) registered_.assign(static_cast<size_t>(count), nullptr);
}

bool SubstructureServer::Allowed(const SubstructureConnection& connection) const {
  const std::vector<std::string>& allowed = model_.allowedAddresses;
  return allowed.empty() ||
         std::find(allowed.begin(), allowed.end(), connection.PeerAddress()) != allowed.end();
}

// Chooses a number without changing anything; Take or Seat must act on it. On plain TCP neither
// side has a fingerprint, so any controller passes as the same one.
SubstructureServer::Numbering SubstructureServer::KeptNumber(
    const SubstructureConnection& connection, bool lost) const {
  // Over TLS a lost number goes back only to a controller with the same certificate: one lab's
  // rig never takes another's number.
  const auto sameController = [&](const SubstructureConnection* c) {
    return c->CertificateFingerprint() == connection.CertificateFingerprint();
  };
  const auto missing = [&](const SubstructureConnection* c) {
    return !c || (lost && !c->IsOpen() && sameController(c));
  };
  const int asked = connection.AskedNumber();
  if (asked == 0) {
    // Take the places open, closed, null, with matching certificates: a plain Hello gets 2 when
    // `lost` is set, and 3 when it is not. With no match the result is 0 and no refusal.
    const auto first = std::find_if(registered_.begin(), registered_.end(), missing);
    return {first == registered_.end() ? 0 : static_cast<int>(first - registered_.begin()) + 1, {}};
  }
  const std::string refusal =
      "Warning: " + connection.Peer() + " asked for Sub-" + std::to_string(asked) + ", which ";
  // Must come before the lookup below, which indexes with the asked number: with 3 places, 4 and
  // -1 both end here.
  if (asked < 0 || asked > static_cast<int>(registered_.size()))
    return {0, refusal + "this run does not have; it gets no number"};
  const SubstructureConnection* holder = registered_[asked - 1];
  // Tested ahead of the general case, because such a holder does not count as missing either and
  // the line would then call a closed connection connected.
  if (holder && lost && !holder->IsOpen() && !sameController(holder))
    return {0, refusal + "was held by another certificate; it gets no number"};
  if (!missing(holder))
    return {0,
            refusal + "is connected; it gets no number while Sub-" + std::to_string(asked) + " is"};
  return {asked, {}};
}

// True means that the Hello is settled, by a number or by a refusal. False is left for a plain
// Hello that finds no number, which Register then treats like any other.
bool SubstructureServer::Rejoin(SubstructureConnection* connection, bool report) {
  const Numbering numbering = KeptNumber(*connection, true);
  if (!numbering.refusal.empty()) {
    if (report && LetThrough(*connection)) op_.AppendStatus(numbering.refusal);
    return true;
  }
  if (numbering.number == 0) return false;
  const int number = numbering.number;
  // The place may be null when the number was awaited but never taken. Otherwise the closed
  // connection was kept for its certificate until now and is deleted; Seat overwrites its pointer
  // straight after.
  if (registered_[number - 1]) Forget(registered_[number - 1]);
  Seat(connection, number);
  op_.AppendStatus("Sub-" + std::to_string(number) + " rejoined from " + connection->Peer());
  NameCertificate(*connection);
  emit substructureRejoined(number);
  return true;
}

// Call it after Seat, as the line uses the connection's number. Links without a certificate get no
// line.
void SubstructureServer::NameCertificate(const SubstructureConnection& connection) {
  if (connection.CertificateFingerprint().empty()) return;
  op_.AppendStatus("Sub-" + std::to_string(connection.Number()) + " presented the certificate " +
                   connection.Certificate());
}

void SubstructureServer::WarnOfUnknownSubsystem(const SubstructureConnection& connection) {
  // A peer that is held back gets no box either: the runner prints every box.
  if (!LetThrough(connection)) return;
  op_.AppendStatus(std::string(kUnknownSubsystem) + ": " + connection.Peer());
  if (unknownSubsystemBoxDue_) return;
  // One box at a time, shown once the handler has returned: a box's event loop inside a
  // connection's handler would hold that connection's messages, and a box per Hello would
  // nest without end.
  unknownSubsystemBoxDue_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The event loop of the box may delete the server, so the flag is touched only if it still
        // exists. Clearing it after the box has closed keeps Hellos that arrive meanwhile from
        // queuing another.
        const QPointer<SubstructureServer> self(this);
        op_.ShowMessage(kUnknownSubsystem, Operator::Icon::Warning);
        if (self) unknownSubsystemBoxDue_ = false;
      },
      Qt::QueuedConnection);
}

// One permission covers both the echo and the status line. A registered sender gets its own text
// back; an unregistered one is heard by the others but receives nothing.
void SubstructureServer::EchoText(const SubstructureConnection& connection,
                                  const std::string& text) {
  if (!LetThrough(connection)) return;
  // The peer's text is carried as data, never used as a format.
  const std::string line = connection.Peer() + ": " + text;
  SendToAll(EncodeText(line));
  op_.AppendStatus(line);
}

// Passes forces on only if they carry the sender's own number, the model has a record for it, and
// there are no more than it controls. With 4 controlled, 5 values are reported and dropped, while
// 3 are passed on for the receiver of the signal to judge.
void SubstructureServer::ReceiveForces(SubstructureConnection& connection,
                                       const ProtocolMessage& message) {
  const int number = message.field;
  // Another's answer must not complete this exchange for it: the exchange waits for its own.
  if (connection.Number() == 0 || number != connection.Number()) {
    NameOddity(connection, SubstructureConnection::Oddity::ForcesOfAnother,
               "Warning: " + Sender(connection) + " sent forces with the number " +
                   std::to_string(number) + "; they are not used");
    return;
  }
  // A number the records do not hold (the count was lowered after it registered) cannot be
  // stored.
  if (number > static_cast<int>(model_.subRecords.size())) return;
  const int count = static_cast<int>(message.values.size());
  // Without an entry the substructure counts as controlling nothing, so only an empty answer gets
  // through. The index is valid because the number equals the connection's own, which is at least
  // 1 here.
  const int controlled = number <= model_.controlCount.Size() ? model_.controlCount[number - 1] : 0;
  // A rig that answers for more DOFs than it was sent has another idea of which force is
  // whose: no value of it can be placed. (Framed whole only when its DOFs changed since the run
  // began.)
  if (count > controlled) {
    ReportForcesCount(&connection, count);
    return;
  }
  emit forcesArrived(number, message.values);
}

void SubstructureServer::ReceiveStop(SubstructureConnection& connection,
                                     const ProtocolMessage& message) {
  // The test for 0 is needed by itself: a Stop numbered 0 would otherwise match a connection that
  // has no number yet.
  if (connection.Number() == 0 || message.field != connection.Number()) {
    NameOddity(connection, SubstructureConnection::Oddity::StopOfAnother,
               "Warning: " + Sender(connection) + " sent a Stop with the number " +
                   std::to_string(message.field) + "; it is not used");
    return;
  }
  op_.AppendStatus(Printed("Sub-%d: Stop", message.field));
  emit stopRequested(message.field);
}

// Not tied to an Oddity, so each cut message may be reported, within the peer's limits.
void SubstructureServer::ReportCutShort(SubstructureConnection* connection,
                                        const MessageAssembler::CutShort& cut) {
  if (!LetThrough(*connection)) return;
  const char* type = cut.type == MessageType::Stop ? "Stop" : "Forces";
  std::string line = Printed("Warning: Sub-%d sent a ", connection->Number()) + type +
                     " cut short (" + std::to_string(cut.received);
  // The full length is added only when it is known: "12 of 40 bytes", or else just "12 bytes".
  if (cut.length > 0) line += " of " + std::to_string(cut.length);
  op_.AppendStatus(line + " bytes); it is not used");
}

// Reached in two ways: from the connection's forcesCountRefused signal, and from ReceiveForces for
// a message that arrived whole. Negative and excessive counts are separate oddities, so -1 and
// later 9 from one connection can each get a line.
void SubstructureServer::ReportForcesCount(SubstructureConnection* connection, std::int64_t count) {
  std::string line =
      "Warning: " + Sender(*connection) + " sent a Forces with a count of " + std::to_string(count);
  if (connection->Number() != 0)
    line += " for " + std::to_string(ControlledForces(connection->Number())) + " control DOFs";
  NameOddity(*connection,
             count < 0 ? SubstructureConnection::Oddity::NegativeCount
                       : SubstructureConnection::Oddity::CountBeyond,
             line + "; it is not used");
}

void SubstructureServer::NameOddity(SubstructureConnection& connection,
                                    SubstructureConnection::Oddity oddity,
                                    const std::string& line) {
  // Marked only once the line may go out: an oddity held back by the limits stays unnamed and gets
  // another chance with the next such message. Testing Named first keeps repeats from reaching the
  // limits at all.
  if (connection.Named(oddity) || !LetThrough(connection)) return;
  connection.MarkNamed(oddity);
  op_.AppendStatus(line);
}

// The trailing comma closes the inserted clause, so that callers can continue with " sent ..." in
// both cases.
std::string SubstructureServer::Sender(const SubstructureConnection& connection) {
  if (connection.Number() == 0) return connection.Peer() + ", which has no number,";
  return "Sub-" + std::to_string(connection.Number());
}

// Sets the count by which a connection's Forces are framed. Without a record the protocol's
// maximum stands in, so the message can still be read whole and ReceiveForces decides about it.
// The number must be at least 1, since it is used as an index.
std::int64_t SubstructureServer::ControlledForces(int number) const {
  if (number > static_cast<int>(model_.subRecords.size()) || number > model_.controlCount.Size())
    return kMaxValueCount;
  return model_.controlCount[number - 1];
}

// The control counts may have changed since registration, so each numbered connection gets its
// count anew. Unregistered ones have no number to look up and only have their oddities forgotten.
void SubstructureServer::NewRun() {
  for (SubstructureConnection* connection : unregistered_) connection->ForgetNamed();
  for (SubstructureConnection* connection : registered_) {
    if (!connection) continue;
    connection->ForgetNamed();
    connection->SetExpectedForces(ControlledForces(connection->Number()));
  }
}

// A registered connection is neither deleted nor taken from its place: KeptNumber still needs its
// certificate, and Rejoin or StopServer disposes of it later. What the loss means for the run is
// left to the receiver of the signal.
void SubstructureServer::Closed(SubstructureConnection* connection) {
  if (connection->Number() != 0) {
    emit connectionLost(connection->Number());
    return;
  }
  // An unregistered connection has no number to keep.
  unregistered_.remove(connection);
  connection->Discard();
}

bool SubstructureServer::SendTargets(int step, const Vector& values, int subNumber) {
  // A gone connection is sent nothing, and the trace holds only what was sent.
  if (!IsConnected(subNumber)) return false;
  registered_[subNumber - 1]->Send(EncodeTargets(step, values.Values()));
  return true;
}

// Reaches registered connections only. Null places are skipped here, and closed ones write nothing
// in Send.
void SubstructureServer::SendToAll(const QByteArray& bytes) {
  for (SubstructureConnection* connection : registered_)
    if (connection) connection->Send(bytes);
}

void SubstructureServer::SendResetToAll() { SendToAll(EncodeReset()); }

void SubstructureServer::SendStopToAll() { SendToAll(EncodeStop()); }

// The deadline is one point in time shared by all, so the whole loop is bounded by it, not each
// connection; a slow peer early in the list leaves less time for the rest.
void SubstructureServer::DeliverSent(QDeadlineTimer deadline) {
  for (SubstructureConnection* connection : registered_)
    if (connection) connection->Deliver(deadline);
}

void SubstructureServer::SendOperatorText(const std::string& text) {
  const std::string line = "Zivudideduz: " + text;
  SendToAll(EncodeText(line));
  op_.AppendStatus(line);
}
