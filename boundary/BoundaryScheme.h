#pragma once

#include <string>

#include "BoundaryAnalysisState.h"
#include "integration/HybridScheme.h"
#include "integration/IntegratorSet.h"

class ProjectModel;

// The boundary coordinator's numerical side: the substructures share a boundary whose motion is
// corrected through the inverse of the equivalent stiffness Keq until the unbalanced force is
// small. One of the three integrators re-derives the step; there is no mass, damping or ground
// motion, and no commit files.
class BoundaryScheme : public HybridScheme {
 public:
  explicit BoundaryScheme(ProjectModel& model) : model_(model) {}

  // Throws a silent FatalError for an unknown algorithm name or one this program does not
  // offer. Refuses a Keq that was never defined or has no inverse before any file is touched.
  // A test has no ground-motion record, and starts without a note.
  std::string RecordRefusal() const override { return {}; }
  std::string ModelRefusal() const override;
  std::string StartNote() const override { return {}; }
  std::string Prepare(Operator& op) override;
  std::string PrepareNumerics() override;
  void Fields(StateFields& fields) override;
  // Names the DOFs each substructure controls on the status box, then predicts step 1.
  bool FirstStep(Operator& op) override;
  Convergence Exchange(Operator& op) override;
  bool CorrectionFinite() const override;
  void Advance(Operator& op) override;
  // (d, v, a) of each DOF the substructure controls, in ascending order.
  Vector Targets(int sub) const override;
  std::vector<TargetMeaning> Meanings(int sub) const override;
  int Step() const override { return state_.step; }
  int CorrectionCount() const override { return state_.correctionCount; }

  // The pattern value `e` applied as an acceleration, with the displacement and velocity the
  // project's integrator gives for it from rest: (d, v, e) of each DOF the substructure controls.
  bool EvaluationReference() const override { return true; }
  Vector EvaluationTargets(const Vector& e, int sub) const override;
  // Keq = the mean of the evaluated pattern stiffnesses.
  void CompleteEvaluation(Operator& op) override;

  const AnalysisState& State() const override { return state_; }
  // The boundary correction of the last exchange.
  const Vector& LastCorrection() const { return correction_; }

 private:
  // Three values per DOF for the DOFs substructure `sub` controls.
  Vector Triples(const Vector& d, const Vector& v, const Vector& a, int sub) const;

  ProjectModel& model_;
  BoundaryAnalysisState state_;
  IntegratorSet integrators_;
  Vector correction_;
};
