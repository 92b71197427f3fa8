#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "IntegrationSetting.h"
#include "ProjectUnits.h"
#include "RunRecorder.h"
#include "SafetyLimits.h"
#include "ServerTls.h"
#include "SubRecord.h"
#include "numerics/ExternalLoad.h"
#include "numerics/IndexVector.h"
#include "numerics/Matrix.h"
#include "numerics/Vector.h"

// Largest DOF and substructure counts a project may hold: the model keeps several n x n
// matrices, so a count from a damaged file must not size them unchecked.
inline constexpr int kMaxDofCount = 1024;
inline constexpr int kMaxSubCount = 1024;

// The one in-memory project of a coordinator run. Pages and dialogs write the fields directly;
// getters return copies.
class ProjectModel {
 public:
  // Identity
  int fromFile = 0;
  std::string projectName;
  std::string projectFolder;  // absolute, UTF-8

  // Model definition (stored in the project file)
  int dofCount = 0;
  Vector mass;
  Matrix massMatrix;
  int dampingType = 0;  // 0 Rayleigh, 1 matrix ("Constants")
  double dampingRatio1 = 0.0;
  double dampingRatio2 = 0.0;
  Matrix damping;
  std::vector<ExternalLoad> exloadsTypes;  // grows past ten; exloadsTypeCount entries in use
  int exloadsTypeCount = 0;
  std::vector<std::string> exloadsAssignment;
  std::string groundMotionFile;
  IndexVector groundMotionDOFs;
  IntegrationSetting integration;
  double interval = 0.0;
  int steps = 0;
  int port = 1630;
  int subCount = 0;
  // Beside the project file (NAME.server): the peer addresses that may register; none: every one.
  std::vector<std::string> allowedAddresses;
  // Beside the project file (NAME.server): TLS for the controllers' links; off by default.
  ServerTls tls;
  // Beside the project file (NAME.server): seconds a controller's link may stay silent before
  // it counts as lost; 0: no limit, TCP's own.
  int silenceSeconds = 0;

  // Substructures
  int connectedCount = 0;
  int lastConnectionNumber = 0;
  std::string lastConnectionAddress;
  int lastConnectionPort = 0;
  // The certificate it presented over TLS: fingerprint and common name; empty on plain TCP.
  PresentedCertificate lastConnectionCertificate;
  // Not reallocated while a run stores answers in it: only InitSubRecords replaces it.
  std::vector<SubRecord> subRecords;
  std::vector<IndexVector> controlMask;  // controlMask[k] is column k: n flags of substructure k+1
  // Why NAME.assign beside the project file was not applied; empty when it was or there is none.
  std::string assignmentUnfit;
  IndexVector controlCount;

  // Derived results
  Matrix initialStiffness;
  Matrix patternStiffness;
  Matrix stiffnessSum;
  int frequencyCount = 0;
  Vector omega;
  Vector periods;
  // Why the last evaluation derived no Rayleigh damping; empty when it did or none ran.
  std::string rayleighFailure;
  // What the last evaluation found doubtful in its pattern stiffnesses (a stiffness that
  // changes with the pattern); empty when nothing or none ran.
  std::vector<std::string> evaluationWarnings;

  // Stiffness evaluation
  Matrix sePatterns;
  int patternCount = 0;
  Matrix seForces;

  // Safety limits (NAME.limits beside the project file). limitsUnreadable holds why that file
  // could not be read: Start is refused while it is not empty.
  SafetyLimits limits;
  std::string limitsUnreadable;
  // Units printed on screen and in the report (NAME.units beside the project file).
  ProjectUnits units;

  // Boundary coordinator: equivalent stiffness Keq
  Matrix equivalentStiffness;
  int equivalentStiffnessDefined = 0;

  // Work vectors of the current step
  Vector groundMotion;
  int groundMotionPoints = 0;
  Vector externalLoadVector;
  Vector groundMotionForce;

  // Status flags
  int massDefined = 0;
  int rayleighDefined = 0;
  int dampingDefined = 0;
  int stiffnessAvailable = 0;
  int exloadsTypesDefined = 0;
  int exloadsAssigned = 0;
  int groundMotionLoaded = 0;
  int groundMotionAssigned = 0;
  int intergrationDefined = 0;

  // The result and trace rows of the current run.
  RunRecorder recorder;

  std::string GetProjectName() const { return projectName; }
  void SetProjectName(const std::string& name) { projectName = name; }
  std::string GetProjectFolder() const { return projectFolder; }
  void SetProjectFolder(const std::string& folder) { projectFolder = folder; }

  void SetDofCount(int n);
  void InitSubRecords(int s);
  void SetLastConnection(int number, const std::string& address, int port,
                         const PresentedCertificate& certificate);
  std::pair<std::string, int> GetLastConnection() const {
    return {lastConnectionAddress, lastConnectionPort};
  }
  void StoreForces(int k, int count, const Vector& values);
  Vector GetSubValues(int k) const;
  IndexVector GetControlColumn(int k) const;
  void SetControlDofs(int k, const IndexVector& mask);
  void ClearAnswered();

  // Substructure k's share of the global displacements, in ascending DOF order.
  Vector TargetsFor(const Vector& d, int k) const;
  // The 1-based numbers of the DOFs substructure k controls, ascending.
  std::vector<int> ControlledDofs(int k) const;
  // n x s: column k-1 is substructure k's forces spread over its DOFs; values it did not send
  // count as 0.
  Matrix ForcesBySubstructure() const;
  Vector AssembleForces() const;

  Vector GetMass() const { return mass; }
  Matrix GetMassMatrix() const { return massMatrix; }
  Matrix GetDamping() const { return damping; }
  Matrix GetInitialStiffness() const { return initialStiffness; }
  Vector GetOmega() const { return omega; }
  Vector GetPeriods();
  Matrix GetSePatterns() const { return sePatterns; }
  Vector GetGroundMotion() const { return groundMotion; }
  IndexVector GetGroundMotionDOFs() const { return groundMotionDOFs; }
  std::string GetGroundMotionFile() const { return groundMotionFile; }

  void SetDamping(const Matrix& c);
  void SetExloadsTypes(const std::vector<ExternalLoad>& loads);
  void AddExloadsType(const ExternalLoad& load);
  void ReplaceExloadsType(const ExternalLoad& load, int p);
  void DeleteExloadsType(int p);
  void SetExloadsAssignment(const std::vector<std::string>& names);
  void SetGroundMotionFile(const std::string& path) { groundMotionFile = path; }
  void SetGroundMotion(const Vector& record);
  IntegrationSetting GetIntegration() const { return integration; }
  void SetIntegration(const IntegrationSetting& setting);

  // External load vector at time t (also left in externalLoadVector). The boundary coordinator
  // evaluates the assigned loads whether or not exloadsAssigned is set.
  Vector ExternalLoads(double t, bool ignoreAssignedFlag = false);
  // -M r a_g for record index k (also left in groundMotionForce).
  Vector GroundMotionForce(int k);

  // A new project: fromFile and every status flag 0, no limits.
  void ClearStatusFlags();

  // Whether the flags say any per-DOF data is defined: mass, a damping matrix, derived stiffness,
  // loads or their assignment, ground-motion DOFs, Keq. A count change clears all of it.
  bool HoldsPerDofData() const;
  // The operator's change of the DOF count: SetDofCount, and the flags of what it cleared are
  // cleared too, so the pages and the project file say what is left. The Rayleigh ratios, the
  // integration and the ground-motion record stay.
  void ChangeDofCount(int n);
};
