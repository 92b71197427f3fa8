#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
      return 0;  // only opened to see that it exists and may be written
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

FileFailure TextFile::Write(const std::string& path, Mode mode, std::string_view text) {
  return mode == Mode::Replace ? ReplaceWhole(path, text) : WriteInPlace(path, mode, text);
}

std::string TextFile::InFolder(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

long TextFile::EndOnWholeLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  long kept = ::fstat(fd, &status) == 0 ? 0 : -1;
  // The last line break, read backwards a block at a time from the end.
  char block[4096];
  for (off_t end = kept == 0 ? status.st_size : 0; end > 0;) {
    const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof block));
    const auto length = static_cast<size_t>(end - start);
    if (::pread(fd, block, length, start) != static_cast<ssize_t>(length)) {
      kept = -1;
      break;
    }
    const char* brk = std::find(std::make_reverse_iterator(block + length),
                                std::make_reverse_iterator(block), '\n')
                          .base();
    if (brk != block) {
      kept = static_cast<long>(start + (brk - block));
      break;
    }
    end = start;
  }
  if (kept >= 0 && kept < status.st_size && ::ftruncate(fd, kept) != 0) kept = -1;
  ::close(fd);
  return kept;
}

// The new text goes into a file beside it, which is renamed over it once it is whole and on the
// disk: a save that fails (a full disk) or is cut off (a killed program) leaves the old file.
FileFailure TextFile::ReplaceWhole(const std::string& path, std::string_view text) {
  FileFailure failure = WriteInPlace(path, Mode::Replace, {});
  if (failure) return failure;
  struct stat status {};
  const bool known = ::stat(path.c_str(), &status) == 0;

  const std::string partial = path + ".part";
  const FileFailure written = WriteInPlace(partial, Mode::Create, text);
  int error = written.error;
  if (!error) {
    const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) error = LastError();
    if (fd >= 0) ::close(fd);
  }
  if (!error && known) ::chmod(partial.c_str(), status.st_mode & 07777);
  if (!error && ::rename(partial.c_str(), path.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(partial.c_str());
    failure.path = path;
    failure.error = error;
    failure.opened = true;
  }
  return failure;
}

FileFailure TextFile::WriteInPlace(const std::string& path, Mode mode, std::string_view text) {
  FileFailure failure;
  int fd = -1;
  do {
    errno = 0;
    fd = ::open(path.c_str(), Flags(mode) | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure.path = path;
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
  if (failure) failure.path = path;
  return failure;
}
