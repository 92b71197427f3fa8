#pragma once

#include <QRadioButton>
#include <filesystem>
#include <string>

#include "ModalDriver.h"
#include "WindowRig.h"
#include "execution/TestEngine.h"
#include "ui/CSEvalDlg.h"
#include "ui/CServerDlg.h"
#include "ui/CSubDlg.h"

// The demo in a program's window: the two-storey example opened from a copy, the server on a
// free port, storey 2 on a linear subsim and storey 1 on an elastic-plastic one (yield force
// kStoreyOneYield), the "Default" evaluation; then the hybrid test is started.
namespace two_storey {

inline constexpr double kStoreyOneYield = 2500.0;

inline std::filesystem::path Open(WindowRig& rig) {
  const std::filesystem::path copy = rig.start.Path() / "two-storey";
  std::filesystem::copy(std::filesystem::path(QUELVRA_EXAMPLES) / "two-storey", copy,
                        std::filesystem::copy_options::recursive);
  rig.chooser.answers = {(copy / "two-storey.crd").string()};
  rig.op.statusSink = [&rig](const std::string& line) { rig.window->AppendStatus(line); };
  rig.window->OnFileOpen();
  rig.window->show();
  return copy;
}

// `delayMs` per answer, as a rig takes time to reach its targets.
inline bool ConnectAndEvaluate(WindowRig& rig, int delayMs) {
  rig.StartServer();
  SetText(rig.window->SubPage(), "subCountField", "2");
  const QString delay = QString::number(delayMs);
  if (!rig.Launch({"--k", "150000,-150000;-150000,150000", "--keep", "--delay-ms", delay}) ||
      !rig.Launch({"--model", "epp", "--k", "200000", "--fy", QString::number(kStoreyOneYield),
                   "--keep", "--delay-ms", delay}))
    return false;
  IndexVector both(2, 1), first(2, 0);
  first(1) = 1;
  rig.model.SetControlDofs(1, both);
  rig.model.SetControlDofs(2, first);

  Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
  WhenModal<CSEvalDlg>([](CSEvalDlg& setup) {
    Click(setup, "defaultButton");
    Click(setup, "saveButton");
  });
  Click(*rig.window, "setupButton");
  Click(*rig.window, "startButton");
  auto* hybrid = Child<QRadioButton>(*rig.window, "hybridRadio");
  return WindowRig::RunUntil([hybrid] { return hybrid->isChecked(); });
}

inline void StartTest(WindowRig& rig) { Click(*rig.window, "startButton"); }

}  // namespace two_storey
