/*
 * A poll loop on one thread accepts connections, dials the upstream port for each and copies bytes
 * both ways between the two sockets. While that thread runs, callers never touch a pair
 * themselves: they set an atomic flag that the loop reads as it goes round, and a byte in the wake
 * pipe ends a poll already waiting. The record of bytes from upstream is shared under a mutex.
 */
#include "CuttingRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

CuttingRelay::CuttingRelay(int upstreamPort) : upstreamPort_(upstreamPort) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  sockaddr_in address = Loopback(0);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 8);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because Serve uses the listener and the pipe without a lock.
  thread_ = std::thread([this] { Serve(); });
}

CuttingRelay::~CuttingRelay() {
  ending_ = true;
  (void)!write(wake_[1], "e", 1);
  // The loop still polls these descriptors, so they are closed only after the join.
  thread_.join();
  CloseAll();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void CuttingRelay::Cut() {
  cut_ = true;
  (void)!write(wake_[1], "c", 1);
}

// Needs no wake byte: the upstream bytes it waits for end the poll themselves.
void CuttingRelay::CutAfterNextTargets() { cutAfterTargets_ = true; }

void CuttingRelay::Hold() {
  held_ = true;
  (void)!write(wake_[1], "h", 1);
}

void CuttingRelay::Release() {
  held_ = false;
  (void)!write(wake_[1], "r", 1);
}

void CuttingRelay::Serve() {
  while (!ending_) {
    std::vector<pollfd> polled{{listener_, static_cast<short>(held_ ? 0 : POLLIN), 0},
                               {wake_[0], POLLIN, 0}};
    for (const Pair& pair : pairs_) {
      polled.push_back({pair.down, POLLIN, 0});
      polled.push_back({pair.up, POLLIN, 0});
    }
    if (poll(polled.data(), polled.size(), -1) < 0) continue;
    if (polled[1].revents != 0) {
      char byte = 0;
      (void)!read(wake_[0], &byte, 1);
    }
    if (cut_.exchange(false)) {
      CloseAll();
      continue;
    }
    bool passedDown = false;
    for (size_t i = 0; i < pairs_.size(); ++i) {
      const short down = polled[2 + 2 * i].revents;
      const short up = polled[3 + 2 * i].revents;
      passedDown = passedDown || up != 0;
      // A hang-up also sets revents; the read in Forward then yields nothing and the pair is
      // closed.
      const bool open = (down == 0 || Forward(pairs_[i].down, pairs_[i].up, nullptr)) &&
                        (up == 0 || Forward(pairs_[i].up, pairs_[i].down, &downstream_));
      if (!open) {
        close(pairs_[i].up);
        close(pairs_[i].down);
        // Only marked here, since erasing inside the loop would shift later pairs away from their
        // polled entries.
        pairs_[i] = {-1, -1};
      }
    }
    std::erase_if(pairs_, [](const Pair& pair) { return pair.down < 0; });
    // Before the controller can answer what was just passed on.
    if (passedDown && cutAfterTargets_.exchange(false)) CloseAll();
    // Accepting comes last: with two pairs polled has six entries, and a third pair added earlier
    // would look up polled[6].
    if (polled[0].revents != 0) Accept();
  }
}

void CuttingRelay::Accept() {
  const int down = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (down < 0) return;
  const int up = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(upstreamPort_);
  if (connect(up, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(up);
    close(down);
    return;
  }
  pairs_.push_back({down, up});
}

bool CuttingRelay::Forward(int from, int to, std::string* tap) {
  char buffer[65536];
  const ssize_t count = read(from, buffer, sizeof buffer);
  if (count <= 0) return false;
  if (tap) {
    const std::lock_guard<std::mutex> lock(downstreamMutex_);
    tap->append(buffer, static_cast<size_t>(count));
  }
  for (ssize_t done = 0; done < count;) {
    // A write may take only part: after 600 of 1000 bytes, the next pass sends the remaining 400.
    const ssize_t written = write(to, buffer + done, static_cast<size_t>(count - done));
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

std::string CuttingRelay::Downstream() const {
  const std::lock_guard<std::mutex> lock(downstreamMutex_);
  return downstream_;
}

void CuttingRelay::CloseAll() {
  // The coordinator's side first: it sees the loss before the controller connects again.
  for (const Pair& pair : pairs_) {
    close(pair.up);
    close(pair.down);
  }
  pairs_.clear();
}
