/*
 * Redraws one terminal line with the bar, the step and the exchange rate; on a stream that is not
 * a terminal it prints nothing. Update stores the state and limits how often it draws, Clear
 * removes the line so that other text can be printed, and Finish leaves a last bar standing.
 * shown_ tells whether the line currently holds a bar.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <string>

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
}  // namespace

ProgressBar::ProgressBar(std::FILE* stream)
    : stream_(stream), enabled_(::isatty(::fileno(stream)) == 1) {}

void ProgressBar::Update(int step, int steps, long exchanges) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // A count lower than the last one means a new run, so the clock for the rate starts again.
  if (exchanges_ == 0 || exchanges < exchanges_) start_ = now;
  step_ = step;
  steps_ = steps;
  exchanges_ = exchanges;
  // The state is stored before this return, so Finish draws the latest step even if its redraw was
  // skipped. After Clear, shown_ is false and the next Update draws at once.
  if (shown_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw();
}

void ProgressBar::Draw() {
  // Multiplies before dividing, since step_ / steps_ alone would be 0 until the end: step 5 of 20
  // gives 150 / 20, so 7 of 30 marks.
  long filled = steps_ > 0 ? static_cast<long>(kBarWidth) * step_ / steps_ : 0;
  if (filled > kBarWidth) filled = kBarWidth;
  if (filled < 0) filled = 0;
  const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(kBarWidth - filled), '.');
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0.0 ? static_cast<double>(exchanges_) / seconds : 0.0;
  // The carriage return and the erase sequence clear the old line first, so a shorter text leaves
  // no remains.
  std::fprintf(stream_, "\r\033[K[%s] step %d of %d  %ld exchanges  %.0f exchanges/s", bar.c_str(),
               step_, steps_, exchanges_, rate);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!enabled_ || !shown_) return;
  std::fputs("\r\033[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

void ProgressBar::Finish() {
  if (!enabled_ || exchanges_ == 0) return;
  Draw();
  std::fputc('\n', stream_);
  std::fflush(stream_);
  // The bar now stands on a finished line, so a later Clear must not touch the terminal.
  shown_ = false;
}
