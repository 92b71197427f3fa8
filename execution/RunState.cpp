/*
 * Answers whether a run is held and words its state for the banner, using only the fields that the
 * kind gives meaning to.
 */
#include "RunState.h"

#include <cstdio>

bool RunState::Held() const {
  return kind == Kind::HeldByOperator || kind == Kind::HeldAtLimit || kind == Kind::HeldSubLost ||
         kind == Kind::HeldRecording;
}

namespace {
// The status line without the word that the banner's own says already.
std::string Told(const std::string& line, const char* word) {
  // The colon and space belong to the prefix, so "Limit: x" becomes "x", while a line without that
  // exact start stays whole.
  const std::string prefix = std::string(word) + ": ";
  return line.starts_with(prefix) ? line.substr(prefix.size()) : line;
}
}  // namespace

std::string RunState::Text() const {
  const std::string what = evaluation ? "pattern " : "step ";
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::Running:
      return evaluation ? "RUNNING the stiffness evaluation" : "RUNNING";
    case Kind::HeldByOperator:
      return "HELD by the operator";
    case Kind::HeldAtLimit:
      return "HELD at a limit: " + Told(reason, "Limit");
    case Kind::HeldSubLost:
      return "HELD, Sub-" + std::to_string(sub) + " lost";
    case Kind::HeldRecording:
      return "HELD, recording stopped: " + Told(reason, "Held");
    case Kind::Stopped:
      return "STOPPED at " + what + std::to_string(step);
    case Kind::Completed: {
      char text[64];
      // snprintf cuts off a text too long for the buffer instead of writing past it.
      std::snprintf(text, sizeof text, "COMPLETED%s in %.1f s",
                    evaluation ? " the stiffness evaluation" : "", seconds);
      return text;
    }
  }
  // Reached only by a value outside the enumeration, since each named kind returns above.
  return {};
}
