#include "SubsimOptions.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

const char* const kSubsimUsage = R"(Usage: subsim [options]

A numerical substructure controller: connects to the coordinator like a test rig, announces
itself with Hello and answers every Targets with one Forces value per DOF it controls.

Connection:
  --host H          coordinator address (default 127.0.0.1)
  --port P          coordinator port (default 1630)
  --retry S         keep trying to connect for S seconds (default 30)

Model:
  --model M         linear, epp or bilinear (default linear)
  --k LIST          stiffness: one value for every DOF (100), one per DOF (100,200) or a full
                    matrix by rows (100,-50;-50,100); default 1. epp and bilinear take one
                    value or one per DOF.
  --fy LIST         yield force, one value or one per DOF (epp and bilinear, required)
  --alpha R         post-yield stiffness ratio, 0 <= R <= 1 (bilinear; epp is alpha 0)
  --boundary        targets are d, v, a per DOF; F = K d + C v + M a, one force per DOF
  --c LIST, --m LIST  damping and mass for --boundary, in the form of --k (default 0)

  epp and bilinear are kinematic-hardening springs, one per DOF: elastic stiffness k, yield
  force fy, post-yield stiffness alpha k. The force lies between the bounds alpha k d +/-
  (1 - alpha) fy and moves with stiffness k between them.
  The spring state follows the Targets step field. Targets with the step field of the previous
  ones are corrections of the same step: each is tried from the last committed state. Targets
  with another step field commit the previous trial first. A stiffness evaluation (step field 1
  throughout) therefore probes from the virgin state. Reset with --keep discards the
  uncommitted trial and keeps the committed state. A change in the number of DOFs starts the
  springs afresh.

Run:
  --keep            stay connected after Reset (an evaluation followed by a test); without it
                    Reset or Stop ends subsim with status 0, as does the coordinator closing
  --verbose         one line per exchange on standard output

Faults for tests:
  --delay-ms MS     wait MS milliseconds before each answer
  --split           send each answer in two segments, the second 20 ms after the first
  --stop-after N    send Stop instead of the N-th answer
  --close-after N   close the connection instead of the N-th answer
  --text T          send the text T after registering

  --help            this text

Exit status: 0 when the coordinator ends the run or closes, 1 when it cannot be reached or its
targets do not fit the model, 2 for bad options.
)";

namespace {

[[noreturn]] void Bad(const std::string& option, const std::string& why) {
  throw std::invalid_argument(option + ": " + why);
}

double Real(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value)) Bad(option, "'" + text + "' is not a number");
  return value;
}

int Integer(const std::string& option, const std::string& text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0) Bad(option, "'" + text + "' is not an integer");
  if (value < low || value > high)
    Bad(option, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
  return static_cast<int>(value);
}

CoefficientList List(const std::string& option, const std::string& text) {
  try {
    return CoefficientList::Parse(text);
  } catch (const std::invalid_argument& error) {
    Bad(option, error.what());
  }
}

}  // namespace

SubsimOptions ParseSubsimOptions(const std::vector<std::string>& arguments) {
  static const char* const kFlags[] = {"--boundary", "--keep", "--split", "--verbose", "--help"};
  static const char* const kValued[] = {"--host",      "--port",     "--retry", "--model",
                                        "--k",         "--fy",       "--alpha", "--c",
                                        "--m",         "--delay-ms", "--stop-after",
                                        "--close-after", "--text"};
  std::map<std::string, std::string> given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name == "-h") name = "--help";
    bool flag = false;
    bool valued = false;
    for (const char* known : kFlags) flag = flag || name == known;
    for (const char* known : kValued) valued = valued || name == known;
    if (!flag && !valued) Bad(name, "unknown option");
    if (flag && value) Bad(name, "takes no value");
    if (valued && !value) {
      if (i + 1 == arguments.size()) Bad(name, "needs a value");
      value = arguments[++i];
    }
    if (given.count(name)) Bad(name, "given twice");
    given[name] = value.value_or("");
  }

  SubsimOptions options;
  auto has = [&](const char* name) { return given.count(name) > 0; };
  options.help = has("--help");
  options.boundary = has("--boundary");
  options.keep = has("--keep");
  options.split = has("--split");
  options.verbose = has("--verbose");
  if (has("--host")) {
    options.host = given["--host"];
    if (options.host.empty()) Bad("--host", "needs an address");
  }
  if (has("--port")) options.port = Integer("--port", given["--port"], 1, 65535);
  if (has("--retry")) {
    options.retrySeconds = Real("--retry", given["--retry"]);
    if (options.retrySeconds < 0 || options.retrySeconds > 1e6) Bad("--retry", "must lie between 0 and 1000000 seconds");
  }
  const std::string model = has("--model") ? given["--model"] : "linear";
  {
    if (model == "linear")
      options.model = SpringModel::Linear;
    else if (model == "epp" || model == "bilinear")
      options.model = SpringModel::Bilinear;
    else
      Bad("--model", "'" + model + "' is not linear, epp or bilinear");
  }
  if (has("--k")) options.k = List("--k", given["--k"]);
  const bool yielding = options.model == SpringModel::Bilinear;
  if (has("--fy") != yielding) Bad("--fy", yielding ? "needed by epp and bilinear" : "applies to epp and bilinear only");
  if (yielding) {
    options.fy = List("--fy", given["--fy"]);
    if (options.fy.GetForm() == CoefficientList::Form::Matrix) Bad("--fy", "takes one value or one per DOF");
    for (double fy : options.fy.Values())
      if (fy <= 0) Bad("--fy", "yield forces must be positive");
    if (options.k.GetForm() == CoefficientList::Form::Matrix)
      Bad("--k", "epp and bilinear take one stiffness or one per DOF, not a matrix");
  }
  if (has("--alpha")) {
    if (model != "bilinear") Bad("--alpha", "applies to --model bilinear only");
    options.alpha = Real("--alpha", given["--alpha"]);
    if (options.alpha < 0 || options.alpha > 1) Bad("--alpha", "must lie between 0 and 1");
  }
  if (has("--c") && !options.boundary) Bad("--c", "applies to --boundary only");
  if (has("--m") && !options.boundary) Bad("--m", "applies to --boundary only");
  if (has("--c")) options.c = List("--c", given["--c"]);
  if (has("--m")) options.m = List("--m", given["--m"]);
  if (has("--delay-ms")) options.delayMs = Integer("--delay-ms", given["--delay-ms"], 0, INT_MAX);
  if (has("--stop-after")) options.stopAfter = Integer("--stop-after", given["--stop-after"], 1, INT_MAX);
  if (has("--close-after")) options.closeAfter = Integer("--close-after", given["--close-after"], 1, INT_MAX);
  if (has("--text")) options.text = given["--text"];
  return options;
}
