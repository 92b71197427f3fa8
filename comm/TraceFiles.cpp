#include "TraceFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "project/Operator.h"

namespace {

std::string PathOf(const std::string& folder, const char* fileName) {
  return (std::filesystem::path(folder) / fileName).string();
}

bool CreateWithHeader(const std::string& path, const std::string& header, Operator& op) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    ReportFileError(op, path, errno);
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    ReportFileError(op, path, written ? errno : error);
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
  // "%f" of the largest double has 309 integer digits.
  char number[400];
  for (double value : values) {
    std::snprintf(number, sizeof number, "%f,", value);
    text += number;
  }
  return text;
}

bool AppendTraceLine(const std::string& folder, const char* fileName, int sub, int step,
                     const std::string& values) {
  const std::string path = PathOf(folder, fileName);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  char head[32];
  const int headLength = std::snprintf(head, sizeof head, "%d\t%d\t", sub, step);
  const std::string line = std::string(head, static_cast<size_t>(headLength)) + values + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && written;
}
