#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/WireMessage.h"

namespace quelvra {

// What the coordinator sends a substructure controller, with the link's own end of it.
enum class CoordinatorMessageType : std::uint8_t {
  HelloReply = static_cast<std::uint8_t>(protocol::MessageType::Hello),
  Text = static_cast<std::uint8_t>(protocol::MessageType::Text),
  Targets = static_cast<std::uint8_t>(protocol::MessageType::Targets),
  Reset = static_cast<std::uint8_t>(protocol::MessageType::Reset),
  Stop = static_cast<std::uint8_t>(protocol::MessageType::Stop),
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
