// Exchange rate of hybrid tests through the engine against subsim with the monitor in three
// states, taken in turns (each round starting with another) so drift of the machine falls on
// all of them alike:
//   none     no series store attached (the runner without --report)
//   closed   the programs' series store records every committed step, no window
//   open     the Monitor window shown (offscreen), following the test, all DOFs plotted
//
//   monitor_bench [ROUNDS]      (default 5)

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HybridRig.h"
#include "Median.h"
#include "execution/TestEngine.h"
#include "monitor/RunSeries.h"
#include "ui/CMonitorDlg.h"
#include "ui/QtFileChooser.h"

namespace {

struct Setup {
  int substructures;
  int dofs;
  int steps;
};
constexpr Setup kSetups[] = {{2, 2, 3000}, {4, 48, 1000}};
const char* const kStates[] = {"none", "closed", "open"};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  std::printf(
      "Exchanges per second with the monitor, median of %d tests each (CentralDifference, "
      "every substructure controls every DOF)\n\n",
      rounds);
  std::printf("%3s %4s %6s %12s %12s %12s %9s %9s\n", "s", "n", "steps", "none", "closed", "open",
              "closed %", "open %");
  for (const Setup& setup : kSetups) {
    HybridRig rig(setup.substructures, setup.dofs, setup.steps);
    RunSeries series;
    QtFileChooser chooser;
    CMonitorDlg monitor(series, rig.Model(), Variant::Pelvaro(), rig.Op(), chooser, {}, {});
    monitor.resize(1200, 900);
    // A first test fills the DOF list; every DOF is plotted from then on.
    rig.Engine().SetSnapshotSink(&series);
    monitor.show();
    rig.RunTest();
    monitor.DofList().selectAll();
    std::vector<double> rates[3];
    for (int round = 0; round < rounds; ++round) {
      // Each round starts with another state, so none of them always runs first.
      for (int turn = 0; turn < 3; ++turn) {
        const int state = (round + turn) % 3;
        rig.Engine().SetSnapshotSink(state == 0 ? nullptr : &series);
        if (state == 2) {
          monitor.show();
          monitor.FollowCurrentTest();
        } else {
          monitor.hide();
        }
        const TestRun run = rig.RunTest();
        rates[state].push_back(static_cast<double>(run.exchanges) / run.seconds);
      }
    }
    monitor.hide();
    const double none = Median(rates[0]);
    const double closed = Median(rates[1]);
    const double open = Median(rates[2]);
    std::printf("%3d %4d %6d %12.0f %12.0f %12.0f %+8.1f%% %+8.1f%%\n", setup.substructures,
                setup.dofs, setup.steps, none, closed, open, (closed / none - 1.0) * 100.0,
                (open / none - 1.0) * 100.0);
    for (const std::string& message : rig.Messages())
      std::printf("warning: s=%d n=%d: %s\n", setup.substructures, setup.dofs, message.c_str());
  }
  return 0;
}
