#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelvra {

// What the coordinator sends a substructure controller, with the link's own end of it.
enum class CoordinatorMessageType : std::uint8_t {
  HelloReply = 1,
  Text = 2,
  Targets = 4,
  Reset = 5,
  Stop = 6,
  // Not on the wire: the coordinator closed the connection or it broke.
  Closed = 0xff,
};

struct CoordinatorMessage {
  CoordinatorMessageType type = CoordinatorMessageType::Closed;
  // Hello reply: the number the coordinator assigned; Targets: the step field.
  std::int32_t field = 0;
  std::vector<double> values;  // Targets
  std::string text;            // Text, UTF-8
  bool operator==(const CoordinatorMessage&) const = default;
};

}  // namespace quelvra
