#pragma once

// What the receive handler needs to know of the run it serves.
class RunContext {
 public:
  virtual ~RunContext() = default;
  // Registered substructure `number` sent Stop: run the Stop command as if the operator pressed it.
  virtual void StopCommand(int number) = 0;
  virtual bool EvaluationRunning() const = 0;
  // Hybrid-test step counter and correction count of the analysis state (0 before a test).
  virtual int CurrentStep() const = 0;
  virtual int CorrectionCount() const = 0;
};
