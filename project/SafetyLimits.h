#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SidecarFile.h"
#include "Variant.h"

class Operator;
class ProjectModel;

// The envelope the operator sets for a test, kept in NAME.limits beside the project file: per
// control DOF the largest target displacement (velocity and acceleration where the program sends
// them) and the largest displacement step between two sends, per substructure and DOF the
// largest measured force, and per step the exchanges allowed and the convergence tolerance. Every
// limit is optional; a project without any behaves as one without the file.
class SafetyLimits {
 public:
  // One limit per DOF (1-based); infinity where none is set, so a check is one comparison.
  class PerDof {
   public:
    double At(int dof) const;
    // A limit of infinity removes it.
    void Set(int dof, double limit);
    bool Any() const;
    // The tightest limit of any DOF; infinity when none is set.
    double Smallest() const;
    // One past the highest DOF that may hold a limit.
    int Count() const { return static_cast<int>(limits_.size()); }

   private:
    std::vector<double> limits_;
  };

  // The correction the specified coordinator stops at, absolute.
  static constexpr double kDefaultTolerance = 1e-6;
  // A step that has not converged in this many exchanges never will: the rig is not moved on
  // for ever where the operator set no limit.
  static constexpr int kDefaultExchangesPerStep = 1000;

  PerDof displacement;
  PerDof velocity;
  PerDof acceleration;
  PerDof increment;
  // forces[k - 1] holds substructure k's limits.
  std::vector<PerDof> forces;
  // Exchanges of one step before the run is held instead of sending the next correction.
  std::optional<int> exchangesPerStep;
  std::optional<double> tolerance;

  double Force(int sub, int dof) const;
  void SetForce(int sub, int dof, double limit);
  // Every per-DOF limit removed; the step settings stay.
  void ClearDofLimits();
  double Tolerance() const { return tolerance.value_or(kDefaultTolerance); }
  int ExchangesPerStep() const { return exchangesPerStep.value_or(kDefaultExchangesPerStep); }
  // A force limit of a substructure at a DOF it does not control, or of one beyond `subCount`,
  // protects nothing: the reason Start is refused, naming the limit; empty when there is none.
  // `controls`(sub, dof) tells whether substructure sub controls the DOF.
  std::string UncontrolledForceLimit(int subCount,
                                     const std::function<bool(int sub, int dof)>& controls) const;
  // Any limit of a DOF, which a change of the DOF count removes.
  bool HasDofLimits() const;
  // Any limit or setting that changes what a run does.
  bool Active() const;

  // Reads the model's NAME.limits into model.limits; a missing file gives no limits. A file that
  // cannot be read leaves no limits and its reason in model.limitsUnreadable, told to `op`: Start
  // is refused until it is mended or the limits are saved again.
  static void Load(ProjectModel& model, const Variant& variant, Operator& op);
  // Writes model.limits to NAME.limits (none removes the file). A file that could not be read
  // when the project opened is left as it is until the limits are saved from the dialog.
  static void Save(const ProjectModel& model, Operator& op);

  // Parses a limits file of a project with these counts; an empty text when it was read,
  // otherwise the line and what is wrong. A line for a DOF or substructure beyond the counts is
  // wrong like an unknown key; which substructure controls which DOF is checked at Start.
  static std::string Read(const std::string& path, const Variant& variant, int dofCount,
                          int subCount, SafetyLimits& limits);
  static std::string Write(const std::string& path, const std::string& projectName,
                           const SafetyLimits& limits);
  // The limits set, as the file holds them (`dof1.displacement`, `sub1.dof2.force`, ...).
  std::vector<SidecarFile::Entry> Entries() const;
};
