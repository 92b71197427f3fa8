/*
 * Keeps a token bucket per peer: elapsed time refills it up to the burst, a line let through takes
 * one token, and refused lines are counted until one passes.
 */
#include "PeerOutputLimit.h"

#include <algorithm>
#include <utility>

namespace {

// More peers than this are never all flooding at once.
constexpr size_t kPruneAbove = 1024;

}  // namespace

double PeerOutputLimit::Refilled(const Bucket& bucket, std::int64_t nowMs) const {
  // Fractions count: at 2 lines a second, 250 ms add 0.5.
  return std::min(burst_,
                  bucket.lines + static_cast<double>(nowMs - bucket.lastMs) * perSecond_ / 1000.0);
}

bool PeerOutputLimit::Allow(const std::string& peer, std::int64_t nowMs, std::int64_t& held) {
  if (buckets_.size() > kPruneAbove) Prune(nowMs);
  Bucket& bucket = buckets_.try_emplace(peer, Bucket{burst_, nowMs, 0}).first->second;
  bucket.lines = Refilled(bucket, nowMs);
  bucket.lastMs = nowMs;
  held = 0;
  if (bucket.lines < 1) {
    ++bucket.held;
    return false;
  }
  bucket.lines -= 1;
  held = std::exchange(bucket.held, 0);
  return true;
}

void PeerOutputLimit::Prune(std::int64_t nowMs) {
  // Erasing such an entry loses nothing, since Allow would recreate it with the same full burst.
  std::erase_if(buckets_, [this, nowMs](const auto& entry) {
    return entry.second.held == 0 && Refilled(entry.second, nowMs) >= burst_;
  });
}
