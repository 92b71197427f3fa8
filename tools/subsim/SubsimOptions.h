#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CoefficientList.h"
#include "TlsSettings.h"

enum class SpringModel { Linear, Bilinear };

// Everything the command line sets.
struct SubsimOptions {
  std::string host = "127.0.0.1";
  int port = 1630;
  double retrySeconds = 30.0;
  std::optional<quelvra::TlsSettings> tls;  // none: plain TCP
  int silenceSeconds = 0;                   // 0: no limit
  SpringModel model = SpringModel::Linear;
  CoefficientList k{1.0};
  CoefficientList fy;
  double alpha = 0.0;
  bool boundary = false;
  CoefficientList c{0.0};
  CoefficientList m{0.0};
  bool keep = false;
  int delayMs = 0;
  bool split = false;
  int stopAfter = 0;   // 0: never
  int closeAfter = 0;  // 0: never
  std::optional<std::string> text;
  bool verbose = false;
  bool help = false;
};

// Throws std::invalid_argument with a message for the operator when the arguments (without the
// program name) are not a valid command line.
SubsimOptions ParseSubsimOptions(const std::vector<std::string>& arguments);

extern const std::string kSubsimUsage;
