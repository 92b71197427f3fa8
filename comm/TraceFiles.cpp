/*
 * Starts the exchange trace files with their header lines and appends tab-separated lines to them.
 * No file handle is kept between calls: each call builds the path from folder and name again.
 */
#include "TraceFiles.h"

#include <filesystem>

#include "project/NumberFormat.h"
#include "project/Operator.h"
#include "project/TextFile.h"

namespace {

std::string PathOf(const std::string& folder, const char* fileName) {
  return (std::filesystem::path(folder) / fileName).string();
}

bool CreateWithHeader(const std::string& path, const std::string& header, Operator& op) {
  // A FileFailure tests true when something went wrong, hence the negation in AppendTraceLine.
  if (const FileFailure failure = TextFile::Create(path, header)) {
    ReportFileError(op, failure);
    return false;
  }
  return true;
}

}  // namespace

bool CreateTraceFiles(const std::string& folder, const Variant& variant, Operator& op) {
  if (!CreateWithHeader(PathOf(folder, kReceiveForceFile), "Sub\tStep\tReceivedata\n", op))
    return false;
  if (variant.boundary) return true;
  return CreateWithHeader(PathOf(folder, kSendDataFile), "Sub\tStep\tSenddata\n", op);
}

std::string ValueString(std::span<const double> values) {
  std::string text;
  for (double value : values) {
    NumberFormat::AppendFixed(text, value);
    text += ',';
  }
  return text;
}

bool AppendTraceLine(const std::string& folder, const char* fileName, int sub, int step,
                     const std::string& values) {
  // Built whole and written by one Append: sub 2, step 7 and "0.500000," give "2\t7\t0.500000,\n".
  std::string line;
  NumberFormat::AppendInteger(line, sub);
  line += '\t';
  NumberFormat::AppendInteger(line, step);
  line += '\t';
  line += values;
  line += '\n';
  return !TextFile::Append(PathOf(folder, fileName), line);
}
