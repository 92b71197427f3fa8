/*
 * Times exchanges made of socket traffic and file appends. The constructor turns each given line
 * into a path, its bytes and the fields parsed from them, refusing a line that those fields cannot
 * rebuild. Run then sends the targets, appends their lines, reads one answer per peer and appends
 * its line, and ends with the rows, so parsing and file creation stay outside the measured time.
 */
#include "IdealCoordinator.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "project/NumberRow.h"
#include "project/TextFile.h"

IdealCoordinator::IdealCoordinator(int substructures, int dofs, const ExchangeLines& lines)
    : pingPong_(substructures, dofs),
      sent_(Prepared(lines.sent)),
      received_(Prepared(lines.received)),
      rows_(Prepared(lines.rows)) {
  // Run takes received_[k] after the answer of peer k; with fewer lines than peers that index
  // would pass the end.
  if (static_cast<int>(received_.size()) != substructures)
    throw std::runtime_error("not one answer line per controller");
}

std::vector<IdealCoordinator::Append> IdealCoordinator::Prepared(
    const std::vector<ExchangeLines::Line>& lines) const {
  std::vector<Append> appends;
  for (const ExchangeLines::Line& line : lines) {
    Append append{folder_ / line.file, line.text, FieldsOf(line.text)};
    // Both modes must append the same bytes, so formatting the parsed fields has to give back the
    // text exactly.
    if (Format(append.fields) != line.text)
      throw std::runtime_error("a line not made of numbers: " + line.text);
    TextFile::Create(append.path, "");
    appends.push_back(std::move(append));
  }
  return appends;
}

// Numbers with a point are "%f", the others integers, each ended by its tab, comma or line break;
// nothing between a trace line's last comma and its line break.
std::vector<IdealCoordinator::Field> IdealCoordinator::FieldsOf(const std::string& text) {
  std::vector<Field> fields;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find_first_of("\t,\n", start);
    if (end == std::string::npos) throw std::runtime_error("a line without its line break");
    const std::string number = text.substr(start, end - start);
    // A line of 3, tab, 0.500000, line break becomes Integer 3 ended by the tab and Fixed 0.5
    // ended by the line break. An empty piece becomes None, which Format turns into EndLine.
    const Field::Kind kind = number.empty()                          ? Field::Kind::None
                             : number.find('.') != std::string::npos ? Field::Kind::Fixed
                                                                     : Field::Kind::Integer;
    fields.push_back({kind, std::strtod(number.c_str(), nullptr),
                      std::strtoll(number.c_str(), nullptr, 10), text[end]});
    start = end + 1;
  }
  return fields;
}

std::string IdealCoordinator::Format(const std::vector<Field>& fields) {
  NumberRow row(fields.size());
  for (const Field& field : fields) {
    if (field.kind == Field::Kind::Fixed)
      row.Fixed(field.value, field.separator);
    else if (field.kind == Field::Kind::Integer)
      row.Integer(field.integer, field.separator);
    else
      row.EndLine();
  }
  return std::move(row).Text();
}

void IdealCoordinator::Write(const Append& append, bool formatting) {
  if (TextFile::Append(append.path, formatting ? Format(append.fields) : append.text))
    throw std::runtime_error("append failed");
}

IdealCoordinator::Round IdealCoordinator::Run(int count, bool formatting) {
  using Clock = std::chrono::steady_clock;
  Round round;
  const Clock::time_point start = Clock::now();
  Clock::time_point sent = start;
  for (int i = 0; i < count; ++i) {
    pingPong_.SendTargets();
    for (const Append& append : sent_) Write(append, formatting);
    // Answers are read in peer order; one that comes early waits in its socket until its turn.
    for (int k = 0; k < pingPong_.Peers(); ++k) {
      pingPong_.ReceiveForces(k);
      Write(received_[static_cast<size_t>(k)], formatting);
    }
    for (const Append& append : rows_) Write(append, formatting);
    const Clock::time_point now = Clock::now();
    round.exchanges.push_back(std::chrono::duration<double>(now - sent).count());
    // The same clock reading closes one exchange and opens the next, so no time falls between
    // them.
    sent = now;
  }
  round.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return round;
}
