/*
 * Runs the subsim program as a child process and plays the coordinator against it over a loopback
 * socket. FakeCoordinator listens, launches the process, answers its Hello with a number and
 * collects each decoded message in one growing list, which the tests wait on and index. The usual
 * order is Launch, Register, exchanges of targets and forces, then a Reset, Stop or disconnect and
 * a check of the exit status. Other tests cover retries, fault options, output, timing and refused
 * command lines.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "comm/MessageAssembler.h"

namespace {

// An upper bound in milliseconds for each single wait, not a delay: the waits end as soon as their
// condition holds, so only a failing test spends it.
constexpr int kExitLimitMs = 10000;

// A loopback port bound but not listening: connecting to it is refused, and no other socket can
// take it meanwhile, as it could take the port of a closed listener.
class ReservedPort {
 public:
  // Binding to port 0 lets the system choose a free port, and getsockname then tells which. If any
  // call fails, port_ stays 0, which the tests check before they use it.
  ReservedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if (fd_ >= 0 && ::bind(fd_, raw, length) == 0 && ::getsockname(fd_, raw, &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~ReservedPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would hold the same descriptor, and both destructors would close it.
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  int Port() const { return port_; }
  // Starts listening on the port; the server takes the socket over.
  bool ListenWith(QTcpServer& server) {
    if (::listen(fd_, 5) != 0 || !server.setSocketDescriptor(fd_)) return false;
    // The server owns the descriptor from here on, so the destructor must not close it. When one
    // of the calls above fails, fd_ is kept and closed here as usual.
    fd_ = -1;
    return true;
  }

 private:
  int fd_;
  int port_ = 0;
};

// The coordinator's end of one subsim controller: a listening socket on an ephemeral port, the
// accepted connection and the subsim process.
class FakeCoordinator {
 public:
  FakeCoordinator() { listener.listen(QHostAddress::LocalHost, 0); }
  ~FakeCoordinator() {
    // An ASSERT that fails leaves the test early with subsim still running. Killing it and waiting
    // keeps it from outliving its test.
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }

  // Port 0 stands for this object's own listener. The start is asynchronous and not checked here;
  // a program that does not come up shows as Register or ExitCode failing.
  void Launch(const QStringList& options, int port = 0) {
    QStringList arguments{"--port", QString::number(port ? port : listener.serverPort()), "--retry",
                          "10"};
    process.start(SUBSIM_PATH, arguments + options);
  }

  // Accepts the controller, expects its Hello and gives it a number.
  bool Register(int number = 1) {
    if (!QTest::qWaitFor([this] { return listener.hasPendingConnections(); }, kExitLimitMs))
      return false;
    // From here the unique_ptr owns the socket, although Qt also made it a child of the listener.
    // The socket is declared after the listener and so destroyed before it, which takes it off the
    // parent's list; in the opposite order it would be deleted twice.
    socket.reset(listener.nextPendingConnection());
    // Runs whenever the event loop or a blocking wait on the socket notices data, which is why the
    // other methods only need to watch the size of received.
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] {
      for (ProtocolMessage& m : assembler.Feed(socket->readAll())) received.push_back(m);
    });
    if (!WaitForMessages(1) || received[0].type != MessageType::Hello) return false;
    Send(EncodeHelloReply(number));
    return true;
  }

  void Send(const QByteArray& bytes) {
    socket->write(bytes);
    // Hands the bytes to the system now instead of on the next turn of the event loop.
    socket->flush();
  }
  bool WaitForMessages(size_t count) {
    return QTest::qWaitFor([this, count] { return received.size() >= count; }, kExitLimitMs);
  }
  // Sends targets and returns the message that answers them.
  ProtocolMessage Exchange(int step, const std::vector<double>& targets) {
    // Whatever arrives next counts as the answer. Messages still on their way, such as the Text
    // from --text, have to be waited for first, or they would be taken for it.
    const size_t before = received.size();
    Send(EncodeTargets(step, targets));
    if (!WaitForMessages(before + 1)) return {MessageType::Reset, -1, {}, "no answer"};
    return received[before];
  }
  // Exit status once the process has ended, -1 if it does not end.
  int ExitCode() {
    if (!QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, kExitLimitMs))
      return -1;
    // A crash also gives -1, so it cannot be mistaken for a status that a test expects.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QTcpServer listener;
  std::unique_ptr<QTcpSocket> socket;
  MessageAssembler assembler{Sender::Substructure};
  std::vector<ProtocolMessage> received;
  QProcess process;
};

struct Exchange {
  int step;
  std::vector<double> targets;
  std::vector<double> forces;
  bool resetBefore = false;  // a Reset (with --keep) precedes these targets
};

struct ModelCase {
  const char* name;
  QStringList options;
  std::vector<Exchange> exchanges;
};

// The ASSERTs leave only this function, not the calling test, which goes on with its next
// exchange. They come before the loop because it indexes answer.values by the size of forces.
void ExpectForces(const ProtocolMessage& answer, int number, const std::vector<double>& forces,
                  const std::string& where) {
  ASSERT_EQ(answer.type, MessageType::Forces) << where;
  EXPECT_EQ(answer.field, number) << where;
  ASSERT_EQ(answer.values.size(), forces.size()) << where;
  for (size_t i = 0; i < forces.size(); ++i)
    EXPECT_NEAR(answer.values[i], forces[i], 1e-9) << where << ", DOF " << i + 1;
}

TEST(SubsimTest, AnswersTargetsWithTheModelsForces) {
  // Forces follow from the options by hand. With --boundary the targets hold all displacements,
  // then velocities, then accelerations: 100 * 0.5 + 2 * 1 + 3 * 2 = 58. Bilinear yields at 10 /
  // 100 = 0.1 and goes on with slope 0.1 * 100 = 10, so 0.2 gives 10 + 1 = 11; unloading by 0.2
  // takes off 20 and gives -9.
  const std::vector<ModelCase> cases = {
      {"linear k 100", {"--k", "100"}, {{4, {0.5}, {50.0}}}},
      {"one k per DOF", {"--k", "100,200"}, {{1, {0.5, 0.25}, {50.0, 50.0}}}},
      {"full matrix", {"--k", "100,-50;-50,100"}, {{1, {1.0, 0.5}, {75.0, 0.0}}}},
      {"one k for any count", {"--k", "4"}, {{1, {0.5, 1.0, 1.5}, {2.0, 4.0, 6.0}}, {2, {}, {}}}},
      {"answers in two segments",
       {"--split", "--k", "2"},
       {{1, {1.0, 2.0, 3.0, 4.0}, {2.0, 4.0, 6.0, 8.0}}, {2, {0.5}, {1.0}}}},
      {"boundary d, v, a",
       {"--boundary", "--k", "100", "--c", "2", "--m", "3"},
       {{1, {0.5, 1.0, 2.0}, {58.0}}}},
      {"boundary, two DOFs",
       {"--boundary", "--k", "10,20", "--m", "1"},
       {{1, {1.0, 5.0, 2.0, 1.0, 5.0, 3.0}, {12.0, 23.0}}}},
      // Elastic to d = 0.1, flat at fy to 1, back elastic to -fy at 0.8, flat to -1, and up.
      {"epp sweep 0 -> 1 -> -1 -> 0",
       {"--model", "epp", "--k", "100", "--fy", "10"},
       {{1, {0.05}, {5.0}},
        {2, {0.5}, {10.0}},
        {3, {1.0}, {10.0}},
        {4, {0.95}, {5.0}},
        {5, {0.9}, {0.0}},
        {6, {0.5}, {-10.0}},
        {7, {-1.0}, {-10.0}},
        {8, {-0.9}, {0.0}},
        {9, {0.0}, {10.0}}}},
      // Corrections of step 2 start from step 1; the yielded first try leaves no trace.
      {"epp corrections of one step",
       {"--model", "epp", "--k", "100", "--fy", "10"},
       {{1, {0.05}, {5.0}},
        {2, {0.5}, {10.0}},
        {2, {0.06}, {6.0}},
        {2, {0.02}, {2.0}},
        {3, {0.5}, {10.0}},
        {4, {0.3}, {-10.0}}}},
      {"bilinear hardening alpha 0.1",
       {"--model", "bilinear", "--k", "100", "--fy", "10", "--alpha", "0.1"},
       {{1, {0.2}, {11.0}}, {2, {0.0}, {-9.0}}, {3, {-0.2}, {-11.0}}, {4, {0.0}, {9.0}}}},
      {"epp per DOF",
       {"--model", "epp", "--k", "100,50", "--fy", "10,1"},
       {{1, {0.5, 0.5}, {10.0, 1.0}}, {2, {0.4, 0.0}, {0.0, -1.0}}}},
      // An evaluation probes from the virgin state; Reset drops the uncommitted trial.
      {"epp with --keep across Reset",
       {"--keep", "--model", "epp", "--k", "100", "--fy", "10"},
       {{1, {0.5}, {10.0}}, {1, {0.05}, {5.0}, true}, {2, {0.1}, {10.0}}, {2, {0.08}, {8.0}}}},
  };
  for (const ModelCase& c : cases) {
    // A new process for each case, so that every material model starts without any yield history.
    FakeCoordinator coordinator;
    coordinator.Launch(c.options);
    // Registers as 3 rather than the default 1, so the number in each answer shows that subsim
    // uses the one it was given.
    ASSERT_TRUE(coordinator.Register(3)) << c.name;
    for (size_t e = 0; e < c.exchanges.size(); ++e) {
      const Exchange& exchange = c.exchanges[e];
      if (exchange.resetBefore) coordinator.Send(EncodeReset());
      ExpectForces(coordinator.Exchange(exchange.step, exchange.targets), 3, exchange.forces,
                   std::string(c.name) + ", exchange " + std::to_string(e + 1));
    }
    coordinator.Send(EncodeReset());
    // Reset alone ends a run without --keep; with it the process goes on answering and needs a
    // Stop as well.
    if (c.options.contains("--keep")) coordinator.Send(EncodeStop());
    EXPECT_EQ(coordinator.ExitCode(), 0) << c.name;
  }
}

// A diagonal stiffness answers as the whole row's sum does, bit for bit: the sign of a zero
// force (printed "-0.000000" or "0.000000") and a non-finite target reaching every DOF.
TEST(SubsimTest, DiagonalStiffnessAnswersAsTheWholeRowSum) {
  // The whole row includes the zero terms off the diagonal. For -5 and target 0.0 the product is
  // -0.0, but a sum that starts at 0.0 gives 0.0. For "2,3" and an infinite first target, the
  // second row holds 0 * inf, which is NaN.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* k;
    std::vector<double> targets;
    std::vector<double> forces;
  } const cases[] = {
      {"100,-5", {-0.0, 0.0}, {0.0, 0.0}},
      {"-5", {0.0, -0.0, 0.5}, {0.0, 0.0, -2.5}},
      {"2,3", {inf, 1.0}, {inf, std::nan("")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    FakeCoordinator coordinator;
    coordinator.Launch({"--k", c.k});
    ASSERT_TRUE(coordinator.Register(1));
    const ProtocolMessage answer = coordinator.Exchange(1, c.targets);
    ASSERT_EQ(answer.values.size(), c.forces.size());
    for (size_t i = 0; i < c.forces.size(); ++i) {
      // NaN has many bit patterns, so it is only tested for being one. The other values are
      // compared as bits because == takes -0.0 and 0.0 for equal.
      if (std::isnan(c.forces[i]))
        EXPECT_TRUE(std::isnan(answer.values[i])) << "DOF " << i + 1;
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(answer.values[i]),
                  std::bit_cast<std::uint64_t>(c.forces[i]))
            << "DOF " << i + 1 << ": " << answer.values[i];
    }
  }
}

TEST(SubsimTest, EndsWithStatus0WhenTheCoordinatorEndsTheRun) {
  enum class End { Reset, Stop, Close };
  for (End end : {End::Reset, End::Stop, End::Close}) {
    FakeCoordinator coordinator;
    coordinator.Launch({"--keep"});
    ASSERT_TRUE(coordinator.Register());
    if (end == End::Reset) {
      // --keep outlives Reset and goes on answering.
      coordinator.Send(EncodeReset());
      // Without --k a target comes back unchanged as its force, here 2.0 for 2.0.
      ExpectForces(coordinator.Exchange(1, {2.0}), 1, {2.0}, "after Reset");
      coordinator.Send(EncodeStop());
    } else if (end == End::Stop) {
      coordinator.Send(EncodeStop());
    } else {
      coordinator.socket->disconnectFromHost();
    }
    EXPECT_EQ(coordinator.ExitCode(), 0) << static_cast<int>(end);
  }
}

TEST(SubsimTest, FaultOptionsStopCloseAndTalk) {
  {
    FakeCoordinator coordinator;
    coordinator.Launch({"--stop-after", "2", "--k", "10", "--text", "rig 2: ready %s"});
    ASSERT_TRUE(coordinator.Register(2));
    // The Hello is message 1 and the Text message 2. Waiting for it here keeps it from being taken
    // for the answer to the first targets.
    ASSERT_TRUE(coordinator.WaitForMessages(2));
    EXPECT_EQ(coordinator.received[1],
              (ProtocolMessage{MessageType::Text, 0, {}, "rig 2: ready %s"}));
    ExpectForces(coordinator.Exchange(1, {1.0}), 2, {10.0}, "first answer");
    // With --stop-after 2 the first targets still get their forces; the second get a Stop carrying
    // the number 2 in their place. The process then ends on the coordinator's own Stop.
    EXPECT_EQ(coordinator.Exchange(2, {1.0}), (ProtocolMessage{MessageType::Stop, 2, {}, {}}));
    coordinator.Send(EncodeStop());
    EXPECT_EQ(coordinator.ExitCode(), 0);
  }
  {
    FakeCoordinator coordinator;
    coordinator.Launch({"--close-after", "1"});
    ASSERT_TRUE(coordinator.Register());
    coordinator.Send(EncodeTargets(1, std::vector<double>{1.0}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return coordinator.socket->state() == QAbstractSocket::UnconnectedState; },
        kExitLimitMs));
    // Only the Hello ever arrived: the connection closes on the first targets without an answer to
    // them.
    EXPECT_EQ(coordinator.received.size(), 1u);
    EXPECT_EQ(coordinator.ExitCode(), 0);
  }
}

TEST(SubsimTest, VerboseWritesOneLinePerExchange) {
  FakeCoordinator coordinator;
  coordinator.Launch({"--verbose", "--k", "100"});
  ASSERT_TRUE(coordinator.Register());
  coordinator.Exchange(4, {0.5, -0.25});
  coordinator.Send(EncodeStop());
  ASSERT_EQ(coordinator.ExitCode(), 0);
  // Read after the process has ended, so that the output is complete. The line says Sub-1 because
  // Register gives the number 1 by default.
  const QString output = coordinator.process.readAllStandardOutput();
  EXPECT_TRUE(
      output.contains("Sub-1 step 4: targets 0.500000,-0.250000, forces 50.000000,-25.000000,\n"))
      << output.toStdString();
}

// A rig-paced dry run waits what --delay-ms says, counted here from before the targets went out
// to the answer's arrival: never less, also for delays of a few milliseconds.
TEST(SubsimTest, AnswersNoEarlierThanTheDelay) {
  for (const int delayMs : {1, 2, 3, 5, 20}) {
    SCOPED_TRACE(delayMs);
    FakeCoordinator coordinator;
    coordinator.Launch({"--delay-ms", QString::number(delayMs), "--k", "10"});
    ASSERT_TRUE(coordinator.Register());
    for (int step = 1; step <= 5; ++step) {
      const size_t before = coordinator.received.size();
      QElapsedTimer clock;
      // Started before the targets are sent, so the measured time contains the delay and both
      // transfers and can only exceed the delay, never fall short of it through the test's own
      // overhead.
      clock.start();
      coordinator.Send(EncodeTargets(step, std::vector<double>{1.0}));
      // The socket's own wait, not the test loop's, which sleeps between its looks.
      while (coordinator.received.size() == before &&
             coordinator.socket->waitForReadyRead(kExitLimitMs)) {
      }
      const qint64 waitedNs = clock.nsecsElapsed();
      ASSERT_GT(coordinator.received.size(), before) << "step " << step;
      ExpectForces(coordinator.received[before], 1, {10.0}, "step " + std::to_string(step));
      // Compared in nanoseconds, since whole milliseconds would blur a shortfall that matters at a
      // delay of 1 or 2 ms.
      EXPECT_GE(waitedNs, delayMs * 1000000LL) << "step " << step;
    }
    coordinator.Send(EncodeReset());
    EXPECT_EQ(coordinator.ExitCode(), 0);
  }
}

TEST(SubsimTest, KeepsTryingUntilTheCoordinatorListens) {
  ReservedPort port;
  ASSERT_GT(port.Port(), 0);
  FakeCoordinator coordinator;
  // A server that is already listening refuses another descriptor, so the listener has to be
  // closed before ListenWith can hand it the reserved socket.
  coordinator.listener.close();
  coordinator.Launch({}, port.Port());
  // Leaves time for connection attempts to be refused, so that registering afterwards depends on
  // subsim having tried again.
  QTest::qWait(400);
  ASSERT_TRUE(port.ListenWith(coordinator.listener));
  EXPECT_TRUE(coordinator.Register());
  coordinator.Send(EncodeReset());
  EXPECT_EQ(coordinator.ExitCode(), 0);
}

TEST(SubsimTest, FailsWithStatus1WhenUnreachableOrTheTargetsDoNotFit) {
  {
    ReservedPort port;
    ASSERT_GT(port.Port(), 0);
    QProcess process;
    process.start(SUBSIM_PATH, {"--port", QString::number(port.Port()), "--retry", "0.3"});
    ASSERT_TRUE(process.waitForFinished(kExitLimitMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("subsim: cannot connect to 127.0.0.1:"));
  }
  {
    FakeCoordinator coordinator;
    // Two stiffness values fix the model at two DOFs, unlike a single --k value, which fits any
    // count; three targets therefore end the run with status 1.
    coordinator.Launch({"--k", "1,2"});
    ASSERT_TRUE(coordinator.Register());
    coordinator.Send(EncodeTargets(1, std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(coordinator.ExitCode(), 1);
    EXPECT_TRUE(
        coordinator.process.readAllStandardError().contains("targets for 3 DOFs, --k gives 2"));
  }
}

TEST(SubsimTest, RefusesBadOptionsWithStatus2) {
  // Several rows use options that are valid in other company: --c is accepted with --boundary and
  // --alpha 0.1 with bilinear, but not alone or with epp. Others have a value out of range, such
  // as port 70000 above 65535, or matrix rows of unequal length.
  const std::vector<QStringList> cases = {
      {"--model", "plastic"},
      {"--k", "1,,2"},
      {"--k", "1,2;3"},
      {"--k", "stiff"},
      {"--port", "70000"},
      {"--port", "16x"},
      {"--retry", "-1"},
      {"--silence", "0"},
      {"--silence", "2.5"},
      {"--fy", "10"},
      {"--model", "epp", "--k", "100"},
      {"--model", "epp", "--fy", "0"},
      {"--model", "bilinear", "--fy", "1", "--k", "1,2;3,4"},
      {"--model", "epp", "--fy", "1", "--alpha", "0.1"},
      {"--model", "bilinear", "--fy", "1", "--alpha", "1.5"},
      {"--c", "1"},
      {"--delay-ms", "-1"},
      {"--stop-after", "0"},
      {"--k", "1", "--k", "2"},
      {"--keep=yes"},
      {"--bogus"},
      {"--port"},
      {"extra"},
  };
  for (const QStringList& arguments : cases) {
    QProcess process;
    process.start(SUBSIM_PATH, arguments);
    ASSERT_TRUE(process.waitForFinished(kExitLimitMs));
    EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(process.readAllStandardError().startsWith("subsim: "))
        << arguments.join(' ').toStdString();
  }
  // Asking for help is no error: status 0, and the text goes to standard output, whereas refusals
  // go to standard error.
  QProcess help;
  help.start(SUBSIM_PATH, {"--help"});
  ASSERT_TRUE(help.waitForFinished(kExitLimitMs));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: subsim [options]"));
}

}  // namespace
