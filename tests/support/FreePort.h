#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A port nothing listens on right now, for a server the test starts.
inline int FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::AnyIPv4, 0);
  return probe.serverPort();
}
