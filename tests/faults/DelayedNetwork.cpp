#include "DelayedNetwork.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kCommandMs = 20000;

QString Find(const char* program) { return QStandardPaths::findExecutable(program); }

}  // namespace

std::string DelayedNetwork::Unavailable() {
  if (::geteuid() != 0) return "network namespaces need root";
  for (const char* program : {"ip", "vde_switch", "wirefilter"})
    if (Find(program).isEmpty())
      return std::string(program) +
             " is not installed (Debian: iproute2, vde-switch, vde-wirefilter)";
  if (!QFileInfo::exists("/dev/net/tun")) return "no /dev/net/tun for the tap devices";
  const QString probe = QString("qvprobe%1").arg(QCoreApplication::applicationPid());
  QProcess ip;
  ip.start(Find("ip"), {"netns", "add", probe});
  if (!ip.waitForFinished(kCommandMs) || ip.exitCode() != 0) return "ip netns add is refused here";
  ip.start(Find("ip"), {"netns", "del", probe});
  ip.waitForFinished(kCommandMs);
  return {};
}

DelayedNetwork::DelayedNetwork(int controllers, int delayMs)
    : prefix_(QString("qvf%1").arg(QCoreApplication::applicationPid())) {
  static int networks = 0;
  prefix_ += QString("n%1").arg(++networks);
  for (const QString& host : QStringList{"net", "coord"}) {
    if (Ip({"netns", "add", Namespace(host)})) namespaces_ << Namespace(host);
  }
  for (int k = 1; k <= controllers; ++k)
    if (Ip({"netns", "add", Namespace(QString("sub%1").arg(k))}))
      namespaces_ << Namespace(QString("sub%1").arg(k));
  const QString net = Namespace("net");
  Ip({"-n", net, "link", "add", "br0", "type", "bridge"});
  Ip({"-n", net, "link", "set", "br0", "up"});
  if (delayMs > 0) {
    Ip({"-n", net, "link", "add", "brc", "type", "bridge"});
    Ip({"-n", net, "link", "set", "brc", "up"});
    AddHost("coord", kCoordinatorAddress, "brc");
    DelayCoordinatorLink(delayMs);
  } else {
    AddHost("coord", kCoordinatorAddress, "br0");
  }
  for (int k = 1; k <= controllers; ++k)
    AddHost(QString("sub%1").arg(k), QString("192.0.2.%1").arg(10 + k), "br0");
}

DelayedNetwork::~DelayedNetwork() {
  for (auto& daemon : daemons_) {
    daemon->kill();
    daemon->waitForFinished(kCommandMs);
  }
  // Deleting a namespace removes its links, taps and bridges with it.
  for (const QString& name : namespaces_) Ip({"netns", "del", name});
  if (!socketFolder_.isEmpty()) QDir(socketFolder_).removeRecursively();
}

QString DelayedNetwork::Namespace(const QString& host) const { return prefix_ + "-" + host; }

bool DelayedNetwork::Ip(const QStringList& arguments) {
  QProcess ip;
  ip.setProcessChannelMode(QProcess::MergedChannels);
  ip.start(Find("ip"), arguments);
  const bool done = ip.waitForFinished(kCommandMs) && ip.exitStatus() == QProcess::NormalExit &&
                    ip.exitCode() == 0;
  if (!done)
    errors_.push_back("ip " + arguments.join(' ').toStdString() + ": " +
                      ip.readAll().trimmed().toStdString());
  return done;
}

// A veth pair: eth0 in the host's namespace with the address, its peer on a bridge of the
// network namespace.
void DelayedNetwork::AddHost(const QString& host, const QString& address, const QString& bridge) {
  const QString net = Namespace("net");
  const QString ns = Namespace(host);
  Ip({"-n", net, "link", "add", host, "type", "veth", "peer", "name", "eth0", "netns", ns});
  Ip({"-n", net, "link", "set", host, "master", bridge});
  Ip({"-n", net, "link", "set", host, "up"});
  Ip({"-n", ns, "addr", "add", address + "/24", "dev", "eth0"});
  Ip({"-n", ns, "link", "set", "eth0", "up"});
  Ip({"-n", ns, "link", "set", "lo", "up"});
}

// brc (the coordinator's link and tap ca) and br0 (tap cb) are joined only through a VDE hub on
// ca and a wirefilter from the hub to cb, which holds every frame for delayMs either way.
void DelayedNetwork::DelayCoordinatorLink(int delayMs) {
  const QString net = Namespace("net");
  for (const char* tap : {"ca", "cb"}) Ip({"-n", net, "tuntap", "add", "dev", tap, "mode", "tap"});
  Ip({"-n", net, "link", "set", "ca", "master", "brc"});
  Ip({"-n", net, "link", "set", "cb", "master", "br0"});
  for (const char* tap : {"ca", "cb"}) Ip({"-n", net, "link", "set", tap, "up"});

  QTemporaryDir folder(QDir::tempPath() + "/" + prefix_ + "-XXXXXX");
  folder.setAutoRemove(false);
  socketFolder_ = folder.path();
  const QString hub = socketFolder_ + "/hub";
  daemons_.push_back(StartInNetwork({Find("vde_switch"), "--hub", "--tap", "ca", "--sock", hub}));
  // The hub's control socket appears once it is ready for the wire.
  for (int i = 0; i < 200 && !QFileInfo::exists(hub + "/ctl"); ++i) QThread::msleep(10);
  if (!QFileInfo::exists(hub + "/ctl")) errors_.push_back("vde_switch did not come up");
  // Stdin stays open, as wirefilter ends when its console closes.
  daemons_.push_back(StartInNetwork(
      {Find("wirefilter"), "-v", hub + ":tap://cb", "-d", QString::number(delayMs)}));
  QThread::msleep(200);
  for (const auto& daemon : daemons_)
    if (daemon->state() != QProcess::Running)
      errors_.push_back(daemon->program().toStdString() + " " +
                        daemon->arguments().join(' ').toStdString() +
                        " ended: " + daemon->readAll().toStdString());
}

std::unique_ptr<QProcess> DelayedNetwork::StartInNetwork(const QStringList& command) {
  auto process = std::make_unique<QProcess>();
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->start(Find("ip"), QStringList{"netns", "exec", Namespace("net")} + command);
  process->waitForStarted(kCommandMs);
  return process;
}

QStringList DelayedNetwork::Coordinator(const QString& program,
                                        const QStringList& arguments) const {
  return QStringList{Find("ip"), "netns", "exec", Namespace("coord"), program} + arguments;
}

QStringList DelayedNetwork::Controller(int k, const QString& program,
                                       const QStringList& arguments) const {
  return QStringList{Find("ip"), "netns", "exec", Namespace(QString("sub%1").arg(k)), program} +
         arguments;
}
