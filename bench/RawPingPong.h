#pragma once

#include <QByteArray>
#include <thread>
#include <vector>

// The bytes of one exchange over loopback without the coordinator: a Targets message of n values
// to each of s peers, then each peer's Forces of n values back. TCP_NODELAY on both ends, one
// write per message, so only the round trip itself is measured.
class RawPingPong {
 public:
  RawPingPong(int peers, int values);
  ~RawPingPong();
  RawPingPong(const RawPingPong&) = delete;
  RawPingPong& operator=(const RawPingPong&) = delete;

  void RoundTrip();
  // Seconds of one round trip, over `count` of them after a few to warm up: the median of a few
  // rounds, so a burst of other work on the machine does not move it.
  double Seconds(int count);

 private:
  void Answer(int socket) const;

  QByteArray targets_;
  QByteArray forces_;
  std::vector<int> sockets_;
  std::vector<std::thread> peers_;
};
