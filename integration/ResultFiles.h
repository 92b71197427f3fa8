#pragma once

#include <array>
#include <string>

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
  // The rows of the current state, one per quantity in the result files' order; the commit file
  // of a quantity takes the same row as its result file, so a state committed unchanged is
  // formatted once.
  using Rows = std::array<std::string, 4>;
  static Rows RowsOf(const AnalysisState& state);
  // One row of the current state to each of the four result files.
  static void WriteResultRows(const AnalysisState& state) { WriteResultRows(state, RowsOf(state)); }
  static void WriteResultRows(const AnalysisState& state, const Rows& rows);
  // The rows of a state to each of the four commit files.
  static void WriteCommitRows(const AnalysisState& state, const Rows& rows);
};
