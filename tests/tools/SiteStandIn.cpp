// A numerical OpenFresco site for tests: speaks the SimApp site server's side of its protocol
// with one of subsim's springs in place of a rig. One session per start: listen, take one
// client, read its 11 sizes, then messages of dataSize doubles; reply only to the requests for
// the measured response, with the forces at their offset after the displacements, velocities
// and accelerations. Faults for tests, at the N-th trial (exchange) of the session:
// --close-after N (close instead of its first reply), --mute-after N (no more replies from its
// first on), --short-after N (half of its first reply, then close), --twice-after N (its first
// reply twice in one write: a frame of the wrong size), --unasked-after N (each of its replies
// once more, unasked, in a write of its own), --late-unasked-after N (a copy of its last reply
// only when the next exchange has begun, and that exchange's reply a moment later, as from a
// rig that moves its actuator first: the copy comes first), --element-dofs N
// (close on reading the sizes unless N displacements are declared, as an element server does).
// --log FILE: one line per trial, its time and the forces measured for it as the coordinator's
// trace files write them. DIE prints the number of commits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SubsimOptions.h"
#include "SubstructureModel.h"
#include "TcpStream.h"
#include "project/NumberFormat.h"
#include "protocol/LittleEndian.h"

namespace {

enum Action {
  kOpen = 1,
  kSetup = 2,
  kSetTrialResponse = 3,
  kCommitState = 5,
  kGetDaqResponse = 6,
  kGetTime = 11,
  kDie = 99
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "site-standin: %s\n", why.c_str());
  return 1;
}

// Reads exactly `size` bytes; false when the client closed first.
bool ReadExactly(quelvra::TcpStream& stream, std::string& buffer, size_t size) {
  while (buffer.size() < size)
    if (stream.ReadSome(buffer, -1) < 0) return false;
  return true;
}

// The listening socket on 127.0.0.1:port (0: any free port); prints the port it took.
int Listen(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (::bind(fd, raw, length) != 0 || ::listen(fd, 1) != 0 || ::getsockname(fd, raw, &length) != 0)
    return -1;
  std::printf("Listening on port %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  // Own options first; the rest describe the spring as for subsim.
  std::map<std::string, int> own = {{"--port", 0},
                                    {"--close-after", 0},
                                    {"--mute-after", 0},
                                    {"--short-after", 0},
                                    {"--twice-after", 0},
                                    {"--unasked-after", 0},
                                    {"--late-unasked-after", 0},
                                    {"--element-dofs", 0}};
  std::ofstream log;
  log.precision(17);
  std::vector<std::string> modelArguments;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--log" && i + 1 < argc) {
      log.open(argv[++i]);
    } else if (own.count(argv[i]) && i + 1 < argc) {
      own[argv[i]] = std::atoi(argv[i + 1]);
      ++i;
    } else {
      modelArguments.push_back(argv[i]);
    }
  }
  SubsimOptions modelOptions;
  try {
    modelOptions = ParseSubsimOptions(modelArguments);
  } catch (const std::invalid_argument& error) {
    return Fail(error.what());
  }
  SubstructureModel model(modelOptions);

  const int listener = Listen(own["--port"]);
  if (listener < 0) return Fail("cannot listen on port " + std::to_string(own["--port"]));
  const int client = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (client < 0) return Fail("accept failed");
  quelvra::TcpStream stream(client);

  std::string buffer;
  if (!ReadExactly(stream, buffer, 44)) return Fail("the client closed before its sizes");
  int ctrl[5], daq[5];
  for (int i = 0; i < 5; ++i) ctrl[i] = protocol::ReadInt32(buffer.data() + 4 * i);
  for (int i = 0; i < 5; ++i) daq[i] = protocol::ReadInt32(buffer.data() + 20 + 4 * i);
  const size_t dataSize = static_cast<size_t>(protocol::ReadInt32(buffer.data() + 40));
  buffer.erase(0, 44);
  if (own["--element-dofs"] && ctrl[0] != own["--element-dofs"])
    return Fail("the element has " + std::to_string(own["--element-dofs"]) + " DOFs, not " +
                std::to_string(ctrl[0]));
  const size_t dofs = static_cast<size_t>(ctrl[0]);
  // Displacements, then velocities and accelerations when declared; the time after the forces.
  const size_t trialSize = static_cast<size_t>(ctrl[0] + ctrl[1] + ctrl[2]);
  const size_t trialTime = 1 + trialSize + static_cast<size_t>(ctrl[3]);
  // A boundary spring takes d, v, a per DOF.
  const bool motion = ctrl[1] == ctrl[0] && ctrl[2] == ctrl[0];
  const size_t forceOffset = static_cast<size_t>(daq[0] + daq[1] + daq[2]);
  const size_t timeOffset = forceOffset + static_cast<size_t>(daq[3]);

  // Slots the site does not fill keep what they held: replies are stale beyond the data.
  std::vector<double> reply(dataSize, 0.0);
  std::vector<double> trial(trialSize, 0.0);
  std::vector<double> forces(dofs, 0.0);
  double time = 0.0;
  int committedSteps = 0;
  bool uncommitted = false;
  int trials = 0;
  int trialReplies = 0;
  const auto faultAt = [&](const char* option) { return trials == own[option]; };
  // A copy of a reply held back until the next exchange begins.
  std::string late;
  bool slowReply = false;
  while (true) {
    if (!ReadExactly(stream, buffer, 8 * dataSize)) return Fail("the client closed without DIE");
    std::vector<double> message(dataSize);
    for (size_t i = 0; i < dataSize; ++i) message[i] = protocol::ReadFloat64(buffer.data() + 8 * i);
    buffer.erase(0, 8 * dataSize);
    const int action = static_cast<int>(message[0]);
    if (!late.empty() && (action == kSetTrialResponse || action == kCommitState)) {
      stream.SendAll(std::exchange(late, {}));
      slowReply = true;
    }
    if (action == kSetTrialResponse) {
      ++trials;
      trialReplies = 0;
      std::copy(message.begin() + 1, message.begin() + 1 + static_cast<long>(trialSize),
                trial.begin());
      if (ctrl[4] == 1) time = message[trialTime];
      std::vector<double> targets(trial.begin(), trial.begin() + static_cast<long>(dofs));
      if (motion) {
        targets.clear();
        for (size_t i = 0; i < dofs; ++i)
          for (size_t part = 0; part < 3; ++part) targets.push_back(trial[part * dofs + i]);
      }
      try {
        // Each commit starts a new step of the spring's history; trials between are corrections.
        forces = model.Answer(committedSteps, targets);
      } catch (const std::invalid_argument& error) {
        return Fail(error.what());
      }
      uncommitted = true;
      if (log.is_open())
        log << (ctrl[4] == 1 ? time : 0.0) << '\t' << NumberFormat::ValueString(forces)
            << std::endl;
    } else if (action == kCommitState) {
      ++committedSteps;
      uncommitted = false;
    } else if (action >= kGetDaqResponse && action <= kGetTime) {
      const bool first = ++trialReplies == 1;
      if (first && faultAt("--close-after")) return 0;
      if (own["--mute-after"] && trials >= own["--mute-after"]) continue;
      // A perfect actuator: the measured motion is the trial motion.
      const size_t trialOffset[3] = {0, dofs, dofs + static_cast<size_t>(ctrl[1])};
      size_t slot = 0;
      for (size_t part = 0; part < 3; ++part)
        for (size_t i = 0; i < static_cast<size_t>(daq[part]); ++i, ++slot)
          if (ctrl[part] > 0 && i < dofs) reply[slot] = trial[trialOffset[part] + i];
      for (size_t i = 0; i < static_cast<size_t>(daq[3]) && i < forces.size(); ++i)
        reply[forceOffset + i] = forces[i];
      if (daq[4] == 1) reply[timeOffset] = time;
      std::string bytes;
      for (double value : reply) protocol::AppendFloat64(bytes, value);
      if (first && faultAt("--short-after")) {
        stream.SendAll(bytes.substr(0, bytes.size() / 2));
        return 0;
      }
      if (first && faultAt("--twice-after")) bytes += bytes;
      if (std::exchange(slowReply, false))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stream.SendAll(bytes);
      if (faultAt("--unasked-after")) stream.SendAll(bytes);
      if (faultAt("--late-unasked-after")) late = bytes;
    } else if (action == kDie) {
      std::printf("DIE after %d commits%s\n", committedSteps,
                  uncommitted ? "; the last trial uncommitted" : "");
      return 0;
    } else if (action != kOpen && action != kSetup) {
      std::fprintf(stderr, "site-standin: action %d is not handled\n", action);
    }
  }
}
