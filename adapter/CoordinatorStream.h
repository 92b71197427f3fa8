#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CoordinatorMessage.h"

namespace quelvra {

// Turns the coordinator's byte stream into whole messages: a message may arrive in several
// segments, several in one. Targets and the Hello reply are framed by their header, Reset and
// Stop are one byte, a Text ends at its first zero code unit or where its read ends; the zero
// bytes after a Text are skipped, since no message starts with one. An unknown type byte or an
// impossible count drops what is buffered, so garbage never stalls the link.
class CoordinatorStream {
 public:
  // More values than any exchange carries: such a count is garbage, never allocated.
  static constexpr std::int64_t kMaxValueCount = protocol::kMaxValueCount;

  // One read's bytes; returns the messages they complete, in arrival order.
  std::vector<CoordinatorMessage> Feed(std::string_view bytes);
  // Bytes of an incomplete message held for the next read.
  size_t Pending() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

}  // namespace quelvra
