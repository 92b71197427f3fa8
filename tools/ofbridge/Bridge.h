#pragma once

#include <memory>
#include <mutex>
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
  // Until the coordinator ends the run, the site fails or a termination signal comes; returns
  // the exit status.
  int Run();

 private:
  // The status to end with, or none to go on.
  std::optional<int> Handle(const quelvra::CoordinatorMessage& message);
  // A connection to the coordinator lost during a run (--keep): made again, retrying as at the
  // start, with the site session kept, so the held run takes the bridge back under its number
  // and the targets sent again are a trial of the same step.
  std::optional<int> Reconnect();
  // The site's measured forces of our control DOFs for one Targets. Throws SiteError.
  std::vector<double> Measure(const quelvra::CoordinatorMessage& targets);
  // A new session; tells the lab while the site is not up yet.
  void OpenSite();
  // Ends the site session (DIE), committing the last trial first when asked.
  void CloseSite(bool commit);
  // The analysis time of a step field: the step times --dt, or the step itself.
  double TrialTime(int step) const;
  // Tells the coordinator why no forces come and closes its connection, so the run holds.
  int Fail(const std::string& why);
  // On the thread of the termination signals: DIE to the site, then the end of the process.
  [[noreturn]] void Terminate(int signalNumber);

  BridgeOptions options_;
  // Guards site_ against the thread of the termination signals.
  std::mutex siteMutex_;
  std::unique_ptr<SiteSession> site_;
  std::optional<quelvra::SubstructureLink> link_;
  // The step field of the site's uncommitted trial.
  std::optional<int> trialStep_;
};
