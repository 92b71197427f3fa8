/*
 * Turns the events of a run into a record in memory and a file rewritten whole at each one. Begin
 * opens the run; Held, Continued and End settle the ending sentence first, then call Enter, which
 * sets the state, and Event, which stamps the times, adds the event line, writes the file and
 * tells the listener. That order matters, because Event reads the state Enter has just set.
 * Outside a run, active_ is false and holds, continues and ends change nothing. Read goes the
 * other way, from a folder's file to a Record, and needs no journal.
 */
#include "RunJournal.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "project/NumberFormat.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/SidecarFile.h"

namespace {

// The buffer bounds the format: the longest used here, kDateTime, gives 19 characters and the
// terminator. strftime leaves the buffer's contents unspecified when the result does not fit, so a
// longer format needs a larger one.
std::string LocalTime(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

constexpr const char* kDateTime = "%Y-%m-%d %H:%M:%S";
constexpr const char* kLimitPrefix = "limit.";

}  // namespace

const char* const RunJournal::kFileName = RunFiles::kRunRecord.name;

const char* RunJournal::ProgramVersion() { return QUELVRA_VERSION; }

void RunJournal::Begin(const ProjectModel& model, const std::string& program,
                       const std::string& run, const std::string& unit, int steps) {
  active_ = true;
  folder_ = model.projectFolder;
  start_ = std::chrono::system_clock::now();
  // A test after its evaluation goes on from it: the record keeps the evaluation's events.
  std::vector<std::string> before;
  // Reads the unit of the previous run, so it must come before the reset below. A test after a
  // test, or after Clear, starts with no events.
  if (record_.unit == "pattern" && unit == "step") before = record_.events;
  record_ = Record();
  record_.events = std::move(before);
  record_.program = program;
  record_.version = ProgramVersion();
  record_.project = model.projectName;
  record_.run = run;
  record_.unit = unit;
  record_.start = LocalTime(start_, kDateTime);
  record_.steps = steps;
  for (const SidecarFile::Entry& entry : model.limits.Entries())
    record_.limits.push_back(entry.key + " = " + entry.value);
  record_.tolerance = model.limits.Tolerance();
  record_.exchangesPerStep = model.limits.ExchangesPerStep();
  // Enter derives the evaluation flag from record_.unit, so the record has to be filled before
  // this call.
  Enter(0, {.kind = RunState::Kind::Running});
  Event(0, "Started");
}

void RunJournal::Held(int step, RunState held) {
  if (!active_) return;
  // One line in the record, whatever the status line held.
  for (char& c : held.reason)
    if (c == '\n' || c == '\r') c = ' ';
  // A hold while held keeps the first reason: that is why the run stands.
  if (!state_.Held())
    record_.ending =
        record_.run + " held at " + record_.unit + " " + std::to_string(step) + ": " + held.reason;
  // Copied before the move below, which may leave held.reason empty. A limit hold followed by a
  // lost controller thus logs both reasons as events, while the ending keeps the first and the
  // state shows the second.
  const std::string reason = held.reason;
  Enter(step, std::move(held));
  Event(step, reason);
}

void RunJournal::Continued(int step) {
  if (!active_) return;
  // The hold no longer explains how the run ends; a hold after this one writes its own sentence.
  record_.ending.clear();
  Enter(step, {.kind = RunState::Kind::Running});
  Event(step, "Continued by the operator");
}

void RunJournal::Completed(int step) {
  End(step, {.kind = RunState::Kind::Completed},
      record_.run + " completed: all " + std::to_string(record_.steps) + " " + record_.unit + "s");
}

// The state must be read before End replaces it. A running test gives "Hybrid test stopped by the
// operator at step 12 of 500"; a held one keeps its hold sentence and adds "; then stopped by the
// operator".
void RunJournal::Stopped(int step, const std::string& by) {
  // Stopped while held: the hold is why it ended.
  const std::string ending = !state_.Held()
                                 ? record_.run + " stopped by " + by + " at " + record_.unit + " " +
                                       std::to_string(step) + " of " + std::to_string(record_.steps)
                                 : record_.ending + "; then stopped by " + by;
  End(step, {.kind = RunState::Kind::Stopped}, ending);
}

// The first end wins: active_ drops here, so a stop arriving after completion leaves the record as
// completed.
void RunJournal::End(int step, RunState state, const std::string& ending) {
  if (!active_) return;
  record_.ending = ending;
  Enter(step, std::move(state));
  Event(step, ending);
  active_ = false;
}

// Nothing is written, so a record already in the folder stays as it was.
void RunJournal::Clear() {
  active_ = false;
  record_ = Record();
  state_ = RunState();
  if (changed_) changed_();
}

// The record's state word is the run state's.
void RunJournal::Enter(int step, RunState state) {
  // Step and evaluation are set here, whatever the caller left in them; kind, reason and sub pass
  // through.
  state.step = step;
  state.evaluation = record_.unit == "pattern";
  state_ = std::move(state);
  using Kind = RunState::Kind;
  record_.state = state_.Held()                    ? "held"
                  : state_.kind == Kind::Stopped   ? "stopped"
                  : state_.kind == Kind::Completed ? "completed"
                                                   : "running";
}

void RunJournal::Event(int step, const std::string& text) {
  const auto now = std::chrono::system_clock::now();
  record_.step = step;
  // A hold stamps the end too, so a program that quits while held leaves a record with an end
  // time. Continuing empties it again.
  record_.end = state_.kind == RunState::Kind::Running ? "" : LocalTime(now, kDateTime);
  record_.seconds = std::chrono::duration<double>(now - start_).count();
  state_.seconds = record_.seconds;
  record_.events.push_back(LocalTime(now, "%H:%M:%S") + " " + record_.unit + " " +
                           std::to_string(step) + ": " + text);
  Write();
  if (changed_) changed_();
}

void RunJournal::Write() {
  // The keys must match those Read looks for.
  std::vector<SidecarFile::Entry> entries = {
      {"program", record_.program},
      {"version", record_.version},
      {"project", record_.project},
      {"run", record_.run},
      {"unit", record_.unit},
      {"start", record_.start},
      {"end", record_.end},
      {"seconds", NumberFormat::General(record_.seconds)},
      {"steps", std::to_string(record_.steps)},
      {"step", std::to_string(record_.step)},
      {"state", record_.state},
      {"ending", record_.ending},
      {"tolerance", NumberFormat::General(record_.tolerance)},
      {"exchanges", std::to_string(record_.exchangesPerStep)}};
  // Splits at the first " = ", which is three characters long: "dof1.displacement = 0.05" becomes
  // key "limit.dof1.displacement" with value "0.05".
  for (const std::string& limit : record_.limits)
    entries.push_back(
        {kLimitPrefix + limit.substr(0, limit.find(" = ")), limit.substr(limit.find(" = ") + 3)});
  for (const std::string& event : record_.events) entries.push_back({"event", event});
  // A folder that takes no record takes no results either, and says so in their place; the
  // report of the run is made from the record in memory.
  SidecarFile::Write((std::filesystem::path(folder_) / kFileName).string(),
                     RunFiles::kRunRecord.header, entries);
}

bool RunJournal::Read(const std::string& folder, Record& record) {
  std::vector<SidecarFile::Entry> entries;
  const std::string path = (std::filesystem::path(folder) / kFileName).string();
  if (!std::filesystem::exists(path) || !SidecarFile::Read(path, entries).empty()) return false;
  // Reset only once the file has been read, so a failed read leaves the caller's record untouched
  // and a missing key gives the default.
  record = Record();
  const std::pair<const char*, std::string*> texts[] = {
      {"program", &record.program}, {"version", &record.version}, {"project", &record.project},
      {"run", &record.run},         {"unit", &record.unit},       {"start", &record.start},
      {"end", &record.end},         {"state", &record.state},     {"ending", &record.ending}};
  for (const SidecarFile::Entry& entry : entries) {
    const std::string& key = entry.key;
    const char* value = entry.value.c_str();
    for (const auto& [name, text] : texts)
      if (key == name) *text = value;
    // Text that does not start with a number gives zero here and in the conversions below, not a
    // failed read.
    if (key == "seconds") record.seconds = std::strtod(value, nullptr);
    if (key == "tolerance") record.tolerance = std::strtod(value, nullptr);
    if (key == "steps") record.steps = std::atoi(value);
    if (key == "step") record.step = std::atoi(value);
    if (key == "exchanges") record.exchangesPerStep = std::atoi(value);
    if (key == "event") record.events.push_back(value);
    // Searching back from position 0 matches only at the start of the key; the prefix is cut off
    // and the " = " form Begin builds is restored.
    if (key.rfind(kLimitPrefix, 0) == 0)
      record.limits.push_back(key.substr(std::string(kLimitPrefix).size()) + " = " + value);
  }
  return true;
}
