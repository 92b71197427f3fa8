/*
 * Puts a C interface over the C++ SubstructureLink: null handles and bad counts are turned away
 * first, and failures become return codes plus a text kept per thread. Incoming messages pass
 * through Receive, which may connect again, then quelvra_receive, which stores the message in the
 * link and points the caller's struct into it. The serve loop is built on those same public calls:
 * it receives, has the force function fill a buffer, sends the buffer back, and remembers whether
 * a Reset came last, because that decides if a closed connection is a normal end or a loss.
 */
#include "quelvra_substructure.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SubstructureLink.h"
#include "protocol/LinkSilence.h"

struct quelvra_link {
  explicit quelvra_link(quelvra::SubstructureLink connected) : link(std::move(connected)) {}
  quelvra::SubstructureLink link;
  // What the last quelvra_message points into.
  quelvra::CoordinatorMessage last;
  // quelvra_set_reconnect, and whether connecting again failed, which has said why.
  bool reconnect = false;
  bool reconnectFailed = false;
};

namespace {

// One text per thread, so a failure on one link's thread does not overwrite the reason another
// thread is about to read.
thread_local std::string lastError;

// Returns the code it was given, so a caller can record the reason and return in one expression.
int Fail(const std::string& why, int code = -1) {
  lastError = why;
  return code;
}

int Sent(bool sent) { return sent ? 0 : Fail("the coordinator closed the connection"); }

// The next message; a connection lost during a run is made again first when the link
// reconnects.
std::optional<quelvra::CoordinatorMessage> Receive(quelvra_link* link, int timeoutMs) {
  // After a successful Reconnect the loop receives again with the full timeout, not what was left
  // of it.
  while (true) {
    std::optional<quelvra::CoordinatorMessage> received = link->link.Receive(timeoutMs);
    // Timeouts and ordinary messages go straight back; so does Closed when reconnecting is off or
    // no run is under way.
    if (!received || received->type != quelvra::CoordinatorMessageType::Closed ||
        !link->reconnect || !link->link.InRun())
      return received;
    try {
      link->link.Reconnect();
    } catch (const std::exception& error) {
      // Only the recording matters here; the returned code is dropped, and the caller learns of
      // the failure from the Closed message.
      Fail(std::string("the connection was lost during the run; ") + error.what());
      link->reconnectFailed = true;
      link->link.Close();
      return received;
    }
  }
}

// Tells the coordinator why no forces come and closes, so it holds the run.
int GiveUp(quelvra_link* link, const std::string& why) {
  // The text has to go out before Close. Whether it was sent is not checked, as the link is given
  // up either way.
  link->link.SendText(why);
  link->link.Close();
  return Fail(why, QUELVRA_SERVE_REFUSED);
}

quelvra_link* Connect(const char* host, int port, double retrySeconds,
                      const std::optional<quelvra::TlsSettings>& tls) {
  try {
    // The connection is made inside the try because an exception must not cross into a C caller;
    // it becomes NULL and a recorded reason.
    return new quelvra_link(
        quelvra::SubstructureLink(host ? host : "127.0.0.1", port, retrySeconds, tls));
  } catch (const std::exception& error) {
    Fail(error.what());
    return nullptr;
  }
}

}  // namespace

extern "C" {

const char* quelvra_version(void) { return QUELVRA_SUBSTRUCTURE_VERSION_STRING; }

quelvra_link* quelvra_connect(const char* host, int port, double retry_seconds) {
  return Connect(host, port, retry_seconds, std::nullopt);
}

quelvra_link* quelvra_connect_tls(const char* host, int port, double retry_seconds,
                                  const char* certificate_file, const char* key_file,
                                  const char* server_fingerprint, const char* ca_file) {
  if (!certificate_file || !key_file) {
    Fail("TLS needs the controller's certificate and key files");
    return nullptr;
  }
  // A std::string cannot be built from a null pointer, so an omitted fingerprint or CA file
  // becomes an empty string.
  return Connect(
      host, port, retry_seconds,
      quelvra::TlsSettings{certificate_file, key_file, server_fingerprint ? server_fingerprint : "",
                           ca_file ? ca_file : ""});
}

void quelvra_close(quelvra_link* link) { delete link; }

int quelvra_number(const quelvra_link* link) { return link ? link->link.Number() : 0; }

int quelvra_set_reconnect(quelvra_link* link, int reconnect) {
  if (!link) return Fail("no link");
  link->reconnect = reconnect != 0;
  return 0;
}

int quelvra_set_silence(quelvra_link* link, int seconds) {
  if (!link) return Fail("no link");
  if (seconds < 0 || seconds > protocol::kLongestSilenceSeconds)
    return Fail("a silence limit of " + std::to_string(seconds) + " s: give 1 to " +
                std::to_string(protocol::kLongestSilenceSeconds) + " seconds, or 0 for none");
  try {
    link->link.LimitSilence(seconds);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  return 0;
}

int quelvra_receive(quelvra_link* link, quelvra_message* message, int timeout_ms) {
  if (!link || !message) {
    Fail("no link or no message to receive into");
    return QUELVRA_CLOSED;
  }
  *message = quelvra_message{QUELVRA_TIMEOUT, 0, 0, nullptr, ""};
  std::optional<quelvra::CoordinatorMessage> received = Receive(link, timeout_ms);
  if (!received) return QUELVRA_TIMEOUT;
  // The message moves into the link because the pointers set below must outlive this call. A
  // timeout returns earlier and leaves the previous message in place.
  link->last = std::move(*received);
  const quelvra::CoordinatorMessage& last = link->last;
  // Closed is mapped by name; the other types are cast, so their enumerator values must stay equal
  // to the QUELVRA_ constants.
  message->type = last.type == quelvra::CoordinatorMessageType::Closed
                      ? QUELVRA_CLOSED
                      : static_cast<int>(last.type);
  message->step = last.field;
  message->count = static_cast<int>(last.values.size());
  message->values = last.values.empty() ? nullptr : last.values.data();
  message->text = last.text.c_str();
  return message->type;
}

int quelvra_send_forces(quelvra_link* link, const double* forces, int count) {
  if (!link) return Fail("no link");
  // Checked before the cast to size_t below, which would turn -1 into a huge length.
  if (count < 0) return Fail("a negative force count");
  if (!forces && count > 0) return Fail("no forces for a count above 0");
  return Sent(link->link.SendForces({forces, static_cast<size_t>(count)}));
}

int quelvra_send_text(quelvra_link* link, const char* utf8) {
  if (!link) return Fail("no link");
  return Sent(link->link.SendText(utf8 ? utf8 : ""));
}

int quelvra_send_stop(quelvra_link* link) {
  if (!link) return Fail("no link");
  return Sent(link->link.SendStopRequest());
}

int quelvra_serve(quelvra_link* link, int values_per_dof, int keep, quelvra_force_function force,
                  void* user) {
  return quelvra_serve_with_reset(link, values_per_dof, keep, force, nullptr, user);
}

int quelvra_serve_with_reset(quelvra_link* link, int values_per_dof, int keep,
                             quelvra_force_function force, quelvra_reset_function reset,
                             void* user) {
  if (!link || !force) return Fail("no link or no force function", QUELVRA_SERVE_BAD_ARGUMENT);
  if (values_per_dof < 1)
    return Fail("values per DOF must be at least 1", QUELVRA_SERVE_BAD_ARGUMENT);
  // Kept outside the loop so that its storage is reused from one exchange to the next.
  std::vector<double> forces;
  quelvra_message message;
  // A coordinator ends a run with Reset or Stop; closing without one is a broken link.
  bool afterReset = false;
  while (true) {
    switch (quelvra_receive(link, &message, -1)) {
      case QUELVRA_TARGETS: {
        // New targets open another run, so a close from here on counts as a loss again.
        afterReset = false;
        // With 3 values per DOF, 6 targets give 2 forces, while 7 leave a remainder of 1 and are
        // refused.
        if (message.count % values_per_dof != 0)
          return GiveUp(link, "rig adapter: targets carry " + std::to_string(values_per_dof) +
                                  " values per DOF, got " + std::to_string(message.count));
        // Zeroed for each exchange, so the force function never sees forces left from the step
        // before.
        forces.assign(static_cast<size_t>(message.count / values_per_dof), 0.0);
        const int count = static_cast<int>(forces.size());
        if (const char* why =
                force(user, message.step, message.values, message.count, forces.data(), count))
          return GiveUp(
              link, "rig adapter: no forces for step " + std::to_string(message.step) + ": " + why);
        // With reconnect the answer is dropped: the next receive connects again and the
        // coordinator sends the targets again.
        if (quelvra_send_forces(link, forces.data(), count) != 0 && !link->reconnect)
          return Fail("the connection broke while answering step " + std::to_string(message.step),
                      QUELVRA_SERVE_LINK_LOST);
        break;
      }
      case QUELVRA_RESET:
        afterReset = true;
        // Runs before keep is looked at, so the last Reset is reported too.
        if (reset) reset(user);
        if (!keep) return QUELVRA_SERVE_ENDED;
        break;
      case QUELVRA_STOP:
        return QUELVRA_SERVE_ENDED;
      case QUELVRA_CLOSED:
        if (afterReset) return QUELVRA_SERVE_ENDED;
        // Receive has already recorded why connecting again failed; calling Fail here would
        // overwrite that reason.
        if (link->reconnectFailed) return QUELVRA_SERVE_LINK_LOST;
        return Fail("the coordinator closed the connection during the run",
                    QUELVRA_SERVE_LINK_LOST);
      // Hello, such as the reply after connecting again, and Text need no answer, so the loop just
      // waits on.
      default:
        break;
    }
  }
}

const char* quelvra_last_error(void) { return lastError.c_str(); }

}  // extern "C"
