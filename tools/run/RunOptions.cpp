/*
 * Turns the runner's arguments into a RunOptions or throws UsageError. OptionValues first splits
 * the command line into named values and operands; ParseRunOptions then walks the named ones in
 * the order given, converting and checking each by itself. Rules that span several options wait
 * until that loop is over, so the order in which options were typed does not matter to them. File
 * names, folders and DOF numbers are stored as given, without a look at the disk or the model.
 */
#include "RunOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "OptionValues.h"
#include "project/ServerSettings.h"

namespace {

// A day: a timer holds the wait in one piece.
constexpr double kLongestRejoin = 86400.0;

// Takes a whole decimal number with nothing behind it: "12" gives 12, while "12x" and "" are
// refused. The argument what opens the error text, so it has to name the option or item being
// read. Ranges are left to the caller.
long ParseInteger(const std::string& text, const std::string& what) {
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol then leaves end on the terminating zero, which looks
  // like a number read to its end, and 0 would be returned.
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw UsageError(what + " must be an integer, not '" + text + "'");
  return value;
}

// "1,2,5": DOF numbers, each once.
std::vector<int> ParseDofList(const std::string& list, int sub) {
  // Opens both the "not an integer" and the range message, as in "--sub 2: a DOF number must be 1
  // or more, not 0".
  const std::string what = "--sub " + std::to_string(sub) + ": a DOF number";
  std::vector<int> dofs;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    // For the last item comma is npos, and npos - start still exceeds what is left, so substr runs
    // to the end of the list. In "1,2,5" the items start at 0, 2 and 4.
    const std::string item = list.substr(start, comma - start);
    // An empty item fails here, so "", "1," and "1,,2" are all refused and a returned list holds
    // at least one DOF.
    const long dof = ParseInteger(item, what);
    // Only the lower bound can be checked here; how many DOFs the model has is not known while the
    // command line is read.
    if (dof < 1) throw UsageError(what + " must be 1 or more, not " + item);
    for (int known : dofs)
      if (known == dof) throw UsageError(what + " is given twice: " + item);
    dofs.push_back(static_cast<int>(dof));
    // Tested after the item is stored, because the last item has no comma behind it and would
    // otherwise be dropped.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return dofs;
}

// Adds one K=LIST to the map: "2=1,3" gives controlDofs[2] = {1, 3}. Repeated --sub options build
// up one entry per substructure, but a number given a second time is refused rather than replacing
// or extending its first list.
void ParseSub(const std::string& value, RunOptions& options) {
  const size_t equals = value.find('=');
  if (equals == std::string::npos)
    throw UsageError("--sub expects K=LIST, for example --sub 1=1,2, not '" + value + "'");
  const long sub = ParseInteger(value.substr(0, equals), "--sub: the substructure number");
  if (sub < 1) throw UsageError("--sub: substructures are numbered from 1");
  if (options.controlDofs.count(static_cast<int>(sub)))
    throw UsageError("--sub " + std::to_string(sub) + " is given twice");
  // For "1=" the position equals + 1 is the string's length, which substr allows; the empty list
  // it yields is then refused by ParseDofList.
  options.controlDofs[static_cast<int>(sub)] =
      ParseDofList(value.substr(equals + 1), static_cast<int>(sub));
}

// The runner's wording of a command line's form: "unknown option --fast", "--evaluate needs a
// value".
OptionValues ReadOptions(const std::vector<std::string>& arguments) {
  // Every option may be given again, as the runner has always taken them: --sub and --allow
  // gather their values, the others take the last.
  const std::set<std::string> flags = {"--help", "--scale-patterns", "--test", "--resume"};
  // A name added here or to flags also needs a branch in ParseRunOptions: the chain there has no
  // final else, so a name without a branch would be accepted and ignored.
  const std::set<std::string> valued = {"--allow",    "--port",   "--wait",   "--rejoin", "--sub",
                                        "--evaluate", "--limits", "--report", "--compare"};
  std::set<std::string> every = flags;
  every.insert(valued.begin(), valued.end());
  try {
    return OptionValues(arguments,
                        {.flags = flags, .valued = valued, .repeated = every, .operands = true});
  } catch (const OptionError& error) {
    // Rethrown as UsageError, so that a malformed command line and a bad value reach the caller as
    // the same exception type.
    throw UsageError(error.Unknown() ? "unknown option " + error.name
                                     : error.name + " " + error.why);
  }
}

}  // namespace

// A plain option overwrites its field each time it appears, so "--port 5000 --port 6000" ends with
// 6000, while --allow and --sub add to what is there. Each value is checked as it is met: a bad
// one throws even if a later one would have replaced it.
RunOptions ParseRunOptions(const std::vector<std::string>& arguments) {
  const OptionValues given = ReadOptions(arguments);
  RunOptions options;
  for (const auto& [name, value] : given.InOrder()) {
    if (name == "--help") {
      options.help = true;
    } else if (name == "--allow") {
      // A fresh list for each occurrence lets the empty check below judge this value alone, even
      // when an earlier --allow has already supplied addresses.
      std::vector<std::string> addresses;
      if (const std::string bad = ServerSettings::ParseAddresses(value, addresses); !bad.empty())
        throw UsageError("--allow: '" + bad + "' is not an IPv4 address");
      if (addresses.empty()) throw UsageError("--allow needs an address");
      options.allow.insert(options.allow.end(), addresses.begin(), addresses.end());
    } else if (name == "--resume") {
      options.resume = true;
    } else if (name == "--port") {
      const long port = ParseInteger(value, "--port");
      // Refusing negative numbers keeps -1 free to mean that no port was given; 0 passes, as the
      // request for any free port.
      if (port < 0 || port > 65535) throw UsageError("--port must be between 0 and 65535");
      options.port = static_cast<int>(port);
    } else if (name == "--wait") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // strtod also reads "inf" and "nan", and returns infinity for "1e999"; isfinite turns all
      // three away. Zero is refused too, unlike for --rejoin.
      if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0)
        throw UsageError("--wait must be a number of seconds above 0, not '" + value + "'");
      options.waitSeconds = seconds;
    } else if (name == "--rejoin") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // The range is stated positively and then negated so that a NaN, for which both comparisons
      // are false, is refused as well. Infinity fails the upper bound, and 0 passes because it is
      // the setting for no rejoining.
      if (value.empty() || *end != '\0' || !(seconds >= 0.0 && seconds <= kLongestRejoin))
        throw UsageError("--rejoin must be a number of seconds from 0 to 86400, not '" + value +
                         "'");
      options.rejoinSeconds = seconds;
    } else if (name == "--sub") {
      ParseSub(value, options);
    } else if (name == "--evaluate") {
      options.evaluate = value;
      // An empty field means that no evaluation was asked for, so accepting an empty value would
      // silently drop the option. --limits, --report and --compare refuse one for the same reason.
      // Whether the text is "default" or a file name is not decided here.
      if (options.evaluate.empty()) throw UsageError("--evaluate needs 'default' or a file");
    } else if (name == "--scale-patterns") {
      options.scalePatterns = true;
    } else if (name == "--limits") {
      options.limitsFile = value;
      if (options.limitsFile.empty()) throw UsageError("--limits needs a file");
    } else if (name == "--test") {
      options.test = true;
    } else if (name == "--report") {
      options.report = value;
      if (options.report.empty()) throw UsageError("--report needs a file name");
    } else if (name == "--compare") {
      options.compare = value;
      if (options.compare.empty()) throw UsageError("--compare needs a results folder");
    }
  }
  // Counted before the --help return, so two project files are an error even next to --help.
  if (given.Operands().size() > 1)
    throw UsageError("only one project file, not also '" + given.Operands()[1] + "'");
  if (!given.Operands().empty()) options.projectFile = given.Operands()[0];
  // Leaves before the rules on what must be given together, so --help needs no project file.
  // Values have been checked by now, though: "--help --port x" still throws.
  if (options.help) return options;
  if (options.projectFile.empty()) throw UsageError("no project file given");
  // Either part is enough by itself. The checks below rely on these two fields to tell which parts
  // of the run were asked for.
  if (options.evaluate.empty() && !options.test)
    throw UsageError("nothing to run: give --evaluate default|FILE and/or --test");
  if (options.scalePatterns && options.evaluate.empty())
    throw UsageError("--scale-patterns scales the evaluation's patterns: give --evaluate too");
  // --evaluate alone does not satisfy this: the checkpoint belongs to the test, and a resumed run
  // skips the evaluation.
  if (options.resume && !options.test)
    throw UsageError("--resume goes on with a hybrid test: give the run's options, --test too");
  if (!options.report.empty() && !options.test)
    throw UsageError("--report describes a hybrid test: give --test too");
  // Together with the check before it this makes --compare depend on --test as well: "--evaluate
  // default --compare old" stops here, and adding --report without --test would have stopped one
  // check earlier.
  if (!options.compare.empty() && options.report.empty())
    throw UsageError("--compare is a part of the report: give --report too");
  return options;
}

// Adjacent literals join into one string, so each piece has to carry its own "\n". The text
// repeats facts held elsewhere and must change with them: the defaults 60 and 0 from RunOptions,
// the 86400-free wording of --rejoin from the checks above, and the exit statuses from RunStatus.
const char* const kRunHelp =
    "Usage: pelvaro-run PROJECT.crd [options]\n"
    "\n"
    "Runs a stiffness evaluation and/or a hybrid test of a Pelvaro or Zivudideduz project\n"
    "without the desktop program. The project folder (the file's folder) becomes the current\n"
    "directory and receives the result and trace files, as in the desktop programs.\n"
    "\n"
    "Options:\n"
    "  --port P          listen on port P instead of the project's port (0: any free port;\n"
    "                    the port is printed)\n"
    "  --allow ADDR      only controllers from ADDR may register (dotted IPv4; repeat the\n"
    "                    option or give a list, --allow 127.0.0.1,10.1.2.3); in place of the\n"
    "                    project's NAME.server list. Others get the unknown-subsystem line\n"
    "  --wait S          seconds to wait for the project's number of substructure controllers\n"
    "                    to announce themselves (default 60)\n"
    "  --rejoin S        a controller whose connection is lost may connect again within S\n"
    "                    seconds and take its number back; the run then goes on by itself\n"
    "                    (default 0: a lost connection ends the run with status 1)\n"
    "  --sub K=LIST      control DOFs of substructure K, for example --sub 1=1,2 --sub 2=2;\n"
    "                    needed for every substructure. Without --sub the assignment kept\n"
    "                    with the project (NAME.assign, written by the Sub page) is used; an\n"
    "                    assignment that does not fit the model is named on standard error\n"
    "                    and not used; with neither, a single substructure controls every DOF\n"
    "  --evaluate default|FILE\n"
    "                    run the stiffness (Zivudideduz: equivalent-stiffness) evaluation\n"
    "                    first, with the \"Default\" patterns (100 ... 600) or with the patterns\n"
    "                    of FILE, one value per line, read like \"ReadFile\". Patterns that\n"
    "                    exceed a safety limit (displacement, increment, and for Zivudideduz\n"
    "                    velocity and acceleration) refuse the run with exit status 2 before\n"
    "                    anything is sent, naming the DOF, its largest pattern value and the\n"
    "                    limit\n"
    "  --scale-patterns  instead apply such patterns scaled to the limits: each DOF's patterns\n"
    "                    multiplied so that its largest target fits its limit; the scaled\n"
    "                    patterns are printed and written to ApplyDis.txt, one line per\n"
    "                    pattern with a value per DOF\n"
    "  --test            run the hybrid test to its last step\n"
    "  --resume          go on with the hybrid test from the checkpoint in the project folder\n"
    "                    (Checkpoint.txt, kept after every committed step), given with the\n"
    "                    run's own options, --test included; an evaluation they name is not\n"
    "                    run again. The rows written after the checkpoint's step are moved\n"
    "                    to archive/ and cut from the files, the controllers connect in\n"
    "                    their number order, and the test goes on to its end with the\n"
    "                    targets an uninterrupted run would have sent. No checkpoint, one\n"
    "                    of a finished test, a changed project file, another model, other\n"
    "                    limits or files shorter than the checkpoint says refuse with exit\n"
    "                    status 2\n"
    "  --report FILE     when the run ends, however it ends (completed, held at a limit,\n"
    "                    stopped, a controller lost, results not recorded), write FILE: one\n"
    "                    self-contained HTML page with the date, start, end and duration,\n"
    "                    how the run ended and why, the limits and tolerance in force, the\n"
    "                    program version, the model with every DOF's load, the evaluated\n"
    "                    stiffness and frequencies, plots of the committed steps, peaks per\n"
    "                    DOF, exchanges per step, the status lines and messages, and the\n"
    "                    result files it came from\n"
    "  --compare FOLDER  the report also compares the run with the results in FOLDER (an\n"
    "                    earlier run, for example one in the project's archive/): the\n"
    "                    largest difference per DOF of each quantity, at the steps both\n"
    "                    committed, and plots of both runs and their difference; a folder\n"
    "                    without results refuses the run\n"
    "  --limits FILE     check targets and forces against the safety limits of FILE instead\n"
    "                    of the project's own NAME.limits beside the project file (the\n"
    "                    manual describes the file); a limits file that cannot be read\n"
    "                    refuses the run\n"
    "  --help            show this text\n"
    "\n"
    "Controllers that should serve an evaluation and then a test must stay connected after\n"
    "the evaluation's Reset (subsim --keep).\n"
    "\n"
    "Status lines go to standard output, message texts to standard error, and a progress bar\n"
    "to standard error when it is a terminal.\n"
    "\n"
    "A result or trace file that cannot take a row (disk full, folder read-only or gone) stops\n"
    "the run: Stop to every substructure, \"Not recorded: FILE: REASON\" on standard output.\n"
    "A run held at a safety limit (a target or force beyond its limit, a step that did not\n"
    "converge in the exchanges allowed, 1000 unless the limits file says otherwise, a target\n"
    "or correction that is not a number, a force beyond any load cell, a substructure whose\n"
    "answers to one exchange were not numbers three times, or once with nothing usable within\n"
    "5 s) is ended with Stop to every substructure and the reason.\n"
    "\n"
    "A hybrid test whose targets some DOF's displacement limit does not bound says so on\n"
    "both outputs: \"No displacement limit on DOF 1, 2: targets are not bounded\".\n"
    "\n"
    "Exit status: 0 done; 1 a run that started and did not finish (stopped by a substructure,\n"
    "a connection lost, results that cannot be recorded, a test refused after its\n"
    "evaluation); 2 refused before the run: bad options, a project, ground-motion, limits or\n"
    "pattern file that cannot be read or is refused, the port not available, a Start refused\n"
    "(a mass that is not a number, a model without DOFs, ...), or the controllers did not\n"
    "announce themselves in time; 3 held at a safety limit; 255 a fatal model error (the\n"
    "desktop program's warning and end); 128 + N ended by signal N (SIGINT, SIGTERM,\n"
    "SIGHUP). Every end but a completed run sends Stop to every registered substructure first.\n";
