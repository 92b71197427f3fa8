#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "CoordinatorMessage.h"
#include "CoordinatorStream.h"
#include "TcpStream.h"

namespace quelvra {

// A substructure controller's connection to the coordinator, for its whole life: connect,
// announce with Hello, then receive Targets, Reset, Stop and Text and answer with Forces. The
// coordinator numbers a substructure by its connection; a new link is a new substructure,
// except while a run is held for a lost one, which it then takes back: Reconnect() is for that.
class SubstructureLink {
 public:
  // Connects and sends Hello; retries a refused connection until retrySeconds have passed.
  // With tls the link is TLS, and Hello goes only to the coordinator expected. Throws LinkError.
  SubstructureLink(const std::string& host, int port, double retrySeconds,
                   const std::optional<TlsSettings>& tls = std::nullopt);

  // A connection lost during a run made again to the same coordinator, retrying as at the
  // start, and announced with a Hello that asks for the number it had (a plain Hello before it
  // had one); the number stays until the reply gives it back. A coordinator that holds that
  // number for it (a held run, a resumed test) gives it that one whatever order the
  // controllers come back in; while another holds it, no reply comes until it is lost. A message
  // the lost connection cut short is dropped with it. Throws LinkError.
  void Reconnect();
  // From now on, and on every connection made again, a link silent for about `seconds` is lost
  // (Receive gives Closed) instead of waited for as TCP waits; 0 waits again. Throws LinkError
  // when the system refuses.
  void LimitSilence(int seconds);
  // Targets came since the start or the last Reset or Stop, and the controller has not closed:
  // a connection lost now was lost in the middle of a run. A reconnect keeps it.
  bool InRun() const { return inRun_; }

  // The next message, or none when timeoutMs (-1: no limit) passes first. The Hello reply sets
  // Number(). Once the coordinator has closed, every call returns a Closed message.
  std::optional<CoordinatorMessage> Receive(int timeoutMs = -1);
  // The number the coordinator assigned; 0 until its Hello reply has been received.
  int Number() const { return number_; }

  // Each sends one message with one write; false when the connection is gone, which then
  // counts as lost: the next Receive returns Closed.
  bool SendForces(std::span<const double> forces);
  bool SendText(std::string_view utf8);
  // Asks the coordinator to stop the run.
  bool SendStopRequest();
  // Bytes of messages encoded by the caller (protocol/WireMessage.h).
  bool Send(std::string_view bytes);
  // Closing is how a controller tells the coordinator it is gone: the run holds. The
  // controller leaves the run with it, so nothing connects again.
  void Close();

 private:
  // Throws LinkError.
  void SendHello();

  std::string host_;
  int port_;
  double retrySeconds_;
  std::optional<TlsSettings> tls_;
  int silenceSeconds_ = 0;  // 0: no limit
  TcpStream stream_;
  CoordinatorStream framing_;
  std::deque<CoordinatorMessage> queued_;
  int number_ = 0;
  bool inRun_ = false;
};

}  // namespace quelvra
