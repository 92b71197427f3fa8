#pragma once

#include <string>
#include <vector>

#include "RawPingPong.h"
#include "tests/support/TempFolder.h"

// What one exchange of a hybrid test appended, file by file, in the order the engine writes it:
// the targets' trace lines (written while the controllers answer), one answer's trace line as
// each answer arrives, then the result, commit and acceleration-trace rows.
struct ExchangeLines {
  struct Line {
    std::string file;  // name in the project folder
    std::string text;
  };
  std::vector<Line> sent, received, rows;
};

// The floor of an exchange: a coordinator that does nothing but what an exchange must, the same
// Targets and Forces to separate controller processes and the same open-append-close of the same
// bytes to files of the same names. With formatting each line is made anew from its numbers as
// the files print them; without, the bytes are ready before the exchange.
class IdealCoordinator {
 public:
  IdealCoordinator(int substructures, int dofs, const ExchangeLines& lines);

  // Seconds of each of `count` exchanges, targets out to the next targets out, and of them all.
  struct Round {
    std::vector<double> exchanges;
    double seconds = 0.0;
  };
  Round Run(int count, bool formatting);

 private:
  struct Field {
    enum class Kind { Fixed, Integer, None } kind;  // None: nothing before the separator
    double value;
    long long integer;
    char separator;
  };
  struct Append {
    std::string path;
    std::string text;
    std::vector<Field> fields;
  };
  static std::vector<Field> FieldsOf(const std::string& text);
  // The line of the fields, made as the programs make their rows.
  static std::string Format(const std::vector<Field>& fields);
  std::vector<Append> Prepared(const std::vector<ExchangeLines::Line>& lines) const;
  void Write(const Append& append, bool formatting);

  TempFolder folder_;
  RawPingPong pingPong_;
  std::vector<Append> sent_, received_, rows_;
};
