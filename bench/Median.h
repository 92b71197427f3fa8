#pragma once

#include <algorithm>
#include <vector>

// The middle of a few timed rounds: one round slowed by the machine does not move it.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
