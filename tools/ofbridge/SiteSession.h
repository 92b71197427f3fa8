#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "BridgeOptions.h"
#include "TcpStream.h"

// The site failed: unreachable, silent past its deadline, closed, a reply of the wrong size or
// one that is not for the trial sent.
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
  // Connects (retrying for the retry time, told through `retrying` once) and declares the
  // sizes; a site that closes at once refuses them. Throws SiteError.
  SiteSession(const BridgeOptions& options,
              const std::function<void(const std::string&)>& retrying);
  // Sends what is queued, then DIE, unless the site has closed.
  ~SiteSession();
  SiteSession(const SiteSession&) = delete;
  SiteSession& operator=(const SiteSession&) = delete;

  // The trial response in the order of the declared sizes (displacements, then the velocities
  // and accelerations when declared), and the time when it is declared. Sent with the next
  // request for the measured response, as is a commit.
  void SetTrial(std::span<const double> response, double time);
  // Commits the last trial; the time slot carries its time.
  void Commit(double time);
  // The measured response to the last trial, in the order of the declared sizes. Throws
  // SiteError.
  std::vector<double> MeasuredResponse();
  // DIE at once, from any thread; nothing is sent after it.
  void Die();

  std::string Address() const;

 private:
  // dataSize doubles: the code, the trial response, the time in its slot when declared, zeros.
  std::string Message(double code, std::span<const double> response,
                      std::optional<double> time) const;
  bool Send(const std::string& bytes);
  // Sends the queued messages and the request, and reads one reply.
  std::vector<double> Ask();
  std::vector<double> ReadReply();
  // Nothing may wait to be read unless asked for: the site replies only when asked.
  void ExpectSilence();
  // The measured displacements must be the trial's.
  void CheckTracking(const std::vector<double>& response);
  // Why the site closed: before any reply, most likely over the declared sizes.
  std::string Closed() const;
  std::string DeclaredSizes() const;
  [[noreturn]] void Fail(const std::string& why);
  // The site is gone: no DIE.
  [[noreturn]] void FailClosed(const std::string& why);

  BridgeOptions options_;
  quelvra::TcpStream stream_;
  std::string unsent_;
  // Bytes read beyond the reply being read.
  std::string received_;
  std::vector<double> trial_;
  int replies_ = 0;
  // Guards the writes, which the thread of the termination signals shares.
  std::mutex sending_;
  // DIE sent or the site closed: nothing more goes out.
  bool ended_ = false;
};
