#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BridgeOptions.h"
#include "SiteSession.h"
#include "SubstructureLink.h"

// A substructure controller whose rig is an OpenFresco site: each Targets becomes the site's
// trial response, each Forces the forces of its measured response.
class Bridge {
 public:
  explicit Bridge(const BridgeOptions& options);
  // Until the coordinator ends the run or the site fails; returns the exit status.
  int Run();

 private:
  // The status to end with, or none to go on.
  std::optional<int> Handle(const quelvra::CoordinatorMessage& message);
  // The site's measured forces of our control DOFs for one Targets. Throws SiteError.
  std::vector<double> Measure(const quelvra::CoordinatorMessage& targets);
  // Tells the coordinator why no forces come and closes its connection, so the run holds.
  int Fail(const std::string& why);

  BridgeOptions options_;
  std::unique_ptr<SiteSession> site_;
  std::optional<quelvra::SubstructureLink> link_;
  // The step field of the site's uncommitted trial.
  std::optional<int> trialStep_;
};
