#pragma once

#include <QByteArray>
#include <QProcess>
#include <memory>
#include <vector>

// The bytes of one exchange over loopback without the coordinator: a Targets message of n values
// to each of s controllers, then each controller's Forces of n values back. Every controller is a
// process of its own (floor_controller), as the rigs of a real test are; TCP_NODELAY on both
// ends, one write per message, so only the round trip itself is measured.
class RawPingPong {
 public:
  RawPingPong(int peers, int values);
  ~RawPingPong();
  RawPingPong(const RawPingPong&) = delete;
  RawPingPong& operator=(const RawPingPong&) = delete;

  void RoundTrip();
  // The two halves of a round trip, for a coordinator that writes between them.
  void SendTargets();
  void ReceiveForces(int peer);
  int Peers() const { return static_cast<int>(sockets_.size()); }

 private:
  QByteArray targets_;
  QByteArray forces_;
  QByteArray answer_;  // where each Forces is read to
  std::vector<int> sockets_;
  std::vector<std::unique_ptr<QProcess>> controllers_;
};
