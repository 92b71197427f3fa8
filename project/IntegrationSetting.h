#pragma once

#include <string>

#include "numerics/Vector.h"

// The chosen time-integration algorithm: type 0 "Explicit" or 1 "Implicit", its class name and
// parameters (none, gamma, or beta and gamma).
struct IntegrationSetting {
  int type = 0;
  std::string name;
  Vector params;
  bool operator==(const IntegrationSetting&) const = default;
};
