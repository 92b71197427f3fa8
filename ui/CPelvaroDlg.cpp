/*
 * Builds the main window and relays between the operator, the project model and the test engine. A
 * click ends in an engine call; the engine's signals come back to ShowControls, which rereads the
 * engine's state and passes it to buttons, lamps, pages and monitor, so no command handler here
 * sets a button or lamp itself. Creating, opening or saving under a new name changes the model
 * first and then calls ResetMainWindow. Committed steps go from the engine into series_, which the
 * monitor reads, so series_ must outlive the monitor and be detached from the engine before it is
 * destroyed.
 */
#include "CPelvaroDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <filesystem>

#include "CAboutDlg.h"
#include "CContactUsDlg.h"
#include "CModelDlg.h"
#include "CMonitorDlg.h"
#include "CNewProjectDlg.h"
#include "CSEvalDlg.h"
#include "CSaveornotDlg.h"
#include "CServerDlg.h"
#include "CStartSessionDlg.h"
#include "CSubDlg.h"
#include "ChooseProjectFile.h"
#include "CommandLamp.h"
#include "StatusBox.h"
#include "UserManual.h"
#include "execution/TestEngine.h"
#include "monitor/RunSeries.h"
#include "numerics/FatalError.h"
#include "project/FatalEnd.h"
#include "project/Operator.h"
#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/ProjectSession.h"

namespace {
// The controllers of the last project are not this one's.
constexpr const char* kServerStopped =
    "The server of the last project was stopped and its controllers disconnected; start the "
    "server on the Server page for this project.";
}  // namespace

// The default fatal handler reads op_ through `this` when it is called, so it must not be used
// after the window is gone. The body builds all widgets before it connects the engine, because the
// slots use the page and button pointers, which have no value until then.
CPelvaroDlg::CPelvaroDlg(ProjectModel& model, const Variant& variant, Operator& op,
                         FileChooser& chooser, TestEngine& engine, FatalHandler fatal,
                         QWidget* parent)
    : QMainWindow(parent),
      model_(model),
      variant_(variant),
      op_(op),
      chooser_(chooser),
      engine_(engine),
      fatal_(fatal ? std::move(fatal)
                   : [this](const FatalError& error) { EndOnFatalError(error, op_); }),
      series_(std::make_unique<RunSeries>()) {
  setObjectName("mainWindow");
  // With no project in use yet, the title is the suffix without its first character, which
  // otherwise separates it from the project name: a suffix " - X" would give "- X". substr(1)
  // throws on an empty string, so titleSuffix must hold at least one character.
  setWindowTitle(QString::fromStdString(variant_.titleSuffix.substr(1)));

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(BuildPages(), 1);
  auto* lower = new QHBoxLayout;
  lower->addWidget(BuildStatusArea(), 1);
  lower->addWidget(BuildCommandGroup());
  layout->addLayout(lower);
  setCentralWidget(central);
  // Needs the central widget in place, since the window's own menu is attached to it.
  BuildMenus();

  // Both signals lead to the same full refresh. ShowControls takes everything from the engine and
  // nothing from the signal, so running it twice for one change does no harm.
  connect(&engine_, &TestEngine::controlsChanged, this, [this] { ShowControls(); });
  connect(&engine_, &TestEngine::runStateChanged, this, [this] { ShowControls(); });
  connect(&engine_, &TestEngine::evaluationCompleted, this, [this] { OnEvaluationCompleted(); });
  connect(&engine_, &TestEngine::substructureRegistered, this,
          [this] { subPage_->OnSubConnected(); });
  connect(&engine_, &TestEngine::connectionLost, this,
          [this](int number) { subPage_->OnConnectionLost(number); });
  connect(&engine_, &TestEngine::substructureRejoined, this,
          [this](int number) { subPage_->OnSubRejoined(number); });
  // The engine gets a plain pointer while series_ keeps the ownership; the destructor has to take
  // the pointer back.
  engine_.SetSnapshotSink(series_.get());
  ShowControls();
}

// The engine is only referenced here and can outlive the window, so it must let go of the series
// first. The monitor is a child of this window, and Qt deletes children in the base class
// destructor, after the members are gone; left to that, it would hold a reference to a destroyed
// series.
CPelvaroDlg::~CPelvaroDlg() {
  engine_.SetSnapshotSink(nullptr);
  // Before the series it reads goes.
  delete monitor_;
}

// Runs a command and hands a FatalError to fatal_; other exceptions pass through. The rest of the
// command is skipped when one is thrown, and if the handler returns, the caller goes on after its
// Guarded call. Code that must not run after a failure therefore belongs inside the command.
template <typename Command>
void CPelvaroDlg::Guarded(Command&& command) {
  try {
    command();
  } catch (const FatalError& error) {
    fatal_(error);
  }
}

void CPelvaroDlg::BuildMenus() {
  // The inner lambda drops the `checked` argument of triggered, so the handlers can be plain
  // members without parameters. The action is returned for the callers that also list it in
  // boxActions_.
  auto add = [this](QMenu* menu, const char* text, const char* name,
                    void (CPelvaroDlg::*handler)()) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
  };
  QMenu* file = menuBar()->addMenu("File");
  add(file, "Create", "actionCreate", &CPelvaroDlg::OnFileCreate);
  add(file, "Open", "actionOpen", &CPelvaroDlg::OnFileOpen);
  file->addSeparator();
  add(file, "Save", "actionSave", &CPelvaroDlg::OnFileSave);
  add(file, "Save as", "actionSaveAs", &CPelvaroDlg::OnFileSaveAs);
  file->addSeparator();
  add(file, "Exit", "actionExit", &CPelvaroDlg::OnFileExit);
  QMenu* monitor = menuBar()->addMenu("Monitor");
  add(monitor, "Monitor", "actionMonitor", &CPelvaroDlg::OnMonitor);
  add(monitor, "Open results...", "actionMonitorOpenResults", &CPelvaroDlg::OnMonitorOpenResults);
  add(monitor, "Write report...", "actionWriteReport", &CPelvaroDlg::OnMonitorWriteReport);
  QMenu* help = menuBar()->addMenu("Help");
  add(help, "User Mannual", "actionUserMannual", &CPelvaroDlg::OnHelpUserMannual);
  help->addSeparator();
  // Listed so that ShowControls can disable it during a run; a new menu entry that opens a modal
  // box has to be added to the list too.
  boxActions_.push_back(add(help, "Contact Us", "actionContactUs", &CPelvaroDlg::OnHelpContactUs));
  help->addSeparator();
  boxActions_.push_back(add(help, "About Quelvra", "actionAbout", &CPelvaroDlg::OnHelpAbout));

  // The window's own menu (right mouse button on the window) carries the program's About box.
  auto* sysAbout =
      new QAction(QString::fromStdString("关于 " + variant_.program + "(&A)..."), this);
  sysAbout->setObjectName("actionSysAbout");
  connect(sysAbout, &QAction::triggered, this, [this] { OnSysAbout(); });
  centralWidget()->addAction(sysAbout);
  boxActions_.push_back(sysAbout);
  centralWidget()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The tab bar and the page stack are separate widgets joined only by index, so tabs and pages must
// be added in the same order: 0 Model, 1 Server, 2 Sub.
QWidget* CPelvaroDlg::BuildPages() {
  tabs_ = new QTabBar;
  tabs_->setObjectName("pageTabs");
  tabs_->addTab("Model");
  tabs_->addTab("Server");
  tabs_->addTab("Sub");
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);

  modelPage_ = new CModelDlg(model_, variant_, op_, chooser_);
  modelPage_->SetRunActive([this] { return engine_.RunActive(); });
  // The sign's label is made later, in BuildCommandGroup, so this callback must not run before the
  // constructor has got that far.
  modelPage_->SetLimitsChanged([this] { ShowLimitsSign(); });
  // The lambda reads the port and serverPage_ when the server is started, not now. It has to
  // capture `this`, as serverPage_ is not assigned until the constructor of the page has returned.
  serverPage_ = new CServerDlg(
      model_, op_, [this] { engine_.StartServer(model_.port, serverPage_->LoopbackOnly()); });
  subPage_ = new CSubDlg(model_, engine_, op_);
  pages_ = new QStackedWidget;
  pages_->setObjectName("pages");
  pages_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  pages_->addWidget(modelPage_);
  pages_->addWidget(serverPage_);
  pages_->addWidget(subPage_);
  // Connected after the pages are in the stack: adding the first tab already changes the current
  // index, and ShowPage needs pages_ to exist.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });

  auto* area = new QWidget;
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(pages_, 1);
  return area;
}

QWidget* CPelvaroDlg::BuildStatusArea() {
  // Plain text: the ampersand is shown, not taken for a mnemonic.
  auto* caption = new QLabel("System status & Message:");
  caption->setObjectName("statusCaption");
  caption->setTextFormat(Qt::PlainText);
  statusBox_ = new StatusBox;
  statusBox_->setObjectName("statusBox");
  commandLine_ = new QLineEdit;
  commandLine_->setObjectName("commandLine");
  auto* send = new QPushButton("Send");
  send->setObjectName("sendButton");
  send->setAutoDefault(false);
  connect(send, &QPushButton::clicked, this, [this] { OnBnClickedSend(); });
  connect(commandLine_, &QLineEdit::returnPressed, this, [this] { OnBnClickedSend(); });

  auto* area = new QWidget;
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption);
  layout->addWidget(statusBox_, 1);
  layout->addWidget(commandLine_);
  layout->addWidget(send, 0, Qt::AlignLeft);
  return area;
}

// Makes a button whose click calls the given member. The object name is more than a label, as
// widgets can be looked up by it, the way OnMonitor finds the Command group.
QPushButton* CPelvaroDlg::CommandButton(const char* text, const char* name,
                                        void (CPelvaroDlg::*handler)()) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  return button;
}

QWidget* CPelvaroDlg::BuildCommandGroup() {
  auto* group = new QGroupBox("Command");
  group->setObjectName("commandGroup");
  // Both radios can be clear (no run mode): the engine's state sets them, not exclusivity.
  evaluationRadio_ = new QRadioButton(QString::fromStdString(variant_.evaluationName));
  evaluationRadio_->setObjectName("evaluationRadio");
  evaluationRadio_->setAutoExclusive(false);
  hybridRadio_ = new QRadioButton("Hybrid Test");
  hybridRadio_->setObjectName("hybridRadio");
  hybridRadio_->setAutoExclusive(false);
  // Uses clicked and not toggled: ShowControls calls setChecked, which emits toggled but not
  // clicked, so showing the engine's mode does not select that mode again.
  connect(evaluationRadio_, &QRadioButton::clicked, this, [this] { OnBnClickedEvaluation(); });
  connect(hybridRadio_, &QRadioButton::clicked, this, [this] { OnBnClickedHybridTest(); });

  setup_ = CommandButton(variant_.setupName.c_str(), "setupButton", &CPelvaroDlg::OnBnClickedSetup);
  start_ = CommandButton("Start", "startButton", &CPelvaroDlg::OnBnClickedStart);
  hold_ = CommandButton("Hold", "holdButton", &CPelvaroDlg::OnBnClickedHold);
  continue_ = CommandButton("Continue", "continueButton", &CPelvaroDlg::OnBnClickedContinue);
  stop_ = CommandButton("Stop", "stopButton", &CPelvaroDlg::OnBnClickedStop);
  resumeTest_ =
      CommandButton("Resume test", "resumeTestButton", &CPelvaroDlg::OnBnClickedResumeTest);
  resumeTest_->setToolTip(
      "Go on with the hybrid test from the checkpoint of its last committed step");
  auto* monitor = CommandButton("Monitor", "monitorButton", &CPelvaroDlg::OnMonitor);
  startLamp_ = new CommandLamp(QColor(0, 255, 0));
  holdLamp_ = new CommandLamp(QColor(255, 255, 0));
  continueLamp_ = new CommandLamp(QColor(0, 0, 255));
  stopLamp_ = new CommandLamp(QColor(255, 0, 0));
  startLamp_->setObjectName("startLamp");
  holdLamp_->setObjectName("holdLamp");
  continueLamp_->setObjectName("continueLamp");
  stopLamp_->setObjectName("stopLamp");

  auto* layout = new QGridLayout(group);
  layout->addWidget(evaluationRadio_, 0, 0, 1, 2);
  layout->addWidget(hybridRadio_, 1, 0, 1, 2);
  layout->addWidget(setup_, 2, 1);
  layout->setRowMinimumHeight(3, 6);
  // Row 3 is a gap, the four lamp and button pairs take rows 4 to 7, and row is then 8 for Resume
  // test. Gap 9, Monitor 10, gap 11 and the sign in 12 follow, which leaves row 13 to take up the
  // spare height. A row put in above only needs the start value moved.
  int row = 4;
  for (auto [lamp, button] : {std::pair{startLamp_, start_}, std::pair{holdLamp_, hold_},
                              std::pair{continueLamp_, continue_}, std::pair{stopLamp_, stop_}}) {
    layout->addWidget(lamp, row, 0, Qt::AlignCenter);
    layout->addWidget(button, row, 1);
    ++row;
  }
  layout->addWidget(resumeTest_, row++, 1);
  layout->setRowMinimumHeight(row++, 6);
  layout->addWidget(monitor, row++, 1);
  limitsSign_ = new QLabel;
  limitsSign_->setObjectName("limitsSign");
  limitsSign_->setAlignment(Qt::AlignCenter);
  limitsSign_->setMargin(3);
  layout->setRowMinimumHeight(row++, 6);
  layout->addWidget(limitsSign_, row++, 0, 1, 2);
  layout->setRowStretch(row, 1);
  // Comes after the label has joined the group's layout, because a label made visible without a
  // parent would open as a window of its own.
  ShowLimitsSign();
  return group;
}

// Unreadable limits take precedence over active ones and turn the sign red. With neither, the
// amber text is still set but the sign is hidden by the last line, so the visibility and not the
// text tells whether limits apply.
void CPelvaroDlg::ShowLimitsSign() {
  if (!model_.limitsUnreadable.empty()) {
    limitsSign_->setText("Limits unreadable");
    limitsSign_->setToolTip(QString::fromStdString(model_.limitsUnreadable) +
                            "\nStart is refused until the file is mended or the limits are saved "
                            "again.");
    limitsSign_->setStyleSheet("background: #d01010; color: white; font-weight: bold;");
  } else {
    limitsSign_->setText("Limits active");
    limitsSign_->setToolTip(
        "Every target is checked against the limits before it is sent, every force before it "
        "is used; a value beyond its limit holds the run.");
    limitsSign_->setStyleSheet("background: #ffb000; color: black; font-weight: bold;");
  }
  limitsSign_->setVisible(!model_.limitsUnreadable.empty() || model_.limits.Active());
}

// Brings every control into line with the engine. It only reads the engine, so it can be called at
// any time after the constructor has built the widgets.
void CPelvaroDlg::ShowControls() {
  const CommandControls& controls = engine_.Control().Controls();
  setup_->setEnabled(controls.setup);
  start_->setEnabled(controls.start);
  hold_->setEnabled(controls.hold);
  continue_->setEnabled(controls.resume);
  stop_->setEnabled(controls.stop);
  // Asked of the engine directly, as this button's state is not taken from CommandControls like
  // that of the others.
  resumeTest_->setEnabled(engine_.TestResumable());
  evaluationRadio_->setChecked(controls.evaluationChecked);
  hybridRadio_->setChecked(controls.hybridChecked);
  const Lamps& lamps = engine_.Control().LampState();
  startLamp_->SetLit(lamps.start);
  holdLamp_->SetLit(lamps.hold);
  continueLamp_->SetLit(lamps.resume);
  stopLamp_->SetLit(lamps.stop);
  // Nothing the operator opens during a run may keep Hold and Stop from him, and the model is
  // not changed under the exchanges.
  const bool running = engine_.RunActive();
  modelPage_->ShowRun(running);
  subPage_->ShowRun(running);
  for (QAction* action : boxActions_) action->setEnabled(!running);
  // The monitor is null until its first use; Monitor() passes it the state it missed before that.
  if (monitor_ != nullptr) monitor_->ShowRun(engine_.State(), controls);
  // One stray key in ControlDOFs would resize the model: a run's start or end does not leave the
  // keyboard focus there.
  if (modelPage_->DofField()->hasFocus()) statusBox_->setFocus();
}

// The bounds are those of the stack, so 0 to 2 with its three pages. A tab bar reports -1 when it
// has no current tab, which is ignored here. The tab bar itself is not moved by this call.
void CPelvaroDlg::ShowPage(int index) {
  if (index < 0 || index >= pages_->count()) return;
  pages_->setCurrentIndex(index);
}

void CPelvaroDlg::OnEvaluationCompleted() {
  modelPage_->EvaluationCompleted();
  // The Model page is shown, and the tab bar names the page it shows.
  tabs_->setCurrentIndex(0);
  // Needed besides the line above, because the tab bar signals only a change. If ShowPage(2) was
  // called directly while the bar stood at 0, setting the bar to 0 emits nothing and page 2 would
  // stay in view.
  ShowPage(0);
}

void CPelvaroDlg::AppendStatus(const std::string& line) { statusBox_->Append(line); }

// Expects the model to hold the new project's name and folder already. The box is cleared and
// given its log folder before the first line is appended, so that line survives and belongs to the
// new project. Callers with a message of their own must append it after this call, or it is
// cleared away.
void CPelvaroDlg::ResetMainWindow() {
  setWindowTitle(QString::fromStdString(model_.projectName + variant_.titleSuffix));
  engine_.ResetMainWindow();
  statusBox_->Clear();
  statusBox_->SetLogFolder(model_.projectFolder);
  if (!model_.assignmentUnfit.empty()) statusBox_->Append(model_.assignmentUnfit);
  commandLine_->clear();
  // The monitor and its report show the new project's folder, never the last project's test.
  series_->TestStarted(TestOutline{});
  if (monitor_ != nullptr) monitor_->FollowCurrentTest();
  ShowControls();
}

void CPelvaroDlg::RefreshPages() {
  modelPage_->RefreshModelPage();
  serverPage_->ShowServerDefaults();
  subPage_->RebuildFromModel();
}

// There are three outcomes: a chosen project is opened; the dialog is accepted without a choice
// and the model stays as the dialog left it; or the default project is set up. ResetMainWindow
// follows each of them unless a fatal error cuts the command short.
void CPelvaroDlg::StartSession() {
  Guarded([this] {
    std::error_code error;
    // Read before the dialog runs, so the default project gets the directory in force at the
    // start. This overload reports failure through `error` instead of throwing and then yields an
    // empty path.
    const std::string startDirectory = std::filesystem::current_path(error).string();
    CStartSessionDlg session(model_, variant_, chooser_, op_, this);
    const bool accepted = session.exec() == QDialog::Accepted;
    const std::optional<std::string>& chosen = session.ChosenProject();
    const bool opened = accepted && chosen && OpenProject(model_, *chosen, variant_, op_);
    if (opened) RefreshPages();
    // Closed, or the chosen project could not be opened: the default project, which has no
    // file a Save could damage.
    if (!accepted || (chosen && !opened)) SetUpDefaultProject(model_, startDirectory);
    ResetMainWindow();
  });
}

// A cancelled dialog returns before the server, the pages or the window are touched. Once it is
// accepted the new project is already in use, so the pages are reset to match it and the window is
// reset last.
void CPelvaroDlg::OnFileCreate() {
  if (RefusedDuringRun()) return;
  Guarded([this] {
    AskSave(model_, variant_, op_);
    CNewProjectDlg newProject(model_, chooser_, op_, this);
    if (newProject.exec() != QDialog::Accepted) return;
    model_.ClearStatusFlags();
    // The result is kept until after ResetMainWindow, which empties the status box and would wipe
    // the message.
    const bool stopped = engine_.StopServer();
    modelPage_->ResetModelPage();
    serverPage_->ResetServerPage();
    subPage_->DropRows();
    ResetMainWindow();
    if (stopped) AppendStatus(kServerStopped);
  });
}

void CPelvaroDlg::OnFileOpen() {
  if (RefusedDuringRun()) return;
  Guarded([this] {
    AskSave(model_, variant_, op_);
    const std::optional<std::string> path = ChooseProjectFile(chooser_);
    // An abandoned open leaves the project, its pages and the title as they were.
    if (!path || !OpenProject(model_, *path, variant_, op_)) return;
    // The server is stopped only once the project has opened, so a failed or abandoned open leaves
    // the controllers connected.
    const bool stopped = engine_.StopServer();
    RefreshPages();
    ResetMainWindow();
    if (stopped) AppendStatus(kServerStopped);
  });
}

bool CPelvaroDlg::RefusedDuringRun() {
  // The substructure records and the project folder are in use by the running exchanges.
  if (!engine_.RunActive()) return false;
  op_.ShowMessage("Stop the run before creating, opening or saving another project.",
                  Operator::Icon::Warning);
  return true;
}

// Not refused during a run, unlike the other project commands: it writes the project in use and
// does not switch to another folder.
void CPelvaroDlg::OnFileSave() {
  Guarded([this] { WriteProjectFile(model_, variant_, op_); });
}

void CPelvaroDlg::OnFileSaveAs() {
  if (RefusedDuringRun()) return;
  Guarded([this] {
    // A copy, taken before the dialog: accepting it puts the new project in use, and the old
    // folder is still needed to copy the record from. Unlike Create and Open, this command neither
    // stops the server nor rebuilds the pages.
    const std::string previousFolder = model_.projectFolder;
    CNewProjectDlg newProject(model_, chooser_, op_, this);
    if (newProject.exec() != QDialog::Accepted) return;
    CopyRecordIntoProject(model_, previousFolder, op_);
    WriteProjectFile(model_, variant_, op_);
    ResetMainWindow();
  });
}

// Goes through closeEvent, so the menu entry and the window's own close button ask the same
// questions.
void CPelvaroDlg::OnFileExit() { close(); }

// During a run the close is refused at once and the question is left open; its yes calls close()
// again, which comes back here and, with the run over, reaches the save prompt.
void CPelvaroDlg::closeEvent(QCloseEvent* event) {
  // A running test is not left to run on behind the prompts: the rigs are told to stop before
  // the program ends, or the window stays.
  if (engine_.RunActive()) {
    event->ignore();
    AskToStopAndExit();
    return;
  }
  // Starts as true, so if the prompt ends in a fatal error and the handler returns, the window
  // still closes.
  bool exit = true;
  Guarded([&] { exit = AskSaveBeforeExit(model_, variant_, op_); });
  if (exit)
    event->accept();
  else
    event->ignore();
}

void CPelvaroDlg::AskToStopAndExit() {
  // stopQuestion_ is a QPointer and becomes null when the dialog deletes itself on closing. While
  // the question is open, another attempt to exit only brings it to the front; after a no, the
  // next attempt makes a new one.
  if (stopQuestion_ == nullptr) {
    // Not modal: the test runs on while the question is open, and Hold and Stop still work.
    auto* question =
        new CSaveornotDlg("A test is running. Stop it and exit?", Operator::Answer::No, this);
    question->setModal(false);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QDialog::accepted, this, [this] {
      // Checked again because the run may have ended by itself while the question was open.
      if (engine_.RunActive()) engine_.Stop();
      close();
    });
    stopQuestion_ = question;
  }
  stopQuestion_->show();
  stopQuestion_->raise();
  stopQuestion_->activateWindow();
}

// Makes the monitor on first use and returns the same one afterwards. It keeps a reference to
// *series_, which holds because series_ is never given another object; a new test has to refill
// the series and not replace it.
CMonitorDlg& CPelvaroDlg::Monitor() {
  if (monitor_ != nullptr) return *monitor_;
  monitor_ = new CMonitorDlg(
      *series_, model_, variant_, op_, chooser_,
      [this] {
        std::vector<std::string> lines;
        // Called whenever the monitor wants the lines, so it gives the box's present text. Blank
        // lines are dropped: "a\n\nb" yields the two lines a and b.
        for (const QString& line : statusBox_->toPlainText().split('\n', Qt::SkipEmptyParts))
          lines.push_back(line.toStdString());
        return lines;
      },
      // The main window's own commands, so the status box and the lamps say the same.
      {[this] { OnBnClickedHold(); }, [this] { OnBnClickedContinue(); },
       [this] { OnBnClickedStop(); }},
      this);
  // State changes before this moment did not reach the monitor, so it is given the present state
  // now and not at the next change.
  monitor_->ShowRun(engine_.State(), engine_.Control().Controls());
  return *monitor_;
}

void CPelvaroDlg::OnMonitor() {
  CMonitorDlg& monitor = Monitor();
  monitor.FollowCurrentTest();
  // Placed only when it is not on screen, so a window the operator has moved stays where it is.
  // The Command group is found by its object name and dereferenced unchecked, so the name here
  // must match the one set in BuildCommandGroup.
  if (!monitor.isVisible())
    monitor.PlaceBeside(*this, *findChild<QWidget*>("commandGroup", Qt::FindChildrenRecursively));
  monitor.show();
  monitor.raise();
  monitor.activateWindow();
}

void CPelvaroDlg::OnMonitorOpenResults() {
  OnMonitor();
  Monitor().OnFileOpenResults();
}

// Makes the monitor if need be but does not show it, so a report can be written while the window
// stays hidden.
void CPelvaroDlg::OnMonitorWriteReport() {
  // The report of the current test, or of the project folder's last results.
  Monitor().FollowCurrentTest();
  Monitor().OnFileWriteReport();
}

void CPelvaroDlg::OnHelpUserMannual() {
  op_.ShowMessage("To be continued");
  const QString path = UserManualPath();
  if (path.isEmpty())
    op_.ShowMessage("The user manual (docs/user-manual.md) cannot be found.");
  else if (!OpenUserManual())
    // No viewer for the file on this desktop: say where it is.
    op_.ShowMessage("No program could open the user manual " + path.toStdString());
}

void CPelvaroDlg::OnHelpContactUs() { CContactUsDlg(this).exec(); }

// Drops the first character of the suffix as the constructor does, and so also needs a suffix that
// is not empty.
void CPelvaroDlg::OnHelpAbout() {
  CAboutDlg("About Quelvra",
            {QString::fromStdString(variant_.titleSuffix.substr(1) + ", Version 1.0"),
             "Coordinator for hybrid structural tests"},
            this)
      .exec();
}

void CPelvaroDlg::OnSysAbout() {
  const QString program = QString::fromStdString(variant_.program);
  CAboutDlg("关于 " + program, {program + ", Version 1.0", "Quelvra"}, this).exec();
}

void CPelvaroDlg::OnBnClickedEvaluation() { engine_.SelectStiffnessEvaluation(); }

void CPelvaroDlg::OnBnClickedHybridTest() { engine_.SelectHybridTest(); }

// The dialog is modal, and the engine is told that it closed whichever way it ended, as its result
// is not read.
void CPelvaroDlg::OnBnClickedSetup() {
  CSEvalDlg(model_, variant_, op_, chooser_, this).exec();
  engine_.SetupClosed();
}

void CPelvaroDlg::OnBnClickedStart() {
  engine_.Start();
  // A monitor showing opened results goes back to the run that began.
  if (monitor_ != nullptr && engine_.RunActive()) monitor_->FollowCurrentTest();
}

void CPelvaroDlg::OnBnClickedResumeTest() {
  engine_.ResumeTest();
  if (monitor_ != nullptr && engine_.RunActive()) monitor_->FollowCurrentTest();
}

void CPelvaroDlg::OnBnClickedHold() { engine_.Hold(); }

void CPelvaroDlg::OnBnClickedContinue() { engine_.Continue(); }

void CPelvaroDlg::OnBnClickedStop() { engine_.Stop(); }

// The send button and the Return key both end here. The line is cleared whatever the engine makes
// of the text, and an empty line is passed on like any other.
void CPelvaroDlg::OnBnClickedSend() {
  engine_.SendText(commandLine_->text().toStdString());
  commandLine_->clear();
}
