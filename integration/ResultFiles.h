#pragma once

class AnalysisState;
class Operator;

// The result files of a hybrid test in the project folder: "Displacemnet.txt", "Velocity.txt",
// "Acceleration.txt", "RestoreForce.txt" and, where the program keeps them, their "Commit"
// counterparts. Every line is one open-append-close. A file that cannot be created or appended to
// is reported to the operator (file name and reason), once per failed write, and the test goes on.
class ResultFiles {
 public:
  // Create the four result files (or the four commit files) afresh with their headers;
  // dimensions and folder come from the prepared state.
  static void CreateResultFiles(const AnalysisState& state, Operator& op);
  static void CreateCommitFiles(const AnalysisState& state, Operator& op);
  // One row of the current state to each of the four result files.
  static void WriteResultRows(const AnalysisState& state, Operator& op);
  // The same row to each of the four commit files.
  static void WriteCommitRows(const AnalysisState& state, Operator& op);
};
