/*
 * Passes a coordinator's messages to a lab site and the site's forces back, until a message, a
 * failure or a signal ends the process. Run opens the site, then the link, then feeds each
 * received message to Handle, which yields an exit status to stop or nothing to go on. Targets go
 * through Measure, which keeps in trialStep_ the step not yet committed; CloseSite clears it with
 * the session. Signals come on another thread, so site_ is replaced or destroyed only under
 * siteMutex_.
 */
#include "Bridge.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "TerminationSignals.h"
#include "TlsOptions.h"
#include "project/NumberFormat.h"

using quelvra::CoordinatorMessage;
using quelvra::CoordinatorMessageType;

Bridge::Bridge(const BridgeOptions& options) : options_(options) {}

int Bridge::Run() {
  // Set up before anything connects, so a signal during the retries also reaches Terminate.
  const TerminationSignals signals([this](int number) { Terminate(number); });
  // The site first: a lab finds out it is not up before the coordinator numbers the bridge.
  try {
    OpenSite();
  } catch (const SiteError& error) {
    return Fail(error.what());
  }
  try {
    // If connecting throws, link_ stays empty and Fail only prints the reason and ends the site
    // session.
    link_.emplace(options_.host, options_.port, options_.retrySeconds, options_.tls);
    if (options_.silenceSeconds > 0) link_->LimitSilence(options_.silenceSeconds);
  } catch (const quelvra::LinkError& error) {
    return Fail(error.what());
  }
  while (true) {
    const std::optional<int> status = Handle(*link_->Receive());
    if (options_.verbose) std::fflush(stdout);
    if (status) return *status;
  }
}

std::optional<int> Bridge::Handle(const CoordinatorMessage& message) {
  switch (message.type) {
    case CoordinatorMessageType::HelloReply:
      if (options_.verbose) std::printf("registered as Sub-%d\n", link_->Number());
      break;
    case CoordinatorMessageType::Text:
      if (options_.verbose) std::printf("text: %s\n", message.text.c_str());
      break;
    case CoordinatorMessageType::Targets: {
      std::vector<double> forces;
      try {
        forces = Measure(message);
      } catch (const SiteError& error) {
        return Fail(error.what());
      }
      if (options_.verbose)
        std::printf("Sub-%d step %d: targets %s forces %s\n", link_->Number(), message.field,
                    NumberFormat::ValueString(message.values).c_str(),
                    NumberFormat::ValueString(forces).c_str());
      link_->SendForces(forces);
      break;
    }
    case CoordinatorMessageType::Reset:
      // The evaluation or the test is over: its last step is as final as the others.
      CloseSite(true);
      // With --keep, site_ stays empty until the next Targets, when Measure opens a new session.
      if (!options_.keep) return 0;
      if (options_.verbose) std::printf("reset: site session ended\n");
      break;
    case CoordinatorMessageType::Closed:
      // Without a number the bridge never registered, so the close counts as a failure and not as
      // the end of a run.
      if (link_->Number() == 0)
        return Fail(NotNumberedReason(options_.tls, options_.host, options_.port));
      if (options_.keep && link_->InRun()) return Reconnect();
      CloseSite(false);
      return 0;
    case CoordinatorMessageType::Stop:
      CloseSite(false);
      return 0;
  }
  return std::nullopt;
}

std::optional<int> Bridge::Reconnect() {
  try {
    link_->Reconnect();
  } catch (const quelvra::LinkError& error) {
    return Fail(error.what());
  }
  if (options_.verbose) std::printf("connection lost during the run: connected again\n");
  return std::nullopt;
}

std::vector<double> Bridge::Measure(const CoordinatorMessage& targets) {
  const size_t perDof = static_cast<size_t>(options_.ValuesPerDof());
  if (targets.values.size() != options_.dofs.size() * perDof)
    throw SiteError("targets of " + std::to_string(targets.values.size()) +
                    " values, --dofs maps " + std::to_string(options_.dofs.size()) + " DOFs" +
                    (perDof == 3 ? " of 3 values each" : ""));
  if (!site_) OpenSite();
  // A repeated step field is another trial of the same step: fields 4, 4, 5 commit once, with step
  // 4's time, before trial 5.
  if (trialStep_ && *trialStep_ != targets.field) site_->Commit(TrialTime(*trialStep_));
  // Displacements first, then the velocities and accelerations the site declared.
  std::vector<double> trial(static_cast<size_t>(options_.TrialSize()), 0.0);
  size_t offset = 0;
  for (size_t part = 0; part < perDof; ++part) {
    // An undeclared part takes no room, so offset stays. With 3 site DOFs, --dofs 1,3 and sizes
    // 3,0,3, the second DOF's acceleration, values[5], lands in trial[3 + 2].
    if (options_.ctrlSizes[part] == 0) continue;
    for (size_t i = 0; i < options_.dofs.size(); ++i)
      trial[offset + static_cast<size_t>(options_.dofs[i] - 1)] = targets.values[i * perDof + part];
    offset += static_cast<size_t>(options_.siteDofs);
  }
  site_->SetTrial(trial, TrialTime(targets.field));
  trialStep_ = targets.field;
  const std::vector<double> response = site_->MeasuredResponse();
  std::vector<double> forces;
  for (int dof : options_.dofs)
    forces.push_back(response[static_cast<size_t>(options_.ForceOffset() + dof - 1)]);
  return forces;
}

void Bridge::OpenSite() {
  // Built before the lock is taken, because connecting can last the whole retry time and Terminate
  // would have to wait.
  auto site = std::make_unique<SiteSession>(options_, [this](const std::string& retrying) {
    std::fprintf(stderr, "ofbridge: %s\n", retrying.c_str());
    if (link_) link_->SendText("ofbridge: " + retrying);
  });
  const std::lock_guard<std::mutex> lock(siteMutex_);
  site_ = std::move(site);
}

void Bridge::CloseSite(bool commit) {
  const std::lock_guard<std::mutex> lock(siteMutex_);
  // Commit only queues its message; destroying the session below sends it, followed by DIE.
  if (site_ && commit && trialStep_) site_->Commit(TrialTime(*trialStep_));
  site_.reset();
  trialStep_.reset();
}

double Bridge::TrialTime(int step) const {
  return options_.dt ? step * *options_.dt : static_cast<double>(step);
}

int Bridge::Fail(const std::string& why) {
  std::fprintf(stderr, "ofbridge: %s\n", why.c_str());
  if (link_) {
    link_->SendText("ofbridge: " + why);
    link_->Close();
  }
  CloseSite(false);
  std::fflush(stdout);
  return 1;
}

void Bridge::Terminate(int signalNumber) {
  // Held until _exit, so the main thread cannot destroy the session while Die uses it.
  const std::lock_guard<std::mutex> lock(siteMutex_);
  if (site_) site_->Die();
  const char* name = signalNumber == SIGINT ? "SIGINT" : "SIGTERM";
  std::fprintf(stderr, "ofbridge: ended by %s%s\n", name, site_ ? "; the site was sent DIE" : "");
  // The coordinator sees the connection close and holds the run.
  _exit(128 + signalNumber);
}
