#pragma once

#include <string>

#include "numerics/Matrix.h"

class ProjectModel;

// The equivalent boundary stiffness Keq of the boundary coordinator: produced by an Equ-K
// evaluation or saved from the "Initial K for Iteration" dialog, inverted at every exchange.
namespace EquivalentStiffness {

// Keq = stiffnessSum / patternCount, element by element. An evaluation without patterns
// measured nothing and leaves Keq undefined.
void FromEvaluation(ProjectModel& model);

// The dialog's "Save": Keq takes the n x n values read from its cells.
void Store(ProjectModel& model, const Matrix& keq);

// Why a boundary test may not start with the model's Keq; empty when it may.
std::string Refusal(const ProjectModel& model);

}  // namespace EquivalentStiffness
