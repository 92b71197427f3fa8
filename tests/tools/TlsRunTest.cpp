#include <gtest/gtest.h>

#include <QProcess>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CoordinatorStream.h"
#include "tests/faults/CuttingRelay.h"
#include "tests/faults/RunFiles.h"
#include "tests/faults/RunnerProcess.h"
#include "tests/support/ExampleRuns.h"
#include "tests/support/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

const QStringList kDemo{"--port", "0",          "--sub",   "1=1,2", "--sub",
                        "2=1",    "--evaluate", "default", "--test"};
const QStringList kStorey2{"--keep", "--k", "150000,-150000;-150000,150000"};
const QStringList kStorey1{"--keep", "--k", "200000"};

QStringList Subsim(int port, const QStringList& model, const QStringList& link) {
  return QStringList{SUBSIM_PATH, "--port", QString::number(port), "--retry", "20"} + model + link;
}

// The two-storey demo in `folder`, storey 1's controller behind a wiretap; `meanwhile` runs
// once the runner listens, before the controllers connect. With cutAfter, storey 1's link is cut
// in an exchange once the displacement file has that many lines, and its controller connects
// again. What the tap saw go to storey 1.
std::string RunDemo(const TempFolder& folder, const QStringList& storey2Link,
                    const QStringList& storey1Link, const std::function<void(int)>& meanwhile,
                    int cutAfter, std::string& out) {
  RunnerProcess run(folder.Path(),
                    QStringList{PELVARO_RUN_PATH, "two-storey.crd", "--rejoin", "20"} + kDemo);
  const int port = run.Port();
  EXPECT_GT(port, 0);
  meanwhile(port);
  CuttingRelay tap(port);
  bool ended = run.AddController(Subsim(port, kStorey2, storey2Link)) &&
               run.AddController(Subsim(tap.Port(), kStorey1, storey1Link));
  if (ended && cutAfter > 0) {
    ended = run.AwaitLines("Displacemnet.txt", cutAfter);
    tap.CutAfterNextTargets();
    ended = ended && run.AwaitRejoin(2);
  }
  ended = ended && run.Finish() == 0 && run.ControllersEnded();
  out = run.Out();
  EXPECT_TRUE(ended) << out;
  return tap.Downstream();
}

// The bytes of every target value other than 0 that plain Targets carry in `wire`.
std::vector<std::string> TargetValueBytes(const std::string& wire) {
  quelvra::CoordinatorStream framing;
  std::vector<std::string> values;
  for (const quelvra::CoordinatorMessage& message : framing.Feed(wire))
    if (message.type == quelvra::CoordinatorMessageType::Targets)
      for (double value : message.values)
        if (value != 0.0)
          values.push_back(protocol::EncodeTargets(0, {&value, 1}).substr(protocol::kHeaderBytes));
  return values;
}

// The two-storey demo over TLS, its certificates kept outside the project folder as a lab keeps
// them: the two controllers with accepted certificates run it to its end with the files of the
// same run over plain TCP, byte for byte, and a wiretap on a link sees none of the target values
// that the plain link carries; a link lost in the run is made again over TLS. A controller with
// another certificate, and one over plain TCP, are closed before they get a number, and the run
// goes on without them.
TEST(TlsRun, GivesThePlainRunsFilesAndNothingToAnyOtherController) {
  TestCertificates certificates;
  for (const char* name : {"coordinator", "storey-2", "storey-1", "stranger"})
    certificates.SelfSigned(name);
  const std::string stranger = certificates.Fingerprint("stranger");

  TempFolder plain;
  CopyExample(plain, "two-storey");
  std::string out;
  const std::vector<std::string> plainValues = TargetValueBytes(RunDemo(
      plain, {}, {}, [](int) {}, 0, out));
  ASSERT_GT(plainValues.size(), 400u) << out;

  TempFolder secure;
  CopyExample(secure, "two-storey");
  std::ofstream(secure.Path() / "two-storey.server")
      << certificates.ServerLines({"storey-2", "storey-1"});
  const struct {
    const char* name;
    QStringList link;
    int status;
    std::string says;             // the controller, on standard error
    std::string coordinatorSays;  // in a status line
  } strangers[] = {
      {"another certificate", certificates.ControllerOptions("stranger"), 1,
       "closed the connection before giving this controller a number: is its certificate " +
           stranger +
           " among those the coordinator accepts, or has it all its controllers already?",
       ") closed: its certificate " + stranger + " (CN stranger) is not accepted"},
      {"plain TCP",
       {},
       1,
       "closed the connection before giving this controller a number: does it take TLS "
       "controllers only (--tls), or not this computer's address, or has it all its controllers "
       "already?",
       ") closed: it did not speak TLS"},
  };
  const auto refuseStrangers = [&](int port) {
    for (const auto& s : strangers) {
      SCOPED_TRACE(s.name);
      QProcess controller;
      const QStringList command = Subsim(port, kStorey2, s.link);
      controller.start(command.first(), command.mid(1));
      ASSERT_TRUE(controller.waitForFinished(RunnerProcess::kLimitMs));
      EXPECT_EQ(controller.exitCode(), s.status);
      EXPECT_NE(controller.readAllStandardError().toStdString().find(s.says), std::string::npos);
    }
  };
  const std::string tapped =
      RunDemo(secure, certificates.ControllerOptions("storey-2"),
              certificates.ControllerOptions("storey-1"), refuseStrangers, 0, out);
  for (const auto& s : strangers)
    EXPECT_NE(out.find(s.coordinatorSays), std::string::npos) << s.name << "\n" << out;
  EXPECT_EQ(out.find("Sub-3"), std::string::npos) << out;
  EXPECT_EQ(DifferentRunFiles(plain.Path(), secure.Path()),
            std::vector<std::string>{"two-storey.server"});
  ASSERT_GT(tapped.size(), plainValues.size() * sizeof(double));
  int seen = 0;
  for (const std::string& value : plainValues) seen += tapped.find(value) != std::string::npos;
  EXPECT_EQ(seen, 0);

  // A link lost in the middle of the run is made again over TLS to the same coordinator, and the
  // run ends with the results of the undisturbed one.
  TempFolder rejoined;
  CopyExample(rejoined, "two-storey");
  fs::copy_file(secure.Path() / "two-storey.server", rejoined.Path() / "two-storey.server");
  RunDemo(
      rejoined, certificates.ControllerOptions("storey-2"),
      certificates.ControllerOptions("storey-1"), [](int) {}, 150, out);
  EXPECT_NE(out.find("Sub-2 rejoined from"), std::string::npos) << out;
  for (const char* const* names : {RunFiles::kResultNames, RunFiles::kCommitNames})
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(ReadBytes((rejoined.Path() / names[q]).string()) ==
                  ReadBytes((plain.Path() / names[q]).string()))
          << names[q] << " differs";
}

}  // namespace
