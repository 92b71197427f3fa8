/*
 * Keeps the model's boundary stiffness and its defined flag in step, and checks both before a
 * test. Either writer replaces the pair together; the check changes nothing and returns its first
 * objection as text.
 */
#include "EquivalentStiffness.h"

#include "numerics/Inverses.h"
#include "project/ProjectModel.h"

namespace EquivalentStiffness {

void FromEvaluation(ProjectModel& model) {
  const Matrix& sum = model.stiffnessSum;
  Matrix keq(sum.Rows(), sum.Cols());
  // Guards the division below: without patterns the model gets a zero matrix of the sum's size,
  // flagged as undefined.
  if (model.patternCount < 1) {
    model.equivalentStiffness = keq;
    model.equivalentStiffnessDefined = 0;
    return;
  }
  const double count = static_cast<double>(model.patternCount);
  // A summed entry of 600 over 3 patterns gives 200.
  for (int i = 0; i < sum.Rows(); ++i)
    for (int j = 0; j < sum.Cols(); ++j) keq[i][j] = sum[i][j] / count;
  model.equivalentStiffness = keq;
  model.equivalentStiffnessDefined = 1;
}

void Store(ProjectModel& model, const Matrix& keq) {
  model.equivalentStiffness = keq;
  model.equivalentStiffnessDefined = 1;
}

std::string Refusal(const ProjectModel& model) {
  const Matrix& keq = model.equivalentStiffness;
  const int n = model.dofCount;
  // Tested before inverting, so only a non-empty n x n matrix reaches the elimination.
  if (model.equivalentStiffnessDefined != 1 || n < 1 || keq.Rows() != n || keq.Cols() != n)
    return "Equivalent K is not defined: run an Equ-K Evaluation first.";
  const Matrix inverse = GaussJordanInverse(keq);
  if (inverse.Empty())
    return "Equivalent K is singular: the boundary correction needs its inverse.";
  // A typed "nan" or "inf" would send non-numbers to the rigs as targets.
  if (!AllFinite(keq) || !AllFinite(inverse))
    return "Equivalent K is not finite: check the values in \"Initial K for Iteration\".";
  return {};
}

}  // namespace EquivalentStiffness
