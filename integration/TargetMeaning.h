#pragma once

// What one value of a substructure's targets moves: a DOF of the model (1-based) and the
// quantity, for the operator's messages and the checks made before targets go out.
struct TargetMeaning {
  enum class Quantity { Displacement, Velocity, Acceleration };
  int dof = 0;
  Quantity quantity = Quantity::Displacement;

  static const char* Name(Quantity quantity) {
    switch (quantity) {
      case Quantity::Velocity:
        return "velocity";
      case Quantity::Acceleration:
        return "acceleration";
      case Quantity::Displacement:
        break;
    }
    return "displacement";
  }
};
