#include "DelayedNetwork.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {

constexpr int kCommandMs = 20000;
// Every namespace and socket folder is named after the test process that made it.
const QRegularExpression kOwnName("^qvf(\\d+)n\\d+");

QString Find(const char* program) { return QStandardPaths::findExecutable(program); }

QString Run(const QStringList& command) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(command.first(), command.mid(1));
  process.waitForFinished(kCommandMs);
  return QString::fromUtf8(process.readAll());
}

bool Alive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// The namespaces, their processes and socket folders of earlier tests that ended without
// removing them (killed at their time-out).
void RemoveLeftovers() {
  for (const QString& name : QDir("/run/netns").entryList(QDir::Files)) {
    const QRegularExpressionMatch owner = kOwnName.match(name);
    if (!owner.hasMatch() || Alive(owner.captured(1).toLongLong())) continue;
    for (const QString& pid :
         Run({Find("ip"), "netns", "pids", name}).split('\n', Qt::SkipEmptyParts))
      ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL);
    Run({Find("ip"), "netns", "del", name});
  }
  QDir temp(QDir::tempPath());
  for (const QString& name : temp.entryList({"qvf*"}, QDir::Dirs)) {
    const QRegularExpressionMatch owner = kOwnName.match(name);
    if (owner.hasMatch() && !Alive(owner.captured(1).toLongLong()))
      QDir(temp.filePath(name)).removeRecursively();
  }
}

QString Mac(int number) { return QString("02:00:00:00:00:%1").arg(number, 2, 16, QChar('0')); }
QString Address(int number) { return QString("192.0.2.%1").arg(number); }
constexpr int kCoordinatorNumber = 1;
int ControllerNumber(int k) { return 10 + k; }

}  // namespace

std::string DelayedNetwork::Unavailable() {
  if (::geteuid() != 0) return "network namespaces need root";
  for (const char* program : {"ip", "vde_switch", "wirefilter", "ping", "tcpdump"})
    if (Find(program).isEmpty())
      return std::string(program) +
             " is not installed (Debian: iproute2, vde-switch, vde-wirefilter, iputils-ping, "
             "tcpdump)";
  if (!QFileInfo::exists("/dev/net/tun")) return "no /dev/net/tun for the tap devices";
  const QString probe = QString("qvf%1n0").arg(QCoreApplication::applicationPid());
  QProcess ip;
  ip.start(Find("ip"), {"netns", "add", probe});
  if (!ip.waitForFinished(kCommandMs) || ip.exitCode() != 0) return "ip netns add is refused here";
  ip.start(Find("ip"), {"netns", "del", probe});
  ip.waitForFinished(kCommandMs);
  return {};
}

DelayedNetwork::DelayedNetwork(int controllers, const Link& link)
    : controllers_(controllers), prefix_(QString("qvf%1").arg(QCoreApplication::applicationPid())) {
  RemoveLeftovers();
  static int networks = 0;
  prefix_ += QString("n%1").arg(++networks);
  QStringList hosts{"net", "coord"};
  for (int k = 1; k <= controllers; ++k) hosts << QString("sub%1").arg(k);
  for (const QString& host : hosts)
    if (Ip({"netns", "add", Namespace(host)})) namespaces_ << Namespace(host);
  QTemporaryDir folder(QDir::tempPath() + "/" + prefix_ + "-XXXXXX");
  folder.setAutoRemove(false);
  socketFolder_ = folder.path();

  const QString net = Namespace("net");
  Ip({"-n", net, "link", "add", "br0", "type", "bridge"});
  Ip({"-n", net, "link", "set", "br0", "up"});
  AddHost("coord", kCoordinatorNumber, "br0");
  for (int k = 1; k <= controllers; ++k) AddFaultyLink(k, link);
  KnowNeighbours(controllers);
  QThread::msleep(200);
  for (const auto& daemon : daemons_)
    if (daemon->state() != QProcess::Running)
      errors_.push_back(daemon->arguments().join(' ').toStdString() +
                        " ended: " + daemon->readAll().toStdString());
}

DelayedNetwork::~DelayedNetwork() {
  for (auto& daemon : daemons_) {
    daemon->kill();
    daemon->waitForFinished(kCommandMs);
  }
  // Deleting a namespace removes its links, taps and bridges with it.
  for (const QString& name : namespaces_) Ip({"netns", "del", name});
  QDir(socketFolder_).removeRecursively();
}

QString DelayedNetwork::Namespace(const QString& host) const { return prefix_ + "-" + host; }

bool DelayedNetwork::Ip(const QStringList& arguments) {
  QProcess ip;
  ip.setProcessChannelMode(QProcess::MergedChannels);
  ip.start(Find("ip"), arguments);
  // A program that cannot start, a timeout, a crash and a nonzero exit code all count as failure.
  // The exit status is tested before the code because the code means nothing after a crash.
  const bool done = ip.waitForFinished(kCommandMs) && ip.exitStatus() == QProcess::NormalExit &&
                    ip.exitCode() == 0;
  if (!done)
    errors_.push_back("ip " + arguments.join(' ').toStdString() + ": " +
                      ip.readAll().trimmed().toStdString());
  return done;
}

// A veth pair: eth0 in the host's namespace with its address, the peer on a bridge of the
// network namespace.
void DelayedNetwork::AddHost(const QString& host, int number, const QString& bridge) {
  const QString net = Namespace("net");
  const QString ns = Namespace(host);
  Ip({"-n", net, "link", "add", host, "type", "veth", "peer", "name", "eth0", "netns", ns});
  Ip({"-n", net, "link", "set", host, "master", bridge});
  Ip({"-n", net, "link", "set", host, "up"});
  Ip({"-n", ns, "link", "set", "eth0", "address", Mac(number)});
  Ip({"-n", ns, "addr", "add", Address(number) + "/24", "dev", "eth0"});
  Ip({"-n", ns, "link", "set", "eth0", "up"});
  Ip({"-n", ns, "link", "set", "lo", "up"});
}

// Controller k on a bridge brK of its own with tap aK; tap bK on the coordinator's br0. The two
// are joined only through a VDE hub on aK and a wirefilter from the hub to bK.
void DelayedNetwork::AddFaultyLink(int k, const Link& link) {
  const QString net = Namespace("net");
  const QString bridge = QString("br%1").arg(k);
  const QString near = QString("a%1").arg(k);
  const QString far = QString("b%1").arg(k);
  Ip({"-n", net, "link", "add", bridge, "type", "bridge"});
  Ip({"-n", net, "link", "set", bridge, "up"});
  AddHost(QString("sub%1").arg(k), ControllerNumber(k), bridge);
  for (const QString& tap : {near, far})
    Ip({"-n", net, "tuntap", "add", "dev", tap, "mode", "tap"});
  Ip({"-n", net, "link", "set", near, "master", bridge});
  Ip({"-n", net, "link", "set", far, "master", "br0"});
  for (const QString& tap : {near, far}) Ip({"-n", net, "link", "set", tap, "up"});

  const QString hub = socketFolder_ + QString("/hub%1").arg(k);
  Start({Find("vde_switch"), "--hub", "--tap", near, "--sock", hub});
  // The hub's control socket appears once it is ready for the wire.
  for (int i = 0; i < 200 && !QFileInfo::exists(hub + "/ctl"); ++i) QThread::msleep(10);
  if (!QFileInfo::exists(hub + "/ctl")) errors_.push_back("vde_switch did not come up");
  // Stdin stays open, as wirefilter ends when its console closes.
  Start({Find("wirefilter"), "-v", hub + ":tap://" + far, "-d",
         QString("%1+%2U").arg(link.delayMs).arg(link.jitterMs), "-l",
         QString::number(link.lossPercent)});
}

// Fixed neighbour entries, so that no lost ARP frame stalls a connection.
void DelayedNetwork::KnowNeighbours(int controllers) {
  for (int k = 1; k <= controllers; ++k) {
    const int number = ControllerNumber(k);
    Ip({"-n", Namespace("coord"), "neigh", "replace", Address(number), "lladdr", Mac(number), "dev",
        "eth0", "nud", "permanent"});
    Ip({"-n", Namespace(QString("sub%1").arg(k)), "neigh", "replace", Address(kCoordinatorNumber),
        "lladdr", Mac(kCoordinatorNumber), "dev", "eth0", "nud", "permanent"});
  }
}

// A daemon in the network namespace, which dies with the test even when the test is killed.
void DelayedNetwork::Start(const QStringList& command) {
  auto process = std::make_unique<QProcess>();
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process->start(Find("ip"), QStringList{"netns", "exec", Namespace("net")} + command);
  process->waitForStarted(kCommandMs);
  daemons_.push_back(std::move(process));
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

// The tap on the coordinator's side goes down: the wirefilter's frames to it and the bridge's
// frames from it are dropped, and both hosts' own interfaces stay as they were.
void DelayedNetwork::Cut(int k) {
  Ip({"-n", Namespace("net"), "link", "set", QString("b%1").arg(k), "down"});
}

void DelayedNetwork::Mend(int k) {
  Ip({"-n", Namespace("net"), "link", "set", QString("b%1").arg(k), "up"});
}

std::vector<DelayedNetwork::RoundTrip> DelayedNetwork::Ping(int count) const {
  std::vector<std::unique_ptr<QProcess>> pings;
  for (int k = 1; k <= controllers_; ++k) {
    const QStringList command = Controller(
        k, Find("ping"),
        {"-q", "-n", "-i", "0.01", "-W", "2", "-c", QString::number(count), kCoordinatorAddress});
    pings.push_back(std::make_unique<QProcess>());
    pings.back()->start(command.first(), command.mid(1));
  }
  std::vector<RoundTrip> trips;
  for (auto& ping : pings) {
    ping->waitForFinished(kCommandMs + 20 * count);
    const QString out = QString::fromUtf8(ping->readAllStandardOutput());
    RoundTrip& trip = trips.emplace_back();
    const QRegularExpressionMatch packets =
        QRegularExpression("(\\d+) packets transmitted, (\\d+) received").match(out);
    if (packets.hasMatch()) {
      trip.sent = packets.captured(1).toInt();
      trip.received = packets.captured(2).toInt();
    }
    const QRegularExpressionMatch times =
        QRegularExpression("= ([0-9.]+)/([0-9.]+)/([0-9.]+)/").match(out);
    if (times.hasMatch()) {
      trip.minMs = times.captured(1).toDouble();
      trip.meanMs = times.captured(2).toDouble();
      trip.maxMs = times.captured(3).toDouble();
    }
  }
  return trips;
}
