/*
 * Parses the command line and runs the client, whose result becomes the exit status; an invalid
 * command line ends with 2 and a help request with 0.
 */
#include <clocale>
#include <cstdio>
#include <stdexcept>

#include "SubsimOptions.h"
#include "SubstructureClient.h"

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  SubsimOptions options;
  try {
    options = ParseSubsimOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "subsim: %s\nTry 'subsim --help'.\n", error.what());
    return 2;
  }
  if (options.help) {
    std::fputs(kSubsimUsage.c_str(), stdout);
    return 0;
  }
  return SubstructureClient(options).Run();
}
