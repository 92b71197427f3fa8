#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// How many lines one peer may put into the status box and the controllers' texts: a burst, then
// a few a second. A peer that floods is not echoed or printed beyond that; what was held back is
// counted and said with the next line let through.
class PeerOutputLimit {
 public:
  PeerOutputLimit(double burst, double perSecond) : burst_(burst), perSecond_(perSecond) {}

  // Whether a line of this peer may go out at nowMs (a steady clock). `held` is set to the lines
  // held back before it.
  bool Allow(const std::string& peer, std::int64_t nowMs, std::int64_t& held);

 private:
  struct Bucket {
    double lines = 0;
    std::int64_t lastMs = 0;
    std::int64_t held = 0;
  };
  double Refilled(const Bucket& bucket, std::int64_t nowMs) const;
  // Forgets the peers that have their whole burst again and nothing held back.
  void Prune(std::int64_t nowMs);

  double burst_;
  double perSecond_;
  std::unordered_map<std::string, Bucket> buckets_;
};
