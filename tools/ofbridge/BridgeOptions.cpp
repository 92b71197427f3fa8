/*
 * Turns the command line into a complete BridgeOptions, or stops at the first value the bridge
 * cannot work with. The values build on each other, so the order of the steps matters: the listed
 * DOFs give the default number of site DOFs, that number gives the default sizes, and the sizes
 * give the smallest message. The checks keep what Bridge and SiteSession rely on when they index
 * trial and reply vectors without testing bounds themselves. The help text for the operator is put
 * together here too.
 */
#include "BridgeOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <numeric>
#include <set>
#include <stdexcept>

#include "OptionValues.h"
#include "SilenceOption.h"
#include "TlsOptions.h"

// The defaults and limits in this text are written by hand, apart from the shared silence and TLS
// parts. A change to a default in BridgeOptions or to a rule in ParseBridgeOptions has to be made
// here as well.
const std::string kBridgeUsage = std::string(R"(Usage: ofbridge --site-port P [options]

Connects an OpenFresco experimental site to the coordinator: registers as a substructure
controller like subsim, and as the client of one SimApp site server (startSimAppSiteServer or
startSimAppElemServer) sends every Targets to the site as its trial response, asks for the
measured response and answers with the measured forces. The measured response is asked for
twice per exchange and must be the same both times, as OpenFresco's sites answer (they keep the
measurement of the last trial): nothing else on the wire ties a reply to its request. A new step
field commits the previous trial. Reset commits the last trial and ends the site session (DIE);
Stop ends it without a commit.

Coordinator:
  --host H          coordinator address (default 127.0.0.1)
  --port P          coordinator port (default 1630)
  --retry S         keep trying to connect, to the coordinator and to the site, for S seconds
                    (default 30)
  --keep            stay connected after Reset (an evaluation followed by a test); the next
                    Targets open a new site session, so restart the site server meanwhile. A
                    connection to the coordinator lost during a run is made again (retrying
                    as --retry) with the site session kept, asking for the number it had,
                    which the coordinator gives back (a held run, a resumed test)
  --verbose         one line per exchange on standard output
  --boundary        for Zivudideduz: targets are d, v, a per DOF, one force per DOF answers
)") + kSilenceUsage + R"(
)" + kTlsUsage + R"(
Site:
  --site-host H     site server address (default 127.0.0.1)
  --site-port P     site server port (required)
  --site-dofs N     DOFs of the site's trial displacement vector (default: the largest DOF of
                    --dofs, or 1)
  --dofs LIST       the site DOF each of our control DOFs drives, in ascending order of ours
                    (default 1,2,...,N); site DOFs not listed are held at 0
  --ctrl-sizes D,V,A,F,T  declared trial sizes (default N,0,0,0,0, with --boundary
                    N,N,N,0,0). D must be N; V and A are N or 0 with --boundary (the site is sent
                    the velocities and accelerations it declares), 0 without; F is 0; T 1 sends
                    the trial time (element servers want it)
  --dt S            the time step in seconds: the trial time is the step number times S, the
                    analysis time; without it the trial time is the step number itself
  --daq-sizes D,V,A,F,T   declared measured sizes (default N,0,0,N,0); F must be N, the forces
                    sit after the D + V + A displacements, velocities and accelerations
  --data-size N     doubles per message (default the largest of 256, 1 + the trial sizes and
                    the measured sizes)
  --site-timeout S  longest wait for a site's reply, in seconds (default 30); the site has no
                    deadlines of its own
  --track-tol T     when the site reports displacements (D above 0): the most a measured
                    displacement may differ from its target, in the model's length unit
                    (default 1e-6, for sites that hand back the trial displacement; a rig whose
                    site reports its transducers gives their accuracy)

  --help            this text

A site that does not answer in time, closes, answers with a malformed reply, sends bytes nobody
asked for, answers a repeated request with other values or measures a displacement beyond
--track-tol from its target ends the bridge: the coordinator gets a Text saying so and the
connection closes, so the run holds. No force is ever sent that the site did not measure for
those targets. The site gets DIE whenever it is still connected, also on SIGTERM and SIGINT.

Exit status: 0 when the coordinator ends the run or closes, 1 when the coordinator or the site
cannot be reached or fails, 2 for bad options, 128 + N after signal N.
)";

namespace {

// Counted in doubles: 1048576 of them make a message of 8 MiB. It also caps each list item and
// --site-dofs, so these fit an int.
constexpr int kMaxDataSize = 1 << 20;
// OpenFresco's simulated controls and element servers hand the trial displacement back through
// the setup's transformations, exact to rounding: anything further off is a reply for another
// target.
constexpr double kTrackTolerance = 1e-6;

// "1,2,5": whole numbers of at least `low`.
std::vector<int> Integers(const std::string& option, const std::string& text, long low) {
  std::vector<int> values;
  size_t start = 0;
  // One item per pass. At the last one find gives npos, and substr then takes the rest of the
  // text. An empty text, "1,,2" and "1,2," all produce an empty item, which is refused.
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise condemn
    // a good number.
    errno = 0;
    const long value = std::strtol(item.c_str(), &end, 10);
    // An empty item needs its own test: strtol reads it as 0 and leaves end on the terminator,
    // which looks like success. The test of *end catches trailing characters, as in "3x".
    if (item.empty() || *end != '\0' || errno != 0 || value < low || value > kMaxDataSize)
      BadOption(option, "'" + item + "' is not a whole number from " + std::to_string(low) +
                            " to " + std::to_string(kMaxDataSize));
    values.push_back(static_cast<int>(value));
    if (comma == std::string::npos) return values;
    start = comma + 1;
  }
}

std::array<int, 5> Sizes(const std::string& option, const std::string& text) {
  const std::vector<int> values = Integers(option, text, 0);
  // The copy below writes into a fixed array of five and has no bound of its own, so the count
  // must be exact.
  if (values.size() != 5)
    BadOption(option, "takes five sizes: displacement, velocity, acceleration, force, time");
  std::array<int, 5> sizes{};
  std::copy(values.begin(), values.end(), sizes.begin());
  return sizes;
}

}  // namespace

BridgeOptions ParseBridgeOptions(const std::vector<std::string>& arguments) {
  // The shared helpers add the silence and TLS options to this table. A new option of the bridge
  // needs its name here, under flags or valued, besides the code below that reads it.
  const OptionValues given(
      arguments, WithSilenceOption(WithTlsOptions(
                     {.flags = {"--keep", "--verbose", "--boundary", "--help"},
                      .valued = {"--host", "--port", "--retry", "--site-host", "--site-port",
                                 "--site-dofs", "--dofs", "--ctrl-sizes", "--daq-sizes",
                                 "--data-size", "--site-timeout", "--dt", "--track-tol"}})));
  BridgeOptions options;
  auto has = [&](const char* name) { return given.Has(name); };
  options.help = has("--help");
  // Returns before the required --site-port is looked for, so --help works alone. The other fields
  // then hold just their defaults.
  if (options.help) return options;
  options.keep = has("--keep");
  options.verbose = has("--verbose");
  options.boundary = has("--boundary");
  for (auto [option, host] :
       {std::pair{"--host", &options.host}, {"--site-host", &options.siteHost}}) {
    // An absent option keeps the address set in BridgeOptions, while one given with empty text is
    // refused instead of falling back to it.
    if (!has(option)) continue;
    *host = given.Text(option);
    if (host->empty()) BadOption(option, "needs an address");
  }
  if (has("--port")) options.port = given.Integer("--port", 1, 65535);
  options.tls = ReadTlsOptions(given);
  options.silenceSeconds = ReadSilenceOption(given);
  if (!has("--site-port")) BadOption("--site-port", "the site server's port is needed");
  options.sitePort = given.Integer("--site-port", 1, 65535);
  if (has("--retry")) {
    options.retrySeconds = given.Real("--retry");
    // 0 is allowed and means that the site is tried once, without a retry.
    if (options.retrySeconds < 0 || options.retrySeconds > 1e6)
      BadOption("--retry", "must lie between 0 and 1000000 seconds");
  }
  if (has("--site-timeout")) {
    options.siteTimeoutSeconds = given.Real("--site-timeout");
    // SiteSession turns this into whole milliseconds in an int: the lower bound is 1 ms, and the
    // upper one gives 1000000000 ms, which still fits 32 bits.
    if (options.siteTimeoutSeconds < 0.001 || options.siteTimeoutSeconds > 1e6)
      BadOption("--site-timeout", "must lie between 0.001 and 1000000 seconds");
  }

  // Left empty when not given, which makes TrialTime use the step number itself.
  if (has("--dt")) {
    options.dt = given.Real("--dt");
    if (*options.dt <= 0) BadOption("--dt", "must be above 0 seconds");
  }

  if (has("--dofs")) {
    options.dofs = Integers("--dofs", given.Text("--dofs"), 1);
    // Two control DOFs on one site DOF would overwrite each other in the trial vector. For "1,2,2"
    // the set holds 2 entries against 3 in the list. Descending lists pass: "3,1" sends our first
    // DOF to site DOF 3.
    if (std::set<int>(options.dofs.begin(), options.dofs.end()).size() != options.dofs.size())
      BadOption("--dofs", "a site DOF is given twice");
  }
  const int largest =
      options.dofs.empty() ? 1 : *std::max_element(options.dofs.begin(), options.dofs.end());
  options.siteDofs = has("--site-dofs") ? given.Integer("--site-dofs", 1, kMaxDataSize) : largest;
  // Measure writes to index DOF - 1 in a block of siteDofs values, so --site-dofs 2 with --dofs
  // 1,3 would reach past the displacements.
  if (largest > options.siteDofs)
    BadOption("--dofs", "site DOF " + std::to_string(largest) + " is beyond the site's " +
                            std::to_string(options.siteDofs));
  // Has to follow the choice of siteDofs, which sets the length: 3 site DOFs give 1,2,3. From here
  // on dofs is never empty.
  if (options.dofs.empty()) {
    options.dofs.resize(static_cast<size_t>(options.siteDofs));
    std::iota(options.dofs.begin(), options.dofs.end(), 1);
  }

  const int n = options.siteDofs;
  // The one size other than 0 that velocity and acceleration may have. Without --boundary the
  // targets carry displacements alone, so it is 0 and there is nothing to send for them.
  const int motion = options.boundary ? n : 0;
  options.ctrlSizes = has("--ctrl-sizes") ? Sizes("--ctrl-sizes", given.Text("--ctrl-sizes"))
                                          : std::array<int, 5>{n, motion, motion, 0, 0};
  options.daqSizes = has("--daq-sizes") ? Sizes("--daq-sizes", given.Text("--daq-sizes"))
                                        : std::array<int, 5>{n, 0, 0, n, 0};
  const auto& ctrl = options.ctrlSizes;
  const auto sendable = [&](int size) { return size == 0 || size == motion; };
  // Measure fills whole blocks of n values, so a partial block cannot be declared. The time size
  // is 0 or 1 because Message writes a single time value, right after the trial response.
  if (ctrl[0] != n || !sendable(ctrl[1]) || !sendable(ctrl[2]) || ctrl[3] != 0 || ctrl[4] > 1)
    BadOption("--ctrl-sizes",
              "the bridge sends the site's " + std::to_string(n) + " displacements" +
                  (options.boundary ? ", perhaps velocities and accelerations," : "") +
                  " and perhaps the time (" + std::to_string(n) + ",0,0,0,1)");
  // Measure picks each force at ForceOffset() + DOF - 1, which needs a full block of n forces. The
  // other measured sizes are free, since they only move that offset or follow the forces.
  if (options.daqSizes[3] != n)
    BadOption("--daq-sizes", "the force size must be the site's " + std::to_string(n) + " DOFs");
  // The extra 1 is the action code in front of each message to the site; replies carry none. With
  // 3 DOFs and default sizes a trial needs 4 doubles and a reply 6, so smallest is 6 and the
  // default message stays at 256. With 200 DOFs the reply needs 400, which becomes the default.
  const long trial = 1L + std::accumulate(ctrl.begin(), ctrl.end(), 0L);
  const long measured = std::accumulate(options.daqSizes.begin(), options.daqSizes.end(), 0L);
  const long smallest = std::max(trial, measured);
  if (has("--data-size")) {
    options.dataSize = given.Integer("--data-size", 1, kMaxDataSize);
    if (options.dataSize < smallest)
      BadOption("--data-size", "the sizes need at least " + std::to_string(smallest) + " doubles");
  } else {
    options.dataSize = static_cast<int>(std::max(256L, smallest));
  }
  // Sizes that are each within the cap can exceed it together: --site-dofs 600000 with default
  // sizes needs 1200000 doubles for a reply.
  if (options.dataSize > kMaxDataSize || smallest > kMaxDataSize)
    BadOption("--data-size", "more than " + std::to_string(kMaxDataSize) + " doubles");
  // Stays empty when no displacement is measured, and CheckTracking then does nothing. Giving
  // --track-tol in that case is refused, as it would have no effect. The default measured sizes
  // include displacements, so the check is on unless --daq-sizes says otherwise.
  if (options.daqSizes[0] > 0)
    options.trackTolerance = has("--track-tol") ? given.Real("--track-tol") : kTrackTolerance;
  else if (has("--track-tol"))
    BadOption("--track-tol", "the site reports no displacement (--daq-sizes D is 0)");
  // 0 is accepted and demands that the measured displacement equals the one sent exactly.
  if (options.trackTolerance && *options.trackTolerance < 0)
    BadOption("--track-tol", "must not be below 0");
  return options;
}
