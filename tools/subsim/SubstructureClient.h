#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>

#include "SubstructureModel.h"
#include "SubsimOptions.h"
#include "comm/MessageAssembler.h"

// The controller's side of the protocol: connects (retrying until the time limit), announces
// itself, answers Targets from the model and ends the event loop with the program's status.
class SubstructureClient : public QObject {
  Q_OBJECT
 public:
  explicit SubstructureClient(const SubsimOptions& options);
  void Start();

 private:
  void Connect();
  void ConnectFailed();
  std::string Address() const;
  void ReadAvailable();
  void Handle(const ProtocolMessage& message);
  void AnswerTargets(const ProtocolMessage& targets);
  void SendAnswer(const QByteArray& bytes);
  void Finish(int status, const std::string& error = {});

  SubsimOptions options_;
  SubstructureModel model_;
  QTcpSocket socket_;
  MessageAssembler assembler_{Sender::Coordinator};
  QElapsedTimer sinceStart_;
  int number_ = 0;
  int targetsReceived_ = 0;
  bool connected_ = false;
  bool finished_ = false;
};
