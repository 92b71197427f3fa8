#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

// Network namespaces of the test's own, as labs joined over a wide-area network: a coordinator
// host and controller hosts, each controller behind a link of its own to the coordinator's
// bridge. A link with faults is a VDE hub and a wirefilter between two taps (the kernel here has
// no netem), which delays, jitters and drops frames both ways. The addresses are a documentation
// range and the namespaces have no way out, so nothing leaves the machine. Needs root,
// `ip netns`, /dev/net/tun, vde_switch and wirefilter; Unavailable() says what is missing.
// Everything is removed again with the object; what a test killed by its time-out left behind is
// removed by the next one.
class DelayedNetwork {
 public:
  // What a controller's link does to every frame, each way.
  struct Link {
    int delayMs = 0;
    int jitterMs = 0;  // the delay varies uniformly by up to this much
    double lossPercent = 0;
  };
  // Pings over one link.
  struct RoundTrip {
    int sent = 0;
    int received = 0;
    double minMs = 0;
    double meanMs = 0;
    double maxMs = 0;
  };

  // The coordinator is 192.0.2.1, controller k is 192.0.2.(10 + k).
  static constexpr const char* kCoordinatorAddress = "192.0.2.1";
  static std::string ControllerAddress(int k) { return "192.0.2." + std::to_string(10 + k); }

  // Why no such network can be made here, or empty when it can.
  static std::string Unavailable();

  DelayedNetwork(int controllers, const Link& link);
  ~DelayedNetwork();
  DelayedNetwork(const DelayedNetwork&) = delete;
  DelayedNetwork& operator=(const DelayedNetwork&) = delete;

  // The commands that failed while the network was made; empty when it is up.
  const std::vector<std::string>& Errors() const { return errors_; }

  // A program run inside the coordinator's or controller k's namespace.
  QStringList Coordinator(const QString& program, const QStringList& arguments) const;
  QStringList Controller(int k, const QString& program, const QStringList& arguments) const;

  // Controller k's link drops every frame from now on, or again carries them. Neither end is
  // told: their interfaces stay up, as when a router on the way fails.
  void Cut(int k);
  void Mend(int k);

  // `count` pings, 10 ms apart, from every controller to the coordinator at once.
  std::vector<RoundTrip> Ping(int count) const;

 private:
  QString Namespace(const QString& host) const;
  bool Ip(const QStringList& arguments);
  void AddHost(const QString& host, int number, const QString& bridge);
  void AddFaultyLink(int k, const Link& link);
  void KnowNeighbours(int controllers);
  void Start(const QStringList& command);

  int controllers_;
  QString prefix_;
  QStringList namespaces_;
  QString socketFolder_;
  std::vector<std::unique_ptr<QProcess>> daemons_;
  std::vector<std::string> errors_;
};
