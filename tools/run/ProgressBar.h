#pragma once

#include <chrono>
#include <cstdio>

// One line on a terminal, redrawn in place: step k of N, exchanges so far and their rate. Drawn
// only when the stream is a terminal; otherwise every call does nothing.
class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* stream);

  // The test's first exchange starts the clock. Redraws at most every 50 ms.
  void Update(int step, int steps, long exchanges);
  // Removes the line, so other output starts at its beginning; the next Update draws it again.
  void Clear();
  // Draws the final state and ends the line.
  void Finish();

 private:
  void Draw();

  std::FILE* stream_;
  bool enabled_;
  bool shown_ = false;
  int step_ = 0;
  int steps_ = 0;
  long exchanges_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};
