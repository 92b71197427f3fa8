#pragma once

#include <optional>
#include <string>
#include <vector>

// The x of a substructure's hysteresis loop: the displacement of DOF `dof`, less that of DOF
// `minus` when minus > 0 (the deformation of a storey between two floors). DOFs 1-based.
struct LoopAxis {
  int dof = 0;
  int minus = 0;

  // "d2" or "d2 - d1".
  std::string Name() const;
  // "d2", "d2 - d1" (spaces optional); nothing for any other text.
  static std::optional<LoopAxis> Parse(const std::string& text);
  // What a loop of a substructure on `dofs` (ascending) is drawn against unless chosen: the
  // difference of its two DOFs (the higher less the lower), else the displacement of `dof`.
  static LoopAxis Default(const std::vector<int>& dofs, int dof);
  // The axes a substructure on `dofs` can be drawn against: each DOF, then each difference.
  static std::vector<LoopAxis> Choices(const std::vector<int>& dofs);
  bool operator==(const LoopAxis&) const = default;
};
