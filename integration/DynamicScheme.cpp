/*
 * Runs a dynamic test on one state and one chosen integrator. PrepareNumerics builds both and the
 * inverse, FirstStep leads to the first targets, then Exchange turns measured forces into a
 * corrected state and Advance predicts the next step. Integrators that iterate may need several
 * exchanges per step and have their commit rows written in Advance; the others finish a step, rows
 * included, in a single exchange.
 */
#include "DynamicScheme.h"

#include "AccelerationSolves.h"
#include "NonIterativeIntergrator.h"
#include "ResultFiles.h"
#include "StateFields.h"
#include "numerics/Inverses.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/StartChecks.h"
#include "project/StructuralParameterFile.h"

std::string DynamicScheme::RecordRefusal() const {
  // Checked only when a record is loaded: 1000 points are enough for 1000 steps, 999 are not.
  if (model_.groundMotionLoaded == 1 && model_.groundMotionPoints < model_.steps)
    return "Warning:The number of data in GM file is less than steps defined. Please redifine GM "
           "file or steps!";
  return {};
}

std::string DynamicScheme::ModelRefusal() const {
  return StartChecks::HybridTestRefusal(model_, false);
}

std::string DynamicScheme::StartNote() const {
  return model_.groundMotionLoaded != 1 ? "Start Without GroundMotion" : "";
}

std::string DynamicScheme::PrepareNumerics() {
  state_.Prepare(model_);
  correctionFinite_ = true;
  // The state must be prepared before this, because an integrator sizes its vectors from n and may
  // form matrices from M, C and K at once, as ChenRicles does.
  Intergrator& integrator = integrators_.Create(model_, state_);
  const Matrix meff = integrator.EffectiveMatrix();
  // Every acceleration solve of the test goes through this inverse.
  const Matrix inverse = state_.SetEffectiveMatrix(meff);
  // Asked before the inverse is judged, so that a model without DOFs gets its own message.
  if (state_.n == 0) return "The model has no DOFs. The test was not started.";
  if (inverse.Empty())
    return "The effective matrix is singular: check mass, damping and stiffness. "
           "The test was not started.";
  // NaN or infinite entries (an evaluation without patterns, a typed "inf") would send
  // non-numbers to the rigs as targets.
  if (!AllFinite(meff) || !AllFinite(inverse))
    return "The effective matrix is not finite: check mass, damping and stiffness. The test "
           "was not started.";
  // A regular effective matrix is not enough for every integrator: that of ChenRicles is M alone,
  // while its predictor needs a second inverse.
  if (const NonIterativeIntergrator* nonIterative = integrators_.NonIterative())
    if (std::string refusal = nonIterative->Refusal(); !refusal.empty()) return refusal;
  return {};
}

std::string DynamicScheme::Prepare(Operator& op) {
  // Comes before the result files are created, so a refused start leaves them untouched.
  if (std::string refusal = PrepareNumerics(); !refusal.empty()) return refusal;
  const Matrix& meff = state_.effectiveMatrix;

  ResultFiles::CreateResultFiles(state_);
  ResultFiles::CreateCommitFiles(state_);

  StructuralParameterFile parameters(model_.projectFolder);
  // The second block is inverted separately by LuInverse; the third is the inverse the solves
  // really use. A failed append is only shown to the operator and does not stop the start.
  const bool appended = parameters.Append(
      StructuralParameterFile::FormatMatrix("Equivalent K:\n", meff) +
      StructuralParameterFile::FormatMatrix("Inverse of Equivalent K:\n", LuInverse(meff)) +
      StructuralParameterFile::FormatMatrix("colInverse of Equivalent K:\n",
                                            state_.effectiveInverse));
  if (!appended) op.ShowMessage(RunFiles::kParametersMissing);

  model_.ClearAnswered();
  return {};
}

void DynamicScheme::Fields(StateFields& fields) {
  state_.Fields(fields);
  // Needs the integrator that PrepareNumerics has chosen; before that `current` is null.
  integrators_.current->Fields(fields);
}

bool DynamicScheme::FirstStep(Operator& op) {
  if (NonIterativeIntergrator* nonIterative = integrators_.NonIterative()) {
    // From rest: a_0 from the load of step 0, then step 1's targets. The state at rest has no
    // row.
    const Vector load = state_.ExternalForce() + state_.GroundForce();
    // Must precede StartAtRest, which takes the solved acceleration from the state as the starting
    // point of the first prediction.
    if (!RestAcceleration(state_, load, op)) return false;
    nonIterative->StartAtRest(load);
    nonIterative->Predict();
    return true;
  }
  Intergrator& integrator = *integrators_.current;
  integrator.Predict();
  // Sits between Predict and Correct because it puts the first acceleration into the state, where
  // Correct picks it up.
  if (!InitialAcceleration(state_, op)) return false;
  integrator.Correct();
  WriteCommittedRows();
  return true;
}

HybridScheme::Convergence DynamicScheme::Exchange(Operator&) {
  if (NonIterativeIntergrator* nonIterative = integrators_.NonIterative()) {
    // The step's one exchange: it is solved, completed and committed at once.
    state_.GatherRestoringForce();
    const Vector load = state_.ExternalForce() + state_.GroundForce();
    // The restoring force has to be gathered by now, since the right-hand side subtracts it.
    correctionFinite_ = StepAcceleration(state_, nonIterative->RightHandSide(load));
    // Leaves before Correct and the row writing, so a failed solve is neither integrated nor
    // recorded.
    if (!correctionFinite_) return Convergence::NotConverged;
    nonIterative->Correct();
    WriteCommittedRows();
    return Convergence::Converged;
  }
  const int notConverged = CorrectAcceleration(state_);
  // The failure code is -1, which would also pass for "not converged", so it is singled out before
  // the integrator corrects.
  correctionFinite_ = notConverged != kCorrectionNotFinite;
  if (!correctionFinite_) return Convergence::NotConverged;
  // Runs even when the step has converged, because the last correction is already in the
  // acceleration and velocity must follow it.
  integrators_.current->Correct();
  // Kept for the commit rows: the state is committed as this exchange left it.
  resultRows_ = ResultFiles::RowsOf(state_);
  ResultFiles::WriteResultRows(state_, resultRows_);
  return notConverged != 0 ? Convergence::NotConverged : Convergence::Converged;
}

void DynamicScheme::Advance(Operator&) {
  // A step of one exchange has written its commit rows with its result rows.
  if (integrators_.NonIterative() == nullptr) {
    // Uses the rows kept by the last exchange, so the commit files repeat exactly what the result
    // files received.
    ResultFiles::WriteCommitRows(state_, resultRows_);
    resultRows_ = {};
  }
  // Has to come last: it moves the step on and commits the predicted motion over the converged
  // one.
  integrators_.current->Predict();
}

void DynamicScheme::WriteCommittedRows() {
  const ResultFiles::Rows rows = ResultFiles::RowsOf(state_);
  ResultFiles::WriteResultRows(state_, rows);
  ResultFiles::WriteCommitRows(state_, rows);
}

// Reads the displacement last committed, so after Predict these are the new step's targets.
Vector DynamicScheme::Targets(int sub) const { return model_.TargetsFor(state_.d, sub); }

std::vector<TargetMeaning> DynamicScheme::Meanings(int sub) const {
  std::vector<TargetMeaning> meanings;
  // The order must match that of the values in Targets, as each meaning is paired with a value by
  // position.
  for (const int dof : model_.ControlledDofs(sub))
    meanings.push_back({dof, TargetMeaning::Quantity::Displacement});
  return meanings;
}

Vector DynamicScheme::EvaluationTargets(const Vector& e, int sub) const {
  return model_.TargetsFor(e, sub);
}

void DynamicScheme::CompleteEvaluation(Operator& op) { DeriveStructuralParameters(model_, op); }
