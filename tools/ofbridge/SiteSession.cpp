#include "SiteSession.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "protocol/LittleEndian.h"

namespace {

// Sent as the first double of a message, so the values are part of the wire protocol.
enum Action { kSetTrialResponse = 3, kCommitState = 5, kGetDaqResponse = 6, kDie = 99 };

// A site that refuses the declared sizes closes as soon as it has read them (an element
// server whose element has other DOFs); one that takes them stays silent.
constexpr int kRefusalWindowMs = 300;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

quelvra::TcpStream Connect(const BridgeOptions& options,
                           const std::function<void(const std::string&)>& retrying) {
  const auto attempt = [&](double seconds) {
    return quelvra::TcpStream::Connect(options.siteHost, options.sitePort, seconds);
  };
  try {
    try {
      return attempt(0);
    } catch (const quelvra::LinkError& error) {
      if (options.retrySeconds <= 0) throw;
      retrying(std::string(error.what()) + " (the site server); trying again for " +
               Number(options.retrySeconds) + " s");
      return attempt(options.retrySeconds);
    }
  } catch (const quelvra::LinkError& error) {
    throw SiteError(std::string(error.what()) + " (the site server)");
  }
}

}  // namespace

SiteSession::SiteSession(const BridgeOptions& options,
                         const std::function<void(const std::string&)>& retrying)
    : options_(options), stream_(Connect(options, retrying)) {
  std::string info;
  for (int size : options_.ctrlSizes) protocol::AppendInt32(info, size);
  for (int size : options_.daqSizes) protocol::AppendInt32(info, size);
  protocol::AppendInt32(info, options_.dataSize);
  if (!Send(info)) FailClosed("closed the connection before the sizes were declared");
  const long read = stream_.ReadSome(received_, kRefusalWindowMs);
  if (read < 0)
    FailClosed("closed the connection on reading the declared sizes: it refuses them " +
               DeclaredSizes());
  if (read > 0) ExpectSilence();
}

SiteSession::~SiteSession() {
  {
    const std::lock_guard<std::mutex> lock(sending_);
    // A site that is gone gets nothing more; DIE to a live one may fail without harm.
    if (!ended_ && stream_.IsOpen())
      stream_.SendAll(std::exchange(unsent_, {}) + Message(kDie, {}, std::nullopt));
    ended_ = true;
  }
  stream_.Close();
}

void SiteSession::Die() {
  const std::lock_guard<std::mutex> lock(sending_);
  if (!ended_ && stream_.IsOpen()) stream_.SendAll(Message(kDie, {}, std::nullopt));
  ended_ = true;
}

std::string SiteSession::Address() const {
  return options_.siteHost + ":" + std::to_string(options_.sitePort);
}

void SiteSession::SetTrial(std::span<const double> response, double time) {
  trial_.assign(response.begin(), response.end());
  unsent_ += Message(kSetTrialResponse, response, time);
}

void SiteSession::Commit(double time) { unsent_ += Message(kCommitState, {}, time); }

std::vector<double> SiteSession::MeasuredResponse() {
  ExpectSilence();
  const std::vector<double> response = Ask();
  ExpectSilence();
  CheckTracking(response);
  // Nothing on the wire ties a reply to its request: a reply the site sent unasked, before it
  // read this trial, would pass for the answer, and every later one would be an exchange late.
  // Asked once more, the site answers with the measurement it keeps for the trial; a reply
  // that was not for it shows as a difference here, before its forces go anywhere.
  if (Ask() != response)
    Fail(
        "answered the same request twice with different values: a reply came that nobody "
        "asked for");
  ExpectSilence();
  return response;
}

std::vector<double> SiteSession::Ask() {
  // The site takes the messages in order, so commit, trial and request go out in one write.
  if (!Send(std::exchange(unsent_, {}) + Message(kGetDaqResponse, {}, std::nullopt)))
    FailClosed(Closed());
  return ReadReply();
}

std::vector<double> SiteSession::ReadReply() {
  const size_t expected = 8 * static_cast<size_t>(options_.dataSize);
  const auto timeoutMs = static_cast<int>(std::ceil(options_.siteTimeoutSeconds * 1000.0));
  // The deadline is for the whole reply, however it is cut into segments.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (received_.size() < expected) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const long read =
        left.count() > 0 ? stream_.ReadSome(received_, static_cast<int>(left.count())) : 0;
    const std::string part =
        std::to_string(received_.size()) + " of " + std::to_string(expected) + " bytes";
    if (read == 0)
      Fail("did not answer within " + Number(options_.siteTimeoutSeconds) + " s (" + part +
           " of its measured response)");
    if (read < 0 && received_.empty() && replies_ == 0) FailClosed(Closed());
    if (read < 0) FailClosed("closed the connection after " + part + " of its measured response");
  }
  if (received_.size() > expected)
    Fail("answered with " + std::to_string(received_.size()) + " bytes where " +
         std::to_string(expected) + " were due: its protocol or message size is not the bridge's");
  std::vector<double> response(static_cast<size_t>(options_.dataSize));
  for (size_t i = 0; i < response.size(); ++i)
    response[i] = protocol::ReadFloat64(received_.data() + 8 * i);
  received_.clear();
  ++replies_;
  return response;
}

void SiteSession::ExpectSilence() {
  if (received_.empty() && !stream_.Readable()) return;
  if (received_.empty() && stream_.ReadSome(received_, 0) < 0) FailClosed(Closed());
  Fail("sent " + std::to_string(received_.size()) +
       " bytes nobody asked for: its protocol or message size is not the bridge's");
}

void SiteSession::CheckTracking(const std::vector<double>& response) {
  if (!options_.trackTolerance) return;
  const size_t measured = static_cast<size_t>(std::min(options_.daqSizes[0], options_.siteDofs));
  for (size_t i = 0; i < measured; ++i) {
    // Written so that a NaN fails too.
    if (!(std::fabs(response[i] - trial_[i]) <= *options_.trackTolerance))
      Fail("measured " + Number(response[i]) + " at site DOF " + std::to_string(i + 1) + " where " +
           Number(trial_[i]) + " was sent (more than --track-tol " +
           Number(*options_.trackTolerance) +
           " apart): the reply is for another target, or the actuator does not follow");
  }
}

std::string SiteSession::Closed() const {
  if (replies_ > 0) return "closed the connection";
  return "closed the connection before its first reply: it may refuse the declared sizes " +
         DeclaredSizes();
}

std::string SiteSession::DeclaredSizes() const {
  const auto list = [](const std::array<int, 5>& sizes) {
    std::string text;
    for (int size : sizes) text += (text.empty() ? "" : ",") + std::to_string(size);
    return text;
  };
  return "(--ctrl-sizes " + list(options_.ctrlSizes) + " --daq-sizes " + list(options_.daqSizes) +
         " --data-size " + std::to_string(options_.dataSize) + ")";
}

std::string SiteSession::Message(double code, std::span<const double> response,
                                 std::optional<double> time) const {
  std::vector<double> message(static_cast<size_t>(options_.dataSize), 0.0);
  message[0] = code;
  for (size_t i = 0; i < response.size(); ++i) message[1 + i] = response[i];
  if (time && options_.ctrlSizes[4] == 1)
    message[1 + static_cast<size_t>(options_.TrialSize())] = *time;
  std::string bytes;
  bytes.reserve(8 * message.size());
  for (double value : message) protocol::AppendFloat64(bytes, value);
  return bytes;
}

bool SiteSession::Send(const std::string& bytes) {
  const std::lock_guard<std::mutex> lock(sending_);
  return !ended_ && stream_.SendAll(bytes);
}

void SiteSession::Fail(const std::string& why) {
  // The site still reads: DIE ends its loop, which would otherwise spin once we close.
  Die();
  FailClosed(why);
}

void SiteSession::FailClosed(const std::string& why) {
  {
    const std::lock_guard<std::mutex> lock(sending_);
    ended_ = true;
  }
  stream_.Close();
  throw SiteError("the site at " + Address() + " " + why);
}
