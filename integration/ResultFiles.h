#pragma once

class AnalysisState;

// The result files of a hybrid test in the project folder and, where the program keeps them,
// their commit counterparts, as the run-file catalogue names them. Every line is one
// open-append-close through the project's run recorder, which keeps a row that cannot be written
// until it can.
class ResultFiles {
 public:
  // Create the four result files (or the four commit files) afresh with their headers;
  // dimensions and folder come from the prepared state.
  static void CreateResultFiles(const AnalysisState& state);
  static void CreateCommitFiles(const AnalysisState& state);
  // One row of the current state to each of the four result files.
  static void WriteResultRows(const AnalysisState& state);
  // The same row to each of the four commit files.
  static void WriteCommitRows(const AnalysisState& state);
};
