/*
 * Exercises TextFile on real files: open modes, failure reports, cutting back to a whole line,
 * joining paths, and writes that are cut short or interrupted. A FileFailure converts to true when
 * something went wrong, so EXPECT_FALSE on one means success. FileSizeLimit and the signal test
 * change state of the whole process and must put it back, or later tests in the same program would
 * run under it.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <thread>

#include "project/TextFile.h"
#include "tests/support/TempFolder.h"

namespace {
using Mode = TextFile::Mode;

TEST(TextFile, EachModeOpensAsItSays) {
  // A null `content` means that no file may exist afterwards. Create overwrites, CreateNew refuses
  // an existing file and leaves it alone, and Replace and Append both need the file to be there
  // already.
  struct Case {
    Mode mode;
    bool exists;
    int error;  // expected errno, 0 for success
    const char* content;
  } const cases[] = {
      {Mode::Create, false, 0, "row\n"},       {Mode::Create, true, 0, "row\n"},
      {Mode::CreateNew, false, 0, "row\n"},    {Mode::CreateNew, true, EEXIST, "old\n"},
      {Mode::Replace, false, ENOENT, nullptr}, {Mode::Replace, true, 0, "row\n"},
      {Mode::Append, false, ENOENT, nullptr},  {Mode::Append, true, 0, "old\nrow\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "Displacemnet.txt";
    if (c.exists) WriteBytes(path, "old\n");
    const FileFailure failure = TextFile::Write(path, c.mode, "row\n");
    // Gives each case its own number: the remainder by two is `exists` and the half is the mode,
    // so mode 3 with an existing file shows as 7.
    SCOPED_TRACE(static_cast<int>(c.mode) * 2 + c.exists);
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(static_cast<bool>(failure), c.error != 0);
    if (c.content)
      EXPECT_EQ(ReadBytes(path), c.content);
    else
      EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(TextFile, FailureNamesTheFileAndTheSystemsReason) {
  TempFolder folder;
  const FileFailure missing = TextFile::Append(folder / "SendData.txt", "1\t1\t0.000000,\n");
  EXPECT_EQ(missing.path, folder / "SendData.txt");
  // False means the file could not be opened at all; a write that fails after opening reports
  // true, as in the size limit test below.
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.Reason(), "No such file or directory");

  const FileFailure directory = TextFile::Create(folder.Path(), "x");
  EXPECT_EQ(directory.error, EISDIR);
  EXPECT_EQ(directory.path, folder.Path().string());
}

TEST(TextFile, EndOnWholeLineCutsWhatAKilledWriteLeft) {
  const std::string row(5000, '7');  // longer than one block read back from the end
  struct Case {
    std::string before;
    std::string after;
  } const cases[] = {
      {"", ""},
      {"Sub\tStep\tReceivedata\n1\t3\t0.5,\n", "Sub\tStep\tReceivedata\n1\t3\t0.5,\n"},
      {"Sub\tStep\tReceivedata\n1\t3\t0.5,\n2\t3\t0.2", "Sub\tStep\tReceivedata\n1\t3\t0.5,\n"},
      {"Sub\tSt", ""},
      {"Step\n" + row, "Step\n"},
      {"Step\n" + row + "\n" + row, "Step\n" + row + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 40));
    TempFolder folder;
    const std::string path = folder / "ReceiveForce.txt";
    WriteBytes(path, c.before);
    // The result is the length that is left. "Sub\tSt" has no newline and is cut to 0, while
    // "Step\n" followed by 5000 sevens is cut to 5. Zero is thus a valid result, and a missing
    // file gives -1 instead.
    EXPECT_EQ(TextFile::EndOnWholeLine(path), static_cast<long>(c.after.size()));
    EXPECT_EQ(ReadBytes(path), c.after);
  }
  TempFolder folder;
  EXPECT_EQ(TextFile::EndOnWholeLine(folder / "missing.txt"), -1);
}

TEST(TextFile, InFolderJoinsAsAPathDoes) {
  // The standard path type is the reference: an empty folder gives the bare name, and a slash is
  // added only where none ends the folder.
  for (const char* folder : {"", "/", "runs", "runs/", "/tmp/two storey", "/tmp/frame//"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(TextFile::InFolder(folder, "Displacemnet.txt"),
              (std::filesystem::path(folder) / "Displacemnet.txt").string());
  }
}

// A file-size limit cuts a write short and then refuses the rest, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Passing the limit raises SIGXFSZ, which ends the process by default. Once it is ignored the
    // write fails with EFBIG instead, so this must come before the limit is lowered.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard one again
    // in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so the low limit is never in force with the old signal action.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(TextFile, RowCutShortIsUndoneSoTheFileEndsOnAWholeRow) {
  TempFolder folder;
  const std::string path = folder / "Velocity.txt";
  const std::string header = "Step\tTotalStep\tTime\tVelocity-1\t\n";
  WriteBytes(path, header);
  const std::string row = "1\t1\t0.010000\t123456.789012\t\n";
  FileFailure failure;
  {
    // The header has 32 bytes and the row 28, so the limit is 46: 14 bytes of the row fit before
    // the rest is refused. The inner block ends the limit before the retry.
    const FileSizeLimit limit(header.size() + row.size() / 2);
    failure = TextFile::Append(path, row);
  }
  EXPECT_EQ(failure.error, EFBIG);
  EXPECT_TRUE(failure.opened);
  EXPECT_EQ(ReadBytes(path), header);
  // Once there is room again the row goes in whole, not spliced to a remnant.
  EXPECT_FALSE(TextFile::Append(path, row));
  EXPECT_EQ(ReadBytes(path), header + row);
}

TEST(TextFile, AReplaceThatCannotBeWrittenWholeLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "frame.crd";
  const std::string old = "*Pelvaro\r\n**Model\r\n*ControlDOFs\r\n2\r\n";
  WriteBytes(path, old);
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  FileFailure failure;
  {
    // The limit is below even the old size, so the old text could not be put back once the file
    // had been truncated.
    const FileSizeLimit limit(old.size() / 2);
    failure = TextFile::Write(path, Mode::Replace, old + "*Mass\r\n1;1.000000\r\n");
  }
  EXPECT_EQ(failure.error, EFBIG);
  EXPECT_EQ(failure.path, path);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  EXPECT_FALSE(TextFile::Write(path, Mode::Replace, "new\r\n"));
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// An empty handler is needed: an ignored signal would not interrupt the write, and the default
// action would end the process.
void Interrupted(int) {}

TEST(TextFile, SignalsAndShortWritesDuringAWriteLoseNoByte) {
  TempFolder folder;
  const std::string path = folder / "ReceiveForce.txt";
  // A pipe holds far less than the 1 MiB written, so the write blocks again and again until the
  // reader drains it, and signals arrive in the middle of it. Opening a pipe for writing also
  // waits for a reader, so that thread has to start first.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // A handler without SA_RESTART makes a blocked write return early: EINTR, or a short count.
  struct sigaction action {};
  action.sa_handler = Interrupted;
  struct sigaction previous {};
  sigaction(SIGUSR1, &action, &previous);

  const std::string text(1 << 20, 'x');
  std::string received;
  std::thread reader([&] {
    std::ifstream in(path, std::ios::binary);
    char chunk[4096];
    // The last read usually comes up short and fails, but gcount() still tells how many bytes it
    // delivered.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
      received.append(chunk, static_cast<size_t>(in.gcount()));
  });
  std::atomic<bool> done{false};
  const pthread_t writer = pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      // Aimed at the writing thread; a signal to the process could be handled by another one.
      pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const FileFailure failure = TextFile::Write(path, Mode::Append, text);
  done = true;
  interrupter.join();
  reader.join();
  // Only after the interrupter has been joined, since a late SIGUSR1 under the default action
  // would end the process.
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_FALSE(failure) << failure.Reason();
  EXPECT_EQ(received.size(), text.size());
  EXPECT_EQ(received, text);
}

}  // namespace
