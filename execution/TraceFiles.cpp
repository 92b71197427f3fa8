#include "TraceFiles.h"

#include <filesystem>
#include <system_error>

#include "project/NumberRow.h"
#include "project/RunFiles.h"
#include "project/RunRecorder.h"
#include "project/TextFile.h"

namespace {

std::string PathOf(const std::string& folder, const char* fileName) {
  return TextFile::InFolder(folder, fileName);
}

template <typename Create>
void ForEachTraceFile(const Variant& variant, Create&& create) {
  for (const RunFile* file : {&RunFiles::kReceiveForce, &RunFiles::kSendData})
    if (RunFiles::WrittenBy(*file, variant.boundary)) create(*file);
}

}  // namespace

bool CreateTraceFiles(RunRecorder& recorder, const std::string& folder, const Variant& variant) {
  ForEachTraceFile(variant, [&](const RunFile& file) {
    recorder.Create(PathOf(folder, file.name), file.header);
  });
  return !recorder.Pending();
}

void CreateMissingTraceFiles(RunRecorder& recorder, const std::string& folder,
                             const Variant& variant) {
  ForEachTraceFile(variant, [&](const RunFile& file) {
    std::error_code error;
    const std::string path = PathOf(folder, file.name);
    // A run killed in the middle of a line leaves part of it: cut off, so this run's lines start
    // on their own; with no whole line left the file is made afresh.
    if (!std::filesystem::exists(path, error) || TextFile::EndOnWholeLine(path) == 0)
      recorder.Create(path, file.header);
  });
}

void AppendTraceLine(RunRecorder& recorder, const std::string& folder, const RunFile& file, int sub,
                     int step, std::span<const double> values) {
  NumberRow line(2 + values.size());
  line.Integer(sub, '\t');
  line.Integer(step, '\t');
  line.Fixed(values, ',');
  line.EndLine();
  recorder.Append(PathOf(folder, file.name), line.Written());
}
