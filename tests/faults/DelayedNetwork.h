#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

// Network namespaces of the test's own: a coordinator host and controller hosts on one bridge,
// the coordinator's link delayed both ways by a VDE hub and wirefilter (the kernel here has no
// netem). Needs root, `ip netns`, /dev/net/tun, vde_switch and wirefilter; Unavailable() says
// what is missing. Everything is removed again with the object.
class DelayedNetwork {
 public:
  // The coordinator is 192.0.2.1, controller k is 192.0.2.(10 + k): a documentation range,
  // reachable only inside these namespaces.
  static constexpr const char* kCoordinatorAddress = "192.0.2.1";

  // Why no such network can be made here, or empty when it can.
  static std::string Unavailable();

  DelayedNetwork(int controllers, int delayMs);
  ~DelayedNetwork();
  DelayedNetwork(const DelayedNetwork&) = delete;
  DelayedNetwork& operator=(const DelayedNetwork&) = delete;

  // The commands that failed while the network was made; empty when it is up.
  const std::vector<std::string>& Errors() const { return errors_; }

  // A program run inside the coordinator's or controller k's namespace.
  QStringList Coordinator(const QString& program, const QStringList& arguments) const;
  QStringList Controller(int k, const QString& program, const QStringList& arguments) const;

 private:
  QString Namespace(const QString& host) const;
  bool Ip(const QStringList& arguments);
  void AddHost(const QString& host, const QString& address, const QString& bridge);
  void DelayCoordinatorLink(int delayMs);
  std::unique_ptr<QProcess> StartInNetwork(const QStringList& command);

  QString prefix_;
  QStringList namespaces_;
  QString socketFolder_;
  std::vector<std::unique_ptr<QProcess>> daemons_;
  std::vector<std::string> errors_;
};
