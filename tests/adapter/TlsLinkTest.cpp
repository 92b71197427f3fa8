#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestCertificates.h"
#include "tests/support/TlsCoordinatorStandIn.h"

namespace {

constexpr double kStiffness = 100.0;

const char* const kPythonController = R"(import sys
from quelvra_substructure import LinkError, Substructure
port, fingerprint, cert, key = sys.argv[1:]
try:
    with Substructure(port=int(port), retry=0, tls=True, server_fingerprint=fingerprint,
                      cert=cert, key=key) as rig:
        rig.serve(lambda step, targets: [100.0 * t for t in targets])
except LinkError as error:
    sys.exit("python: %s" % error)
)";

// The certificates of one coordinator signed by a CA, one controller's, and another CA's.
class TlsLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certificates.SelfSigned("ca");
    certificates.SignedFor127001("coordinator", "ca");
    certificates.SelfSigned("controller");
    certificates.SelfSigned("other-ca");
    // The controller's key as a careless copy leaves it: readable by the group.
    const std::filesystem::path loose = certificates.Key("loose").toStdString();
    std::filesystem::copy_file(certificates.Key("controller").toStdString(), loose);
    std::filesystem::permissions(loose, std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::add);
    qputenv("PYTHONPATH", QUELVRA_PYTHON_MODULE_DIR);
    qputenv("PYTHONDONTWRITEBYTECODE", "1");
  }

  TestCertificates certificates;
};

// The controller registers and exchanges over TLS only with the coordinator it expects: what it
// sends inside the link is byte for byte what it sends over plain TCP. Every other coordinator
// gets nothing of the protocol, and the controller names what it met.
TEST_F(TlsLinkTest, ControllersExchangeOnlyWithTheCoordinatorTheyExpect) {
  const QString pin = QString::fromStdString(certificates.Fingerprint("coordinator"));
  const QString otherPin = QString::fromStdString(certificates.Fingerprint("controller"));
  const QString cert = certificates.Certificate("controller");
  const QString key = certificates.Key("controller");
  const QStringList ownCertificate{"--cert", cert, "--key", key};
  const QString keyBody = QString::fromStdString(ReadBytes(key.toStdString())).split('\n').value(1);
  ASSERT_GT(keyBody.size(), 20);
  const struct {
    const char* name;
    // The coordinator's certificate; empty: plain TCP; "refusing": one that accepts no
    // controller.
    std::string coordinator;
    QString program;
    // subsim's after its port and spring; the C and Python adapters' before PORT PIN CERT KEY,
    // the pin being the right one when they are to exchange.
    QStringList arguments;
    int status;
    QString says;  // on standard error
  } cases[] = {
      {"subsim, pinned", "coordinator", SUBSIM_PATH,
       QStringList{"--tls", "--server-fingerprint", pin} + ownCertificate, 0, ""},
      {"subsim, pinned in lower case without colons", "coordinator", SUBSIM_PATH,
       QStringList{"--tls", "--server-fingerprint", QString(pin).remove(':').toLower()} +
           ownCertificate,
       0, ""},
      {"subsim, by the CA at the coordinator's address", "coordinator", SUBSIM_PATH,
       QStringList{"--tls", "--ca", certificates.Certificate("ca")} + ownCertificate, 0, ""},
      {"Python, pinned", "coordinator", PYTHON3, QStringList{"-c", kPythonController}, 0, ""},
      {"subsim, another pin", "coordinator", SUBSIM_PATH,
       QStringList{"--tls", "--server-fingerprint", otherPin} + ownCertificate, 1,
       "presented the certificate " + pin + ", not the pinned " + otherPin},
      {"C, pinned", "coordinator", TLS_ADAPTER_PATH, {}, 0, ""},
      {"C, another pin",
       "coordinator",
       TLS_ADAPTER_PATH,
       {},
       1,
       "c: the coordinator at 127.0.0.1:PORT presented the certificate " + pin},
      {"Python, another pin", "coordinator", PYTHON3, QStringList{"-c", kPythonController}, 1,
       "python: the coordinator at 127.0.0.1:PORT presented the certificate " + pin},
      {"subsim, another CA", "coordinator", SUBSIM_PATH,
       QStringList{"--tls", "--ca", certificates.Certificate("other-ca")} + ownCertificate, 1,
       "presented the certificate " + pin + ", which the CA certificates of " +
           certificates.Certificate("other-ca") + " do not verify"},
      {"subsim, by the CA under a name the certificate lacks", "coordinator", SUBSIM_PATH,
       QStringList{"--host", "localhost", "--tls", "--ca", certificates.Certificate("ca")} +
           ownCertificate,
       1, "do not verify: hostname mismatch"},
      {"subsim, a plain coordinator", "", SUBSIM_PATH,
       QStringList{"--tls", "--server-fingerprint", pin} + ownCertificate, 1,
       "answered the TLS handshake with bytes that are not TLS: it does not use TLS"},
      {"subsim, a coordinator that does not accept its certificate", "refusing", SUBSIM_PATH,
       QStringList{"--tls", "--server-fingerprint", pin} + ownCertificate, 1,
       "closed the connection before giving this controller a number: is its certificate " +
           QString::fromStdString(certificates.Fingerprint("controller")) +
           " among those the coordinator accepts, or has it all its controllers already?"},
      {"subsim, a key the group may read",
       "coordinator",
       SUBSIM_PATH,
       {"--tls", "--server-fingerprint", pin, "--cert", cert, "--key", certificates.Key("loose")},
       1,
       "may be read by group or others (mode 0640): chmod 600 " + certificates.Key("loose")},
  };
  const QByteArray exchanged = TlsCoordinatorStandIn::SpringExchange(kStiffness);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool refusing = c.coordinator == "refusing";
    TlsCoordinatorStandIn coordinator(certificates, refusing ? "coordinator" : c.coordinator);
    coordinator.acceptsNone = refusing;
    const QString port = QString::number(coordinator.Port());
    QStringList arguments;
    if (c.program != SUBSIM_PATH) {
      const bool right = c.status == 0;
      arguments = c.arguments + QStringList{port, right ? pin : otherPin, cert, key};
    } else {
      arguments = QStringList{"--port", port, "--retry", "0", "--k", "100"} + c.arguments;
    }
    QString errors;
    EXPECT_EQ(coordinator.RunController(c.program, arguments, errors), c.status)
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString(c.says).replace("PORT", port))) << errors.toStdString();
    if (c.status == 0) {
      EXPECT_EQ(coordinator.received.toHex(' ').toStdString(), exchanged.toHex(' ').toStdString());
      EXPECT_EQ(coordinator.presented.toStdString(), certificates.Fingerprint("controller"));
    } else if (refusing) {
      EXPECT_EQ(coordinator.presented.toStdString(), certificates.Fingerprint("controller"));
    } else if (c.coordinator.empty()) {
      // The plain coordinator saw the start of a TLS handshake (a handshake record), no Hello.
      EXPECT_TRUE(coordinator.received.startsWith('\x16'))
          << coordinator.received.toHex(' ').toStdString();
    } else {
      EXPECT_EQ(coordinator.received.toHex(' ').toStdString(), "");
    }
    // Nothing of the key reaches the controller's messages.
    EXPECT_FALSE(errors.contains(keyBody)) << errors.toStdString();
  }
}

}  // namespace
