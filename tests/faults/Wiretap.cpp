/*
 * Runs tcpdump as a child process and turns its capture file into TCP segments. The constructor
 * blocks until tcpdump says it is listening or the wait gives up, so callers check that before
 * sending traffic. Stopping ends the process first, then walks the file record by record, finding
 * the Ethernet, IPv4 and TCP headers by offset.
 */
#include "Wiretap.h"

#include <QDeadlineTimer>

#include "tests/support/TempFolder.h"

namespace {

constexpr int kWaitMs = 20000;
constexpr size_t kFileHeader = 24;
constexpr size_t kRecordHeader = 16;
constexpr size_t kEthernetHeader = 14;

// pcap's own fields are in the writer's byte order, this machine's; the packets' in network order.
std::uint32_t Host32(const std::string& bytes, size_t at) {
  std::uint32_t value = 0;
  bytes.copy(reinterpret_cast<char*>(&value), 4, at);
  return value;
}
std::uint32_t Network(const std::string& bytes, size_t at, int length) {
  std::uint32_t value = 0;
  for (int i = 0; i < length; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
std::string Dotted(const std::string& bytes, size_t at) {
  std::string address;
  for (int i = 0; i < 4; ++i)
    address += (i ? "." : "") + std::to_string(static_cast<unsigned char>(bytes[at + i]));
  return address;
}

}  // namespace

QStringList Wiretap::Arguments(const std::string& file) {
  // -Z root: the capture file stays writable where the test made it.
  return {"-i", "eth0", "-n", "--immediate-mode",           "-U",
          "-Z", "root", "-w", QString::fromStdString(file), "tcp"};
}

Wiretap::Wiretap(const QStringList& command, const std::string& file) : file_(file) {
  // tcpdump announces that it listens on stderr, so both channels are read as one.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(command.first(), command.mid(1));
  QDeadlineTimer deadline(kWaitMs);
  while (!deadline.hasExpired() && process_.waitForReadyRead(1000)) {
    said_ += process_.readAll().toStdString();
    if (said_.find("listening on") != std::string::npos) {
      listening_ = true;
      break;
    }
  }
}

Wiretap::~Wiretap() {
  process_.kill();
  process_.waitForFinished(kWaitMs);
}

std::vector<Wiretap::Segment> Wiretap::Stop() {
  // A termination request, unlike a kill, lets tcpdump close its file before it is read.
  process_.terminate();
  process_.waitForFinished(kWaitMs);
  const std::string bytes = ReadBytes(file_);
  const bool nanoseconds = bytes.size() >= kFileHeader && Host32(bytes, 0) == 0xa1b23c4d;
  std::vector<Segment> segments;
  for (size_t at = kFileHeader; at + kRecordHeader <= bytes.size();) {
    const size_t length = Host32(bytes, at + 8);
    const size_t frame = at + kRecordHeader;
    // A record cut short at the end of the file ends the walk.
    if (frame + length > bytes.size()) break;
    const double seconds = Host32(bytes, at) + Host32(bytes, at + 4) * (nanoseconds ? 1e-9 : 1e-6);
    // Moves on before the checks below, so a skipped packet cannot stall the loop.
    at = frame + length;
    const size_t ip = frame + kEthernetHeader;
    if (length < kEthernetHeader + 20 || Network(bytes, frame + 12, 2) != 0x0800) continue;
    const size_t ipLength = (bytes[ip] & 0x0f) * 4;
    const size_t tcp = ip + ipLength;
    if (tcp + 20 > frame + length) continue;
    // The high four bits count 32-bit words: 0x80 gives 8 * 4 = 32 bytes.
    const size_t tcpLength = (static_cast<unsigned char>(bytes[tcp + 12]) >> 4) * 4;
    const size_t total = Network(bytes, ip + 2, 2);
    // The IP length leaves out Ethernet padding: a bare 40-byte ACK in a 60-byte frame has no
    // payload and is skipped.
    if (total <= ipLength + tcpLength || ip + total > frame + length) continue;
    segments.push_back({seconds, Dotted(bytes, ip + 12), Dotted(bytes, ip + 16),
                        Network(bytes, tcp + 4, 4),
                        bytes.substr(tcp + tcpLength, total - ipLength - tcpLength)});
  }
  return segments;
}
