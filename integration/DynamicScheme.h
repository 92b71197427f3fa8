#pragma once

#include <string>

#include "AnalysisState.h"
#include "HybridScheme.h"
#include "IntegratorSet.h"
#include "ResultFiles.h"

class ProjectModel;

// The dynamic coordinator's numerical side: mass, damping and ground motion, one of the
// integrators, the acceleration solves through the effective matrix, and the eight result files.
// An integrator that iterates corrects each step until it converges; one that sends one target
// vector per step has every step converged after its one exchange, written to the result and
// the commit files alike, and no row for the state at rest.
class DynamicScheme : public HybridScheme {
 public:
  explicit DynamicScheme(ProjectModel& model) : model_(model) {}

  // Throws a silent FatalError for an unknown algorithm name. Refuses a model without DOFs and a
  // singular effective matrix before any file is touched.
  std::string RecordRefusal() const override;
  std::string ModelRefusal() const override;
  std::string StartNote() const override;
  std::string Prepare(Operator& op) override;
  std::string PrepareNumerics() override;
  void Fields(StateFields& fields) override;
  bool FirstStep(Operator& op) override;
  Convergence Exchange(Operator& op) override;
  bool CorrectionFinite() const override { return correctionFinite_; }
  void Advance(Operator& op) override;
  Vector Targets(int sub) const override;
  std::vector<TargetMeaning> Meanings(int sub) const override;
  int Step() const override { return state_.step; }
  int CorrectionCount() const override { return state_.correctionCount; }

  bool EvaluationReference() const override { return false; }
  Vector EvaluationTargets(const Vector& e, int sub) const override;
  void CompleteEvaluation(Operator& op) override;

  const AnalysisState& State() const override { return state_; }

 private:
  // Result and commit rows of a state committed as it is.
  void WriteCommittedRows();

  ProjectModel& model_;
  AnalysisState state_;
  IntegratorSet integrators_;
  bool correctionFinite_ = true;
  // The result rows of the last exchange of an iterative step, which its commit writes again.
  ResultFiles::Rows resultRows_;
};
