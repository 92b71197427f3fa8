#pragma once

#include <cstdint>

#include "numerics/Vector.h"

// Per-substructure entry, used on the window thread: `answered` is 0 while the answer to the
// current exchange is outstanding, otherwise the substructure's number.
struct SubRecord {
  int32_t answered = 0;
  int32_t valueCount = 0;
  Vector values;
};
