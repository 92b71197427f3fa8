/*
 * Loads a run's tab-separated files into memory and tests them against each other, gathering what
 * is wrong as texts. The constructor does all the reading, so later changes on disk are not seen:
 * Lines splits a file, and ReadTable and ReadTrace turn its lines into numbers. CheckConsistency
 * then works on the rows that were kept and appends to the same list of problems, so a second call
 * would report its faults twice.
 */
#include "RunFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Both "1\t2\t" and "1\t2" give two fields, and an empty line gives none. A caller that needs the
// last tab must look for it itself.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  // Every field is followed by a tab; text after the last one is a field without it.
  if (start < line.size()) fields.push_back(line.substr(start));
  return fields;
}

// strtod stops at the first character it cannot use, so the end pointer tells "1.5x" from "1.5".
// Empty text is refused first, because there the pointer would match too. errno is cleared since
// strtod sets it only for a value out of range, such as 1e999.
bool Number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno == 0;
}

std::string At(const std::string& name, size_t line) {
  return name + " line " + std::to_string(line + 1) + ": ";
}

}  // namespace

RunFiles::RunFiles(const std::filesystem::path& folder) : folder_(folder) {
  // A run that ended before its hybrid test started has no result files at all.
  bool started = false;
  for (int q = 0; q < 4; ++q)
    started = started || std::filesystem::exists(folder_ / kResultNames[q]) ||
              std::filesystem::exists(folder_ / kCommitNames[q]);
  for (int q = 0; q < 4 && started; ++q) {
    results_[q] = ReadTable(kResultNames[q]);
    commits_[q] = ReadTable(kCommitNames[q]);
  }
  sent_ = ReadTrace("SendData.txt", "Sub\tStep\tSenddata");
  received_ = ReadTrace("ReceiveForce.txt", "Sub\tStep\tReceivedata");
}

std::vector<std::string> RunFiles::CutOffFiles(const std::filesystem::path& folder) {
  std::vector<std::string> cut;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path(), std::ios::binary | std::ios::ate);
    // The size is 0 for an empty file and -1 for one that did not open; neither has a last byte to
    // look at.
    if (in.tellg() <= 0) continue;
    in.seekg(-1, std::ios::end);
    if (in.get() != '\n') cut.push_back(entry.path().filename().string());
  }
  return cut;
}

std::vector<std::string> RunFiles::Lines(const std::string& name) {
  std::ifstream in(folder_ / name, std::ios::binary);
  if (!in) {
    Problem(name + ": missing");
    return {};
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size())
    Problem(At(name, lines.size()) + "cut off without its line break: \"" + text.substr(start) +
            "\"");
  if (lines.empty()) Problem(name + ": no header line");
  return lines;
}

RunFiles::Table RunFiles::ReadTable(const std::string& name) {
  Table table;
  const std::vector<std::string> lines = Lines(name);
  if (lines.empty()) return table;
  table.header = SplitTabs(lines[0]);
  if (lines[0].empty() || lines[0].back() != '\t')
    Problem(At(name, 0) + "header without its last tab");
  for (size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string> fields = SplitTabs(lines[l]);
    // The tab is tested apart from the count: under three columns "1\t2\t3" has enough fields, but
    // its last number may be cut short.
    if (fields.size() != table.header.size() || lines[l].back() != '\t') {
      Problem(At(name, l) + std::to_string(fields.size()) + " fields for " +
              std::to_string(table.header.size()) + " columns");
      continue;
    }
    std::vector<double> row(fields.size());
    bool numbers = true;
    for (size_t f = 0; f < fields.size(); ++f) numbers = numbers && Number(fields[f], row[f]);
    if (!numbers) {
      Problem(At(name, l) + "a field that is not a number: \"" + lines[l] + "\"");
      continue;
    }
    // A kept row is as wide as the header. One left out moves later rows up, so CheckConsistency
    // may report the same damage again.
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::vector<RunFiles::TraceLine> RunFiles::ReadTrace(const std::string& name,
                                                     const std::string& header) {
  std::vector<TraceLine> trace;
  const std::vector<std::string> lines = Lines(name);
  if (!lines.empty() && lines[0] != header) Problem(At(name, 0) + "header \"" + lines[0] + "\"");
  for (size_t l = 1; l < lines.size(); ++l) {
    const std::vector<std::string> fields = SplitTabs(lines[l]);
    double sub = 0, step = 0;
    // The last comma shows that the last value is whole: "0.5,1.5," passes, while "0.5,1" is
    // refused.
    if (fields.size() != 3 || !Number(fields[0], sub) || !Number(fields[1], step) ||
        (!fields[2].empty() && fields[2].back() != ',')) {
      Problem(At(name, l) + "not \"sub\\tstep\\tvalues\": \"" + lines[l] + "\"");
      continue;
    }
    TraceLine line{static_cast<int>(sub), static_cast<int>(step), {}};
    bool numbers = true;
    for (size_t start = 0, comma; (comma = fields[2].find(',', start)) != std::string::npos;
         start = comma + 1) {
      double value = 0;
      numbers = numbers && Number(fields[2].substr(start, comma - start), value);
      line.values.push_back(value);
    }
    if (!numbers) Problem(At(name, l) + "a value that is not a number: \"" + lines[l] + "\"");
    // A line with a bad value is still kept, because CheckConsistency counts trace lines and would
    // otherwise also report a lost message.
    trace.push_back(std::move(line));
  }
  return trace;
}

void RunFiles::CheckConsistency(int subCount, bool finished) {
  // The four files of an exchange are appended in order; a killed run may stop between them.
  for (const Table* files : {results_, commits_}) {
    const size_t first = files[0].rows.size();
    for (int q = 1; q < 4; ++q) {
      const size_t rows = files[q].rows.size();
      // With 10 rows in the first file, a finished run needs 10 in the others too. An unfinished
      // one may have 10, 10, 9, 9 but not 10, 9, 10, 9, since no file can be ahead of the one
      // written before it.
      if (rows > first || rows + (finished ? 0 : 1) < first ||
          (q > 1 && rows > files[q - 1].rows.size()))
        Problem(std::string(files == results_ ? kResultNames[q] : kCommitNames[q]) + ": " +
                std::to_string(rows) + " rows beside " + std::to_string(first));
    }
  }
  // Every exchange leaves a row, TotalStep counting 1, 2, 3 ...; the step moves on by one after
  // a commit.
  const std::vector<std::vector<double>>& rows = results_[0].rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r][1] != static_cast<double>(r + 1))
      Problem(At(kResultNames[0], r + 1) + "TotalStep " + std::to_string(rows[r][1]));
    // Steps 1, 1, 2, 2, 3 pass; 1, 3 and 2, 1 are both reported.
    if (r > 0 && rows[r][0] != rows[r - 1][0] && rows[r][0] != rows[r - 1][0] + 1)
      Problem(At(kResultNames[0], r + 1) + "step jumps to " + std::to_string(rows[r][0]));
  }
  // The first step is committed from the start, then again by its last exchange; every later
  // step once, as its last exchange left it: steps 1, 1, 2, 3 ...
  for (int q = 0; q < 4; ++q) {
    const std::vector<std::vector<double>>& commits = commits_[q].rows;
    const std::vector<std::vector<double>>& exchanges = results_[q].rows;
    std::map<double, size_t> lastOfStep;
    // Later rows overwrite earlier ones: steps 1, 1, 2 leave index 1 for step 1 and index 2 for
    // step 2.
    for (size_t r = 0; r < exchanges.size(); ++r) lastOfStep[exchanges[r][0]] = r;
    for (size_t c = 0; c < commits.size(); ++c) {
      const double step = c == 0 ? 1.0 : static_cast<double>(c);
      if (commits[c][0] != step) {
        Problem(At(kCommitNames[q], c + 1) + "step " + std::to_string(commits[c][0]));
        continue;
      }
      const auto last = lastOfStep.find(step);
      // Commit row 0 is held against the very first result row, row 1 against the last one of step
      // 1. A step without results gets the index past the end, which the next test reports before
      // it could read there.
      const size_t r = c == 0 ? 0 : last == lastOfStep.end() ? exchanges.size() : last->second;
      if (r >= exchanges.size() || exchanges[r] != commits[c])
        Problem(At(kCommitNames[q], c + 1) + "no result row of its step holds the same values");
    }
  }
  // Every exchange after the first step's answers targets sent for it.
  for (int sub = 1; sub <= subCount; ++sub) {
    const size_t sent = Sent(sub).size();
    const size_t received = Received(sub).size();
    if (received > sent)
      Problem("Sub-" + std::to_string(sub) + ": " + std::to_string(received) + " answers to " +
              std::to_string(sent) + " targets");
    // Targets may stay unanswered only in an unfinished run. In a finished one, 6 result rows mean
    // 5 exchanges, so each substructure needs 5 targets and 5 answers.
    if (finished && (sent != received || static_cast<int>(received) != Exchanges()))
      Problem("Sub-" + std::to_string(sub) + ": " + std::to_string(sent) + " targets, " +
              std::to_string(received) + " answers for " + std::to_string(Exchanges()) +
              " exchanges");
  }
}

// Without any result row this is -1, which no count of answers equals, so a finished run then
// fails the check for each substructure.
int RunFiles::Exchanges() const { return static_cast<int>(results_[0].rows.size()) - 1; }

// An evaluation before the test leaves its lines first: its answers carry step 0, and as many
// targets went out for them.
std::vector<RunFiles::TraceLine> RunFiles::Sent(int sub) const {
  size_t evaluation = 0;
  for (const TraceLine& line : received_) evaluation += line.sub == sub && line.step == 0;
  std::vector<TraceLine> lines;
  // Lines are skipped by count, not by step: after 3 answers with step 0, the first 3 lines sent
  // to this substructure are left out. This relies on file order.
  for (const TraceLine& line : sent_) {
    if (line.sub != sub) continue;
    if (evaluation > 0)
      --evaluation;
    else
      lines.push_back(line);
  }
  return lines;
}

std::vector<RunFiles::TraceLine> RunFiles::Received(int sub) const {
  std::vector<TraceLine> lines;
  for (const TraceLine& line : received_)
    if (line.sub == sub && line.step != 0) lines.push_back(line);
  return lines;
}
