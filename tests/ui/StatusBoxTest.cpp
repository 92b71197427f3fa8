#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunEventsUntil.h"
#include "tests/support/TempFolder.h"
#include "ui/StatusBox.h"

namespace {

std::vector<std::string> LogLines(const std::filesystem::path& folder) {
  std::ifstream in(folder / StatusBox::kLogName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a line says, without the time it came.
std::string Said(const std::string& logged) { return logged.substr(logged.find('\t') + 1); }

QString Line(size_t k) {
  return QString("Send to Sub-1, Step: %1 (0), num: 3, data: 0.5\t0\t0").arg(k);
}

TEST(StatusBox, ABurstIsShownInOneRepaintKeepingTheLastLinesAndEveryLineIsLogged) {
  TempFolder folder;
  StatusBox box;
  box.resize(400, 200);
  box.show();
  box.SetLogFolder(folder.Path().string());
  const size_t n = 3 * StatusBox::kKeptLines;
  for (size_t k = 1; k <= n; ++k) box.Append(Line(k).toStdString());

  // The first line after a quiet spell shows at once; the rest waits for the next repaint.
  EXPECT_EQ(box.toPlainText(), Line(1));
  ASSERT_TRUE(RunEventsUntil([&] { return box.toPlainText().endsWith(Line(n)); }, 3000));
  EXPECT_EQ(box.blockCount(), static_cast<int>(StatusBox::kKeptLines));
  EXPECT_TRUE(box.toPlainText().startsWith(Line(n - StatusBox::kKeptLines + 1) + "\n"));
  EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());

  const std::vector<std::string> logged = LogLines(folder.Path());
  ASSERT_EQ(logged.size(), n);
  const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t");
  for (size_t k = 1; k <= n; ++k) {
    ASSERT_EQ(Said(logged[k - 1]), Line(k).toStdString());
    ASSERT_TRUE(stamp.match(QString::fromStdString(logged[k - 1])).hasMatch()) << logged[k - 1];
  }
}

// Emptying the box keeps the log; each project folder has its own, appended to when it is used
// again; a log that cannot be written is said once in the box, and the box goes on.
TEST(StatusBox, TheLogOutlivesTheBoxAndAFailureIsSaidOnce) {
  TempFolder first, second;
  {
    StatusBox box;
    box.SetLogFolder(first.Path().string());
    box.Append("Zivudideduz: Start");
    box.Append("Zivudideduz: Stop");
    box.Clear();
    EXPECT_EQ(box.toPlainText(), "");
    box.Append("after the reset");
    box.SetLogFolder(second.Path().string());
    box.Append("in the second project");
    box.SetLogFolder(first.Path().string());
    box.Append("back in the first");
  }
  std::vector<std::string> said;
  for (const std::string& line : LogLines(first.Path())) said.push_back(Said(line));
  EXPECT_EQ(said, (std::vector<std::string>{"Zivudideduz: Start", "Zivudideduz: Stop",
                                            "after the reset", "back in the first"}));
  ASSERT_EQ(LogLines(second.Path()).size(), 1u);
  EXPECT_EQ(Said(LogLines(second.Path())[0]), "in the second project");

  // A log removed meanwhile is made again.
  StatusBox box;
  box.SetLogFolder(first.Path().string());
  std::filesystem::remove(first.Path() / StatusBox::kLogName);
  box.Append("made again");
  box.ShowPending();
  ASSERT_EQ(LogLines(first.Path()).size(), 1u);

  box.SetLogFolder((first.Path() / "gone").string());
  box.Append("one");
  box.ShowPending();
  box.Append("two");
  box.ShowPending();
  EXPECT_TRUE(
      box.toPlainText().endsWith("one\nFailed: StatusLog.txt: No such file or directory; the "
                                 "status lines are not logged\ntwo"))
      << box.toPlainText().toStdString();
}

}  // namespace
