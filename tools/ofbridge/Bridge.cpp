/*
 * Relays a coordinator's Targets to a site and sends back the forces the site measured. Run opens
 * the site session, then the coordinator link, and feeds each received message to Handle until
 * that returns an exit status. Measure does the exchange with the site, and a SiteError it throws
 * ends the run through Fail. The session and the remembered step belong together: the step names a
 * trial that the current session has not yet committed.
 */
#include "Bridge.h"

#include <cstdio>

#include "comm/TraceFiles.h"

using quelvra::CoordinatorMessage;
using quelvra::CoordinatorMessageType;

Bridge::Bridge(const BridgeOptions& options) : options_(options) {}

int Bridge::Run() {
  // The site first: a lab finds out it is not up before the coordinator numbers the bridge.
  try {
    site_ = std::make_unique<SiteSession>(options_);
  } catch (const SiteError& error) {
    return Fail(error.what());
  }
  try {
    link_.emplace(options_.host, options_.port, options_.retrySeconds);
  } catch (const quelvra::LinkError& error) {
    return Fail(error.what());
  }
  while (true) {
    const std::optional<int> status = Handle(*link_->Receive());
    // Standard output is fully buffered when it goes to a file or pipe, so without the flush the
    // lines would lag behind the exchanges.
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
                    ValueString(message.values).c_str(), ValueString(forces).c_str());
      link_->SendForces(forces);
      break;
    }
    case CoordinatorMessageType::Reset:
      // The evaluation or the test is over: its last trial is not committed.
      site_.reset();
      // Cleared along with the session, or the next Targets under --keep would commit a step the
      // new session was never given.
      trialStep_.reset();
      if (!options_.keep) return 0;
      if (options_.verbose) std::printf("reset: site session ended\n");
      break;
    case CoordinatorMessageType::Stop:
    case CoordinatorMessageType::Closed:
      site_.reset();
      return 0;
  }
  return std::nullopt;
}

std::vector<double> Bridge::Measure(const CoordinatorMessage& targets) {
  const size_t perDof = static_cast<size_t>(options_.ValuesPerDof());
  if (targets.values.size() != options_.dofs.size() * perDof)
    throw SiteError("targets of " + std::to_string(targets.values.size()) +
                    " values, --dofs maps " + std::to_string(options_.dofs.size()) + " DOFs" +
                    (perDof == 3 ? " of 3 values each" : ""));
  // Empty here only after a Reset with --keep, as Run opens the first session.
  if (!site_) site_ = std::make_unique<SiteSession>(options_);
  // Targets repeating a step field replace the trial without a commit: fields 4, 4, 5 commit step
  // 4 once, when 5 arrives.
  if (trialStep_ && *trialStep_ != targets.field) site_->Commit(*trialStep_);
  // Displacements first, then the velocities and accelerations the site declared.
  std::vector<double> trial(static_cast<size_t>(options_.TrialSize()), 0.0);
  size_t offset = 0;
  for (size_t part = 0; part < perDof; ++part) {
    // An undeclared part takes no room, so the offset stays put. With 3 site DOFs, DOFs 1 and 3
    // mapped and sizes 3,0,3, accelerations land at indices 3 and 5.
    if (options_.ctrlSizes[part] == 0) continue;
    for (size_t i = 0; i < options_.dofs.size(); ++i)
      trial[offset + static_cast<size_t>(options_.dofs[i] - 1)] = targets.values[i * perDof + part];
    offset += static_cast<size_t>(options_.siteDofs);
  }
  site_->SetTrial(trial, targets.field);
  trialStep_ = targets.field;
  const std::vector<double> response = site_->MeasuredResponse();
  std::vector<double> forces;
  for (int dof : options_.dofs)
    forces.push_back(response[static_cast<size_t>(options_.ForceOffset() + dof - 1)]);
  return forces;
}

int Bridge::Fail(const std::string& why) {
  std::fprintf(stderr, "ofbridge: %s\n", why.c_str());
  // No link exists yet when the site or the connection failed in Run; the message then goes to
  // standard error only.
  if (link_) {
    link_->SendText("ofbridge: " + why);
    link_->Close();
  }
  site_.reset();
  std::fflush(stdout);
  return 1;
}
