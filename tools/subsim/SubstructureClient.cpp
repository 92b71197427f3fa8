#include "SubstructureClient.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "comm/TraceFiles.h"

namespace {

constexpr int kRetryPauseMs = 200;
constexpr int kSplitPauseMs = 20;

}  // namespace

SubstructureClient::SubstructureClient(const SubsimOptions& options)
    : options_(options), model_(options) {
  connect(&socket_, &QTcpSocket::connected, this, [this] {
    connected_ = true;
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.write(EncodeHello());
  });
  connect(&socket_, &QTcpSocket::readyRead, this, &SubstructureClient::ReadAvailable);
  connect(&socket_, &QTcpSocket::disconnected, this, [this] { Finish(0); });
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (!connected_) ConnectFailed();
  });
}

void SubstructureClient::Start() {
  sinceStart_.start();
  // An attempt that hangs (no answer at all from the host) must not outlast the limit either.
  QTimer::singleShot(static_cast<int>(options_.retrySeconds * 1000.0) + kRetryPauseMs, this, [this] {
    if (!connected_) Finish(1, "cannot connect to " + Address() + " within the retry time");
  });
  Connect();
}

void SubstructureClient::Connect() {
  socket_.connectToHost(QString::fromStdString(options_.host), static_cast<quint16>(options_.port));
}

void SubstructureClient::ConnectFailed() {
  socket_.abort();
  if (sinceStart_.elapsed() >= static_cast<qint64>(options_.retrySeconds * 1000.0)) {
    Finish(1, "cannot connect to " + Address() + ": " + socket_.errorString().toStdString());
    return;
  }
  QTimer::singleShot(kRetryPauseMs, this, &SubstructureClient::Connect);
}

std::string SubstructureClient::Address() const {
  return options_.host + ":" + std::to_string(options_.port);
}

void SubstructureClient::ReadAvailable() {
  for (const ProtocolMessage& message : assembler_.Feed(socket_.readAll())) {
    if (finished_) return;
    Handle(message);
  }
}

void SubstructureClient::Handle(const ProtocolMessage& message) {
  switch (message.type) {
    case MessageType::Hello:
      number_ = message.field;
      if (options_.verbose) std::printf("registered as Sub-%d\n", number_);
      if (options_.text) socket_.write(EncodeText(*options_.text));
      break;
    case MessageType::Text:
      if (options_.verbose) std::printf("text: %s\n", message.text.c_str());
      break;
    case MessageType::Targets:
      AnswerTargets(message);
      break;
    case MessageType::Reset:
      if (!options_.keep) return Finish(0);
      model_.DiscardTrial();
      if (options_.verbose) std::printf("reset\n");
      break;
    case MessageType::Stop:
      Finish(0);
      break;
    default:
      break;
  }
  if (options_.verbose) std::fflush(stdout);
}

void SubstructureClient::AnswerTargets(const ProtocolMessage& targets) {
  ++targetsReceived_;
  if (targetsReceived_ == options_.stopAfter) {
    socket_.write(EncodeStopRequest(number_));
    return;
  }
  if (targetsReceived_ == options_.closeAfter) {
    socket_.disconnectFromHost();
    return;
  }
  std::vector<double> forces;
  try {
    forces = model_.Answer(targets.field, targets.values);
  } catch (const std::invalid_argument& error) {
    return Finish(1, error.what());
  }
  if (options_.verbose)
    std::printf("Sub-%d step %d: targets %s forces %s\n", number_, targets.field,
                ValueString(targets.values).c_str(), ValueString(forces).c_str());
  const QByteArray answer = EncodeForces(number_, forces);
  if (options_.delayMs > 0)
    QTimer::singleShot(options_.delayMs, this, [this, answer] { SendAnswer(answer); });
  else
    SendAnswer(answer);
}

void SubstructureClient::SendAnswer(const QByteArray& bytes) {
  if (finished_) return;
  if (!options_.split) {
    socket_.write(bytes);
    return;
  }
  // Cut inside a value, so the coordinator has to join the segments.
  const qsizetype cut = bytes.size() / 2;
  socket_.write(bytes.first(cut));
  socket_.flush();
  const QByteArray rest = bytes.sliced(cut);
  QTimer::singleShot(kSplitPauseMs, this, [this, rest] {
    if (!finished_) socket_.write(rest);
  });
}

void SubstructureClient::Finish(int status, const std::string& error) {
  if (finished_) return;
  finished_ = true;
  if (!error.empty()) std::fprintf(stderr, "subsim: %s\n", error.c_str());
  std::fflush(stdout);
  QCoreApplication::exit(status);
}
