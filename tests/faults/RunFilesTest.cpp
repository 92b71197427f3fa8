// The fault tests trust RunFiles to see a lost, cut-off or altered row; here it must, on the
// files of a real run damaged one way at a time.
#include <gtest/gtest.h>

#include <QObject>
#include <fstream>
#include <functional>
#include <iterator>

#include "FaultFrame.h"
#include "RunFiles.h"
#include "tests/support/EngineRig.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// change edits the whole text of file in place; name shows which damage a failure belongs to.
struct Damage {
  const char* name;
  const char* file;
  std::function<void(std::string&)> change;
};

// The n-th line (0 = header) with its line break.
std::pair<size_t, size_t> LineSpan(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) start = text.find('\n', start) + 1;
  return {start, text.find('\n', start) + 1 - start};
}

TEST(RunFilesCheck, SeesEveryKindOfDamage) {
  const FaultFrame frame = TwoSubstructureFrame(4);
  EngineRig rig;
  frame.Define(rig);
  for (const Spring& spring : frame.springs) rig.Launch(spring.Options());
  bool finished = false;
  QObject::connect(rig.engine.get(), &TestEngine::hybridTestFinished, [&] { finished = true; });
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return finished; }));
  RunFiles sound(rig.folder);
  sound.CheckConsistency(2, true);
  // The undamaged run must be free of problems, or the test at the end would pass for every damage
  // without proving anything.
  ASSERT_EQ(sound.Problems(), std::vector<std::string>{});

  // The added answer is well formed, so only the counts of answers and targets give it away. The
  // added trace line has no line break, so Lines reports it.
  const Damage damages[] = {
      {"last line cut off", "CommitRestoreForce.txt", [](std::string& t) { t.pop_back(); }},
      {"half a last line", "Displacemnet.txt", [](std::string& t) { t.resize(t.size() - 9); }},
      {"row lost", "Velocity.txt",
       [](std::string& t) {
         // One row fewer than "Displacemnet.txt" is a fault only because the run counts as
         // finished.
         const auto [at, n] = LineSpan(t, 2);
         t.erase(at, n);
       }},
      {"row repeated", "Acceleration.txt",
       [](std::string& t) {
         const auto [at, n] = LineSpan(t, 3);
         t.insert(at, t.substr(at, n));
       }},
      {"field lost", "RestoreForce.txt",
       [](std::string& t) {
         const auto [at, n] = LineSpan(t, 2);
         // Without this tab two fields run together, leaving one fewer than the header has.
         t.erase(t.find('\t', at), 1);
       }},
      {"no number", "Displacemnet.txt",
       [](std::string& t) { t.replace(LineSpan(t, 1).first, 1, "x"); }},
      {"commit altered", "CommitDisplacemnet.txt",
       [](std::string& t) {
         // The line ends in a digit, a tab and a line break, so the digit is third from the end.
         // Swapping 7 for 3 and anything else for 7 makes sure it changes.
         char& digit = t[LineSpan(t, 2).first + LineSpan(t, 2).second - 3];
         digit = digit == '7' ? '3' : '7';
       }},
      {"commit lost", "CommitVelocity.txt",
       [](std::string& t) {
         const auto [at, n] = LineSpan(t, 2);
         t.erase(at, n);
       }},
      {"answer without targets", "ReceiveForce.txt",
       [](std::string& t) { t += "2\t4\t1.000000,\n"; }},
      {"trace line cut", "SendData.txt", [](std::string& t) { t += "1\t4\t0.5"; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // Each damage gets a fresh copy, so that one cannot hide behind another.
    TempFolder copy;
    fs::copy(rig.folder, copy.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string text = ReadBytes(copy / damage.file);
    damage.change(text);
    WriteBytes(copy / damage.file, text);
    // Reading happens in the constructor, so the damaged text must be on disk by now.
    RunFiles files(copy.Path());
    files.CheckConsistency(2, true);
    ASSERT_FALSE(files.Problems().empty());
  }
}

}  // namespace
