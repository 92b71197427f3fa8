/*
 * Turns the command line into options and the bridge's result into the exit status; a malformed
 * command line ends with 2.
 */
#include <clocale>
#include <cstdio>
#include <stdexcept>

#include "Bridge.h"
#include "BridgeOptions.h"

int main(int argc, char** argv) {
  // Numbers are read and printed with a dot as the decimal point.
  std::setlocale(LC_NUMERIC, "C");
  BridgeOptions options;
  try {
    options = ParseBridgeOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "ofbridge: %s\nTry 'ofbridge --help'.\n", error.what());
    return 2;
  }
  if (options.help) {
    std::fputs(kBridgeUsage.c_str(), stdout);
    return 0;
  }
  return Bridge(options).Run();
}
