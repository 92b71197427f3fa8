#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "TlsSettings.h"

// Everything the command line sets. The site is an OpenFresco SimApp site or element server.
struct BridgeOptions {
  // The coordinator, as for subsim.
  std::string host = "127.0.0.1";
  int port = 1630;
  double retrySeconds = 30.0;
  std::optional<quelvra::TlsSettings> tls;  // none: plain TCP
  int silenceSeconds = 0;                   // 0: no limit
  bool keep = false;
  bool verbose = false;
  // The boundary coordinator's targets: displacement, velocity and acceleration per DOF.
  bool boundary = false;

  std::string siteHost = "127.0.0.1";
  int sitePort = 0;
  int siteDofs = 1;
  // The site DOF (1-based) of each of our control DOFs, in ascending order of ours.
  std::vector<int> dofs;
  // Declared sizes: displacement, velocity, acceleration, force, time.
  std::array<int, 5> ctrlSizes{};
  std::array<int, 5> daqSizes{};
  int dataSize = 0;
  double siteTimeoutSeconds = 30.0;
  // The time step: the trial time is the step field times it; without it, the step field.
  std::optional<double> dt;
  // How far a measured displacement may lie from the target sent; none when the site reports
  // no displacement.
  std::optional<double> trackTolerance;
  bool help = false;

  int ValuesPerDof() const { return boundary ? 3 : 1; }
  // Displacements, velocities and accelerations of a trial response.
  int TrialSize() const { return ctrlSizes[0] + ctrlSizes[1] + ctrlSizes[2]; }
  // Where the measured forces start in a reply.
  int ForceOffset() const { return daqSizes[0] + daqSizes[1] + daqSizes[2]; }
};

// Throws std::invalid_argument with a message for the operator when the arguments (without the
// program name) are not a valid command line; fills the defaults that follow from the site's
// DOFs.
BridgeOptions ParseBridgeOptions(const std::vector<std::string>& arguments);

extern const std::string kBridgeUsage;
