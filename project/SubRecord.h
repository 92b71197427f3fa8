#pragma once

#include <atomic>
#include <cstdint>

#include "numerics/Vector.h"

// Per-substructure entry: `answered` is shared with the receive thread, the rest stays on the
// window thread.
struct SubRecord {
  std::atomic<int32_t> answered{0};
  int32_t valueCount = 0;
  Vector values;
};
