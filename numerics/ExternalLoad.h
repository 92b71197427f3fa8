#pragma once

#include <string>

#include "Vector.h"

// A named load definition: one of the seven type keywords and its values.
struct ExternalLoad {
  std::string name;
  std::string type;
  Vector values;

  // The value at time t; throws FatalError for an unknown type or non-increasing
  // "Connection" times.
  double ValueAt(double t) const;
  bool operator==(const ExternalLoad&) const = default;
};
