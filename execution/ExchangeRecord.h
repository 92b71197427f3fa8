#pragma once

#include <string>
#include <vector>

#include "numerics/Vector.h"
#include "project/Variant.h"

class ExchangeGate;
class Operator;
class ProjectModel;

// The engine's side of every exchange with the rigs: the answers a substructure sends are judged,
// stored in the model and traced, then the gate is told; the targets that went out are traced.
// The traces are the two trace files, and in the boundary program the status lines "Send to"
// and "Rec from" in place of the send trace.
class ExchangeRecord {
 public:
  // Where the run is when a line is traced: an evaluation's answers carry step 0.
  struct Stamp {
    bool evaluation = false;
    int step = 0;
    int corrections = 0;
  };

  ExchangeRecord(ProjectModel& model, Operator& op, Variant variant, ExchangeGate& gate);

  // An evaluation starts the trace files afresh; false when one is kept for a retry.
  bool CreateFiles();
  // A test starts those that do not exist.
  void CreateMissingFiles();

  // Substructure `number`'s answer, its values no more than it controls. False when it was not
  // used (forces that are not finite numbers), with the status line that says so.
  bool Answer(int number, const std::vector<double>& values, const Stamp& stamp);
  // Targets that went out to substructure `sub` with the step field `step`.
  void TraceTargets(int sub, int step, const Vector& values, const Stamp& stamp);

 private:
  // The boundary program's status line of a Targets sent or a Forces received.
  void AppendExchangeLine(const char* direction, int number, int step, size_t count,
                          const std::string& values, const Stamp& stamp);

  ProjectModel& model_;
  Operator& op_;
  Variant variant_;
  ExchangeGate& gate_;
};
