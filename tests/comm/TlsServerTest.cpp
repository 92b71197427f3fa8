#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <memory>

#include "comm/SubstructureServer.h"
#include "comm/TlsListener.h"
#include "project/ProjectModel.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace {

std::string Peer(const LoopbackPeer& peer) {
  return "127.0.0.1(" + std::to_string(peer.LocalPort()) + ")";
}

bool StartsAny(const std::vector<std::string>& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(start); });
}

// A coordinator with TLS on that accepts lab-a's certificate; lab-b has one of its own.
class TlsServerTest : public ::testing::Test {
 protected:
  TlsServerTest() {
    for (const char* name : {"coordinator", "lab-a", "lab-b"}) certs.SelfSigned(name);
    coordinator = certs.Fingerprint("coordinator");
    labA = certs.Fingerprint("lab-a");
    labB = certs.Fingerprint("lab-b");
    model.projectName = "frame";
    // NAME.server names the coordinator's files relative to the project folder.
    model.projectFolder = std::filesystem::path(File("coordinator.crt")).parent_path().string();
    model.SetDofCount(2);
    model.InitSubRecords(2);
    model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1, 0}));
    model.SetControlDofs(2, IndexVector(std::vector<int32_t>{0, 1}));
    model.tls.on = true;
    model.tls.certificate = "coordinator.crt";
    model.tls.key = "coordinator.key";
    model.tls.accepted = {labA};
    server = std::make_unique<SubstructureServer>(model, op);
  }

  void Start() {
    ASSERT_TRUE(server->StartServer(0, true));
    op.statusLines.clear();
  }

  std::string File(const std::string& name) const { return certs.Path(name).toStdString(); }

  // Over TLS with the certificate of `own`, or none.
  std::unique_ptr<LoopbackPeer> Tls(const char* own) {
    return own ? std::make_unique<LoopbackPeer>(server->ListeningPort(), certs.Certificate(own),
                                                certs.Key(own))
               : std::make_unique<LoopbackPeer>(server->ListeningPort(), QString(), QString());
  }
  std::unique_ptr<LoopbackPeer> Connect(const char* own) {
    auto peer = Tls(own);
    EXPECT_TRUE(peer->WaitConnected());
    return peer;
  }
  // Over TLS with the certificate of `own` (or none), or over plain TCP: connected, it sends its
  // Hello.
  std::unique_ptr<LoopbackPeer> Announcing(bool tls, const char* own) {
    auto peer = tls ? Tls(own) : std::make_unique<LoopbackPeer>(server->ListeningPort());
    EXPECT_TRUE(peer->WaitConnected());
    peer->Send(EncodeHello());
    return peer;
  }
  static bool WaitClosed(LoopbackPeer& peer) {
    return QTest::qWaitFor(
        [&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; });
  }

  TestCertificates certs;
  // Fingerprints.
  std::string coordinator;
  std::string labA;
  std::string labB;
  ProjectModel model;
  RecordingOperator op;
  std::unique_ptr<SubstructureServer> server;
};

// Inside the TLS stream the messages are the plain ones, byte for byte.
TEST_F(TlsServerTest, AnAcceptedCertificateRegistersAndExchanges) {
  ASSERT_TRUE(server->StartServer(0, true));
  EXPECT_EQ(op.statusLines.back(), "TLS on: certificate " + coordinator + "; accepted: " + labA);
  // Before the box: controllers may register while it is open.
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages.front().statusLinesBefore, op.statusLines.size());
  QSignalSpy forces(server.get(), &SubstructureServer::forcesArrived);
  auto peer = Connect("lab-a");
  peer->Send(EncodeHello());
  ASSERT_TRUE(peer->WaitForMessages(1));
  EXPECT_EQ(peer->raw, EncodeHelloReply(1));
  EXPECT_EQ(op.statusLines.back(), "Sub-1 presented the certificate " + labA + " (CN lab-a)");
  EXPECT_EQ(op.statusLines.end()[-2], "Sub-1," + Peer(*peer) + " come in");
  EXPECT_EQ(model.lastConnectionCertificate.fingerprint, labA);
  EXPECT_EQ(model.lastConnectionCertificate.commonName, "lab-a");

  const std::vector<double> targets{0.25, -1.5e-3};
  ASSERT_TRUE(server->SendTargets(1, Vector(targets), 1));
  ASSERT_TRUE(peer->WaitForMessages(2));
  EXPECT_EQ(peer->raw, EncodeHelloReply(1) + EncodeTargets(1, targets));
  const double answer[] = {12.5};
  peer->Send(EncodeForces(1, answer));
  ASSERT_TRUE(forces.wait());
  EXPECT_EQ(forces.front().at(1).value<std::vector<double>>(), std::vector<double>{12.5});
}

// Bytes injected on the path do not decrypt: the link ends instead of carrying forged forces.
TEST_F(TlsServerTest, ARecordTheControllerDidNotSealEndsItsLink) {
  Start();
  QSignalSpy forces(server.get(), &SubstructureServer::forcesArrived);
  auto peer = Connect("lab-a");
  peer->Send(EncodeHello());
  ASSERT_TRUE(peer->WaitForMessages(1));
  // An application-data record of TLS 1.2's framing with a body no key sealed.
  const QByteArray forged = QByteArray("\x17\x03\x03\x00\x20", 5) + QByteArray(32, '\x5a');
  ASSERT_EQ(::send(static_cast<int>(peer->socket.socketDescriptor()), forged.constData(),
                   static_cast<size_t>(forged.size()), MSG_NOSIGNAL),
            forged.size());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server->IsConnected(1); }));
  EXPECT_TRUE(forces.isEmpty());
}

// Refused before a byte of the link is read: no number, nothing sent to the others reaches it,
// and the status line names its address(port) and what it presented.
TEST_F(TlsServerTest, AControllerWithoutAnAcceptedCertificateGetsNothingOfTheTest) {
  Start();
  auto accepted = Connect("lab-a");
  accepted->Send(EncodeHello());
  ASSERT_TRUE(accepted->WaitForMessages(1));
  accepted->received.clear();
  struct Case {
    const char* what;
    const char* own;  // none: no certificate
    bool tls;
    std::string line;  // after "ADDR(PORT) closed: "
  };
  const Case cases[] = {
      {"another certificate", "lab-b", true,
       "its certificate " + labB + " (CN lab-b) is not accepted"},
      {"no certificate", nullptr, true, "it presented no certificate"},
      {"plain TCP", nullptr, false, "it did not speak TLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto stranger = Announcing(c.tls, c.own);
    const std::string peer = Peer(*stranger);
    ASSERT_TRUE(WaitClosed(*stranger));
    EXPECT_TRUE(StartsAny(op.statusLines, peer + " closed: " + c.line))
        << ::testing::PrintToString(op.statusLines);
    server->SendOperatorText("step 1");
    ASSERT_TRUE(accepted->WaitForMessages(1));
    accepted->received.clear();
    EXPECT_TRUE(stranger->raw.isEmpty());
    EXPECT_EQ(server->RegisteredCount(), 1);
  }
}

// The Server page's tick changes while the server listens: the listener keeps the TLS it was
// started with until the next "Start Server", and a controller is still checked by whichever of
// the two asks for TLS.
TEST_F(TlsServerTest, TheTickChangedWhileListeningLetsNoStrangerIn) {
  struct Case {
    const char* what;
    bool startedWithTls;
    const char* own;   // none: plain TCP
    std::string line;  // after "ADDR(PORT) closed: "
  };
  const Case cases[] = {
      {"taken off a TLS server", true, "lab-b",
       "its certificate " + labB + " (CN lab-b) is not accepted"},
      {"put on a plain server", false, nullptr, "it did not speak TLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.tls.on = c.startedWithTls;
    server = std::make_unique<SubstructureServer>(model, op);
    Start();
    model.tls.on = !c.startedWithTls;
    auto stranger = Announcing(c.own != nullptr, c.own);
    const std::string peer = Peer(*stranger);
    ASSERT_TRUE(WaitClosed(*stranger));
    EXPECT_EQ(op.statusLines, std::vector<std::string>{peer + " closed: " + c.line});
    EXPECT_TRUE(stranger->raw.isEmpty());
    EXPECT_EQ(server->RegisteredCount(), 0);
  }
}

// A handshake that fails is named with the TLS library's reason, and the peer gets no number.
TEST_F(TlsServerTest, AFailedHandshakeIsNamedWithItsReason) {
  Start();
  const QString address = "127.0.0.1:" + QString::number(server->ListeningPort());
  struct Case {
    const char* what;
    QStringList client;  // openssl s_client's options; none: a raw peer that stops mid-way
    std::string line;    // after "ADDR(PORT) closed: "
  };
  const Case cases[] = {
      {"TLS 1.1 only",
       {"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"},
       "it did not speak TLS 1.2 or later (unsupported protocol)"},
      {"the coordinator's certificate refused",
       {"-CAfile", certs.Certificate("lab-b"), "-verify_return_error", "-cert",
        certs.Certificate("lab-a"), "-key", certs.Key("lab-a")},
       "its TLS handshake failed (tlsv1 alert unknown ca)"},
      {"a close within the first record", {}, "it closed the connection during its TLS handshake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    op.statusLines.clear();
    QProcess client;
    std::unique_ptr<LoopbackPeer> raw;
    if (c.client.isEmpty()) {
      raw = std::make_unique<LoopbackPeer>(server->ListeningPort());
      ASSERT_TRUE(raw->WaitConnected());
      raw->Send(QByteArray("\x16\x03\x01", 3));
      QTest::qWait(50);
      raw->socket.disconnectFromHost();
    } else {
      client.start("openssl", QStringList{"s_client", "-connect", address, "-quiet"} + c.client);
      ASSERT_TRUE(client.waitForStarted());
      client.closeWriteChannel();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !op.statusLines.empty(); }, 10000));
    const std::string& line = op.statusLines.front();
    EXPECT_NE(line.find(") closed: " + c.line), std::string::npos) << line;
    EXPECT_EQ(server->RegisteredCount(), 0);
    client.waitForFinished(5000);
  }
}

// An accepted certificate from an address the list does not name still gets no number.
TEST_F(TlsServerTest, TheAddressListStillApplies) {
  model.allowedAddresses = {"10.9.9.9"};
  Start();
  auto peer = Connect("lab-a");
  const std::string address = Peer(*peer);
  peer->Send(EncodeHello());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !op.statusLines.empty(); }));
  EXPECT_EQ(op.statusLines.front(),
            "Warning: An unknow subsystem is trying to connect with you: " + address);
  EXPECT_EQ(server->RegisteredCount(), 0);
  EXPECT_TRUE(peer->raw.isEmpty());
}

// A held run gives a lost number back only to a controller with the certificate it had: lab-b's
// rig coming back first does not take lab-a's Sub-1 and its targets.
TEST_F(TlsServerTest, ALostNumberGoesBackToTheSameCertificate) {
  model.tls.accepted = {labA, labB};
  Start();
  auto registered = [&](const char* own, int number) {
    auto peer = Connect(own);
    peer->Send(EncodeHello());
    EXPECT_TRUE(peer->WaitForMessages(1));
    EXPECT_EQ(peer->raw.first(5), EncodeHelloReply(number)) << own;
    return peer;
  };
  auto a = registered("lab-a", 1);
  auto b = registered("lab-b", 2);
  server->KeepLostNumbers(true);
  a->socket.abort();
  b->socket.abort();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server->IsConnected(1) && !server->IsConnected(2); }));
  b = registered("lab-b", 2);
  EXPECT_EQ(op.statusLines.end()[-2], "Sub-2 rejoined from " + Peer(*b));
  a = registered("lab-a", 1);
}

// Peers that connect and say nothing cannot hold more than a rig's share of the program's files.
TEST_F(TlsServerTest, SilentPeersCannotCrowdTheHandshakes) {
  Start();
  std::vector<std::unique_ptr<LoopbackPeer>> silent;
  for (int k = 0; k <= TlsListener::kMaxHandshakes; ++k) {
    silent.push_back(std::make_unique<LoopbackPeer>(server->ListeningPort()));
    ASSERT_TRUE(silent.back()->WaitConnected());
  }
  const std::string last = Peer(*silent.back());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !op.statusLines.empty(); }));
  EXPECT_EQ(op.statusLines, std::vector<std::string>{
                                last + " closed: too many connections in their TLS handshake"});
  ASSERT_TRUE(WaitClosed(*silent.back()));
  EXPECT_EQ(silent.front()->socket.state(), QAbstractSocket::ConnectedState);
}

// The reasons come before anything listens, and none of them shows a byte of the key.
TEST_F(TlsServerTest, AnUnfitCertificateOrKeyIsRefusedWithTheReason) {
  const std::string key = File("coordinator.key");
  const std::string certificate = File("coordinator.crt");
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  const Case cases[] = {
      {"a key others may read", [&] { ::chmod(key.c_str(), 0644); },
       key + ": group or others may read this key (mode 0644); chmod 600 " + key},
      {"a key group may read", [&] { ::chmod(key.c_str(), 0640); },
       key + ": group or others may read this key (mode 0640); chmod 600 " + key},
      {"another certificate's key", [&] { model.tls.key = "lab-a.key"; },
       File("lab-a.key") + ": this key is not the key of the certificate " + certificate},
      {"a missing certificate", [&] { model.tls.certificate = "gone.crt"; },
       File("gone.crt") + ": No such file or directory"},
      {"a key in place of the certificate", [&] { model.tls.certificate = "coordinator.key"; },
       key + ": not a PEM certificate"},
      {"a certificate in place of the key",
       [&] {
         model.tls.key = "coordinator.crt";
         ::chmod(certificate.c_str(), 0600);
       },
       certificate + ": not an unencrypted PEM private key"},
      {"no key named", [&] { model.tls.key.clear(); },
       "frame.server: tls is on, and it names no key"},
  };
  // Of the second line of the key's base64 body: the first is the same for every P-256 key.
  const std::string keyText = ReadBytes(key);
  const std::string keyLine = keyText.substr(keyText.find('\n') + 66, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    op.messages.clear();
    EXPECT_FALSE(server->StartServer(0, true));
    EXPECT_EQ(server->ListeningPort(), 0);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages.front().text, "Failed: TLS\n" + c.reason);
    model.tls.certificate = "coordinator.crt";
    model.tls.key = "coordinator.key";
    ::chmod(key.c_str(), 0600);
  }
  ASSERT_TRUE(server->StartServer(0, true));
  for (const auto& line : op.statusLines) EXPECT_EQ(line.find(keyLine), std::string::npos);
  for (const auto& message : op.messages) EXPECT_EQ(message.text.find(keyLine), std::string::npos);
}

}  // namespace
