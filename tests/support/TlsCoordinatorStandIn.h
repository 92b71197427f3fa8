#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <memory>
#include <vector>

#include "TestCertificates.h"
#include "protocol/WireMessage.h"

// The coordinator's side of one exchange, in the test's event loop: to a Hello it replies with
// number 1 and one Targets, to the Forces with Reset. With a certificate it speaks TLS and asks
// for the controller's certificate; without, it is a plain coordinator, which answers whatever
// arrives first as if it were a Hello.
class TlsCoordinatorStandIn {
 public:
  static constexpr double kTargets[2] = {0.01, 0.02};

  // certificate: the name in certificates of the coordinator's; empty for plain TCP.
  TlsCoordinatorStandIn(const TestCertificates& certificates, const std::string& certificate) {
    if (certificate.empty()) {
      server_ = std::make_unique<QTcpServer>();
    } else {
      auto tls = std::make_unique<QSslServer>();
      QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
      configuration.setLocalCertificate(
          QSslCertificate::fromPath(certificates.Certificate(certificate)).value(0));
      QFile key(certificates.Key(certificate));
      key.open(QIODevice::ReadOnly);
      configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
      // The pin is what accepts a controller, not a chain.
      configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
      tls->setSslConfiguration(configuration);
      server_ = std::move(tls);
    }
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] {
      while (QTcpSocket* socket = server_->nextPendingConnection()) Serve(socket);
    });
    server_->listen(QHostAddress::LocalHost, 0);
  }

  // What a controller whose rig is a spring of stiffness k per DOF sends, byte for byte as
  // over plain TCP: Hello, then the Forces for kTargets.
  static QByteArray SpringExchange(double k) {
    const double forces[2] = {k * kTargets[0], k * kTargets[1]};
    return QByteArray::fromStdString(protocol::EncodeHello() + protocol::EncodeForces(1, forces));
  }

  int Port() const { return server_->serverPort(); }
  // Runs a controller while the stand-in serves it, to its end; its exit status, -1 when it
  // does not end in time. errors: its standard error.
  int RunController(const QString& program, const QStringList& arguments, QString& errors) {
    QProcess controller;
    controller.start(program, arguments);
    const bool ended =
        QTest::qWaitFor([&] { return controller.state() == QProcess::NotRunning; }, 60000);
    errors = QString::fromUtf8(controller.readAllStandardError());
    if (!ended) controller.kill();
    return ended && controller.exitStatus() == QProcess::NormalExit ? controller.exitCode() : -1;
  }
  // A coordinator that accepts none: it closes each connection once its handshake is done.
  bool acceptsNone = false;
  // Connections that reached the protocol: TLS ones only once their handshake is done.
  int connections = 0;
  // What the controller sent, decrypted.
  QByteArray received;
  // The fingerprint of the controller's certificate, colon form.
  QString presented;

 private:
  void Serve(QTcpSocket* socket) {
    ++connections;
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
      presented = tls->peerCertificate().digest(QCryptographicHash::Sha256).toHex(':').toUpper();
    if (acceptsNone) {
      socket->disconnectFromHost();
      return;
    }
    QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
      const bool first = received.isEmpty();
      received += socket->readAll();
      if (first) {
        socket->write(QByteArray::fromStdString(protocol::EncodeHelloReply(1) +
                                                protocol::EncodeTargets(1, kTargets)));
      } else if (static_cast<size_t>(received.size()) >=
                 protocol::EncodeHello().size() + protocol::ValuesMessageBytes(2)) {
        socket->write(QByteArray::fromStdString(protocol::EncodeReset()));
      }
    });
  }

  std::unique_ptr<QTcpServer> server_;
};
