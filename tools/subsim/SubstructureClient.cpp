/*
 * Runs one client session in a single loop: Run connects, then waits for a message or for the due
 * time of an unsent answer, and hands each message to Handle, whose result is the exit status or
 * nothing to go on. Targets pass through AnswerTargets to the model; Schedule puts the encoded
 * forces in pending_ and SendDue writes them. pending_ holds one write at a time, and scheduling
 * another replaces it. link_ is empty until Run fills it, so the other methods that use it rely on
 * Run having connected.
 */
#include "SubstructureClient.h"

#include <cstdio>
#include <stdexcept>

#include "TlsOptions.h"
#include "project/NumberFormat.h"
#include "protocol/WireMessage.h"

namespace {

// Milliseconds between the halves of a split answer. The pause is spent in Receive, so messages
// are still handled during it.
constexpr int kSplitPauseMs = 20;

}  // namespace

using quelvra::CoordinatorMessage;
using quelvra::CoordinatorMessageType;

SubstructureClient::SubstructureClient(const SubsimOptions& options)
    : options_(options), model_(options) {}

int SubstructureClient::Run() {
  try {
    link_.emplace(options_.host, options_.port, options_.retrySeconds, options_.tls);
    if (options_.silenceSeconds > 0) link_->LimitSilence(options_.silenceSeconds);
  } catch (const quelvra::LinkError& error) {
    return Fail(error.what());
  }
  while (true) {
    int wait = -1;
    if (pending_) {
      // Rounded up: with 0.4 ms left the wait is 1 ms, where rounding down would give 0 and spin
      // the loop until the due time. A due time already past gives a negative count, raised to 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(pending_->due - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const std::optional<CoordinatorMessage> message = link_->Receive(wait);
    if (!message) {
      // An answer goes out once it is due, not merely because a wait ended.
      if (pending_ && Clock::now() >= pending_->due) SendDue();
      continue;
    }
    const std::optional<int> status = Handle(*message);
    if (options_.verbose) std::fflush(stdout);
    if (status) return *status;
  }
}

std::optional<int> SubstructureClient::Handle(const CoordinatorMessage& message) {
  switch (message.type) {
    case CoordinatorMessageType::HelloReply:
      if (options_.verbose) std::printf("registered as Sub-%d\n", link_->Number());
      if (options_.text) link_->SendText(*options_.text);
      break;
    case CoordinatorMessageType::Text:
      if (options_.verbose) std::printf("text: %s\n", message.text.c_str());
      break;
    case CoordinatorMessageType::Targets:
      return AnswerTargets(message);
    case CoordinatorMessageType::Reset:
      if (!options_.keep) return 0;
      model_.DiscardTrial();
      if (options_.verbose) std::printf("reset\n");
      break;
    case CoordinatorMessageType::Stop:
      if (options_.verbose) std::printf("stop\n");
      return 0;
    case CoordinatorMessageType::Closed:
      if (options_.verbose) std::printf("connection closed\n");
      // Number 0 means the connection closed before a number was given, which is a failure and not
      // the end of a run.
      if (link_->Number() == 0)
        return Fail(NotNumberedReason(options_.tls, options_.host, options_.port));
      if (options_.keep && link_->InRun()) return Reconnect();
      return 0;
  }
  return std::nullopt;
}

std::optional<int> SubstructureClient::AnswerTargets(const CoordinatorMessage& targets) {
  // Counted before the comparisons, so a limit of 3 acts on the third Targets and a limit of 0
  // never matches. That Targets is neither answered nor shown to the model.
  ++targetsReceived_;
  if (targetsReceived_ == options_.stopAfter) {
    link_->SendStopRequest();
    return std::nullopt;
  }
  if (targetsReceived_ == options_.closeAfter) {
    link_->Close();
    return 0;
  }
  std::vector<double> forces;
  try {
    forces = model_.Answer(targets.field, targets.values);
  } catch (const std::invalid_argument& error) {
    return Fail(error.what());
  }
  if (options_.verbose)
    std::printf("Sub-%d step %d: targets %s forces %s\n", link_->Number(), targets.field,
                NumberFormat::ValueString(targets.values).c_str(),
                NumberFormat::ValueString(forces).c_str());
  Schedule(protocol::EncodeForces(link_->Number(), forces), options_.delayMs, true);
  if (options_.delayMs == 0) SendDue();
  return std::nullopt;
}

std::optional<int> SubstructureClient::Reconnect() {
  // An answer not sent is lost with the connection; the coordinator sends its targets again.
  pending_.reset();
  try {
    link_->Reconnect();
  } catch (const quelvra::LinkError& error) {
    return Fail(error.what());
  }
  return std::nullopt;
}

void SubstructureClient::Schedule(std::string bytes, int delayMs, bool whole) {
  pending_ =
      PendingWrite{std::move(bytes), Clock::now() + std::chrono::milliseconds(delayMs), whole};
}

void SubstructureClient::SendDue() {
  // Taken out and cleared first, because Schedule below may fill pending_ again. The caller must
  // make sure that a write is pending.
  PendingWrite write = std::move(*pending_);
  pending_.reset();
  if (!options_.split || !write.whole) {
    link_->Send(write.bytes);
    return;
  }
  // Cut inside a value, so the coordinator has to join the segments.
  const size_t cut = write.bytes.size() / 2;
  link_->Send(std::string_view(write.bytes).substr(0, cut));
  // Marked as not whole, so the rest is not cut again: 21 bytes go out as 10 now and 11 after the
  // pause.
  Schedule(write.bytes.substr(cut), kSplitPauseMs, false);
}

int SubstructureClient::Fail(const std::string& error) {
  std::fprintf(stderr, "subsim: %s\n", error.c_str());
  std::fflush(stdout);
  return 1;
}
