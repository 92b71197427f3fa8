#include "LinkSilence.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

namespace protocol {

bool NoticeSilence(int descriptor, int seconds) {
  if (seconds == 0) {
    const unsigned int systemTimeout = 0;
    const int off = 0;
    return ::setsockopt(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, &systemTimeout,
                        sizeof systemTimeout) == 0 &&
           ::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off) == 0;
  }
  const int on = 1;
  const unsigned int timeoutMs = static_cast<unsigned int>(seconds) * 1000u;
  // Probes begin after half the limit of quiet and go out every second until the limit. The
  // limit, not their count, ends the connection; the system takes no more than 127.
  const int idle = std::max(1, seconds / 2);
  const int interval = 1;
  const int count = std::clamp(seconds - idle, 1, 127);
  return ::setsockopt(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeoutMs, sizeof timeoutMs) ==
             0 &&
         ::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
         ::setsockopt(descriptor, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0;
}

}  // namespace protocol
