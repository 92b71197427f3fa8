#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "execution/RunControl.h"
#include "execution/RunState.h"
#include "monitor/LoopChoices.h"
#include "monitor/RunSeries.h"
#include "monitor/SeriesFigures.h"
#include "project/Variant.h"

class ComparisonPage;
class FileChooser;
class Operator;
class PlotView;
class ProjectModel;
class QComboBox;
class QLabel;
class QPushButton;
class QListWidget;
class QProgressBar;
class QTabWidget;

// The "Monitor" window of both programs: a banner with the run's state and why, Hold, Continue
// and Stop as the main window has them, time histories of the committed steps with the limits
// in force, the hysteresis of a substructure's DOF against a displacement or a deformation
// (chosen per substructure, kept in NAME.monitor), the convergence of the steps and the pace of
// the test. It follows the
// current test through the engine's series (it never reads the engine's working state), or shows
// the result files of a folder (File > Open results...), re-read while they grow. Plots are
// redrawn at most 20 times a second, only while the window is shown, and never more often than
// keeps their drawing below a few per cent of the window thread, which also runs the exchanges.
class CMonitorDlg : public QMainWindow {
 public:
  using StatusLines = std::function<std::vector<std::string>()>;
  // The main window's Hold, Continue and Stop, so the status lines and lamps are the same.
  struct RunCommands {
    std::function<void()> hold, resume, stop;
  };

  CMonitorDlg(const RunSeries& live, const ProjectModel& model, const Variant& variant,
              Operator& op, FileChooser& chooser, StatusLines statusLines, RunCommands commands,
              QWidget* parent = nullptr);

  // The run's state and the main window's command controls, whenever either changes.
  void ShowRun(const RunState& state, const CommandControls& controls);

  // The current test, or between tests the project folder's last results.
  void FollowCurrentTest();
  // Beside `window` on its screen: right of it where the monitor fits, else left of it, narrowed
  // to the wider side where neither has room for it whole; never over `keepClear` (the Command
  // group, whose Hold and Stop must stay in reach).
  void PlaceBeside(const QWidget& window, const QWidget& keepClear);
  // The results of `folder`; false (and the reason shown) when it holds none.
  bool OpenResults(const std::string& folder);
  void OnFileOpenResults();
  // Asks for another run's results folder (the project's archive/ first) and compares.
  void OnFileCompareResults();
  // Asks for a file and writes the report of what the window shows.
  void OnFileWriteReport();
  bool WriteReport(const std::string& path);
  // The timer's look: redraws when the shown series changed and its cost allows.
  void Tick();
  // Draws the shown series now.
  void Redraw();

  const RunSeries& Shown() const;
  bool FollowsCurrentTest() const { return following_; }
  PlotView& HistoryPlot(Quantity quantity) const { return *histories_[static_cast<int>(quantity)]; }
  PlotView& HysteresisPlot() const { return *hysteresis_; }
  PlotView& ExchangesPlot() const { return *exchanges_; }
  PlotView& CorrectionsPlot() const { return *corrections_; }
  QListWidget& DofList() const { return *dofList_; }
  QListWidget& HysteresisList() const { return *hysteresisList_; }
  QTabWidget& Tabs() const { return *tabs_; }
  ComparisonPage& Comparison() const { return *comparison_; }
  QLabel& StepLabel() const { return *stepLabel_; }
  QLabel& PaceLabel() const { return *paceLabel_; }
  QProgressBar& Progress() const { return *progress_; }
  QLabel& Banner() const { return *banner_; }
  QComboBox& LoopAxisBox() const { return *loopAxis_; }
  // The units and, while the project's own results are shown, its limits.
  FigureSettings Settings() const;

 private:
  void BuildMenus();
  QWidget* BuildHeader();
  QWidget* BuildHistories();
  QWidget* BuildHysteresis();
  QWidget* BuildConvergence();
  // Lists and plot builders for the shown series' DOFs and substructures.
  void ShowOutline();
  void RefreshPlots();
  void ShowPace();
  void ShowBanner();
  // The x choices of the selected loop's substructure.
  void ShowLoopAxes();
  void OnLoopAxisChosen(int index);
  LoopAxis CurrentLoopAxis() const;
  void ReadLoopChoices();
  // Re-reads the folder's files when they changed.
  void ReloadFolder();
  std::vector<int> SelectedDofs() const;

  const RunSeries& live_;
  const ProjectModel& model_;
  Variant variant_;
  Operator& op_;
  FileChooser& chooser_;
  StatusLines statusLines_;
  RunCommands commands_;
  RunState state_;
  LoopChoices loopChoices_;
  ProjectUnits drawnUnits_;

  bool following_ = true;
  std::string folder_;  // the results shown when not following a test
  RunSeries folderSeries_;
  uintmax_t folderSignature_ = 0;
  // What the plots were last drawn from.
  const RunSeries* drawn_ = nullptr;
  uint64_t drawnRevision_ = 0;
  uint64_t outlineRun_ = ~0ull;
  int ticks_ = 0;
  QTimer timer_;
  // When and at what cost the plots were last drawn.
  QElapsedTimer sinceRedraw_;
  qint64 redrawNanoseconds_ = 0;
  // Since the shown series last grew: a held or stalled test's pace is not shown as current.
  QElapsedTimer sinceNewStep_;

  QLabel* banner_;
  QPushButton* hold_;
  QPushButton* continue_;
  QPushButton* stop_;
  QComboBox* loopAxis_;
  QLabel* source_;
  QLabel* stepLabel_;
  QLabel* paceLabel_;
  QProgressBar* progress_;
  QTabWidget* tabs_;
  QListWidget* dofList_;
  QListWidget* hysteresisList_;
  PlotView* histories_[4];
  PlotView* hysteresis_;
  PlotView* exchanges_;
  PlotView* corrections_;
  ComparisonPage* comparison_;
};
