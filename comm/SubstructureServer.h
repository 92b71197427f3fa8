#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "numerics/Vector.h"
#include "project/Variant.h"

class ProjectModel;
class Operator;
class RunContext;
class QTcpServer;
class SubstructureConnection;

// The coordinator's TCP server: accepts substructure controllers, numbers them on Hello, stores
// their forces in the project model and sends them targets, Reset, Stop and text. Lives on the
// thread whose event loop serves the sockets (the window thread).
class SubstructureServer : public QObject {
  Q_OBJECT
 public:
  SubstructureServer(ProjectModel& model, Variant variant, Operator& op, RunContext& run,
                     QObject* parent = nullptr);
  ~SubstructureServer() override;

  // Listens on every local IPv4 address; shows "Success: Start server" or "Failed: ListenSocket".
  // Port 0 picks a free port (tests). Returns whether it listens.
  bool StartServer(int port);
  int ListeningPort() const;

  // Number of registered substructures (the connection list only grows).
  int RegisteredCount() const;
  bool IsConnected(int number) const;

  void SendTargets(int step, const Vector& values, int subNumber);
  void SendResetToAll();
  void SendStopToAll();
  // "Zivudideduz: %s" to every registered substructure, and to the status box.
  void SendOperatorText(const std::string& text);

 signals:
  // After a Hello was accepted and `lastConnection` stored; connectedCount is incremented after
  // the handlers return.
  void substructureRegistered(int number);
  // A registered substructure's connection closed or failed.
  void connectionLost(int number);

 private:
  // ... implementation-defined members
};
