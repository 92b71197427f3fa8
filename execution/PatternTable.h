#pragma once

#include <optional>
#include <string>
#include <vector>

#include "numerics/Matrix.h"

class ProjectModel;
class Operator;

// The displacement patterns of a stiffness evaluation: the "Default" table, pattern files, and
// storing a table into the project (which starts the structural-parameter file afresh).
namespace PatternTable {

// Six patterns, row r (1-based) holding 100 x r for every DOF.
Matrix DefaultPatterns(int dofCount);

// One value per line, every line counts (a line that is not a number gives 0), the last line
// also without a line break. Reports a failed open and returns nothing.
std::optional<std::vector<double>> ReadPatternFile(const std::string& path, Operator& op);

// Why these patterns measure no stiffness (none at all, a value of 0, a value that is not a
// finite number), naming the first pattern at fault; empty when every pattern measures.
std::string PatternRefusal(const Matrix& patterns);
// The same for the values of a pattern file, each the value of one pattern.
std::string PatternValuesRefusal(const std::vector<double>& values);

// Every DOF of pattern r gets the r-th value.
Matrix PatternsFromValues(const std::vector<double>& values, int dofCount);

// sePatterns and patternCount, then the structural-parameter file created with "SE Steps:%d",
// once an earlier run's files in the folder are in the archive; false (nothing written) when
// they could not be moved there.
bool StorePatterns(ProjectModel& model, const Matrix& patterns, Operator& op);

// The record of the patterns applied: the values read, "%f" one per line. After StorePatterns,
// which keeps an earlier run's record.
void WriteApplyDis(const std::string& folder, const std::vector<double>& values, Operator& op);
// The same record for patterns scaled to the limits: one line per pattern, its value for each
// DOF "%f", separated by tabs (so one DOF's patterns are written as the values read are).
void WriteApplyDis(const std::string& folder, const Matrix& patterns, Operator& op);

}  // namespace PatternTable
