#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// What the command line of pelvaro-run asks for.
struct RunOptions {
  std::string projectFile;
  int port = -1;  // -1: the project's port; 0: any free port
  // The addresses that may register, in place of the project's NAME.server; none: as the
  // project says.
  std::vector<std::string> allow;
  double waitSeconds = 60.0;
  // Seconds a lost controller has to come back before the run ends; 0: a lost one ends it.
  double rejoinSeconds = 0.0;
  // Control DOFs (1-based) by substructure number.
  std::map<int, std::vector<int>> controlDofs;
  // Empty: no evaluation; "default": the "Default" patterns; otherwise a pattern file.
  std::string evaluate;
  // Patterns beyond a safety limit are applied scaled to the limits instead of refusing the run.
  bool scalePatterns = false;
  bool test = false;
  // The test goes on from the project folder's checkpoint instead of starting (the evaluation,
  // if the options name one, is not run again).
  bool resume = false;
  // Empty: no report; otherwise the HTML report written after the test.
  std::string report;
  // Empty: none; otherwise a results folder the report compares the run with.
  std::string compare;
  // Empty: the project's own NAME.limits, if there is one.
  std::string limitsFile;
  bool help = false;
};

// A command line that cannot be run; the text says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError. --help alone is enough; otherwise a project file and at least one of
// --evaluate and --test are needed.
RunOptions ParseRunOptions(const std::vector<std::string>& arguments);

extern const char* const kRunHelp;
