/*
 * Turns a project's limits file into a SafetyLimits object and back. Load calls Read, which takes
 * the key and value pairs from SidecarFile, checks them against the project's counts and stores
 * them; Save calls Write, which has Entries list the limits again in a fixed order. The table of
 * target keys drives parsing, listing, clearing and the test for any limit, so the four agree on
 * which quantities exist. Infinity stands for no limit in the per-DOF values, while the two step
 * settings are optionals.
 */
#include "SafetyLimits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

#include "Operator.h"
#include "ProjectModel.h"
#include "SidecarFile.h"

namespace {

// Larger than any finite limit, so Smallest needs no special case; Entries leaves it out, and
// PositiveNumber refuses infinity as input.
constexpr double kNone = std::numeric_limits<double>::infinity();

// "dof3.displacement" -> the target limit it names.
struct TargetKey {
  const char* quantity;
  // A pointer to member, so that one constant table works on whichever SafetyLimits object a loop
  // applies it to.
  SafetyLimits::PerDof SafetyLimits::*limits;
  bool boundaryOnly;
};
constexpr TargetKey kTargetKeys[] = {
    {"displacement", &SafetyLimits::displacement, false},
    {"velocity", &SafetyLimits::velocity, true},
    {"acceleration", &SafetyLimits::acceleration, true},
    {"increment", &SafetyLimits::increment, false},
};

// Fifteen digits give 0.1 as "0.1", where seventeen would give 0.10000000000000001. Seventeen are
// used only when reading the short text back gives a different double, so a limit survives saving
// and loading unchanged.
std::string Shortest(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  if (std::strtod(text, nullptr) != value) std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A whole decimal number after `prefix` at `at`, such as the 12 of "dof12."; 0 when there is none.
int NumberAfter(const std::string& key, const std::string& prefix, size_t& at) {
  // `at` moves only on success, so calls can be chained: in "sub2.dof3.force" it goes from 0 to 4
  // to 9, where ".force" is left. After a failure the caller can try another prefix at the same
  // place.
  if (key.compare(at, prefix.size(), prefix) != 0) return 0;
  size_t end = at + prefix.size();
  int number = 0;
  // The bound on `number` ends the loop on a long row of digits, so it cannot run on into int
  // overflow.
  while (end < key.size() && key[end] >= '0' && key[end] <= '9' && number <= kMaxDofCount * 10)
    number = number * 10 + (key[end++] - '0');
  // A leading zero is refused so that each DOF has one spelling: "dof01" and "dof1" would
  // otherwise both pass Read's check for a key set twice.
  if (end == at + prefix.size() || key[at + prefix.size()] == '0') return 0;
  at = end;
  return number;
}

// Written the way an operator writes a number: digits, a point, an exponent. The reader would
// also take a hexadecimal number (0x1p3), which nobody means as a limit.
bool DecimalText(const std::string& text, const char* allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

bool PositiveNumber(const std::string& text, double& value) {
  // The character set also keeps out "inf", "nan" and leading blanks, which strtod would accept.
  if (!DecimalText(text, "0123456789.eE+-")) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "1e" or "1.2.3" fails; a value too large for a double, such
  // as 1e999, sets errno.
  return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value) && value > 0.0;
}

bool PositiveInteger(const std::string& text, int& value) {
  if (!DecimalText(text, "0123456789+")) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The upper bound keeps the cast to int in range where long is wider.
  if (end != text.c_str() + text.size() || errno != 0 || parsed < 1 || parsed > 1000000000)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

std::string ForceKey(int sub, int dof) {
  return "sub" + std::to_string(sub) + ".dof" + std::to_string(dof) + ".force";
}

std::string Unknown(const std::string& key, const std::string& why) {
  return "unknown setting \"" + key + "\": " + why;
}

std::string DofsOfTheProject(int dofCount) {
  return "the project has " + std::to_string(dofCount) + " DOF(s)";
}

}  // namespace

double SafetyLimits::PerDof::At(int dof) const {
  return dof >= 1 && dof <= static_cast<int>(limits_.size()) ? limits_[static_cast<size_t>(dof - 1)]
                                                             : kNone;
}

void SafetyLimits::PerDof::Set(int dof, double limit) {
  if (dof < 1) return;
  if (dof > static_cast<int>(limits_.size())) {
    // Removing a limit that was never stored must not grow the vector, or Count would rise for
    // nothing.
    if (limit == kNone) return;
    limits_.resize(static_cast<size_t>(dof), kNone);
  }
  limits_[static_cast<size_t>(dof - 1)] = limit;
}

bool SafetyLimits::PerDof::Any() const {
  for (double limit : limits_)
    if (limit != kNone) return true;
  return false;
}

double SafetyLimits::PerDof::Smallest() const {
  double smallest = kNone;
  for (double limit : limits_) smallest = std::min(smallest, limit);
  return smallest;
}

double SafetyLimits::Force(int sub, int dof) const {
  return sub >= 1 && sub <= static_cast<int>(forces.size())
             ? forces[static_cast<size_t>(sub - 1)].At(dof)
             : kNone;
}

void SafetyLimits::SetForce(int sub, int dof, double limit) {
  if (sub < 1) return;
  if (sub > static_cast<int>(forces.size())) {
    if (limit == kNone) return;
    forces.resize(static_cast<size_t>(sub));
  }
  forces[static_cast<size_t>(sub - 1)].Set(dof, limit);
}

void SafetyLimits::ClearDofLimits() {
  for (const TargetKey& key : kTargetKeys) this->*key.limits = PerDof();
  forces.clear();
}

bool SafetyLimits::HasDofLimits() const {
  for (const TargetKey& key : kTargetKeys)
    if ((this->*key.limits).Any()) return true;
  for (const PerDof& sub : forces)
    if (sub.Any()) return true;
  return false;
}

std::string SafetyLimits::UncontrolledForceLimit(
    int subCount, const std::function<bool(int sub, int dof)>& controls) const {
  for (int sub = 1; sub <= static_cast<int>(forces.size()); ++sub)
    for (int dof = 1; dof <= forces[static_cast<size_t>(sub - 1)].Count(); ++dof) {
      if (Force(sub, dof) == kNone) continue;
      const std::string key = ForceKey(sub, dof);
      // Tested before `controls` is called, so that function is asked only about substructures the
      // project has.
      if (sub > subCount)
        return "The limit " + key + " is for Sub-" + std::to_string(sub) +
               ", but the project has " + std::to_string(subCount) +
               " substructure(s): it protects nothing.";
      if (!controls(sub, dof))
        return "The limit " + key + " is for Sub-" + std::to_string(sub) + " at DOF " +
               std::to_string(dof) + ", which it does not control: it protects nothing.";
    }
  return {};
}

bool SafetyLimits::Active() const { return exchangesPerStep || tolerance || HasDofLimits(); }

std::string SafetyLimits::Read(const std::string& path, const Variant& variant, int dofCount,
                               int subCount, SafetyLimits& limits) {
  limits = SafetyLimits();
  std::vector<SidecarFile::Entry> entries;
  if (std::string error = SidecarFile::Read(path, entries); !error.empty()) return error;
  const std::string file = std::filesystem::path(path).filename().string();
  std::map<std::string, int> seen;
  for (const SidecarFile::Entry& entry : entries) {
    const std::string& key = entry.key;
    const std::string where = file + " line " + std::to_string(entry.line) + ": ";
    auto refuse = [&](const std::string& why) {
      limits = SafetyLimits();
      return where + why;
    };
    // When the key is already there, emplace changes nothing and returns the earlier entry, which
    // supplies the first line's number.
    if (const auto [first, fresh] = seen.emplace(key, entry.line); !fresh)
      return refuse(key + " is set twice (first on line " + std::to_string(first->second) + ")");
    // An empty value is no limit, as an empty cell of the dialog is.
    const bool none = entry.value.empty();
    // Stays infinite when the text is empty, so the Set calls below then store no limit.
    double value = kNone;
    int count = 0;
    if (key == "step.exchanges") {
      if (!none && !PositiveInteger(entry.value, count))
        return refuse("step.exchanges must be a whole number of at least 1, not \"" + entry.value +
                      "\"");
      if (!none) limits.exchangesPerStep = count;
      continue;
    }
    if (!none && !PositiveNumber(entry.value, value))
      return refuse(key + " must be a positive number, not \"" + entry.value + "\"");
    if (key == "step.tolerance") {
      if (!none) limits.tolerance = value;
      continue;
    }
    size_t at = 0;
    if (const int sub = NumberAfter(key, "sub", at); sub >= 1) {
      const int dof = NumberAfter(key, ".dof", at);
      // Impossible numbers and a wrong ending are reported as an unknown key; a number that merely
      // exceeds this project's counts gets the count in its message below.
      if (sub > kMaxSubCount || dof < 1 || dof > kMaxDofCount || key.substr(at) != ".force")
        return refuse("unknown setting \"" + key + "\"");
      // A limit of a substructure the project does not have protects nothing.
      if (sub > subCount)
        return refuse(
            Unknown(key, "the project has " + std::to_string(subCount) + " substructure(s)"));
      if (dof > dofCount) return refuse(Unknown(key, DofsOfTheProject(dofCount)));
      limits.SetForce(sub, dof, value);
      continue;
    }
    // `at` is still 0 here, because the failed search for "sub" left it alone.
    const int dof = NumberAfter(key, "dof", at);
    const TargetKey* target = nullptr;
    for (const TargetKey& candidate : kTargetKeys)
      if (key.substr(at) == std::string(".") + candidate.quantity) target = &candidate;
    if (dof < 1 || dof > kMaxDofCount || target == nullptr)
      return refuse("unknown setting \"" + key + "\"");
    if (target->boundaryOnly && !variant.boundary)
      return refuse(key + ": " + variant.program + " sends displacement targets only");
    // A typo of the DOF leaves the DOF meant without its limit.
    if (dof > dofCount) return refuse(Unknown(key, DofsOfTheProject(dofCount)));
    (limits.*(target->limits)).Set(dof, value);
  }
  return {};
}

std::vector<SidecarFile::Entry> SafetyLimits::Entries() const {
  const SafetyLimits& limits = *this;
  std::vector<SidecarFile::Entry> entries;
  auto add = [&](const std::string& key, double value) {
    if (value != kNone) entries.push_back({key, Shortest(value)});
  };
  // The four lists can differ in length; the longest count is used, and At gives infinity past the
  // end of a shorter one, which `add` skips.
  int dofs = 0;
  for (const TargetKey& key : kTargetKeys) dofs = std::max(dofs, (limits.*key.limits).Count());
  for (int dof = 1; dof <= dofs; ++dof)
    for (const TargetKey& key : kTargetKeys)
      add("dof" + std::to_string(dof) + "." + key.quantity, (limits.*key.limits).At(dof));
  for (int sub = 1; sub <= static_cast<int>(limits.forces.size()); ++sub)
    for (int dof = 1; dof <= limits.forces[static_cast<size_t>(sub - 1)].Count(); ++dof)
      add(ForceKey(sub, dof), limits.Force(sub, dof));
  if (limits.exchangesPerStep)
    entries.push_back({"step.exchanges", std::to_string(*limits.exchangesPerStep)});
  if (limits.tolerance) add("step.tolerance", *limits.tolerance);
  return entries;
}

std::string SafetyLimits::Write(const std::string& path, const std::string& projectName,
                                const SafetyLimits& limits) {
  return SidecarFile::Write(path,
                            "Safety limits of " + projectName +
                                ".crd: a target or force beyond its limit holds the run.\n"
                                "Lengths and forces in the project's units; no value, no limit.",
                            limits.Entries());
}

void SafetyLimits::Load(ProjectModel& model, const Variant& variant, Operator& op) {
  // The result doubles as the state Save looks at: empty after a good read, otherwise the reason,
  // which keeps Save from writing over the file.
  model.limitsUnreadable = Read(SidecarFile::PathFor(model, "limits"), variant, model.dofCount,
                                model.subCount, model.limits);
  if (!model.limitsUnreadable.empty())
    op.ShowMessage(model.limitsUnreadable +
                       "\nThe limits are not in use: Start is refused until the file is mended "
                       "or the limits are saved again.",
                   Operator::Icon::Warning);
}

void SafetyLimits::Save(const ProjectModel& model, Operator& op) {
  // The operator's file stays as it is until the dialog replaces what it holds.
  if (!model.limitsUnreadable.empty()) return;
  const std::string error =
      Write(SidecarFile::PathFor(model, "limits"), model.projectName, model.limits);
  if (!error.empty())
    op.ShowMessage("The limits were not saved: " + error, Operator::Icon::Warning);
}
