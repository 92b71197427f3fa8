#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files a hybrid test of the dynamic coordinator leaves in its project folder, read
// strictly: every line must end in "\n", every row must have its header's column count and every
// field must be a number. Reading and the checks collect what is wrong instead of stopping, so a
// fault test shows every row that was lost, cut off or mixed up. Result files are only looked
// for once one of them exists.
class RunFiles {
 public:
  struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
  };
  struct TraceLine {
    int sub = 0;
    int step = 0;
    std::vector<double> values;
  };

  static constexpr const char* kResultNames[4] = {"Displacemnet.txt", "Velocity.txt",
                                                  "Acceleration.txt", "RestoreForce.txt"};
  static constexpr const char* kCommitNames[4] = {"CommitDisplacemnet.txt", "CommitVelocity.txt",
                                                  "CommitAcceleration.txt",
                                                  "CommitRestoreForce.txt"};

  explicit RunFiles(const std::filesystem::path& folder);

  // The ".txt" files of the folder whose last line has no line break.
  static std::vector<std::string> CutOffFiles(const std::filesystem::path& folder);

  // The result and commit files agree with each other and with the traces: the rows of every
  // exchange in order, each committed step once and as its last exchange left it, no answer
  // without the targets it answers. `finished`: the run reached its last step, so no file may
  // lag behind another.
  void CheckConsistency(int subCount, bool finished);

  // One text per fault found, naming the file and line.
  const std::vector<std::string>& Problems() const { return problems_; }

  const Table& Results(int quantity) const { return results_[quantity]; }
  const Table& Commits(int quantity) const { return commits_[quantity]; }
  // Exchanges handled: the rows of "Displacemnet.txt" after the one of the first step.
  int Exchanges() const;
  // Rows of "CommitDisplacemnet.txt": the first step's from the start, then one per committed
  // step; a run of N steps that reached its end has N.
  int CommitRows() const { return static_cast<int>(commits_[0].rows.size()); }
  // A substructure's trace lines of the hybrid test, in file order; an evaluation's before it
  // are left out.
  std::vector<TraceLine> Sent(int sub) const;
  std::vector<TraceLine> Received(int sub) const;

 private:
  // The file's lines, each of which ended in "\n"; a cut-off last line is a problem.
  std::vector<std::string> Lines(const std::string& name);
  Table ReadTable(const std::string& name);
  std::vector<TraceLine> ReadTrace(const std::string& name, const std::string& header);
  void Problem(const std::string& text) { problems_.push_back(text); }

  std::filesystem::path folder_;
  Table results_[4];
  Table commits_[4];
  std::vector<TraceLine> sent_;
  std::vector<TraceLine> received_;
  std::vector<std::string> problems_;
};
