/*
 * Reads the command line of the substructure simulator into a SubsimOptions and holds its usage
 * text. OptionValues does the splitting, and a field is written only when its option was given, so
 * the initial values in SubsimOptions act as the defaults. The model is settled before the spring
 * options, since it decides whether --fy is required or refused and which forms --k may take. Bad
 * input is reported through BadOption with the option's name.
 */
#include "SubsimOptions.h"

#include <climits>
#include <stdexcept>

#include "OptionValues.h"
#include "SilenceOption.h"
#include "TlsOptions.h"

// Starting from a std::string makes each + a string concatenation. The raw literals keep their
// line breaks: the one between the silence and TLS texts is a single newline, and the next one
// begins with a newline before "Model:".
const std::string kSubsimUsage = std::string(R"(Usage: subsim [options]

A numerical substructure controller: connects to the coordinator like a test rig, announces
itself with Hello and answers every Targets with one Forces value per DOF it controls.

Connection:
  --host H          coordinator address (default 127.0.0.1)
  --port P          coordinator port (default 1630)
  --retry S         keep trying to connect for S seconds (default 30)
)") + kSilenceUsage + R"(
)" + kTlsUsage + R"(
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
                    Reset or Stop ends subsim with status 0, as does the coordinator closing.
                    A connection lost during a run is made again (retrying as --retry) with
                    the model's state kept, asking for the number it had, which the
                    coordinator gives back (a held run, a resumed test)
  --verbose         one line per exchange on standard output, and "stop" or
                    "connection closed" when the coordinator ends the link

Faults for tests:
  --delay-ms MS     wait MS milliseconds before each answer
  --split           send each answer in two segments, the second 20 ms after the first
  --stop-after N    send Stop instead of the N-th answer
  --close-after N   close the connection instead of the N-th answer
  --text T          send the text T after registering

  --help            this text

Exit status: 0 when the coordinator ends the run or closes, 1 when it cannot be reached, is not
the coordinator expected over TLS or its targets do not fit the model, 2 for bad options.
)";

namespace {

// Turns the parser's std::invalid_argument into an error that names the option, which
// CoefficientList does not know. There is no return after the catch, so this relies on BadOption
// not returning.
CoefficientList List(const std::string& option, const std::string& text) {
  try {
    return CoefficientList::Parse(text);
  } catch (const std::invalid_argument& error) {
    BadOption(option, error.what());
  }
}

}  // namespace

SubsimOptions ParseSubsimOptions(const std::vector<std::string>& arguments) {
  const OptionValues given(
      arguments,
      WithTlsOptions({.flags = {"--boundary", "--keep", "--split", "--verbose", "--help"},
                      .valued = {"--host", "--port", "--retry", "--silence", "--model", "--k",
                                 "--fy", "--alpha", "--c", "--m", "--delay-ms", "--stop-after",
                                 "--close-after", "--text"}}));
  SubsimOptions options;
  auto has = [&](const char* name) { return given.Has(name); };
  // --help does not end the reading early. Alone it passes every check below, because the linear
  // model requires nothing; next to a bad option, that option is still reported.
  options.help = has("--help");
  options.boundary = has("--boundary");
  options.keep = has("--keep");
  options.split = has("--split");
  options.verbose = has("--verbose");
  if (has("--host")) {
    options.host = given.Text("--host");
    if (options.host.empty()) BadOption("--host", "needs an address");
  }
  // Unlike the runner's --port, 0 is outside the bounds: this side connects to a port and cannot
  // ask for any free one.
  if (has("--port")) options.port = given.Integer("--port", 1, 65535);
  if (has("--retry")) {
    options.retrySeconds = given.Real("--retry");
    if (options.retrySeconds < 0 || options.retrySeconds > 1e6)
      BadOption("--retry", "must lie between 0 and 1000000 seconds");
  }
  options.tls = ReadTlsOptions(given);
  options.silenceSeconds = ReadSilenceOption(given);
  // Kept as text because epp and bilinear both become SpringModel::Bilinear, and the --alpha check
  // further down has to tell them apart.
  const std::string model = has("--model") ? given.Text("--model") : "linear";
  {
    if (model == "linear")
      options.model = SpringModel::Linear;
    else if (model == "epp" || model == "bilinear")
      options.model = SpringModel::Bilinear;
    else
      BadOption("--model", "'" + model + "' is not linear, epp or bilinear");
  }
  if (has("--k")) options.k = List("--k", given.Text("--k"));
  const bool yielding = options.model == SpringModel::Bilinear;
  // The two flags must agree, so one comparison catches both mistakes: epp without --fy, and
  // linear with it. The message is chosen by which of the two happened.
  if (has("--fy") != yielding)
    BadOption("--fy", yielding ? "needed by epp and bilinear" : "applies to epp and bilinear only");
  if (yielding) {
    options.fy = List("--fy", given.Text("--fy"));
    if (options.fy.GetForm() == CoefficientList::Form::Matrix)
      BadOption("--fy", "takes one value or one per DOF");
    // Each entry is checked, so "50,0" is refused for its second value. Whether the number of
    // entries suits the run is not checked here, as no DOF count is known yet.
    for (double fy : options.fy.Values())
      if (fy <= 0) BadOption("--fy", "yield forces must be positive");
    if (options.k.GetForm() == CoefficientList::Form::Matrix)
      BadOption("--k", "epp and bilinear take one stiffness or one per DOF, not a matrix");
  }
  if (has("--alpha")) {
    // For epp the option is refused even as "--alpha 0", and alpha keeps its initial value.
    if (model != "bilinear") BadOption("--alpha", "applies to --model bilinear only");
    options.alpha = given.Real("--alpha");
    if (options.alpha < 0 || options.alpha > 1) BadOption("--alpha", "must lie between 0 and 1");
  }
  // Checked before the lists are parsed, so a --c or --m without --boundary is reported as such
  // even when its text is malformed too.
  if (has("--c") && !options.boundary) BadOption("--c", "applies to --boundary only");
  if (has("--m") && !options.boundary) BadOption("--m", "applies to --boundary only");
  if (has("--c")) options.c = List("--c", given.Text("--c"));
  if (has("--m")) options.m = List("--m", given.Text("--m"));
  if (has("--delay-ms")) options.delayMs = given.Integer("--delay-ms", 0, INT_MAX);
  // Answers are counted from 1, so 1 acts in place of the very first answer and 0 would have no
  // meaning; --delay-ms above does accept 0.
  if (has("--stop-after")) options.stopAfter = given.Integer("--stop-after", 1, INT_MAX);
  if (has("--close-after")) options.closeAfter = given.Integer("--close-after", 1, INT_MAX);
  if (has("--text")) options.text = given.Text("--text");
  return options;
}
