#pragma once

#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

// tcpdump on a host's link, as anyone on the path could listen: every TCP segment it saw, with
// the time it saw it. The capture is kept in a pcap file and read back once stopped.
class Wiretap {
 public:
  struct Segment {
    double seconds = 0;
    std::string from;  // dotted IPv4 addresses
    std::string to;
    std::uint32_t sequence = 0;
    std::string payload;
  };

  // command: tcpdump's path behind `ip netns exec`, given the arguments to listen on eth0.
  Wiretap(const QStringList& command, const std::string& file);
  ~Wiretap();
  Wiretap(const Wiretap&) = delete;
  Wiretap& operator=(const Wiretap&) = delete;

  // tcpdump's arguments: TCP on eth0, written to `file` as it comes.
  static QStringList Arguments(const std::string& file);

  // Whether tcpdump listens; what it said when not.
  bool Listening() const { return listening_; }
  const std::string& Said() const { return said_; }
  // Ends the capture and reads it: the segments with a payload, in the order seen.
  std::vector<Segment> Stop();

 private:
  QProcess process_;
  std::string file_;
  bool listening_ = false;
  std::string said_;
};
