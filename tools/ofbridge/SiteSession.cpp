/*
 * Runs the client side of one TCP session with a site server. The constructor connects and
 * declares the sizes; after that, trials and commits only pile up in unsent_, and nothing reaches
 * the site until MeasuredResponse sends them together with its request and waits for the reply.
 * Once the stream exists, a failure goes through Fail, which marks the session, closes the stream
 * and throws SiteError. Terminate, which the destructor also calls, therefore sends nothing after
 * a failure.
 */
#include "SiteSession.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "PeerMessages.h"

namespace {

// Sent as the first double of a message, so the values are part of the wire protocol.
enum Action { kSetTrialResponse = 3, kCommitState = 5, kGetDaqResponse = 6, kDie = 99 };

// Runs in the initializer list, before there is a stream_ that Fail could close, so the link error
// is turned into a SiteError here.
quelvra::TcpStream Connect(const BridgeOptions& options) {
  try {
    return quelvra::TcpStream::Connect(options.siteHost, options.sitePort, options.retrySeconds);
  } catch (const quelvra::LinkError& error) {
    throw SiteError(std::string(error.what()) + " (the site server)");
  }
}

}  // namespace

SiteSession::SiteSession(const BridgeOptions& options)
    : options_(options), stream_(Connect(options)) {
  // The order is fixed: control sizes, measured sizes, then the message size, since the block
  // carries no labels.
  std::string info;
  for (int size : options_.ctrlSizes) quelvra::AppendInt32(info, size);
  for (int size : options_.daqSizes) quelvra::AppendInt32(info, size);
  quelvra::AppendInt32(info, options_.dataSize);
  if (!stream_.SendAll(info)) Fail("closed the connection before the sizes were declared");
}

SiteSession::~SiteSession() { Terminate(); }

std::string SiteSession::Address() const {
  return options_.siteHost + ":" + std::to_string(options_.sitePort);
}

void SiteSession::SetTrial(std::span<const double> response, double time) {
  unsent_ += Message(kSetTrialResponse, response, time);
}

void SiteSession::Commit(double time) { unsent_ += Message(kCommitState, {}, time); }

std::vector<double> SiteSession::MeasuredResponse() {
  // Must come before the request: bytes already waiting would be taken for the start of the new
  // reply.
  ExpectSilence();
  // The site takes the messages in order, so commit, trial and request go out in one write.
  const std::string messages =
      std::exchange(unsent_, {}) + Message(kGetDaqResponse, {}, std::nullopt);
  if (!stream_.SendAll(messages)) Fail("closed the connection");
  // Eight bytes per double: a dataSize of 256 makes a reply of 2048 bytes.
  const size_t expected = 8 * static_cast<size_t>(options_.dataSize);
  std::string reply;
  // Rounded up, so that a limit of 0.0004 s becomes 1 ms and not 0, which would time out before
  // the first read.
  const auto timeoutMs = static_cast<int>(std::ceil(options_.siteTimeoutSeconds * 1000.0));
  // The deadline is for the whole reply, however it is cut into segments.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (reply.size() < expected) {
    // The cast drops fractions: with less than 1 ms left the count is 0, and the reply counts as
    // late without another read.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const long read =
        left.count() > 0 ? stream_.ReadSome(reply, static_cast<int>(left.count())) : 0;
    if (read == 0) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", options_.siteTimeoutSeconds);
      Fail("did not answer within " + std::string(seconds) + " s (" + std::to_string(reply.size()) +
           " of " + std::to_string(expected) + " bytes of its measured response)");
    }
    if (read < 0)
      Fail("closed the connection after " + std::to_string(reply.size()) + " of " +
           std::to_string(expected) + " bytes of its measured response");
  }
  // A read may bring more than was missing, so a surplus shows only after the loop.
  if (reply.size() > expected)
    Fail("answered with " + std::to_string(reply.size()) + " bytes where " +
         std::to_string(expected) + " were due: its protocol or message size is not the bridge's");
  std::vector<double> response(static_cast<size_t>(options_.dataSize));
  for (size_t i = 0; i < response.size(); ++i)
    response[i] = quelvra::ReadFloat64(reply.data() + 8 * i);
  return response;
}

void SiteSession::Terminate() {
  // A site that is gone gets nothing more; DIE to a live one may fail without harm.
  if (!failed_ && stream_.IsOpen()) stream_.SendAll(Message(kDie, {}, std::nullopt));
  stream_.Close();
}

// With a TrialSize() of 3, the code is element 0, the response elements 1 to 3 and the time
// element 4; the rest stay zero. The time slot does not move when the response is empty, as in a
// commit. dataSize must leave room for all of these, as the elements are written by plain
// indexing.
std::string SiteSession::Message(double code, std::span<const double> response,
                                 std::optional<double> time) const {
  std::vector<double> message(static_cast<size_t>(options_.dataSize), 0.0);
  message[0] = code;
  for (size_t i = 0; i < response.size(); ++i) message[1 + i] = response[i];
  if (time && options_.ctrlSizes[4] == 1)
    message[1 + static_cast<size_t>(options_.TrialSize())] = *time;
  std::string bytes;
  bytes.reserve(8 * message.size());
  for (double value : message) quelvra::AppendFloat64(bytes, value);
  return bytes;
}

void SiteSession::ExpectSilence() {
  if (!stream_.Readable()) return;
  std::string unasked;
  // Readable is also true for a closed connection; the read, which does not wait, tells the two
  // cases apart.
  if (stream_.ReadSome(unasked, 0) < 0) Fail("closed the connection");
  Fail("sent " + std::to_string(unasked.size()) +
       " bytes nobody asked for: its protocol or message size is not the bridge's");
}

// The flag is set before the throw, so the destructor sends no DIE while the error unwinds.
void SiteSession::Fail(const std::string& why) {
  failed_ = true;
  stream_.Close();
  throw SiteError("the site at " + Address() + " " + why);
}
