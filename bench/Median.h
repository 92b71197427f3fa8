#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// The middle of a few timed rounds: one round slowed by the machine does not move it.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Seconds of one call of `once`: the median of five rounds' means, `count` calls in all.
template <typename Once>
double MedianSecondsPerCall(int count, Once&& once) {
  constexpr int kRounds = 5;
  const int calls = std::max(1, count / kRounds);
  std::vector<double> means;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) once();
    means.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls);
  }
  return Median(means);
}
