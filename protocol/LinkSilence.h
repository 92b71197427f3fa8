#pragma once

namespace protocol {

// The longest silence limit, in seconds: an hour.
constexpr int kLongestSilenceSeconds = 3600;

// A link between two labs can go silent without either end closing it: TCP then resends for
// a quarter of an hour while the run waits. With a limit of `seconds`, data left unacknowledged
// that long, or an idle link whose keepalive probes go unanswered for about as long, ends the
// connection, so the coordinator holds the run and the controller can connect again. 0 takes
// the limit off again: TCP's own timeout, no probes. Returns false when the system refused an
// option.
bool NoticeSilence(int descriptor, int seconds);

}  // namespace protocol
