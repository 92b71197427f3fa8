// The controller of the benchmark's floor: a process of its own, like a subsim controller, that
// connects to the coordinator's port and answers every Targets of n values with a Forces of n
// values, nothing else, until the coordinator closes the connection.
// usage: floor_controller PORT N
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ReadExactly.h"
#include "protocol/WireMessage.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<double> numbers(static_cast<size_t>(std::atoi(argv[2])), 0.125);
  const std::string forces = protocol::EncodeForces(1, numbers);
  std::string targets(protocol::EncodeTargets(1, numbers).size(), '\0');

  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
  while (ReadExactly(socket, targets.data(), targets.size()))
    if (::write(socket, forces.data(), forces.size()) != static_cast<ssize_t>(forces.size()))
      return 1;
  ::close(socket);
  return 0;
}
