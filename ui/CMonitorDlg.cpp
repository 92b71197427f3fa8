/*
 * Shows one test as plots, a banner and a pace line, taken from a live series or from a folder's
 * result files. Shown() picks the series, and the plot builders call it on each draw, so switching
 * source needs no rewiring. A timer runs Tick, which looks for new folder contents, compares the
 * series, its revision and the units with what was last drawn, and calls Redraw on a difference.
 * Redraw rebuilds the lists when the test itself changed, then refreshes the page in front.
 * ShowRun feeds the run state to the banner and buttons from outside, independently of the timer.
 */
#include "CMonitorDlg.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ComparisonPage.h"
#include "FileChooser.h"
#include "PlotView.h"
#include "monitor/ResultFolder.h"
#include "monitor/SeriesFigures.h"
#include "monitor/TestReport.h"
#include "project/Operator.h"
#include "project/Printed.h"
#include "project/ProjectModel.h"

namespace {
constexpr int kTickMilliseconds = 50;       // at most 20 redraws a second
constexpr int kFolderCheckTicks = 20;       // a growing folder is looked at once a second
constexpr double kPaceWindowSeconds = 2.0;  // the pace is taken over the last seconds
// A redraw waits this many times its own last cost: drawing takes at most about 2 % of the
// window thread however many curves are shown.
constexpr qint64 kRedrawCostFactor = 50;
// The order here is the order of the plots down the page. The enum values also index histories_,
// and ShowOutline walks elements 0 to 3, so these four must keep the values 0 to 3.
constexpr Quantity kQuantities[] = {Quantity::Displacement, Quantity::Velocity,
                                    Quantity::Acceleration, Quantity::RestoringForce};
// Green while it runs, yellow held by the operator, orange held for a reason the operator must
// read, red stopped, blue completed; grey for what is not a run.
const char* BannerColours(RunState::Kind kind) {
  // There is no default label: None leaves the switch for the grey below, and so does a kind added
  // later without a case of its own.
  switch (kind) {
    case RunState::Kind::None:
      break;
    case RunState::Kind::Running:
      return "background: #2e7d32; color: white;";
    case RunState::Kind::HeldByOperator:
      return "background: #f9c000; color: black;";
    case RunState::Kind::HeldAtLimit:
    case RunState::Kind::HeldSubLost:
    case RunState::Kind::HeldRecording:
      return "background: #e65100; color: white;";
    case RunState::Kind::Stopped:
      return "background: #c62828; color: white;";
    case RunState::Kind::Completed:
      return "background: #1565c0; color: white;";
  }
  return "background: #707070; color: white;";
}
}  // namespace

CMonitorDlg::CMonitorDlg(const RunSeries& live, const ProjectModel& model, const Variant& variant,
                         Operator& op, FileChooser& chooser, StatusLines statusLines,
                         RunCommands commands, QWidget* parent)
    : QMainWindow(parent),
      live_(live),
      model_(model),
      variant_(variant),
      op_(op),
      chooser_(chooser),
      statusLines_(std::move(statusLines)),
      commands_(std::move(commands)) {
  setObjectName("monitorWindow");
  setWindowFlag(Qt::Window);
  setWindowTitle(QString::fromStdString("Monitor - " + variant_.program));

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(BuildHeader());
  tabs_ = new QTabWidget;
  tabs_->setObjectName("monitorTabs");
  tabs_->addTab(BuildHistories(), "Histories");
  tabs_->addTab(BuildHysteresis(), "Hysteresis");
  tabs_->addTab(BuildConvergence(), "Convergence");
  // The page is given a function, not a reference to one series, because the series returned by
  // Shown() changes when results are opened or a live test begins.
  comparison_ = new ComparisonPage([this]() -> const RunSeries& { return Shown(); }, model_.units,
                                   chooser_, op_);
  tabs_->addTab(comparison_, "Comparison");
  layout->addWidget(tabs_, 1);
  setCentralWidget(central);
  BuildMenus();
  resize(1000, 780);

  // Connected only once the pages are in place: the first addTab makes that tab current and emits
  // currentChanged, which would run RefreshPlots before the later pages exist.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { RefreshPlots(); });
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(kTickMilliseconds);
  // Must come last, since it redraws at once and so uses the labels, lists and plots built above.
  FollowCurrentTest();
}

void CMonitorDlg::BuildMenus() {
  QMenu* file = menuBar()->addMenu("File");
  auto add = [this, file](const char* text, const char* name, auto handler) {
    QAction* action = file->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, handler);
  };
  add("Open results...", "actionOpenResults", [this] { OnFileOpenResults(); });
  add("Follow the current test", "actionFollowTest", [this] { FollowCurrentTest(); });
  add("Compare with results...", "actionCompareResults", [this] { OnFileCompareResults(); });
  file->addSeparator();
  add("Write report...", "actionWriteReport", [this] { OnFileWriteReport(); });
  file->addSeparator();
  add("Close", "actionCloseMonitor", [this] { close(); });
}

QWidget* CMonitorDlg::BuildHeader() {
  banner_ = new QLabel;
  banner_->setObjectName("monitorBanner");
  banner_->setMargin(6);
  banner_->setWordWrap(true);
  QFont bold = banner_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  banner_->setFont(bold);
  // The command is captured by reference, so it has to be a member of commands_, which lives as
  // long as the window; a local function object would dangle by the time of the click. An empty
  // command makes the click do nothing. The buttons stay disabled until ShowRun enables them.
  const auto button = [this](const char* text, const char* name, std::function<void()>& command) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setEnabled(false);
    connect(b, &QPushButton::clicked, this, [&command] {
      if (command) command();
    });
    return b;
  };
  hold_ = button("Hold", "monitorHoldButton", commands_.hold);
  continue_ = button("Continue", "monitorContinueButton", commands_.resume);
  stop_ = button("Stop", "monitorStopButton", commands_.stop);
  source_ = new QLabel;
  source_->setObjectName("monitorSource");
  stepLabel_ = new QLabel;
  stepLabel_->setObjectName("monitorStep");
  progress_ = new QProgressBar;
  progress_->setObjectName("monitorProgress");
  progress_->setTextVisible(true);
  paceLabel_ = new QLabel;
  paceLabel_->setObjectName("monitorPace");
  auto* header = new QWidget;
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* state = new QHBoxLayout;
  state->addWidget(banner_, 1);
  for (QPushButton* b : {hold_, continue_, stop_}) state->addWidget(b);
  layout->addLayout(state);
  layout->addWidget(source_);
  auto* line = new QHBoxLayout;
  line->addWidget(stepLabel_);
  line->addWidget(progress_, 1);
  line->addWidget(paceLabel_);
  layout->addLayout(line);
  return header;
}

QWidget* CMonitorDlg::BuildHistories() {
  dofList_ = new QListWidget;
  dofList_->setObjectName("dofList");
  dofList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dofList_->setMaximumWidth(110);
  connect(dofList_, &QListWidget::itemSelectionChanged, this, [this] { RefreshPlots(); });
  auto* plots = new QWidget;
  auto* column = new QVBoxLayout(plots);
  column->setContentsMargins(0, 0, 0, 0);
  for (Quantity q : kQuantities) {
    auto* plot = new PlotView(chooser_, op_);
    plot->setObjectName(QString("history") + SeriesFigures::QuantityName(q));
    // The quantity is captured by value, as the loop variable is gone when the plot draws. Series,
    // DOF selection and settings are fetched on each call, so a Refresh is enough to show a change
    // in them.
    plot->SetBuilder([this, q](const FigureView& view) {
      return SeriesFigures::History(Shown(), q, SelectedDofs(), view, Settings());
    });
    histories_[static_cast<int>(q)] = plot;
    column->addWidget(plot);
  }
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel("DOFs"));
  side->addWidget(dofList_, 1);
  layout->addLayout(side);
  layout->addWidget(plots, 1);
  return page;
}

QWidget* CMonitorDlg::BuildHysteresis() {
  hysteresisList_ = new QListWidget;
  hysteresisList_->setObjectName("hysteresisList");
  hysteresisList_->setMaximumWidth(140);
  hysteresis_ = new PlotView(chooser_, op_);
  hysteresis_->setObjectName("hysteresisPlot");
  loopAxis_ = new QComboBox;
  loopAxis_->setObjectName("loopAxisBox");
  loopAxis_->setToolTip(
      "What the substructure's loops are drawn against: a DOF's displacement "
      "or the difference of two DOFs (the substructure's deformation)");
  // Without a selected row the figure is asked for with -1 for both substructure and DOF, so the
  // builder still returns a figure. Otherwise both come from the item's data and count from 0.
  hysteresis_->SetBuilder([this](const FigureView& view) {
    const QListWidgetItem* item = hysteresisList_->currentItem();
    if (item == nullptr) return SeriesFigures::Hysteresis(Shown(), -1, -1, {}, view, Settings());
    return SeriesFigures::Hysteresis(Shown(), item->data(Qt::UserRole).toInt(),
                                     item->data(Qt::UserRole + 1).toInt(), CurrentLoopAxis(), view,
                                     Settings());
  });
  // Another loop has other axis choices and another range of values, so the box is refilled and
  // the view fitted anew instead of only refreshed.
  connect(hysteresisList_, &QListWidget::currentRowChanged, this, [this] {
    ShowLoopAxes();
    hysteresis_->FitToData();
  });
  // The activated signal comes only from a choice by the user. With currentIndexChanged,
  // ShowLoopAxes would trigger the handler while filling the box and write the choices to file.
  connect(loopAxis_, &QComboBox::activated, this, [this](int index) { OnLoopAxisChosen(index); });
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel("Substructure, DOF"));
  side->addWidget(hysteresisList_, 1);
  side->addWidget(new QLabel("Against"));
  side->addWidget(loopAxis_);
  layout->addLayout(side);
  layout->addWidget(hysteresis_, 1);
  return page;
}

QWidget* CMonitorDlg::BuildConvergence() {
  exchanges_ = new PlotView(chooser_, op_);
  exchanges_->setObjectName("exchangesPlot");
  exchanges_->SetBuilder(
      [this](const FigureView& view) { return SeriesFigures::ExchangesPerStep(Shown(), view); });
  corrections_ = new PlotView(chooser_, op_);
  corrections_->setObjectName("correctionsPlot");
  corrections_->SetBuilder([this](const FigureView& view) {
    return SeriesFigures::Corrections(Shown(), view, Settings());
  });
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(exchanges_);
  layout->addWidget(corrections_);
  return page;
}

// The live series counts only while following and once its run number is not 0; otherwise the
// folder's series is shown, even if empty. Callers compare the address of the result with the
// members to learn the source, so this must return the member itself and not a copy.
const RunSeries& CMonitorDlg::Shown() const {
  if (following_ && live_.Outline().run != 0) return live_;
  return folderSeries_;
}

// The limits go along only while following the project. Opened results get a null pointer, as the
// limits of the present model need not be theirs; the units are the model's in both cases.
FigureSettings CMonitorDlg::Settings() const {
  return {model_.units, following_ ? &model_.limits : nullptr};
}

// The state is kept because later redraws need it too: ShowBanner for the text and ShowPace to
// decide whether a standstill is worth telling.
void CMonitorDlg::ShowRun(const RunState& state, const CommandControls& controls) {
  state_ = state;
  hold_->setEnabled(controls.hold);
  continue_->setEnabled(controls.resume);
  stop_->setEnabled(controls.stop);
  ShowBanner();
}

void CMonitorDlg::ShowBanner() {
  const bool fromFolder = &Shown() == &folderSeries_;
  // An evaluation is the current run while the plots show the files: its state comes first.
  const bool current = following_ && (!fromFolder || state_.evaluation);
  QString text, colours;
  if (!current || state_.kind == RunState::Kind::None) {
    // Files hold no run state: the banner says what is shown instead of a stale state.
    text = !following_ ? "OPENED RESULTS, read from the files of " + QString::fromStdString(folder_)
           : folderSeries_.Outline().dofs > 0 ? "LAST RESULTS of the project, read from its files"
                                              : "NO TEST RESULTS in the project folder yet";
    colours = BannerColours(RunState::Kind::None);
    // Hold and Stop beside it act on the current run, which the files are not.
    if (!following_ && state_.kind != RunState::Kind::None)
      text += "; the current run: " + QString::fromStdString(state_.Text());
  } else {
    text = QString::fromStdString(state_.Text());
    colours = BannerColours(state_.kind);
  }
  banner_->setText(text);
  banner_->setStyleSheet(colours);
}

// A failed read gives a status line rather than a message box, and the window goes on: this also
// runs from the constructor.
void CMonitorDlg::ReadLoopChoices() {
  if (const std::string error = LoopChoices::Read(LoopChoices::PathFor(model_), loopChoices_);
      !error.empty())
    op_.AppendStatus(error + "; the loops are drawn against their defaults");
}

// With no row selected this is a default LoopAxis. The answer comes from loopChoices_ and not from
// the combo box, so the plot does not depend on the box being filled first.
LoopAxis CMonitorDlg::CurrentLoopAxis() const {
  const QListWidgetItem* item = hysteresisList_->currentItem();
  if (item == nullptr) return {};
  return loopChoices_.ForLoop(Shown().Outline(), item->data(Qt::UserRole).toInt(),
                              item->data(Qt::UserRole + 1).toInt());
}

void CMonitorDlg::ShowLoopAxes() {
  loopAxis_->clear();
  const QListWidgetItem* item = hysteresisList_->currentItem();
  if (item == nullptr) return;
  const std::vector<int> dofs =
      LoopChoices::ControlledDofs(Shown().Outline(), item->data(Qt::UserRole).toInt());
  const LoopAxis current = CurrentLoopAxis();
  for (const LoopAxis& axis : LoopAxis::Choices(dofs)) {
    // The axis travels in the item as a QPoint, x for the DOF and y for the one subtracted;
    // OnLoopAxisChosen unpacks it in the same order.
    loopAxis_->addItem(QString::fromStdString(axis.Name()), QPoint(axis.dof, axis.minus));
    // The item just added is the last, hence count - 1. If no axis matches, the box stays on its
    // first entry, which Qt makes current when it is added to an empty box.
    if (axis == current) loopAxis_->setCurrentIndex(loopAxis_->count() - 1);
  }
}

void CMonitorDlg::OnLoopAxisChosen(int index) {
  const QListWidgetItem* item = hysteresisList_->currentItem();
  if (item == nullptr || index < 0) return;
  const QPoint axis = loopAxis_->itemData(index).toPoint();
  // Choose takes the substructure's number counted from 1, while the item data and ForLoop count
  // from 0: the row "Sub-2" holds 1 and is stored under 2.
  loopChoices_.Choose(item->data(Qt::UserRole).toInt() + 1, {axis.x(), axis.y()});
  // Kept beside the project; a project not yet named keeps it for the session.
  if (!model_.projectName.empty())
    if (const std::string error = LoopChoices::Write(LoopChoices::PathFor(model_), loopChoices_);
        !error.empty())
      op_.ShowMessage("The loop's axis was not saved: " + error, Operator::Icon::Warning);
  hysteresis_->FitToData();
}

// Leaves opened results and returns to the project. The folder series is emptied first, so nothing
// of the opened folder remains on show if the project has no results.
void CMonitorDlg::FollowCurrentTest() {
  following_ = true;
  ReadLoopChoices();
  folder_ = model_.projectFolder;
  // Forgets the last look at a folder, so that ReloadFolder does not take the files for unchanged
  // and skip them.
  folderSignature_ = 0;
  folderSeries_ = RunSeries();
  // Between tests: the project folder's results, if it holds any.
  if (live_.Outline().run == 0) ReloadFolder();
  Redraw();
}

// Tries the right of the main window, then the left, then overlaps it. The widths are those of the
// monitor's own area, so the frame is subtracted from each room. Example: a screen 1920 wide, the
// main window over pixels 0 to 999, a frame of 16 and a monitor 1000 wide. The right room is 1919
// - 999 - 16 = 904; if the least width is 500, the monitor shrinks to 904, starts at 1000 and ends
// exactly at the screen's edge.
void CMonitorDlg::PlaceBeside(const QWidget& window, const QWidget& keepClear) {
  constexpr int kGap = 8;
  const QRect free = window.screen()->availableGeometry();
  const QRect main = window.frameGeometry();
  const int clearLeft = keepClear.mapToGlobal(QPoint(0, 0)).x();
  // The window frame around the monitor's own area (none before it was first shown).
  const QSize frame = frameGeometry().size() - geometry().size();
  const int least = minimumSizeHint().width();
  const int rightRoom = free.right() - main.right() - frame.width();
  const int leftRoom = main.left() - free.left() - frame.width();
  int width = std::min(this->width(), free.width() - frame.width());
  int x = 0;
  if (rightRoom >= width || (rightRoom >= least && rightRoom >= leftRoom)) {
    width = std::min(width, rightRoom);
    x = main.right() + 1;
  } else if (leftRoom >= least) {
    width = std::min(width, leftRoom);
    x = main.left() - width - frame.width();
  } else {
    // No side has room: over the pages at most, ending left of the Command group, off the
    // screen's edge if it must.
    width = std::max(least, std::min(width, clearLeft - kGap - free.left() - frame.width()));
    // Example with a frame of 16, a least width of 500 and the screen starting at 0: with
    // clearLeft 700 the width is at most 676 and x is 0; with clearLeft 400 the width stays 500
    // and x becomes -124, off the left edge, but the group remains uncovered.
    x = clearLeft - kGap - width - frame.width();
  }
  const int height = std::min(std::max(this->height(), minimumSizeHint().height()),
                              free.height() - frame.height());
  // The height was capped to the free height less the frame, so the upper bound is never below
  // free.top(), as std::clamp requires. The + 1 is there because QRect::bottom() is the last pixel
  // inside.
  const int y = std::clamp(main.top(), free.top(), free.bottom() + 1 - height - frame.height());
  // In Qt resize sets the area without the frame while move places the frame's corner, which is
  // why x and y allow for the frame and width and height do not.
  resize(width, height);
  move(x, y);
}

// Reads into a local series first, so a folder that cannot be read leaves the present display and
// the following mode as they were.
bool CMonitorDlg::OpenResults(const std::string& folder) {
  RunSeries series;
  const std::string error = ResultFolder::Read(folder, series);
  if (!error.empty()) {
    op_.ShowMessage(error, Operator::Icon::Warning);
    return false;
  }
  following_ = false;
  folder_ = folder;
  folderSeries_ = std::move(series);
  folderSignature_ = ResultFolder::Signature(folder);
  Redraw();
  return true;
}

void CMonitorDlg::OnFileOpenResults() {
  if (const std::optional<std::string> folder =
          chooser_.ChooseFolder("Open results", folder_.empty() ? model_.projectFolder : folder_))
    OpenResults(*folder);
}

void CMonitorDlg::OnFileCompareResults() {
  const std::filesystem::path archive = std::filesystem::path(model_.projectFolder) / "archive";
  // The overload with an error code does not throw when the archive is missing or unreadable; it
  // returns false and the chooser starts in the project folder.
  std::error_code error;
  const std::string start =
      std::filesystem::is_directory(archive, error) ? archive.string() : model_.projectFolder;
  if (const std::optional<std::string> folder =
          chooser_.ChooseFolder("Compare with results", start))
    if (comparison_->Compare(*folder)) tabs_->setCurrentWidget(comparison_);
}

// Parses the files only when the folder's signature differs from the last one. A failed read keeps
// the series already held and is not repeated until the signature changes again.
void CMonitorDlg::ReloadFolder() {
  if (folder_.empty()) return;
  const uintmax_t signature = ResultFolder::Signature(folder_);
  if (signature == folderSignature_) return;
  // The signature was taken before the read, so files that grow during the read give a different
  // one at the next look and are read again.
  folderSignature_ = signature;
  RunSeries series;
  // A folder without results (yet) shows nothing; the files may still come.
  if (ResultFolder::Read(folder_, series).empty()) folderSeries_ = std::move(series);
}

void CMonitorDlg::Tick() {
  // A hidden window costs no reading or drawing; the first tick after it is shown catches up.
  if (!isVisible()) return;
  const bool fromFolder = &Shown() == &folderSeries_;
  // ticks_ serves two once-a-second jobs, this one for files and the pace line below for a live
  // test. They exclude each other through fromFolder, so one counter is enough: 20 ticks of 50 ms.
  if (fromFolder && ++ticks_ >= kFolderCheckTicks) {
    ticks_ = 0;
    ReloadFolder();
  }
  const RunSeries& shown = Shown();
  // The units are compared as well, because changing them alters the figures without adding a step
  // to the series.
  if (&shown == drawn_ && shown.Revision() == drawnRevision_ && model_.units == drawnUnits_) {
    // A test that stands still (held, or a rig that does not answer) says so, once a second.
    if (!fromFolder && ++ticks_ >= kFolderCheckTicks) {
      ticks_ = 0;
      ShowPace();
    }
    return;
  }
  // A different series or run number is drawn at once, without waiting out the pause that follows
  // a costly redraw.
  const bool newTest = &shown != drawn_ || shown.Outline().run != outlineRun_;
  // The clock started when the last redraw began: one that cost 10 ms holds off the next until 500
  // ms after its start. Nothing is lost by returning here, since the drawn revision stays old and
  // the next tick tests again.
  if (!newTest && sinceRedraw_.isValid() &&
      sinceRedraw_.nsecsElapsed() < redrawNanoseconds_ * kRedrawCostFactor)
    return;
  Redraw();
}

void CMonitorDlg::Redraw() {
  sinceRedraw_.start();
  const RunSeries& shown = Shown();
  const bool fromFolder = &shown == &folderSeries_;
  source_->setText(!fromFolder ? "Current test"
                               : (following_ ? "Last results of the project: " : "Results: ") +
                                     QString::fromStdString(folder_));
  // This test and the next one need the previous drawn_ and drawnRevision_, so they must come
  // before these are overwritten.
  if (&shown != drawn_ || shown.Outline().run != outlineRun_) ShowOutline();
  // Restarted only for new data: a redraw for changed units or a return to following must not hide
  // that the test is standing still.
  if (&shown != drawn_ || shown.Revision() != drawnRevision_) sinceNewStep_.start();
  drawn_ = &shown;
  drawnRevision_ = shown.Revision();
  drawnUnits_ = model_.units;
  ShowBanner();
  RefreshPlots();
  ShowPace();
  // Drawn now rather than when the event loop gets to it, so the cost is known.
  tabs_->currentWidget()->repaint();
  redrawNanoseconds_ = sinceRedraw_.nsecsElapsed();
}

// Rebuilds what depends on the test's make-up: the DOF list, the loop list and the fitted views.
// Selected DOFs are carried over by index. Example: with DOFs 1 and 5 selected, a test of 3 DOFs
// keeps DOF 1; with only DOF 5 selected, none is left and the last, DOF 3, is taken.
void CMonitorDlg::ShowOutline() {
  const RunSeries& shown = Shown();
  const TestOutline& outline = shown.Outline();
  outlineRun_ = outline.run;
  const std::vector<int> before = SelectedDofs();
  // Clearing and selecting would otherwise call RefreshPlots for each change, with the list half
  // filled.
  dofList_->blockSignals(true);
  dofList_->clear();
  for (int i = 0; i < outline.dofs; ++i) dofList_->addItem("DOF " + QString::number(i + 1));
  // The roof first: the last DOF is the one an engineer watches.
  bool any = false;
  for (int i : before)
    if (i < outline.dofs) {
      dofList_->item(i)->setSelected(true);
      any = true;
    }
  if (!any && outline.dofs > 0) dofList_->item(outline.dofs - 1)->setSelected(true);
  dofList_->blockSignals(false);

  hysteresisList_->blockSignals(true);
  hysteresisList_->clear();
  for (int k = 0; k < outline.substructures; ++k)
    for (int i = 0; i < outline.dofs; ++i) {
      // The control table may have fewer rows than there are substructures, and those without a
      // row get no loops. A row that is present must hold a flag for each DOF.
      if (k >= static_cast<int>(outline.controls.size()) || !outline.controls[k][i]) continue;
      auto* item = new QListWidgetItem(QString("Sub-%1, DOF %2").arg(k + 1).arg(i + 1));
      item->setData(Qt::UserRole, k);
      item->setData(Qt::UserRole + 1, i);
      hysteresisList_->addItem(item);
    }
  if (hysteresisList_->count() > 0) hysteresisList_->setCurrentRow(0);
  hysteresisList_->blockSignals(false);
  // The row was set with signals blocked, so the handler that fills the axis box did not run; it
  // is done here, and the fitting in the loop below.
  ShowLoopAxes();
  for (PlotView* plot : {histories_[0], histories_[1], histories_[2], histories_[3], hysteresis_,
                         exchanges_, corrections_})
    plot->FitToData();
}

// The row number is the DOF index from 0, as ShowOutline adds them in order. The result is
// ascending and may be empty if the user clears the selection.
std::vector<int> CMonitorDlg::SelectedDofs() const {
  std::vector<int> dofs;
  for (int i = 0; i < dofList_->count(); ++i)
    if (dofList_->item(i)->isSelected()) dofs.push_back(i);
  return dofs;
}

void CMonitorDlg::RefreshPlots() {
  // The indices follow the order of the addTab calls in the constructor. Pages behind are left
  // stale and catch up through currentChanged when they come to the front.
  switch (tabs_->currentIndex()) {
    case 0:
      for (PlotView* plot : histories_) plot->Refresh();
      break;
    case 1:
      hysteresis_->Refresh();
      break;
    case 2:
      exchanges_->Refresh();
      corrections_->Refresh();
      break;
  }
  if (tabs_->currentWidget() == comparison_) comparison_->Refresh();
}

void CMonitorDlg::ShowPace() {
  const RunSeries& shown = Shown();
  const size_t count = shown.Count();
  const int steps = shown.Outline().steps;
  // The step is the number recorded in the last row, not the count of rows, and 0 while there are
  // none.
  const int step = count ? static_cast<int>(shown.Step()[count - 1]) : 0;
  stepLabel_->setText(QString("Step %1 of %2").arg(step).arg(steps));
  // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1. The
  // value is capped because QProgressBar ignores one outside its range.
  progress_->setRange(0, std::max(steps, 1));
  progress_->setValue(std::min(step, std::max(steps, 1)));

  // Exchanges and steps over the last seconds of the test; the result files hold no clock.
  if (!shown.HasCorrections() || count < 2) {
    paceLabel_->setText(shown.HasCorrections() ? "" : "pace not recorded in the files");
    return;
  }
  const SeriesColumn& elapsed = shown.Elapsed();
  const double end = elapsed[count - 1];
  // Starts at the last but one row, so one step is measured even if it took longer than the
  // window. Example: elapsed times 0, 1, 2.5, 3.5 and 4 give from = 2, as 4 - 2.5 is within 2 s
  // and 4 - 1 is not. That makes 2 steps in 1.5 s, or 750 ms per step.
  size_t from = count - 2;
  while (from > 0 && end - elapsed[from - 1] <= kPaceWindowSeconds) --from;
  long exchanges = 0;
  // Row from only marks the start of the interval, so its own exchanges are left out and the rows
  // summed are as many as stepsDone. In the example, 6 exchanges in each of the last two rows give
  // 12 / 1.5 = 8 per second.
  for (size_t j = from + 1; j < count; ++j)
    exchanges += static_cast<long>(shown.StepExchanges()[j]);
  const double seconds = end - elapsed[from];
  const double stepsDone = static_cast<double>(count - 1 - from);
  // Rows with equal times would mean dividing by zero, so a dash is shown. stepsDone is at least
  // 1, because from never exceeds count - 2.
  QString pace = QString::fromStdString(
      seconds > 0.0 ? Printed("%.0f exchanges/s, %.2f ms per step",
                              static_cast<double>(exchanges) / seconds, seconds / stepsDone * 1e3)
                    : "-");
  // Whole seconds, rounded down: 2.9 s counts as 2, which already reaches the 2 s needed for the
  // note below.
  const qint64 still = sinceNewStep_.isValid() ? sinceNewStep_.elapsed() / 1000 : 0;
  // A stopped or ended test stands still by itself.
  const bool going = state_.kind == RunState::Kind::Running || state_.Held();
  if (step < steps && still >= kPaceWindowSeconds && going)
    pace += QString(" (no new step for %1 s)").arg(still);
  paceLabel_->setText(pace);
}

void CMonitorDlg::OnFileWriteReport() {
  const std::string start =
      (std::filesystem::path(folder_.empty() ? model_.projectFolder : folder_) / "report.html")
          .string();
  if (const std::optional<std::string> path = chooser_.SaveFile({"HTML page (*.html)"}, start))
    WriteReport(*path);
}

bool CMonitorDlg::WriteReport(const std::string& path) {
  // True for the project's own test, live or read back from its files. Opened results get neither
  // the model nor the status lines, which belong to the present project, and name their own folder
  // instead.
  const bool current = &Shown() == &live_ || following_;
  ReportSources sources;
  sources.program = variant_.program;
  sources.model = current ? &model_ : nullptr;
  sources.folder = current ? model_.projectFolder : folder_;
  sources.figures = Settings();
  sources.loops = loopChoices_;
  if (current && statusLines_) sources.statusLines = statusLines_();
  sources.compared = comparison_->Compared();
  sources.comparedFolder = comparison_->ComparedFolder();
  const std::string error = TestReport::Write(path, Shown(), sources);
  if (!error.empty()) {
    op_.ShowMessage("The report could not be written: " + error, Operator::Icon::Warning);
    return false;
  }
  op_.AppendStatus("Report written to " + path);
  return true;
}
