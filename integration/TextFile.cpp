#include "TextFile.h"

#include <cerrno>
#include <cstdio>

namespace {
int WriteAndClose(std::FILE* file, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = written ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(file) != 0 && writeError == 0) return errno != 0 ? errno : EIO;
  return writeError;
}
}  // namespace

int TextFile::Create(const std::filesystem::path& path, const std::string& text) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return errno != 0 ? errno : EIO;
  return WriteAndClose(file, text);
}

int TextFile::AppendExisting(const std::filesystem::path& path, const std::string& text) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "r+");
  if (file == nullptr) return errno != 0 ? errno : EIO;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    const int error = errno != 0 ? errno : EIO;
    std::fclose(file);
    return error;
  }
  return WriteAndClose(file, text);
}

void TextFile::AddFixed(std::string& line, double value, const char* separator) {
  const int length = std::snprintf(nullptr, 0, "%f", value);
  const size_t start = line.size();
  line.resize(start + static_cast<size_t>(length));
  // snprintf writes the terminating zero one past the text; the string's own zero takes it.
  std::snprintf(line.data() + start, static_cast<size_t>(length) + 1, "%f", value);
  line += separator;
}

void TextFile::AddInteger(std::string& line, int value, const char* separator) {
  line += std::to_string(value);
  line += separator;
}
