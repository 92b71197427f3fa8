/*
 * Parses the options, answers bad ones and --help at once, and otherwise hands over to HeadlessRun
 * and the Qt event loop.
 */
#include <QCoreApplication>
#include <clocale>
#include <cstdio>

#include "HeadlessRun.h"
#include "RunOptions.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Has to follow QCoreApplication, which adopts the user's locale on Unix; with a decimal comma,
  // strtod would not read "0.5" whole.
  std::setlocale(LC_NUMERIC, "C");

  RunOptions options;
  try {
    options = ParseRunOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "pelvaro-run: %s\nTry 'pelvaro-run --help'.\n", error.what());
    return kRunUsage;
  }
  if (options.help) {
    std::fputs(kRunHelp, stdout);
    return kRunDone;
  }

  HeadlessRun run(std::move(options));
  if (const std::optional<int> status = run.Begin()) return *status;
  return app.exec();
}
