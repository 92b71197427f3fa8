#pragma once

#include <chrono>
#include <cstdint>

// Milliseconds on a clock that never jumps, for the time limits of peers.
inline std::int64_t SteadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
