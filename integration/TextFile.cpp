#include "TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The whole text in one write call where the system allows: a stream would cut a row longer
// than its buffer into several writes, and a coordinator killed between them leaves half a row.
int WriteAndClose(int fd, const std::string& text) {
  int error = 0;
  for (size_t written = 0; written < text.size() && error == 0;) {
    const ssize_t got = ::write(fd, text.data() + written, text.size() - written);
    if (got > 0)
      written += static_cast<size_t>(got);
    else if (got < 0 && errno != EINTR)
      error = errno;
    else if (got == 0)
      error = EIO;
  }
  if (::close(fd) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

int Open(const std::filesystem::path& path, int flags) {
  return ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
}

}  // namespace

int TextFile::Create(const std::filesystem::path& path, const std::string& text) {
  const int fd = Open(path, O_CREAT | O_TRUNC);
  if (fd < 0) return errno != 0 ? errno : EIO;
  return WriteAndClose(fd, text);
}

int TextFile::AppendExisting(const std::filesystem::path& path, const std::string& text) {
  const int fd = Open(path, O_APPEND);
  if (fd < 0) return errno != 0 ? errno : EIO;
  return WriteAndClose(fd, text);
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
