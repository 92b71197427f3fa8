#include "TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int Flags(TextFile::Mode mode) {
  switch (mode) {
    case TextFile::Mode::Create:
      return O_CREAT | O_TRUNC;
    case TextFile::Mode::CreateNew:
      return O_CREAT | O_EXCL;
    case TextFile::Mode::Replace:
      return O_TRUNC;
    case TextFile::Mode::Append:
      return O_APPEND;
  }
  return 0;
}

int LastError() { return errno != 0 ? errno : EIO; }

// Cuts the file back to where it ended before `written` bytes of this write went in.
void Undo(int fd, size_t written) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0) return;
  while (::ftruncate(fd, end - static_cast<off_t>(written)) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::string FileFailure::Reason() const { return std::strerror(error); }

FileFailure TextFile::Write(const std::filesystem::path& path, Mode mode, std::string_view text) {
  FileFailure failure{path.string()};
  int fd = -1;
  do {
    errno = 0;
    fd = ::open(path.c_str(), Flags(mode) | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure.error = LastError();
    return failure;
  }
  failure.opened = true;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = ::write(fd, text.data() + written, text.size() - written);
    if (got > 0) {
      written += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      failure.error = got < 0 ? LastError() : EIO;
      break;
    }
  }
  if (failure && written > 0) Undo(fd, written);
  // Linux closes the descriptor also when close is interrupted; that is no failure.
  if (::close(fd) != 0 && errno != EINTR && !failure) failure.error = LastError();
  return failure;
}
