#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "BridgeOptions.h"
#include "TcpStream.h"

// The site failed: unreachable, silent past its deadline, closed, or a reply of the wrong size.
class SiteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One session with an OpenFresco SimApp site server, as its client: the 11-integer info block
// (declared sizes and the message size), then messages of dataSize doubles whose first element
// is the action code. The site replies only to the request for its measured response, with
// dataSize doubles and no code. Both ends use the byte order of x86 machines (little-endian);
// nothing on the wire says so. The server takes one session per start.
class SiteSession {
 public:
  // Connects (retrying for the retry time) and declares the sizes. Throws SiteError.
  explicit SiteSession(const BridgeOptions& options);
  // Sends DIE unless the site has failed.
  ~SiteSession();
  SiteSession(const SiteSession&) = delete;
  SiteSession& operator=(const SiteSession&) = delete;

  // The trial response in the order of the declared sizes (displacements, then the velocities
  // and accelerations when declared), and the time when it is declared. Sent with the next
  // request for the measured response, as is a commit.
  void SetTrial(std::span<const double> response, double time);
  // Commits the last trial; the time slot carries its time.
  void Commit(double time);
  // The measured response, in the order of the declared sizes.
  std::vector<double> MeasuredResponse();
  // DIE, then close: the server leaves its loop.
  void Terminate();

  std::string Address() const;

 private:
  // dataSize doubles: the code, the trial response, the time in its slot when declared, zeros.
  std::string Message(double code, std::span<const double> response,
                      std::optional<double> time) const;
  // Nothing may wait to be read between requests: the site replies only when asked.
  void ExpectSilence();
  [[noreturn]] void Fail(const std::string& why);

  BridgeOptions options_;
  quelvra::TcpStream stream_;
  std::string unsent_;
  bool failed_ = false;
};
