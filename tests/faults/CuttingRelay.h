#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on the loopback address to a coordinator's port, on a thread of its own: every
// connection made to Port() is joined to one made upstream, byte for byte, until Cut() closes
// all of them at once, as a broken network link would. Connections made after a cut are relayed
// again. CutAfterNextTargets() cuts in the middle of an exchange: right after the coordinator's
// next bytes have been passed on, so the controller has its targets and its answer is lost.
// Between Hold() and Release() new connections wait unaccepted, their first bytes with them: a
// test decides the order in which controllers reach the coordinator.
class CuttingRelay {
 public:
  explicit CuttingRelay(int upstreamPort);
  ~CuttingRelay();
  CuttingRelay(const CuttingRelay&) = delete;
  CuttingRelay& operator=(const CuttingRelay&) = delete;

  int Port() const { return port_; }
  void Cut();
  void CutAfterNextTargets();
  void Hold();
  void Release();
  // Every byte carried from the coordinator to its controllers so far, as a wiretap on the link
  // sees them.
  std::string Downstream() const;

 private:
  struct Pair {
    int down;
    int up;
  };
  void Serve();
  void Accept();
  // False when either side closed. tap: where the bytes are kept, if anywhere.
  bool Forward(int from, int to, std::string* tap);
  void CloseAll();

  int upstreamPort_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> cut_{false};
  std::atomic<bool> cutAfterTargets_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> ending_{false};
  std::vector<Pair> pairs_;
  mutable std::mutex downstreamMutex_;
  std::string downstream_;
  std::thread thread_;
};
