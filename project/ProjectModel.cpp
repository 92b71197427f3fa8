/*
 * Keeps the state of one project and the rules that tie its parts together. SetDofCount and
 * InitSubRecords give the per-DOF and per-substructure storage its size; the setters fill it and
 * raise int flags, 1 for given and 0 for not. A substructure's control mask links the two sides:
 * TargetsFor picks its entries out of a full vector, and ForcesBySubstructure puts its answers
 * back for AssembleForces to sum. Substructures and load definitions are numbered from 1, while
 * their storage starts at 0.
 */
#include "ProjectModel.h"

#include "numerics/FatalError.h"

namespace {
constexpr int kInitialLoadSlots = 10;
constexpr double kTwoPi = 6.2831853071796;
}  // namespace

// Sizes and zeroes the per-DOF storage and empties the loads, but leaves the "defined" flags
// alone; ChangeDofCount resets those as well. Anything read per DOF must therefore come after this
// call.
void ProjectModel::SetDofCount(int n) {
  // A negative count (a hand-edited file) means no DOFs, never a negative size.
  const int size = n > 0 ? n : 0;
  dofCount = size;
  for (Matrix* m : {&massMatrix, &damping, &initialStiffness, &patternStiffness, &stiffnessSum,
                    &seForces, &equivalentStiffness}) {
    m->Resize(size, size);
    m->Fill(0.0);
  }
  for (Vector* v : {&mass, &omega, &periods, &groundMotionForce}) {
    v->Resize(size);
    v->Fill(0.0);
  }
  // These are blank spare slots, not loads: only the first exloadsTypeCount entries count.
  exloadsTypes.assign(kInitialLoadSlots, ExternalLoad{});
  exloadsTypeCount = 0;
  exloadsAssignment.assign(static_cast<size_t>(size), std::string());
  externalLoadVector.Resize(size);
  // Per-DOF limits belong to the DOFs they were set for.
  limits.ClearDofLimits();
}

// The records always start afresh, but control masks that already fit the number of substructures
// and DOFs are kept, so an assignment survives a new start with the same sizes.
void ProjectModel::InitSubRecords(int s) {
  const int count = s > 0 ? s : 0;
  subCount = count;
  connectedCount = 0;
  subRecords = std::vector<SubRecord>(static_cast<size_t>(count));
  const int n = dofCount > 0 ? dofCount : 0;
  if (static_cast<int>(controlMask.size()) != count || (count > 0 && controlMask[0].Size() != n))
    controlMask.assign(static_cast<size_t>(count), IndexVector(n, 0));
  if (controlCount.Size() != count) controlCount = IndexVector(count, 0);
}

void ProjectModel::SetLastConnection(int number, const std::string& address, int peerPort,
                                     const PresentedCertificate& certificate) {
  lastConnectionNumber = number;
  lastConnectionAddress = address;
  lastConnectionPort = peerPort;
  lastConnectionCertificate = certificate;
}

// k counts from 1. at() throws std::out_of_range for a k outside the records, and for 0 too, since
// k - 1 then wraps to a huge index.
void ProjectModel::StoreForces(int k, int count, const Vector& values) {
  SubRecord& record = subRecords.at(static_cast<size_t>(k - 1));
  record.valueCount = count;
  record.values = values;
  record.answered = k;
}

Vector ProjectModel::GetSubValues(int k) const {
  return subRecords.at(static_cast<size_t>(k - 1)).values;
}

IndexVector ProjectModel::GetControlColumn(int k) const {
  return controlMask.at(static_cast<size_t>(k - 1));
}

void ProjectModel::SetControlDofs(int k, const IndexVector& mask) {
  controlMask.at(static_cast<size_t>(k - 1)) = mask;
  int selected = 0;
  // Only entries equal to 1 count as controlled, here and wherever the mask is read: 1, 0, 1 gives
  // 2.
  for (int i = 0; i < mask.Size(); ++i) selected += mask[i] == 1 ? 1 : 0;
  controlCount[k - 1] = selected;
}

void ProjectModel::ClearAnswered() {
  for (SubRecord& record : subRecords) record.answered = 0;
}

// Packs the controlled entries in DOF order: the mask 1, 0, 1 and d = 0.1, 0.2, 0.3 give 0.1, 0.3.
// The answers are unpacked in the same order.
Vector ProjectModel::TargetsFor(const Vector& d, int k) const {
  const IndexVector& column = controlMask.at(static_cast<size_t>(k - 1));
  std::vector<double> targets;
  for (int i = 0; i < dofCount && i < column.Size() && i < d.Size(); ++i)
    if (column[i] == 1) targets.push_back(d[i]);
  return Vector(std::move(targets));
}

// DOF numbers counted from 1, so the mask 1, 0, 1 gives 1 and 3. Here a k out of range gives an
// empty list and does not throw.
std::vector<int> ProjectModel::ControlledDofs(int k) const {
  std::vector<int> dofs;
  if (k < 1 || k > static_cast<int>(controlMask.size())) return dofs;
  const IndexVector& column = controlMask[static_cast<size_t>(k - 1)];
  for (int i = 0; i < dofCount && i < column.Size(); ++i)
    if (column[i] == 1) dofs.push_back(i + 1);
  return dofs;
}

// One row per DOF, one column per substructure. A record's values are packed, so next moves on
// only at controlled DOFs: 5, 7 under the mask 1, 0, 1 become 5, 0, 7.
Matrix ProjectModel::ForcesBySubstructure() const {
  const int n = dofCount > 0 ? dofCount : 0;
  const int s = static_cast<int>(subRecords.size());
  Matrix table(n, s, 0.0);
  for (int k = 0; k < s && k < static_cast<int>(controlMask.size()); ++k) {
    const Vector& values = subRecords[static_cast<size_t>(k)].values;
    const IndexVector& column = controlMask[static_cast<size_t>(k)];
    int next = 0;
    for (int i = 0; i < n && i < column.Size(); ++i) {
      if (column[i] != 1) continue;
      // A substructure that sent fewer values than it controls leaves the rest at 0.
      table[i][k] = next < values.Size() ? values[next] : 0.0;
      ++next;
    }
  }
  return table;
}

// Forces on a DOF that several substructures control add up: 5 from one and 2 from another give 7.
Vector ProjectModel::AssembleForces() const {
  const Matrix table = ForcesBySubstructure();
  Vector sum(table.Rows(), 0.0);
  for (int k = 0; k < table.Cols(); ++k) sum = sum + table.Column(k);
  return sum;
}

// T = 2 pi / omega for the first frequencyCount entries, so an omega of 12.5663706143592 gives
// 0.5.
Vector ProjectModel::GetPeriods() {
  periods.Resize(omega.Size() > frequencyCount ? omega.Size() : frequencyCount);
  for (int i = 0; i < frequencyCount && i < omega.Size(); ++i) periods[i] = kTwoPi / omega[i];
  return periods;
}

// A given matrix and Rayleigh ratios exclude each other, so setting one withdraws the other's
// flag.
void ProjectModel::SetDamping(const Matrix& c) {
  damping = c;
  dampingDefined = 1;
  rayleighDefined = 0;
}

void ProjectModel::SetExloadsTypes(const std::vector<ExternalLoad>& loads) {
  exloadsTypes = loads;
  exloadsTypeCount = static_cast<int>(loads.size());
  exloadsTypesDefined = 1;
}

void ProjectModel::AddExloadsType(const ExternalLoad& load) {
  // The list grows past its first ten slots.
  if (static_cast<int>(exloadsTypes.size()) <= exloadsTypeCount)
    exloadsTypes.resize(static_cast<size_t>(exloadsTypeCount) + 1);
  // The first spare slot takes the load, including one that an earlier delete left behind.
  exloadsTypes[static_cast<size_t>(exloadsTypeCount)] = load;
  ++exloadsTypeCount;
  exloadsTypesDefined = 1;
}

void ProjectModel::ReplaceExloadsType(const ExternalLoad& load, int p) {
  if (p > exloadsTypeCount)
    throw FatalError("Error: Delete ExloadsType, exceed the maximum number");
  if (p < 1) return;
  exloadsTypes[static_cast<size_t>(p - 1)] = load;
}

void ProjectModel::DeleteExloadsType(int p) {
  if (p > exloadsTypeCount)
    throw FatalError("Error: Delete StiffnessType, exceed the maximum number");
  if (p < 1) return;  // no row selected: nothing to delete
  // Closes the gap by moving later loads down: deleting 2 of 3 copies the third into the second
  // slot. The old third slot keeps its content but lies beyond the count.
  for (int q = p + 1; q <= exloadsTypeCount; ++q)
    exloadsTypes[static_cast<size_t>(q - 2)] = exloadsTypes[static_cast<size_t>(q - 1)];
  --exloadsTypeCount;
}

void ProjectModel::SetExloadsAssignment(const std::vector<std::string>& names) {
  exloadsAssignment = names;
  exloadsAssigned = 1;
}

void ProjectModel::SetGroundMotion(const Vector& record) {
  groundMotion = record;
  groundMotionPoints = record.Size();
  groundMotionLoaded = 1;
}

void ProjectModel::SetIntegration(const IntegrationSetting& setting) {
  integration = setting;
  intergrationDefined = 1;
}

// The value at time t for each DOF, found by its load's name. Without an assignment all are 0,
// unless ignoreAssignedFlag asks for the names to be used anyway.
Vector ProjectModel::ExternalLoads(double t, bool ignoreAssignedFlag) {
  const int n = dofCount > 0 ? dofCount : 0;
  externalLoadVector.Resize(n);
  if (exloadsAssigned != 1 && !ignoreAssignedFlag) {
    externalLoadVector.Fill(0.0);
    return externalLoadVector;
  }
  for (int i = 0; i < n; ++i) {
    const std::string& name =
        i < static_cast<int>(exloadsAssignment.size()) ? exloadsAssignment[i] : std::string();
    double value = 0.0;  // a DOF whose name matches no definition carries no load
    // The first definition of that name wins when there are duplicates, and the spare slots are
    // not searched.
    for (int q = 0; q < exloadsTypeCount; ++q) {
      if (exloadsTypes[static_cast<size_t>(q)].name == name) {
        value = exloadsTypes[static_cast<size_t>(q)].ValueAt(t);
        break;
      }
    }
    externalLoadVector[i] = value;
  }
  return externalLoadVector;
}

// Computes -M r ag, where r holds the DOF flags and k is the index into the record, from 0. A mass
// of 2 with flag 1 and an acceleration of 3 gives -6; DOFs without a flag entry count as 0.
Vector ProjectModel::GroundMotionForce(int k) {
  const int n = dofCount > 0 ? dofCount : 0;
  groundMotionForce.Resize(n);
  if (groundMotionLoaded != 1) {
    groundMotionForce.Fill(0.0);
    return groundMotionForce;
  }
  Vector r(n, 0.0);
  for (int i = 0; i < n && i < groundMotionDOFs.Size(); ++i) r[i] = groundMotionDOFs[i];
  Vector p = massMatrix * r;
  p = -1.0 * p;
  // Beyond the end of the record the ground acceleration is 0.
  const double ag = k >= 0 && k < groundMotion.Size() ? groundMotion[k] : 0.0;
  for (int i = 0; i < n; ++i) groundMotionForce[i] = p[i] * ag;
  return groundMotionForce;
}

// True when ChangeDofCount would discard something that was given. Rayleigh ratios and the
// ground-motion record do not depend on the number of DOFs, so they are not asked about.
bool ProjectModel::HoldsPerDofData() const {
  return massDefined == 1 || dampingDefined == 1 || stiffnessAvailable == 1 ||
         exloadsTypesDefined == 1 || exloadsAssigned == 1 || groundMotionAssigned == 1 ||
         equivalentStiffnessDefined == 1 || limits.HasDofLimits();
}

// Withdraws the flags together with the data, since zeroed storage under a flag of 1 would pass
// for given values. The ground-motion record stays, but the DOFs it acts on are cleared.
void ProjectModel::ChangeDofCount(int n) {
  SetDofCount(n);
  massDefined = dampingDefined = stiffnessAvailable = 0;
  exloadsTypesDefined = exloadsAssigned = 0;
  groundMotionAssigned = 0;
  groundMotionDOFs = IndexVector(dofCount, 0);
  equivalentStiffnessDefined = 0;
  frequencyCount = 0;
  evaluationWarnings.clear();
}

// Resets flags, limits, units and notes only. The DOF count, matrices, loads and records keep
// their content until they are set again.
void ProjectModel::ClearStatusFlags() {
  fromFile = 0;
  massDefined = rayleighDefined = dampingDefined = stiffnessAvailable = 0;
  exloadsTypesDefined = exloadsAssigned = groundMotionLoaded = groundMotionAssigned = 0;
  intergrationDefined = 0;
  equivalentStiffnessDefined = 0;
  limits = SafetyLimits();
  limitsUnreadable.clear();
  assignmentUnfit.clear();
  units = ProjectUnits();
  evaluationWarnings.clear();
}
