// Bad input from peers during a hybrid test, sent by raw loopback sockets: garbage from
// strangers and from a registered substructure, Hello floods beyond the substructure count, an
// answer cut off by a closing peer. The run goes on as it must and loses nothing.
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "FaultFrame.h"
#include "RunFiles.h"
#include "RunWatch.h"
#include "tests/support/EngineRig.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"

namespace {

const char* const kUnknownSubsystem = "Warning: An unknow subsystem is trying to connect with you";

QByteArray ValuesHeader(char type, std::int32_t field, std::int32_t count) {
  QByteArray bytes(9, '\0');
  bytes[0] = type;
  qToLittleEndian(field, bytes.data() + 1);
  qToLittleEndian(count, bytes.data() + 5);
  return bytes;
}

// Bytes that are no message, and the bytes of messages a substructure never sends.
QByteArray RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  // Without 1 and 2 no read starts as a Hello or a Text, which a stranger may send as well.
  for (char& byte : bytes) byte = static_cast<char>(3 + random() % 253);
  return bytes;
}

// A substructure of its own making: registers, then answers every Targets with K d for one DOF
// and hands each answer to `shape`, which may add bytes to it or send more on the side.
class SpringPeer {
 public:
  SpringPeer(int port, double k, std::function<QByteArray(int exchange, QByteArray answer)> shape)
      : peer(port), k_(k), shape_(std::move(shape)) {
    QObject::connect(&peer.socket, &QTcpSocket::readyRead, [this] { Answer(); });
  }
  bool Register() {
    if (!peer.WaitConnected()) return false;
    peer.Send(EncodeHello());
    return peer.WaitForMessages(1) && peer.received[0].type == MessageType::Hello;
  }
  int Number() const { return peer.received.empty() ? 0 : peer.received[0].field; }

  LoopbackPeer peer;

 private:
  void Answer() {
    for (; handled_ < peer.received.size(); ++handled_) {
      const ProtocolMessage& message = peer.received[handled_];
      if (message.type != MessageType::Targets ||
          peer.socket.state() != QAbstractSocket::ConnectedState)
        continue;
      const std::vector<double> forces{k_ * message.values.at(0)};
      const QByteArray bytes = shape_(++exchanges_, EncodeForces(Number(), forces));
      if (!bytes.isEmpty()) peer.Send(bytes);
    }
  }
  double k_;
  std::function<QByteArray(int, QByteArray)> shape_;
  size_t handled_ = 0;
  int exchanges_ = 0;
};

// Runs the two-substructure frame; Sub-2 is a subsim, or the raw peer `makePeer` builds. `during`
// runs once when the 10th exchange has been handled. Returns the result and commit files.
std::vector<std::string> RunFrame(
    EngineRig& rig, const FaultFrame& frame,
    const std::function<std::unique_ptr<SpringPeer>(int port)>& makePeer,
    const std::function<void()>& during) {
  frame.Define(rig);
  rig.Launch(frame.springs[0].Options());
  std::unique_ptr<SpringPeer> peer;
  if (makePeer) {
    peer = makePeer(rig.engine->ListeningPort());
    EXPECT_TRUE(peer->Register());
    EXPECT_EQ(peer->Number(), 2);
  } else {
    rig.Launch(frame.springs[1].Options());
  }
  RunWatch watch(rig);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  if (during) {
    EXPECT_TRUE(rig.RunUntil([&] { return watch.exchanges >= 10; }));
    during();
  }
  EXPECT_TRUE(rig.RunUntil([&] { return watch.finished; }, 120000));

  RunFiles files(rig.folder);
  files.CheckConsistency(2, true);
  EXPECT_EQ(files.Problems(), std::vector<std::string>{});
  EXPECT_EQ(frame.ForcesFollowSprings(files), std::vector<std::string>{});
  EXPECT_EQ(files.CommitRows(), frame.steps);
  EXPECT_EQ(rig.engine->RegisteredCount(), 2);
  EXPECT_EQ(rig.model.connectedCount, 2);
  EXPECT_TRUE(rig.fatalErrors.empty());
  std::vector<std::string> texts;
  for (const char* name : RunFiles::kResultNames) texts.push_back(rig.Text(name));
  for (const char* name : RunFiles::kCommitNames) texts.push_back(rig.Text(name));
  return texts;
}

std::vector<std::string> PromptResults(const FaultFrame& frame) {
  EngineRig rig;
  return RunFrame(rig, frame, nullptr, nullptr);
}

TEST(PeerInput, GarbageFromStrangersChangesNothing) {
  // Long enough for the garbage to be read while the exchanges go on.
  const FaultFrame frame = TwoSubstructureFrame(300);
  const std::vector<std::string> prompt = PromptResults(frame);
  const QByteArray blobs[] = {
      RandomBytes(64, 1),
      RandomBytes(1 << 20, 2),
      QByteArray("\x00\x07\xff garbage", 11),
      ValuesHeader(3, 1, -1) + QByteArray(8, '\x11'),
      ValuesHeader(3, 1, 0x7fffffff) + QByteArray(64, '\x22'),
      // A well-formed answer and Stop in Sub-1's name, from a connection that never registered.
      EncodeForces(1, std::vector<double>{1.0e6, -1.0e6}),
      EncodeStopRequest(1),
      // Texts without their zero code unit: each ends where its read ends.
      QByteArray("\x02", 1) + QByteArray(4 << 20, 'A'),
      QByteArray("\x02", 1) + QByteArray(9 << 20, 'B'),
      // A header cut off, then the peer goes.
      ValuesHeader(3, 2, 1).first(6),
  };
  EngineRig rig;
  std::vector<std::unique_ptr<LoopbackPeer>> strangers;
  const std::vector<std::string> results = RunFrame(rig, frame, nullptr, [&] {
    for (const QByteArray& blob : blobs) {
      strangers.push_back(std::make_unique<LoopbackPeer>(rig.engine->ListeningPort()));
      ASSERT_TRUE(strangers.back()->WaitConnected());
      strangers.back()->Send(blob);
    }
    strangers.back()->socket.disconnectFromHost();
  });
  EXPECT_EQ(results, prompt);
  EXPECT_TRUE(rig.op.messages.empty());
  EXPECT_EQ(rig.StatusIndex("Sub-1: Stop"), -1);
  for (const auto& stranger : strangers) EXPECT_TRUE(stranger->raw.isEmpty());
}

TEST(PeerInput, GarbageBetweenTheAnswersOfASubstructureIsDropped) {
  const FaultFrame frame = TwoSubstructureFrame(40);
  const std::vector<std::string> prompt = PromptResults(frame);
  // Each answer is followed, in the same write, by bytes that frame as no message of a
  // substructure; every fifth is preceded by whole messages in another's name.
  const QByteArray tails[] = {
      QByteArray("\x00\x00\x00", 3),
      QByteArray("\xfe\x01\x02\x03", 4),
      EncodeTargets(7, std::vector<double>{1.0}),
      EncodeReset(),
      ValuesHeader(3, 2, -5),
      ValuesHeader(3, 2, 0x7fffffff) + QByteArray(16, '\x33'),
      RandomBytes(300, 3),
  };
  EngineRig rig;
  const std::vector<std::string> results = RunFrame(
      rig, frame,
      [&](int port) {
        return std::make_unique<SpringPeer>(
            port, frame.springs[1].k[0][0], [&](int exchange, QByteArray answer) {
              const QByteArray tail = tails[exchange % std::size(tails)];
              if (exchange % 5 == 0)
                return EncodeForces(1, std::vector<double>{-7.0, 7.0}) + EncodeStopRequest(1) +
                       answer + tail;
              return answer + tail;
            });
      },
      nullptr);
  EXPECT_EQ(results, prompt);
  EXPECT_TRUE(rig.op.messages.empty());
  EXPECT_EQ(rig.StatusIndex("Sub-1: Stop"), -1);
}

// The step of an exchange waits until every message of the read that completed it is handled: a
// Stop in the same write as the answer that completes an exchange ends the run before the next
// targets.
TEST(PeerInput, AStopWithTheCompletingAnswerEndsTheRunBeforeTheNextTargets) {
  const FaultFrame frame = TwoSubstructureFrame(40);
  constexpr int kStopAt = 12;
  EngineRig rig;
  frame.Define(rig);
  rig.Launch(frame.springs[0].Options());
  SpringPeer* late = nullptr;
  auto peer = std::make_unique<SpringPeer>(
      rig.engine->ListeningPort(), frame.springs[1].k[0][0], [&](int exchange, QByteArray answer) {
        if (exchange != kStopAt) return answer;
        // Well after Sub-1's answer, so this one completes the exchange.
        QTimer::singleShot(200,
                           [&late, answer] { late->peer.Send(answer + EncodeStopRequest(2)); });
        return QByteArray();
      });
  late = peer.get();
  ASSERT_TRUE(peer->Register());
  ASSERT_EQ(peer->Number(), 2);
  RunWatch watch(rig);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.StatusIndex("Sub-2: Stop") >= 0; }));
  rig.RunUntil([] { return false; }, 300);  // room for targets that must not come

  const auto targets =
      std::count_if(peer->peer.received.begin(), peer->peer.received.end(),
                    [](const ProtocolMessage& m) { return m.type == MessageType::Targets; });
  EXPECT_EQ(targets, kStopAt);
  EXPECT_EQ(watch.exchanges, kStopAt - 1);
  EXPECT_FALSE(watch.finished);
  EXPECT_FALSE(rig.engine->RunActive());
}

// Messages of a substructure that are not its answer are named in the status box once per
// connection and run, however often they come, and the exchange waits for the answer that
// follows them in the same write: the results are those of the prompt run.
TEST(PeerInput, OddMessagesAreNamedOnceAndTheExchangeWaitsForTheAnswer) {
  const FaultFrame frame = TwoSubstructureFrame(40);
  const std::vector<std::string> prompt = PromptResults(frame);
  const QByteArray odds[] = {
      EncodeForces(1, std::vector<double>{5.0}),
      EncodeStopRequest(1),
      ValuesHeader(3, 2, -1),
      // More forces than Sub-2 controls, with and without their values: the answer behind is
      // not taken for them.
      EncodeForces(2, std::vector<double>{5.0, 6.0}),
      ValuesHeader(3, 2, 1000) + QByteArray(8, '\0'),
  };
  EngineRig rig;
  const std::vector<std::string> results = RunFrame(
      rig, frame,
      [&](int port) {
        return std::make_unique<SpringPeer>(port, frame.springs[1].k[0][0],
                                            [&](int exchange, QByteArray answer) {
                                              if (exchange < 5) return answer;
                                              // One odd message before each answer in turn, and all
                                              // of them before the 30th.
                                              QByteArray bytes = odds[exchange % std::size(odds)];
                                              if (exchange == 30)
                                                for (const QByteArray& odd : odds) bytes += odd;
                                              return bytes + answer;
                                            });
      },
      nullptr);
  EXPECT_EQ(results, prompt);
  std::vector<std::string> warnings;
  for (const std::string& line : rig.op.statusLines)
    if (line.starts_with("Warning: Sub-2")) warnings.push_back(line);
  // In the order of the first of each kind: exchange 5 is answered after the first odd message.
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{
          "Warning: Sub-2 sent forces with the number 1; they are not used",
          "Warning: Sub-2 sent a Stop with the number 1; it is not used",
          "Warning: Sub-2 sent a Forces with a count of -1 for 1 control DOFs; it is not used",
          "Warning: Sub-2 sent a Forces with a count of 2 for 1 control DOFs; it is not used",
      }));
  EXPECT_EQ(rig.StatusIndex("Sub-2: Stop"), -1);
  EXPECT_TRUE(rig.op.messages.empty());
}

int Refusals(const EngineRig& rig) {
  return static_cast<int>(
      std::count_if(rig.op.statusLines.begin(), rig.op.statusLines.end(),
                    [](const std::string& line) { return line.starts_with(kUnknownSubsystem); }));
}

TEST(PeerInput, HelloFloodBeyondTheSubstructureCountIsRefused) {
  const FaultFrame frame = TwoSubstructureFrame(40);
  const std::vector<std::string> prompt = PromptResults(frame);
  constexpr int kFlooders = 16;
  constexpr int kRounds = 3;
  EngineRig rig;
  std::vector<std::unique_ptr<LoopbackPeer>> flooders;
  std::pair<std::string, int> registered;
  const std::vector<std::string> results = RunFrame(rig, frame, nullptr, [&] {
    registered = rig.model.GetLastConnection();
    for (int i = 0; i < kFlooders; ++i) {
      flooders.push_back(std::make_unique<LoopbackPeer>(rig.engine->ListeningPort()));
      ASSERT_TRUE(flooders.back()->WaitConnected());
    }
    // A round goes out once the last one was refused, so no two Hellos share a read.
    for (int round = 1; round <= kRounds; ++round) {
      for (auto& flooder : flooders) flooder->Send(EncodeHello());
      ASSERT_TRUE(rig.RunUntil([&] { return Refusals(rig) == kFlooders * round; }));
    }
  });
  EXPECT_EQ(results, prompt);
  // Every refusal names its peer; the warning box is not shown again while one is due.
  for (const auto& flooder : flooders)
    EXPECT_EQ(std::count(rig.op.statusLines.begin(), rig.op.statusLines.end(),
                         std::string(kUnknownSubsystem) + ": 127.0.0.1(" +
                             std::to_string(flooder->LocalPort()) + ")"),
              kRounds);
  EXPECT_GE(rig.op.messages.size(), 1u);
  EXPECT_LE(rig.op.messages.size(), size_t{kFlooders} * kRounds);
  for (const RecordingOperator::Message& message : rig.op.messages) {
    EXPECT_EQ(message.text, kUnknownSubsystem);
    EXPECT_EQ(message.icon, Operator::Icon::Warning);
  }
  EXPECT_EQ(rig.model.GetLastConnection(), registered);
  EXPECT_EQ(rig.model.lastConnectionNumber, 2);
  // Refused peers get no number, no reply and no text; nobody is told of them.
  for (const auto& flooder : flooders) EXPECT_TRUE(flooder->raw.isEmpty());
  int comeIn = 0;
  for (const std::string& line : rig.op.statusLines)
    comeIn += line.find(" come in") != std::string::npos;
  EXPECT_EQ(comeIn, 2);
}

TEST(PeerInput, AnAnswerThatIsNotAFiniteNumberIsNotUsed) {
  const FaultFrame frame = TwoSubstructureFrame(40);
  const std::vector<std::string> prompt = PromptResults(frame);
  const double bad[] = {std::nan(""), INFINITY, -INFINITY};
  EngineRig rig;
  const std::vector<std::string> results = RunFrame(
      rig, frame,
      [&](int port) {
        // Three answers before the real one: a NaN or infinite force.
        return std::make_unique<SpringPeer>(
            port, frame.springs[1].k[0][0], [&](int exchange, QByteArray answer) {
              if (exchange < 10 || exchange >= 10 + static_cast<int>(std::size(bad))) return answer;
              return EncodeForces(2, std::vector<double>{bad[exchange - 10]}) + answer;
            });
      },
      nullptr);
  EXPECT_EQ(results, prompt);
  const std::string warnings[] = {
      "Warning: Sub-2 sent forces that are not finite numbers (nan,); the answer is not used",
      "Warning: Sub-2 sent forces that are not finite numbers (inf,); the answer is not used",
      "Warning: Sub-2 sent forces that are not finite numbers (-inf,); the answer is not used",
  };
  for (const std::string& warning : warnings) EXPECT_TRUE(rig.HasStatus(warning)) << warning;
  // No target that is not a number ever went to a rig.
  EXPECT_EQ(rig.Text("SendData.txt").find("nan"), std::string::npos);
  EXPECT_EQ(rig.Text("SendData.txt").find("inf"), std::string::npos);
}

// A rig that only ever answers non-numbers would keep the exchange waiting for ever: after its
// third refused answer to one exchange the run is held and the operator told.
TEST(PeerInput, ThreeRefusedAnswersToOneExchangeHoldTheRun) {
  const FaultFrame frame = TwoSubstructureFrame(40);
  EngineRig rig;
  frame.Define(rig);
  rig.Launch(frame.springs[0].Options());
  SpringPeer peer(rig.engine->ListeningPort(), frame.springs[1].k[0][0],
                  [](int exchange, QByteArray answer) {
                    if (exchange < 10) return answer;
                    const QByteArray bad = EncodeForces(2, std::vector<double>{std::nan("")});
                    // Exchange 10 gets two refused answers, exchange 11 three.
                    return exchange == 10 ? bad + bad + answer : bad + bad + bad;
                  });
  ASSERT_TRUE(peer.Register());
  RunWatch watch(rig);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  const std::string held =
      "Sub-2 answered this exchange 3 times with forces that are not finite numbers; the run is "
      "held";
  ASSERT_TRUE(rig.RunUntil([&] { return rig.HasStatus(held); }));
  EXPECT_EQ(rig.StatusIndex("Zivudideduz: Hold"), rig.StatusIndex(held) + 1);
  EXPECT_EQ(watch.exchanges, 10);
  EXPECT_TRUE(rig.engine->RunActive());
  EXPECT_TRUE(rig.engine->Control().Controls().resume);
  rig.engine->Stop();
  EXPECT_FALSE(rig.engine->RunActive());
}

TEST(PeerInput, APeerThatClosesAfterItsAnswerIsSentNothingMore) {
  struct Case {
    const char* name;
    bool whole;    // the 10th answer goes out whole before the close, else only its first half
    int answered;  // the peer's answers stored
  };
  const Case cases[] = {{"half an answer, then gone", false, 9},
                        {"the answer, then gone", true, 10}};
  const FaultFrame frame = TwoSubstructureFrame(100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    frame.Define(rig);
    rig.Launch(frame.springs[0].Options());
    SpringPeer peer(rig.engine->ListeningPort(), frame.springs[1].k[0][0],
                    [&](int exchange, QByteArray answer) {
                      if (exchange < 10) return answer;
                      peer.peer.Send(c.whole ? answer : answer.first(answer.size() / 2));
                      peer.peer.socket.disconnectFromHost();
                      return QByteArray();
                    });
    ASSERT_TRUE(peer.Register());
    size_t sentAtLoss = 0;
    QObject context;
    QObject::connect(rig.engine.get(), &TestEngine::connectionLost, &context,
                     [&] { sentAtLoss = RunFiles(rig.folder).Sent(2).size(); });
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.HasStatus("Zivudideduz: Hold"); }));

    EXPECT_TRUE(rig.HasStatus("Sub-2: connection lost"));
    RunFiles files(rig.folder);
    files.CheckConsistency(2, false);
    EXPECT_EQ(files.Problems(), std::vector<std::string>{});
    EXPECT_EQ(frame.ForcesFollowSprings(files), std::vector<std::string>{});
    // The 10th exchange, fully answered, is handled if it completed before the hold.
    EXPECT_GE(files.Exchanges(), 9);
    EXPECT_LE(files.Exchanges(), c.answered);
    EXPECT_EQ(files.Received(2).size(), static_cast<size_t>(c.answered));
    rig.engine->Stop();
    EXPECT_TRUE(rig.AwaitControllersEnded());
    // Nothing went to the peer once it was gone, nor into the trace as if it had.
    EXPECT_EQ(RunFiles(rig.folder).Sent(2).size(), sentAtLoss);
    EXPECT_TRUE(rig.op.messages.empty());
  }
}

}  // namespace
