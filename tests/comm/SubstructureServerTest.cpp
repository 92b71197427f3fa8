#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtEndian>
#include <algorithm>
#include <memory>

#include "comm/SubstructureServer.h"
#include "execution/ExchangeGate.h"
#include "execution/ExchangeRecord.h"
#include "execution/TraceFiles.h"
#include "project/NumberFormat.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

// Compared literally, both as an operator message and as the start of a status line, so it has to
// match the server's text character for character.
const char* const kUnknownSubsystem = "Warning: An unknow subsystem is trying to connect with you";

// The engine's part as it takes what the server hands on: where the run is, and the Stops.
struct RecordingRun {
  ExchangeRecord::Stamp Stamp() const { return {evaluation, step, corrections}; }

  bool evaluation = false;
  int step = 0;
  int corrections = 0;
  std::vector<size_t> statusLinesAtStop;
};

std::string Peer(const LoopbackPeer& peer) {
  return "127.0.0.1(" + std::to_string(peer.LocalPort()) + ")";
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class SubstructureServerTest : public ::testing::Test {
 protected:
  // dofCount DOFs; masks[k] lists the control flags of substructure k + 1.
  void Start(int dofCount, const std::vector<std::vector<int32_t>>& masks,
             Variant variant = Variant::Pelvaro()) {
    model.SetDofCount(dofCount);
    model.InitSubRecords(static_cast<int>(masks.size()));
    for (size_t k = 0; k < masks.size(); ++k)
      model.SetControlDofs(static_cast<int>(k) + 1, IndexVector(masks[k]));
    model.projectFolder = folder.Path().string();
    server = std::make_unique<SubstructureServer>(model, op);
    record = std::make_unique<ExchangeRecord>(model, op, variant, gate);
    QObject::connect(server.get(), &SubstructureServer::forcesArrived,
                     [this](int number, const std::vector<double>& values) {
                       record->Answer(number, values, run.Stamp());
                     });
    QObject::connect(server.get(), &SubstructureServer::stopRequested,
                     [this] { run.statusLinesAtStop.push_back(op.statusLines.size()); });
    ASSERT_TRUE(server->StartServer(0));
    op.messages.clear();
  }

  // The peer is connected but has sent no Hello, so to the server it is still a connection without
  // a number.
  std::unique_ptr<LoopbackPeer> Connect() {
    auto peer = std::make_unique<LoopbackPeer>(server->ListeningPort());
    EXPECT_TRUE(peer->WaitConnected());
    return peer;
  }

  // Connects and registers; the Hello reply carries the expected number.
  std::unique_ptr<LoopbackPeer> Register(int number) {
    // Numbers follow the order of the Hellos, so calls have to be made in ascending order of the
    // expected number.
    auto peer = Connect();
    peer->Send(EncodeHello());
    EXPECT_TRUE(peer->WaitForMessages(1));
    // Compares the 5 bytes of the reply alone, because a "come in" text about another substructure
    // may already follow it in the buffer.
    EXPECT_EQ(peer->raw.first(5), EncodeHelloReply(number));
    return peer;
  }

  // Messages on one connection are handled in order: once the server echoes a sentinel text,
  // everything the peer sent before it has been handled.
  void Settle(LoopbackPeer& peer) {
    // A fresh number per call keeps the echo of an earlier sentinel from satisfying this wait.
    const std::string sentinel = "settled " + std::to_string(++sentinels_);
    peer.Send(EncodeText(sentinel));
    const std::string line = Peer(peer) + ": " + sentinel;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Contains(op.statusLines, line); }));
  }

  // A Hello is handled once a status line names its peer; a number it was given has reached it.
  // (A Hello takes the rest of its read: nothing may follow it before it has been handled.)
  void AwaitHelloHandled(LoopbackPeer& peer, bool numbered) {
    const std::string name = Peer(peer);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return std::any_of(op.statusLines.begin(), op.statusLines.end(),
                         [&](const std::string& line) { return line.find(name) != line.npos; });
    }));
    if (numbered) {
      ASSERT_TRUE(peer.WaitForMessages(1));
    }
    Settle(peer);
  }

  std::string Trace(const char* name) { return ReadBytes(folder / name); }

  TempFolder folder;
  ProjectModel model;
  RecordingOperator op;
  RecordingRun run;
  ExchangeGate gate{model};
  std::unique_ptr<SubstructureServer> server;
  std::unique_ptr<ExchangeRecord> record;

 private:
  int sentinels_ = 0;
};

TEST_F(SubstructureServerTest, HellosAreNumberedInArrivalOrderUpToTheCount) {
  Start(1, {{1}, {1}});
  std::vector<std::pair<int, int>> registrations;  // number, connectedCount at the signal
  QObject::connect(server.get(), &SubstructureServer::substructureRegistered,
                   [&](int number) { registrations.emplace_back(number, model.connectedCount); });
  auto a = Connect();
  auto b = Connect();
  auto c = Connect();

  // B announces itself first although A connected first.
  b->Send(EncodeHello());
  ASSERT_TRUE(b->WaitForMessages(1));
  EXPECT_EQ(b->raw, EncodeHelloReply(1));
  EXPECT_EQ(model.lastConnectionNumber, 1);
  EXPECT_EQ(model.lastConnectionAddress, "127.0.0.1");
  EXPECT_EQ(model.lastConnectionPort, b->LocalPort());

  a->Send(EncodeHello());
  ASSERT_TRUE(a->WaitForMessages(1));
  EXPECT_EQ(a->raw, EncodeHelloReply(2));
  ASSERT_TRUE(b->WaitForMessages(2));
  EXPECT_EQ(b->Texts(), std::vector<std::string>{"Sub-2," + Peer(*a) + " come in"});

  c->Send(EncodeHello());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !op.messages.empty(); }));
  EXPECT_EQ(op.messages[0].text, kUnknownSubsystem);
  EXPECT_EQ(model.connectedCount, 2);
  EXPECT_EQ(server->RegisteredCount(), 2);

  // A new count starts the table afresh but keeps the list: the next Hello is number 3.
  model.InitSubRecords(3);
  c->Send(EncodeHello());
  ASSERT_TRUE(c->WaitForMessages(1));
  EXPECT_EQ(c->raw, EncodeHelloReply(3));
  const std::string third = "Sub-3," + Peer(*c) + " come in";
  ASSERT_TRUE(a->WaitForMessages(2));
  ASSERT_TRUE(b->WaitForMessages(3));
  // The refused Hello sent nothing to anybody.
  EXPECT_EQ(a->Texts(), std::vector<std::string>{third});
  EXPECT_EQ(b->Texts(), (std::vector<std::string>{"Sub-2," + Peer(*a) + " come in", third}));
  EXPECT_EQ(op.statusLines, (std::vector<std::string>{
                                "Sub-1," + Peer(*b) + " come in", "Sub-2," + Peer(*a) + " come in",
                                std::string(kUnknownSubsystem) + ": " + Peer(*c), third}));
  EXPECT_EQ(registrations, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 0}}));
  EXPECT_EQ(model.connectedCount, 1);
}

TEST_F(SubstructureServerTest, ARepeatedHelloKeepsItsNumberAndIsWarnedOfWhenTheTableIsFull) {
  Start(1, {{1}, {1}});
  auto a = Register(1);
  // One of the two places is still free at this point, while the Hello repeated after Register(2)
  // meets a full table. Both get number 1 back.
  a->Send(EncodeHello());
  ASSERT_TRUE(a->WaitForMessages(2));
  auto b = Register(2);
  a->Send(EncodeHello());
  ASSERT_TRUE(a->WaitForMessages(4));  // reply, "come in" of 2, reply
  EXPECT_EQ(a->received[1], (ProtocolMessage{MessageType::Hello, 1, {}, {}}));
  EXPECT_EQ(a->received[3], (ProtocolMessage{MessageType::Hello, 1, {}, {}}));
  // Repeating a Hello adds neither a connection to the list nor a registration to the model's
  // count.
  EXPECT_EQ(server->RegisteredCount(), 2);
  EXPECT_EQ(model.connectedCount, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !op.messages.empty(); }));
  EXPECT_EQ(op.messages[0].text, kUnknownSubsystem);
  EXPECT_EQ(op.statusLines.back(), std::string(kUnknownSubsystem) + ": " + Peer(*a));
}

// A peer that cuts a message short and sends its next one a little later: the next one is used
// as it is, and nothing of it becomes part of the message before.
TEST_F(SubstructureServerTest, AMessageCutShortNeverTakesTheNextOnesBytes) {
  struct Case {
    const char* name;
    QByteArray first;
    const char* echo;     // the Text's echo, awaited before the answer is sent
    const char* warning;  // the only status line, when the answer follows 100 ms later
  };
  const Case cases[] = {
      {"unpadded Text", QByteArray::fromHex("0268006900"), ": hi", ""},
      {"Text with a single zero code unit", QByteArray::fromHex("02680069000000"), ": hi", ""},
      {"Text of odd length", QByteArray::fromHex("02680069"), ": h", ""},
      {"Stop of one byte", QByteArray::fromHex("06"), "",
       "Warning: Sub-1 sent a Stop cut short (1 of 5 bytes); it is not used"},
      {"Forces promising more values than sent",
       EncodeForces(1, std::vector<double>{7.0, 8.0}).first(17), "",
       "Warning: Sub-1 sent a Forces cut short (17 of 25 bytes); it is not used"},
  };
  Start(2, {{1, 1}});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  const std::vector<double> answer{-3.0, 4.25};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.ClearAnswered();
    op.statusLines.clear();
    a->Send(c.first);
    if (*c.echo)
      ASSERT_TRUE(QTest::qWaitFor([&] { return Contains(op.statusLines, Peer(*a) + c.echo); }));
    else
      QTest::qWait(100);
    a->Send(EncodeForces(1, answer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[0].answered == 1; }));
    EXPECT_EQ(model.subRecords[0].values, Vector(answer));
    EXPECT_TRUE(run.statusLinesAtStop.empty());
    if (*c.warning) {
      EXPECT_EQ(op.statusLines, std::vector<std::string>{c.warning});
    }
  }
  // One row per answer: no force of a cut message was stored.
  std::string rows = "Sub\tStep\tReceivedata\n";
  for (size_t i = 0; i < std::size(cases); ++i) rows += "1\t0\t-3.000000,4.250000,\n";
  EXPECT_EQ(Trace(RunFiles::kReceiveForce.name), rows);
}

TEST_F(SubstructureServerTest, ForcesAndStopCountOnlyFromTheirOwnRegisteredConnection) {
  Start(2, {{1, 1}, {0, 1}});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  auto b = Register(2);
  auto stranger = Connect();
  run.step = 7;

  stranger->Send(EncodeForces(1, std::vector<double>{9.0, 9.0}));
  stranger->Send(EncodeStopRequest(1));
  Settle(*stranger);
  a->Send(EncodeForces(2, std::vector<double>{9.0}));
  a->Send(EncodeStopRequest(2));
  a->Send(EncodeForces(1, std::vector<double>{1.5, -2.0}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[0].answered == 1; }));
  EXPECT_EQ(model.subRecords[0].valueCount, 2);
  EXPECT_EQ(model.subRecords[0].values, Vector(std::vector<double>{1.5, -2.0}));
  EXPECT_EQ(model.subRecords[1].answered, 0);
  EXPECT_TRUE(run.statusLinesAtStop.empty());

  run.evaluation = true;
  b->Send(EncodeForces(2, std::vector<double>{4.0}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[1].answered == 2; }));
  EXPECT_EQ(model.AssembleForces(), Vector(std::vector<double>{1.5, 2.0}));
  EXPECT_EQ(Trace(RunFiles::kReceiveForce.name),
            "Sub\tStep\tReceivedata\n"
            "1\t7\t1.500000,-2.000000,\n"
            "2\t0\t4.000000,\n");

  b->Send(EncodeStopRequest(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !run.statusLinesAtStop.empty(); }));
  EXPECT_EQ(op.statusLines[run.statusLinesAtStop[0] - 1], "Sub-2: Stop");

  // After the count is lowered, substructure 2 has no record to store into.
  model.InitSubRecords(1);
  b->Send(EncodeForces(2, std::vector<double>{4.0}));
  Settle(*b);
  EXPECT_EQ(model.subRecords[0].answered, 0);
  EXPECT_TRUE(op.messages.empty());
}

// What is not used is named once per connection until the next run begins, also for a
// connection without a number; an answer that follows still counts.
TEST_F(SubstructureServerTest, MessagesNotUsedAreNamedOncePerConnectionAndRun) {
  Start(2, {{1, 1}});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  // Refused, so it stays connected without a number.
  auto stranger = Connect();
  stranger->Send(EncodeHello());
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return Contains(op.statusLines, std::string(kUnknownSubsystem) + ": " + Peer(*stranger));
  }));
  const QByteArray odd = EncodeForces(2, std::vector<double>{9.0, 9.0}) + EncodeStopRequest(2) +
                         EncodeForces(1, std::vector<double>{1.0, 2.0, 3.0});
  QByteArray negative = EncodeForces(1, std::vector<double>{1.0});
  qToLittleEndian<std::int32_t>(-2, negative.data() + 5);
  const std::string unnumbered = Peer(*stranger) + ", which has no number,";
  std::vector<std::string> named{
      "Warning: Sub-1 sent forces with the number 2; they are not used",
      "Warning: Sub-1 sent a Stop with the number 2; it is not used",
      "Warning: Sub-1 sent a Forces with a count of 3 for 2 control DOFs; it is not used",
      "Warning: Sub-1 sent a Forces with a count of -2 for 2 control DOFs; it is not used",
      "Warning: " + unnumbered + " sent forces with the number 2; they are not used",
      "Warning: " + unnumbered + " sent a Stop with the number 2; it is not used",
  };
  std::sort(named.begin(), named.end());
  const std::vector<double> answer{1.5, -2.0};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    op.statusLines.clear();
    model.ClearAnswered();
    for (int repeat = 0; repeat < 3; ++repeat) {
      a->Send(odd);
      stranger->Send(odd);
    }
    Settle(*stranger);
    // The bytes after a count that is no count are dropped up to the next message in Sub-1's
    // number: the answer.
    for (int repeat = 0; repeat < 3; ++repeat) {
      model.ClearAnswered();
      a->Send(negative + EncodeForces(1, answer));
      ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[0].answered == 1; }));
      EXPECT_EQ(model.subRecords[0].values, Vector(answer));
    }
    std::vector<std::string> warnings;
    for (const std::string& line : op.statusLines)
      if (line.starts_with("Warning: Sub-1") || line.starts_with("Warning: " + unnumbered))
        warnings.push_back(line);
    std::sort(warnings.begin(), warnings.end());
    EXPECT_EQ(warnings, named);
    server->NewRun();
  }
  EXPECT_TRUE(run.statusLinesAtStop.empty());
  std::string rows = "Sub\tStep\tReceivedata\n";
  for (int i = 0; i < 6; ++i) rows += "1\t0\t1.500000,-2.000000,\n";
  EXPECT_EQ(Trace(RunFiles::kReceiveForce.name), rows);
}

// Waits up to the 5 s default of qWaitFor, which has to stay longer than the 3 s a connection may
// wait before its Hello.
bool Closed(const LoopbackPeer& peer) {
  return QTest::qWaitFor([&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; });
}

// Peers that connect and do not register cannot use up the server: the oldest is closed when too
// many wait for a number, an idle one is closed after a few seconds, and one that refused Hello
// stays, as a later count may number it.
TEST_F(SubstructureServerTest, ConnectionsWithoutANumberAreLimited) {
  Start(1, {{1}});
  std::vector<std::unique_ptr<LoopbackPeer>> idle;
  std::vector<int> ports;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(Connect());
    ports.push_back(idle.back()->LocalPort());
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Closed(*idle[i])) << i;
    EXPECT_TRUE(Contains(op.statusLines, "127.0.0.1(" + std::to_string(ports[i]) +
                                             ") closed: too many connections without a number, "
                                             "the oldest goes first"));
  }
  EXPECT_EQ(idle[4]->socket.state(), QAbstractSocket::ConnectedState);
  // A rig still gets its number, and a Hello, even a refused one, stops the clock.
  auto a = Register(1);
  auto refused = Connect();
  refused->Send(EncodeHello());
  EXPECT_TRUE(Closed(*idle[19]));
  EXPECT_TRUE(Contains(op.statusLines, "127.0.0.1(" + std::to_string(ports[19]) +
                                           ") closed: it sent no Hello within 3 s"));
  Settle(*a);
  EXPECT_EQ(a->socket.state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(refused->socket.state(), QAbstractSocket::ConnectedState);
  model.InitSubRecords(2);
  refused->Send(EncodeHello());
  ASSERT_TRUE(refused->WaitForMessages(1));
  EXPECT_EQ(refused->raw, EncodeHelloReply(2));
}

// A peer that floods texts is echoed and printed for a burst, then a few a second; the lines
// held back are counted.
TEST_F(SubstructureServerTest, AFloodOfTextsIsEchoedAndPrintedAtALimitedRate) {
  Start(1, {{1}});
  auto a = Register(1);
  auto flooder = Connect();
  for (int i = 0; i < 500; ++i) flooder->Send(EncodeText("spam " + std::to_string(i)));
  const auto echoes = [&] {
    return std::count_if(
        op.statusLines.begin(), op.statusLines.end(),
        [&](const std::string& line) { return line.starts_with(Peer(*flooder) + ": spam"); });
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return echoes() >= 20; }));
  QTest::qWait(300);
  EXPECT_LT(echoes(), 40);
  EXPECT_LT(a->Texts().size(), 40u);
  QTest::qWait(300);
  flooder->Send(EncodeText("after"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Contains(op.statusLines, Peer(*flooder) + ": after"); }));
  EXPECT_TRUE(
      std::any_of(op.statusLines.begin(), op.statusLines.end(), [](const std::string& line) {
        return line.starts_with("127.0.0.1: ") &&
               line.ends_with(" more lines of this peer were held back");
      }));
}

TEST_F(SubstructureServerTest, ForcesOf200ValuesInTwoSegmentsAreStoredOnceComplete) {
  Start(200, {std::vector<int32_t>(200, 1)});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  std::vector<double> forces;
  for (int i = 0; i < 200; ++i) forces.push_back(i - 100.5);
  const QByteArray bytes = EncodeForces(1, forces);

  a->Send(bytes.first(1000));
  QTest::qWait(50);
  EXPECT_EQ(model.subRecords[0].answered, 0);
  a->Send(bytes.sliced(1000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[0].answered == 1; }));
  EXPECT_EQ(model.subRecords[0].values, Vector(forces));
  EXPECT_EQ(Trace(RunFiles::kReceiveForce.name),
            "Sub\tStep\tReceivedata\n1\t0\t" + NumberFormat::ValueString(forces) + "\n");
}

TEST_F(SubstructureServerTest, FewerForcesThanControlledCountAsZeroAndAreReported) {
  Start(3, {{1, 0, 1}, {0, 1, 1}});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  auto b = Register(2);
  a->Send(EncodeForces(1, std::vector<double>{3.0}));
  b->Send(EncodeForces(2, std::vector<double>{}));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.subRecords[0].answered == 1 && model.subRecords[1].answered == 2; }));
  EXPECT_EQ(model.subRecords[0].valueCount, 1);
  EXPECT_EQ(model.AssembleForces(), Vector(std::vector<double>{3.0, 0.0, 0.0}));
  EXPECT_TRUE(Contains(op.statusLines,
                       "Warning: Sub-1 sent 1 forces for 2 control DOFs; the missing count as 0"));
  EXPECT_TRUE(Contains(op.statusLines,
                       "Warning: Sub-2 sent 0 forces for 2 control DOFs; the missing count as 0"));
  EXPECT_EQ(Trace(RunFiles::kReceiveForce.name),
            "Sub\tStep\tReceivedata\n1\t0\t3.000000,\n2\t0\t\n");
}

TEST_F(SubstructureServerTest, TargetsGoToTheirSubstructureWithATraceLine) {
  Start(3, {{1, 0, 0}, {1, 0, 1}});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  auto b = Register(2);
  const Vector d(std::vector<double>{0.5, -9.0, 1.25});

  // What the engine does with an exchange: the targets go out, then the trace lines of those sent.
  const auto send = [&](int step, const Vector& targets, int sub) {
    if (server->SendTargets(step, targets, sub))
      record->TraceTargets(sub, step, targets, run.Stamp());
  };
  send(5, model.TargetsFor(d, 2), 2);
  run.evaluation = true;
  send(1, model.TargetsFor(d, 1), 1);
  EXPECT_FALSE(server->SendTargets(1, d, 3));  // nobody registered as 3
  ASSERT_TRUE(b->WaitForMessages(2));          // Hello reply, targets
  ASSERT_TRUE(a->WaitForMessages(3));          // Hello reply, "come in" of 2, targets
  EXPECT_EQ(b->raw.sliced(5), QByteArray::fromHex("04"
                                                  "05000000"
                                                  "02000000"
                                                  "000000000000e03f"
                                                  "000000000000f43f"));
  EXPECT_EQ(a->received.back(), (ProtocolMessage{MessageType::Targets, 1, {0.5}, {}}));
  EXPECT_EQ(Trace(RunFiles::kSendData.name),
            "Sub\tStep\tSenddata\n"
            "2\t5\t0.500000,1.250000,\n"
            "1\t1\t0.500000,\n");
  EXPECT_TRUE(op.messages.empty());
}

// Beyond the 4096 bytes a fixed send buffer would hold: 600 targets (4809 bytes) and a text of
// 1100 characters (4401 bytes) arrive whole.
TEST_F(SubstructureServerTest, LargeTargetsAndTextsAreSentWhole) {
  Start(600, {std::vector<int32_t>(600, 1)});
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro()));
  auto a = Register(1);
  std::vector<double> targets;
  for (int i = 0; i < 600; ++i) targets.push_back(0.5 * i);
  ASSERT_TRUE(server->SendTargets(9, Vector(targets), 1));
  record->TraceTargets(1, 9, Vector(targets), run.Stamp());
  const std::string text(1100, 'x');
  server->SendOperatorText(text);
  ASSERT_TRUE(a->WaitForMessages(3));
  EXPECT_EQ(a->received[1], (ProtocolMessage{MessageType::Targets, 9, targets, {}}));
  EXPECT_EQ(a->received[2].text, "Zivudideduz: " + text);
  EXPECT_EQ(a->raw.size(), 5 + (9 + 8 * 600) + (1 + 4 * (13 + 1100)));
  EXPECT_EQ(Trace(RunFiles::kSendData.name),
            "Sub\tStep\tSenddata\n1\t9\t" + NumberFormat::ValueString(targets) + "\n");
}

TEST_F(SubstructureServerTest, MissingTraceFilesKeepTheirLinesAndTheMessageStillGoes) {
  Start(1, {{1}});
  auto a = Register(1);
  ASSERT_TRUE(server->SendTargets(2, Vector(std::vector<double>{0.25}), 1));
  record->TraceTargets(1, 2, Vector(std::vector<double>{0.25}), run.Stamp());
  ASSERT_TRUE(a->WaitForMessages(2));
  EXPECT_EQ(a->received[1], (ProtocolMessage{MessageType::Targets, 2, {0.25}, {}}));
  a->Send(EncodeForces(1, std::vector<double>{-1.0}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[0].answered == 1; }));
  EXPECT_TRUE(op.messages.empty());
  ASSERT_EQ(model.recorder.KeptRows(), 2);
  EXPECT_EQ(model.recorder.FirstFailure().path, folder / RunFiles::kSendData.name);
  // Appending never creates a trace file.
  EXPECT_FALSE(std::filesystem::exists(folder / RunFiles::kSendData.name));
}

TEST_F(SubstructureServerTest, TextIsEchoedToEveryoneAsDataAndControlGoesToAll) {
  Start(1, {{1}, {1}});
  auto a = Register(1);
  auto b = Register(2);
  auto stranger = Connect();
  // Holds printf conversions, which have to come back unchanged: a peer's text must not be used as
  // a format string.
  const std::string text = "50%s %d %n done";
  b->Send(EncodeText(text));
  const std::string echo = Peer(*b) + ": " + text;
  ASSERT_TRUE(b->WaitForMessages(2));
  EXPECT_EQ(b->received[1].text, echo);
  ASSERT_TRUE(a->WaitForMessages(3));
  EXPECT_EQ(a->received[2].text, echo);
  EXPECT_EQ(op.statusLines.back(), echo);

  server->SendOperatorText("hold on");
  server->SendResetToAll();
  server->SendStopToAll();
  EXPECT_EQ(op.statusLines.back(), "Zivudideduz: hold on");
  for (LoopbackPeer* peer : {a.get(), b.get()}) {
    // A has received one message more than B, the "come in" of number 2. Before the three sent
    // here A had 3 and B had 2.
    const size_t n = peer == a.get() ? 6 : 5;
    ASSERT_TRUE(peer->WaitForMessages(n));
    EXPECT_EQ(peer->received[n - 3].text, "Zivudideduz: hold on");
    EXPECT_EQ(peer->received[n - 2].type, MessageType::Reset);
    EXPECT_EQ(peer->received[n - 1].type, MessageType::Stop);
  }
  // Echoes, operator texts and control messages go to registered connections; this one sent no
  // Hello and gets none of them.
  EXPECT_EQ(stranger->raw, QByteArray());
}

TEST_F(SubstructureServerTest, BoundaryCoordinatorLogsEveryExchangeInsteadOfSendData) {
  Start(1, {{1}}, Variant::Zivudideduz());
  ASSERT_TRUE(CreateTraceFiles(model.recorder, model.projectFolder, Variant::Zivudideduz()));
  EXPECT_FALSE(std::filesystem::exists(folder / RunFiles::kSendData.name));
  auto a = Register(1);
  run.step = 3;
  run.corrections = 2;
  server->SendTargets(3, Vector(std::vector<double>{0.1, 0.2, 0.3}), 1);
  record->TraceTargets(1, 3, Vector(std::vector<double>{0.1, 0.2, 0.3}), run.Stamp());
  a->Send(EncodeForces(1, std::vector<double>{5.0}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.subRecords[0].answered == 1; }));
  run.evaluation = true;
  server->SendTargets(1, Vector(std::vector<double>{0.0, 0.0, 2.0}), 1);
  record->TraceTargets(1, 1, Vector(std::vector<double>{0.0, 0.0, 2.0}), run.Stamp());
  a->Send(EncodeForces(1, std::vector<double>{-4.0}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return op.statusLines.size() == 5; }));
  EXPECT_EQ(std::vector<std::string>(op.statusLines.begin() + 1, op.statusLines.end()),
            (std::vector<std::string>{
                "Send to Sub-1, Step: 3 (2), num: 3, data: 0.100000,0.200000,0.300000,",
                "Rec from Sub-1, Step: 3 (2), num: 1, data: 5.000000,",
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.000000,2.000000,",
                "Rec from Sub-1, Stiffness Evaluation, num: 1, data: -4.000000,",
            }));
  EXPECT_EQ(Trace(RunFiles::kReceiveForce.name),
            "Sub\tStep\tReceivedata\n1\t3\t5.000000,\n1\t0\t-4.000000,\n");
  EXPECT_TRUE(op.messages.empty());
}

TEST_F(SubstructureServerTest, ALostSubstructureIsReportedAndKeepsItsNumber) {
  Start(1, {{1}, {1}});
  QSignalSpy lost(server.get(), &SubstructureServer::connectionLost);
  auto a = Register(1);
  EXPECT_TRUE(server->IsConnected(1));
  a->socket.disconnectFromHost();
  // The number is still given after the socket has closed, so the listener can tell which
  // substructure was lost.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }));
  EXPECT_EQ(lost[0][0].toInt(), 1);
  EXPECT_FALSE(server->IsConnected(1));
  EXPECT_FALSE(server->SendTargets(1, Vector(std::vector<double>{1.0}), 1));
  // The list now holds nothing but a lost connection, and sending to everybody has to get past it.
  server->SendStopToAll();
  // The newcomer gets 2, not the number of the lost one, which stays in the list and keeps
  // counting.
  auto b = Register(2);
  EXPECT_EQ(server->RegisteredCount(), 2);
  // An unregistered connection that closes is no substructure.
  auto stranger = Connect();
  stranger->socket.disconnectFromHost();
  // Running the event loop until B is echoed gives the server time to notice the stranger's
  // closing before the count is checked.
  Settle(*b);
  EXPECT_EQ(lost.count(), 1);
}

// A Hello may ask for the number its controller had. Where numbers are kept for their
// controllers (a resumed test expecting its numbers back, a run held for lost ones) it gets
// that one, whatever order they come in; a plain Hello gets the lowest still missing; one asking
// for a taken number or one beyond the count gets none, with a line naming it. A fresh run
// numbers by arrival whatever a Hello carries.
TEST_F(SubstructureServerTest, AHelloThatAsksForItsFormerNumberGetsItWhereNumbersAreKept) {
  enum class Kept { None, Resumed, Lost };
  struct Case {
    const char* name;
    Kept kept;
    std::vector<int> lost;   // of two registered before, in a held run
    std::vector<int> asked;  // by each Hello in arrival order; 0: a plain Hello
    std::vector<int> given;  // 0: no number
    const char* refused = nullptr;
  };
  const Case cases[] = {
      {"fresh run, asked in reverse", Kept::None, {}, {2, 1}, {1, 2}},
      {"resumed, in reverse", Kept::Resumed, {}, {2, 1}, {2, 1}},
      {"resumed, a plain Hello after", Kept::Resumed, {}, {2, 0}, {2, 1}},
      {"resumed, a number asked twice",
       Kept::Resumed,
       {},
       {1, 1, 2},
       {1, 0, 2},
       "asked for Sub-1, which is connected; it gets no number while Sub-1 is"},
      {"resumed, a number beyond the count",
       Kept::Resumed,
       {},
       {3, 1},
       {0, 1},
       "asked for Sub-3, which this run does not have; it gets no number"},
      {"held for both, in reverse", Kept::Lost, {1, 2}, {2, 1}, {2, 1}},
      {"held for both, a plain Hello first", Kept::Lost, {1, 2}, {0, 2}, {1, 2}},
      {"held for Sub-1, Sub-2 asked",
       Kept::Lost,
       {1},
       {2, 1},
       {0, 1},
       "asked for Sub-2, which is connected; it gets no number while Sub-2 is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    op.statusLines.clear();
    Start(1, {{1}, {1}});
    if (c.kept == Kept::Resumed) server->ExpectNumbers(2);
    std::vector<std::unique_ptr<LoopbackPeer>> before;
    if (c.kept == Kept::Lost) {
      QSignalSpy lost(server.get(), &SubstructureServer::connectionLost);
      for (int k = 1; k <= 2; ++k) before.push_back(Register(k));
      for (int k : c.lost) before[static_cast<size_t>(k - 1)]->socket.disconnectFromHost();
      ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == static_cast<int>(c.lost.size()); }));
      server->KeepLostNumbers(true);
    }
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    for (size_t i = 0; i < c.asked.size(); ++i) {
      peers.push_back(Connect());
      peers.back()->Send(c.asked[i] == 0 ? EncodeHello() : EncodeRejoinHello(c.asked[i]));
      AwaitHelloHandled(*peers.back(), c.given[i] != 0);
      const std::vector<ProtocolMessage>& received = peers.back()->received;
      const int given =
          !received.empty() && received[0].type == MessageType::Hello ? received[0].field : 0;
      EXPECT_EQ(given, c.given[i]) << i;
      if (given != 0 && c.kept == Kept::Lost) {
        EXPECT_TRUE(Contains(op.statusLines, "Sub-" + std::to_string(given) + " rejoined from " +
                                                 Peer(*peers.back())));
      }
      if (given != 0 && c.kept != Kept::Lost) {
        EXPECT_TRUE(Contains(op.statusLines, "Sub-" + std::to_string(given) + "," +
                                                 Peer(*peers.back()) + " come in"));
      }
    }
    const bool named = std::any_of(
        op.statusLines.begin(), op.statusLines.end(),
        [&](const std::string& line) { return c.refused && line.ends_with(c.refused); });
    EXPECT_EQ(named, c.refused != nullptr);
    EXPECT_TRUE(op.messages.empty());
    server.reset();
  }
}

// A Hello that asked for a number still connected in a held run waits: once that connection is
// lost, it is given the number.
TEST_F(SubstructureServerTest, AHelloForAConnectedNumberTakesItOnceItIsLost) {
  Start(1, {{1}, {1}});
  QSignalSpy lost(server.get(), &SubstructureServer::connectionLost);
  auto first = Register(1);
  auto second = Register(2);
  first->socket.disconnectFromHost();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }));
  server->KeepLostNumbers(true);
  auto back = Connect();
  back->Send(EncodeRejoinHello(2));
  AwaitHelloHandled(*back, false);
  EXPECT_TRUE(back->raw.isEmpty() || back->received[0].type != MessageType::Hello);
  second->socket.disconnectFromHost();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 2; }));
  server->KeepLostNumbers(true);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::any_of(back->received.begin(), back->received.end(),
                       [](const ProtocolMessage& m) { return m.type == MessageType::Hello; });
  }));
  EXPECT_TRUE(server->IsConnected(2));
  EXPECT_FALSE(server->IsConnected(1));
}

// A peer whose address is not on the list gets the unknown-subsystem line with its address and
// no number; one from a listed address registers.
TEST_F(SubstructureServerTest, OnlyAllowedAddressesRegister) {
  Start(1, {{1}});
  model.allowedAddresses = {"10.1.2.3", "127.0.0.2"};
  auto rogue = Connect();
  rogue->Send(EncodeHello());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !op.messages.empty(); }));
  EXPECT_EQ(op.statusLines,
            std::vector<std::string>{std::string(kUnknownSubsystem) + ": " + Peer(*rogue)});
  EXPECT_EQ(server->RegisteredCount(), 0);

  QTcpSocket rig;
  ASSERT_TRUE(rig.bind(QHostAddress("127.0.0.2"), 0));
  rig.connectToHost(QHostAddress("127.0.0.2"), static_cast<quint16>(server->ListeningPort()));
  ASSERT_TRUE(rig.waitForConnected(5000));
  rig.write(EncodeHello());
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.bytesAvailable() >= 5; }));
  EXPECT_EQ(rig.readAll(), EncodeHelloReply(1));
  EXPECT_EQ(model.lastConnectionAddress, "127.0.0.2");
  EXPECT_TRUE(rogue->raw.isEmpty());
}

// "Local" listens on the loop-back address alone; otherwise every local address is served.
TEST_F(SubstructureServerTest, LoopbackOnlyListensOn127001Alone) {
  Start(1, {{1}});
  for (const bool loopbackOnly : {true, false}) {
    SCOPED_TRACE(loopbackOnly ? "loop-back only" : "every address");
    // Restarts the same server with the other setting. The port may change, so it is read again
    // for both connections below.
    ASSERT_TRUE(server->StartServer(0, loopbackOnly));
    QTcpSocket other;
    other.connectToHost(QHostAddress("127.0.0.2"), static_cast<quint16>(server->ListeningPort()));
    EXPECT_EQ(other.waitForConnected(3000), !loopbackOnly);
    LoopbackPeer local(server->ListeningPort());
    EXPECT_TRUE(local.WaitConnected());
  }
}

TEST_F(SubstructureServerTest, StartServerReportsAndReplacesTheListeningSocket) {
  Start(1, {{1}});
  const int first = server->ListeningPort();
  EXPECT_GT(first, 0);
  SubstructureServer other(model, op);
  EXPECT_FALSE(other.StartServer(first));
  EXPECT_TRUE(server->StartServer(0));
  EXPECT_NE(server->ListeningPort(), first);
  auto a = Register(1);
  std::vector<std::string> texts;
  for (const auto& message : op.messages) texts.push_back(message.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Failed: ListenSocket\nport " + std::to_string(first) +
                                                 ": The bound address is already in use",
                                             "Success: Start server"}));
}

}  // namespace
