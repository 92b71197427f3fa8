#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <type_traits>

#include "ModalDriver.h"
#include "WindowRig.h"
#include "execution/TraceFiles.h"
#include "project/ProjectSession.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"
#include "ui/CLimitsDlg.h"
#include "ui/CModelDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/CSaveornotDlg.h"
#include "ui/CServerDlg.h"
#include "ui/CSubDlg.h"
#include "ui/CommandLamp.h"
#include "ui/QtFileChooser.h"
#include "ui/StatusBox.h"

namespace {

// What the "Command" group shows: enabled buttons, checked radios and lit lamps, as letters so a
// table of steps reads at a glance.
struct Shown {
  std::string buttons;  // "SsHCT": Setup, start, Hold, Continue, sTop; '-' where disabled
  std::string radios;   // "EH": Evaluation, Hybrid; '-' where clear
  std::string lamps;    // "gybr": green, yellow, blue, red; '-' where white
  // Compares the three strings, so one EXPECT_EQ covers the whole group of controls.
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown. A
// failed comparison then prints as "-s--- -H gybr" instead of raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.buttons << " " << shown.radios << " " << shown.lamps;
}

// The colour a lamp paints, read from the rendered widget.
QColor Painted(const CPelvaroDlg& window, const char* lamp) {
  auto* widget = Child<CommandLamp>(window, lamp);
  // grab renders the widget even when its window is not on the screen. The pixel is taken from the
  // middle, away from the lamp's edge.
  const QImage image = widget->grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The order of the entries in each table fixes the position of its letter. With Start enabled
// alone the buttons read "-s---".
Shown Observe(const CPelvaroDlg& window) {
  Shown shown;
  const std::pair<const char*, char> buttons[] = {{"setupButton", 'S'},
                                                  {"startButton", 's'},
                                                  {"holdButton", 'H'},
                                                  {"continueButton", 'C'},
                                                  {"stopButton", 'T'}};
  for (auto [name, letter] : buttons)
    shown.buttons += Child<QPushButton>(window, name)->isEnabled() ? letter : '-';
  shown.radios += Child<QRadioButton>(window, "evaluationRadio")->isChecked() ? 'E' : '-';
  shown.radios += Child<QRadioButton>(window, "hybridRadio")->isChecked() ? 'H' : '-';
  const std::tuple<const char*, QColor, char> lamps[] = {{"startLamp", QColor(0, 255, 0), 'g'},
                                                         {"holdLamp", QColor(255, 255, 0), 'y'},
                                                         {"continueLamp", QColor(0, 0, 255), 'b'},
                                                         {"stopLamp", QColor(255, 0, 0), 'r'}};
  for (auto [name, colour, letter] : lamps) {
    const QColor painted = Painted(window, name);
    // A colour that is neither the lamp's own nor white becomes '?', which matches no expected
    // state, so a wrong colour fails instead of passing as unlit.
    shown.lamps += painted == colour ? letter : painted == QColor(Qt::white) ? '-' : '?';
  }
  return shown;
}

// Looks for the whole line anywhere in what the operator has received so far; it does not tell
// when or in which order it came.
bool HasStatus(const WindowRig& rig, const std::string& line) {
  return std::find(rig.op.statusLines.begin(), rig.op.statusLines.end(), line) !=
         rig.op.statusLines.end();
}

// One DOF of mass 1 on one substructure, in a folder that holds the files an earlier evaluation
// leaves (a hybrid test appends to them).
template <class Rig>
void DefineOneDof(Rig& rig, const char* algorithm, int steps) {
  SetUpDefaultProject(rig.model, rig.start.Path().string());
  rig.window->ResetMainWindow();
  ASSERT_TRUE(CreateTraceFiles(rig.model.recorder, rig.model.projectFolder, rig.variant));
  WriteBytes(rig.model.projectFolder + "/StructualParameterss.txt", "SE Steps:0\n");
  rig.model.SetDofCount(1);
  rig.model.mass = Vector(1, 1.0);
  rig.model.massMatrix = Matrix(1, 1);
  rig.model.massMatrix(1, 1) = 1.0;
  rig.model.massDefined = 1;
  if (std::string(algorithm) == "Newmarkbeita")
    rig.model.SetIntegration({1, algorithm, Vector(std::vector<double>{0.25, 0.5})});
  else
    rig.model.SetIntegration({0, algorithm, {}});
  rig.model.interval = 0.01;
  rig.model.steps = steps;
  QTest::keyClicks(Child<QLineEdit>(rig.window->SubPage(), "subCountField"), "1");
  ASSERT_EQ(rig.model.subCount, 1);
  ASSERT_TRUE(rig.engine->StartServer(0));
  if constexpr (std::is_same_v<Rig, WindowRig>) rig.op.messages.clear();
}

TEST(MainWindow, ShowsEachProgramsTexts) {
  struct Case {
    Variant variant;
    const char* title;
    const char* evaluation;
    const char* setup;
    const char* sysAbout;
  };
  for (const Case& c : {Case{Variant::Pelvaro(), "Quelvra-Pelvaro", "Stiffness Evaluation",
                             "Setup SE", "关于 Pelvaro(&A)..."},
                        Case{Variant::Zivudideduz(), "Quelvra-Zivudideduz", "Equ-K Evaluation",
                             "Setup EKE", "关于 Zivudideduz(&A)..."}}) {
    WindowRig rig(c.variant);
    EXPECT_EQ(rig.window->windowTitle(), c.title);
    EXPECT_EQ(Child<QRadioButton>(*rig.window, "evaluationRadio")->text(), c.evaluation);
    EXPECT_EQ(Child<QPushButton>(*rig.window, "setupButton")->text(), c.setup);
    EXPECT_EQ(Child<QAction>(*rig.window, "actionSysAbout")->text(), c.sysAbout);
    auto* caption = Child<QLabel>(*rig.window, "statusCaption");
    EXPECT_EQ(caption->text(), "System status & Message:");
    EXPECT_EQ(caption->textFormat(), Qt::PlainText);
    EXPECT_EQ(Child<QAction>(*rig.window, "actionUserMannual")->text(), "User Mannual");

    rig.model.projectName = "Bay";
    rig.window->ResetMainWindow();
    EXPECT_EQ(rig.window->windowTitle().toStdString(), "Bay" + c.variant.titleSuffix);
  }
}

TEST(MainWindow, TabsShowOnePageEachAndTheStatusBoxKeepsItsLastLineInView) {
  WindowRig rig;
  rig.window->show();
  auto* tabs = Child<QTabBar>(*rig.window, "pageTabs");
  EXPECT_EQ(tabs->count(), 3);
  const QWidget* pages[] = {&rig.window->ModelPage(), &rig.window->ServerPage(),
                            &rig.window->SubPage()};
  // Page 0 comes last: a tab bar reports a change only when the index differs, so choosing the tab
  // that is current at the start would test nothing. Ending on 0 also fixes the page for the next
  // check.
  for (int selected : {1, 2, 0}) {
    tabs->setCurrentIndex(selected);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(pages[p]->isVisible(), p == selected) << selected;
  }
  // The pages are 0 to 2. An index past the last one leaves the current page in view.
  rig.window->ShowPage(3);
  EXPECT_TRUE(pages[0]->isVisible());

  // Enough lines to overflow the box. Without a scroll range the value and the maximum would both
  // be 0 and the check of the last line would prove nothing, hence the check that the maximum is
  // above 0.
  for (int k = 0; k < 200; ++k) rig.window->AppendStatus("Sub-1: Connect");
  rig.window->AppendStatus("Zivudideduz: Stop");
  auto* box = Child<QPlainTextEdit>(*rig.window, "statusBox");
  // A burst is shown with the next repaint.
  ASSERT_TRUE(WindowRig::RunUntil(
      [&] { return box->toPlainText().endsWith("Sub-1: Connect\nZivudideduz: Stop"); }, 2000));
  EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
  EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
}

TEST(MainWindow, CommandsMoveTheControlsAndLampsThroughAHybridTest) {
  WindowRig rig;
  DefineOneDof(rig, "CentralDifference", 1000000);
  ASSERT_TRUE(rig.Launch({"--k", "100"}));
  rig.model.SetControlDofs(1, IndexVector(1, 1));
  rig.window->show();
  CPelvaroDlg& window = *rig.window;
  rig.op.statusSink = [&window](const std::string& line) { window.AppendStatus(line); };

  struct Step {
    const char* command;
    std::function<void()> run;
    Shown shown;
  };
  const Step steps[] = {
      {"reset", [&] { window.ResetMainWindow(); }, {"-----", "--", "----"}},
      {"evaluation",
       [&] { Child<QRadioButton>(window, "evaluationRadio")->click(); },
       {"S----", "E-", "gybr"}},
      {"setup cancelled",
       [&] {
         WhenModal<CSEvalDlg>([](CSEvalDlg& dialog) { Click(dialog, "cancelButton"); });
         Click(window, "setupButton");
       },
       {"Ss---", "E-", "gybr"}},
      {"hybrid",
       [&] { Child<QRadioButton>(window, "hybridRadio")->click(); },
       {"-s---", "-H", "gybr"}},
      {"hybrid again",
       [&] { Child<QRadioButton>(window, "hybridRadio")->click(); },
       {"-s---", "-H", "gybr"}},
      {"start",
       [&] {
         Click(window, "startButton");
         ASSERT_TRUE(WindowRig::RunUntil([&] { return rig.scheme->Step() >= 3; }));
       },
       {"--H-T", "-H", "g---"}},
      {"hold", [&] { Click(window, "holdButton"); }, {"---CT", "-H", "-y--"}},
      {"continue", [&] { Click(window, "continueButton"); }, {"--H-T", "-H", "--b-"}},
      {"send",
       [&] {
         SetText(window, "commandLine", "check the actuator");
         Click(window, "sendButton");
         EXPECT_EQ(Text(window, "commandLine"), "");
       },
       {"--H-T", "-H", "--b-"}},
      {"stop", [&] { Click(window, "stopButton"); }, {"-----", "-H", "---r"}},
      {"new project", [&] { window.ResetMainWindow(); }, {"-----", "--", "----"}},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(Observe(window), step.shown) << step.command;
    window.repaint();
    EXPECT_EQ(Observe(window).lamps, step.shown.lamps) << step.command << " after a repaint";
  }
  // The status lines of the project, in its folder's log (the last step's reset emptied the box).
  std::ifstream logFile(std::filesystem::path(rig.model.projectFolder) / "StatusLog.txt");
  std::stringstream log;
  log << logFile.rdbuf();
  for (const char* line :
       {"Start Without GroundMotion", "Zivudideduz: Start", "Zivudideduz: Hold",
        "Zivudideduz: Continue", "Zivudideduz: check the actuator", "Zivudideduz: Stop"}) {
    EXPECT_TRUE(HasStatus(rig, line)) << line;
    EXPECT_NE(log.str().find(std::string("\t") + line + "\n"), std::string::npos) << line;
  }
  EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages[0].text;
}

// The question whether to stop the running test and exit, open over the window.
CSaveornotDlg* StopQuestion(const CPelvaroDlg& window) {
  for (auto* question : window.findChildren<CSaveornotDlg*>())
    if (question->isVisible()) return question;
  return nullptr;
}

// A click as the operator makes it, through the window system, where a modal box keeps it from
// the window.
void Press(const QWidget& parent, const char* name) {
  auto* button = Child<QPushButton>(parent, name);
  QWidget* window = button->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    button->mapTo(window, button->rect().center()));
}

// A hybrid test of one DOF against a subsim at a rig's pace, its output in rig.txt.
template <class Rig>
QString StartRigPacedTest(Rig& rig) {
  DefineOneDof(rig, "CentralDifference", 1000000);
  const QString output = QString::fromStdString((rig.start.Path() / "rig.txt").string());
  EXPECT_TRUE(rig.Launch({"--k", "100", "--verbose", "--delay-ms", "20"}, output));
  rig.model.SetControlDofs(1, IndexVector(1, 1));
  rig.window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
  Child<QRadioButton>(*rig.window, "hybridRadio")->click();
  Press(*rig.window, "startButton");
  EXPECT_TRUE(WindowRig::RunUntil([&] { return rig.scheme->Step() >= 3; }));
  return output;
}

// The rig's exchanges and whether its last word was the coordinator's Stop, once it has ended.
std::pair<int, bool> RigLog(QProcess& controller, const QString& output) {
  EXPECT_TRUE(controller.state() == QProcess::NotRunning || controller.waitForFinished(5000));
  QFile log(output);
  EXPECT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray lines = log.readAll();
  return {static_cast<int>(lines.count(": targets ")), lines.endsWith("stop\n")};
}

// Closing during a run asks first, in a question that leaves the "Command" group working: Hold
// and Continue act while it is open. "NO": the window stays and the test goes on. "Yes": the run
// is stopped with Stop to every rig, then the save prompt, then the window closes; the rig has
// the Stop before the program ends.
TEST(MainWindow, ClosingDuringARunAsksToStopItFirstAndHoldStillWorks) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "NO");
    WindowRig rig;
    const QString output = StartRigPacedTest(rig);
    rig.window->OnFileExit();
    CSaveornotDlg* question = StopQuestion(*rig.window);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(Child<QLabel>(*question, "questionLabel")->text(),
              "A test is running. Stop it and exit?");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A stray Return does not stop the test.
    EXPECT_TRUE(Child<QPushButton>(*question, "noButton")->isDefault());

    Press(*rig.window, "holdButton");
    EXPECT_TRUE(rig.engine->Control().LampState().hold);
    const int held = rig.scheme->Step();
    WindowRig::RunUntil([] { return false; }, 200);
    EXPECT_LE(rig.scheme->Step(), held + 1) << "at most the exchange in flight";
    Press(*rig.window, "continueButton");
    EXPECT_TRUE(WindowRig::RunUntil([&] { return rig.scheme->Step() > held + 2; }));
    rig.window->OnFileExit();
    EXPECT_EQ(StopQuestion(*rig.window), question) << "one question at a time";

    Click(*question, yes ? "yesButton" : "noButton");
    if (!yes) {
      EXPECT_TRUE(rig.window->isVisible());
      const int step = rig.scheme->Step();
      EXPECT_TRUE(WindowRig::RunUntil([&] { return rig.scheme->Step() > step + 2; }));
      Press(*rig.window, "stopButton");
      continue;
    }
    EXPECT_EQ(rig.op.questions, std::vector<std::string>{"Save current project ?"});
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_FALSE(rig.engine->RunActive());
    EXPECT_TRUE(HasStatus(rig, "Zivudideduz: Stop"));
    // The program ends right after the window.
    rig.window.reset();
    rig.engine.reset();
    EXPECT_TRUE(RigLog(*rig.controllers[0], output).second);
  }
}

// A third controller announces itself while a test runs: its warning goes to the status box,
// no box opens, and Stop pressed right then stops the run before another target goes out.
// Refusals of commands during the run go to the status box too, and the Help boxes and the model
// editors are not offered; the limits are, in a dialog that leaves Stop within reach.
TEST(MainWindow, AStrayPeerDuringARunOpensNoBoxAndStopStopsAtOnce) {
  DesktopWindowRig rig;
  // The boxes before the run are real and answered.
  std::vector<QString> boxes;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text());
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start(10);
  const QString output = StartRigPacedTest(rig);
  ASSERT_TRUE(rig.engine->RunActive());
  boxes.clear();
  const QString kWarning = "Warning: An unknow subsystem is trying to connect with you";
  auto* status = Child<StatusBox>(*rig.window, "statusBox");
  const auto shown = [&](const QString& line) {
    status->ShowPending();
    return status->toPlainText().split('\n').contains(line);
  };

  for (const char* action : {"actionContactUs", "actionAbout", "actionSysAbout"})
    EXPECT_FALSE(Child<QAction>(*rig.window, action)->isEnabled()) << action;
  for (const char* editor : {"massButton", "integrationButton", "exforceButton", "gmOpenButton"})
    EXPECT_FALSE(Child<QPushButton>(rig.window->ModelPage(), editor)->isEnabled()) << editor;
  Child<QAction>(*rig.window, "actionOpen")->trigger();
  Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
  EXPECT_TRUE(shown("Stop the run before creating, opening or saving another project."));
  EXPECT_TRUE(shown("Stop the run before choosing a run mode."));
  EXPECT_TRUE(rig.chooser.requests.empty());

  Press(rig.window->ModelPage(), "limitsButton");
  auto* limits = rig.window->ModelPage().findChild<CLimitsDlg*>();
  ASSERT_NE(limits, nullptr);
  EXPECT_TRUE(limits->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  Press(*rig.window, "holdButton");
  EXPECT_TRUE(rig.engine->Control().LampState().hold);
  Press(*rig.window, "continueButton");
  limits->reject();

  std::optional<int> sentAtStop;
  int sent = 0;
  QObject::connect(rig.engine.get(), &TestEngine::targetsSent, [&] { ++sent; });
  answer.stop();
  bool stopped = false;
  QTimer stopper;
  // Pressed from a timer: a box's own event loop would run it too, while the box blocks the
  // window.
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (sentAtStop || !(shown(kWarning) || QApplication::activeModalWidget())) return;
    sentAtStop = sent;
    Press(*rig.window, "stopButton");
    stopped = !rig.engine->RunActive();
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text());
      box->button(QMessageBox::Ok)->click();
    }
  });
  stopper.start(10);
  LoopbackPeer stranger(rig.engine->ListeningPort());
  ASSERT_TRUE(stranger.WaitConnected());
  stranger.Send(EncodeHello());
  ASSERT_TRUE(WindowRig::RunUntil([&] { return sentAtStop.has_value(); }));
  stopper.stop();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
  EXPECT_TRUE(shown(kWarning + ": 127.0.0.1(" + QString::number(stranger.LocalPort()) + ")"));
  const auto [exchanges, stopLast] = RigLog(*rig.controllers[0], output);
  EXPECT_TRUE(stopLast);
  // No target after Stop: the rig answered at most the exchanges sent before it.
  EXPECT_EQ(sent, *sentAtStop);
  EXPECT_LE(exchanges, rig.scheme->CorrectionCount() + 1);
}

// A file chooser opened during a run (the Monitor's results, report or plot picture) leaves the
// main window working: Stop pressed while it is open stops the run.
TEST(MainWindow, AChooserOpenedDuringARunLeavesStopWithinReach) {
  WindowRig rig;
  StartRigPacedTest(rig);
  QtFileChooser chooser;
  chooser.SetRunActive([&] { return rig.engine->RunActive(); });
  bool stopped = false;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<QFileDialog*>(widget); open && open->isVisible())
          dialog = open;
    }
    if (dialog == nullptr) return;
    stopper.stop();
    Press(*rig.window, "stopButton");
    stopped = !rig.engine->RunActive();
    dialog->reject();
  });
  stopper.start(10);
  EXPECT_EQ(chooser.SaveFile({"HTML page (*.html)"}, rig.start.Path().string() + "/report.html"),
            std::nullopt);
  EXPECT_TRUE(stopped);
}

TEST(MainWindow, ACompletedEvaluationLeavesItReadyForAHybridTestOnTheModelPage) {
  struct Case {
    Variant variant;
    const char* algorithm;
    QStringList controller;
    std::vector<const char*> available;
    std::vector<const char*> enabled;
  };
  const Case cases[] = {
      {Variant::Pelvaro(),
       "CentralDifference",
       {"--k", "100"},
       {"dampingState", "stiffnessState", "frequencyState"},
       {"stiffnessButton", "frequencyButton"}},
      {Variant::Zivudideduz(),
       "Newmarkbeita",
       {"--boundary", "--k", "100"},
       {"equKState"},
       {"equKButton"}},
  };
  for (const Case& c : cases) {
    WindowRig rig(c.variant);
    DefineOneDof(rig, c.algorithm, 10);
    ASSERT_TRUE(rig.Launch(c.controller));
    rig.model.SetControlDofs(1, IndexVector(1, 1));
    rig.window->ModelPage().RefreshModelPage();
    rig.window->show();
    auto* tabs = Child<QTabBar>(*rig.window, "pageTabs");
    tabs->setCurrentIndex(2);

    Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
    WhenModal<CSEvalDlg>([&](CSEvalDlg& dialog) {
      // Two patterns of the same displacement.
      SetText(dialog, "stepsField", "2");
      SetText(dialog, "pattern_1_1", "0.5");
      SetText(dialog, "pattern_2_1", "0.5");
      Click(dialog, "saveButton");
    });
    Click(*rig.window, "setupButton");
    ASSERT_EQ(rig.model.patternCount, 2);
    // Started with the keyboard: the buttons that the run disables pass the focus on.
    rig.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    auto* start = Child<QPushButton>(*rig.window, "startButton");
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Space);
    ASSERT_TRUE(rig.engine->RunActive());
    // The operator clicks into ControlDOFs while the evaluation runs.
    rig.window->ModelPage().DofField()->setFocus();
    ASSERT_TRUE(WindowRig::RunUntil(
        [&] { return HasStatus(rig, "Zivudideduz: Compelete Stiffness Evaluation"); }));
    WindowRig::RunUntil([] { return false; }, 50);

    EXPECT_EQ(Observe(*rig.window), (Shown{"-s---", "-H", "----"})) << c.variant.program;
    for (const char* state : c.available)
      EXPECT_EQ(Text(rig.window->ModelPage(), state), "Available") << state;
    for (const char* button : c.enabled)
      EXPECT_TRUE(Child<QPushButton>(rig.window->ModelPage(), button)->isEnabled()) << button;
    // Not into ControlDOFs, where one stray key would change the model.
    EXPECT_NE(QApplication::focusWidget(), rig.window->ModelPage().DofField());
    // The Model page is shown, under its own tab.
    EXPECT_TRUE(rig.window->ModelPage().isVisible());
    EXPECT_FALSE(rig.window->SubPage().isVisible());
    EXPECT_EQ(tabs->currentIndex(), 0);
  }
}

// The operator's evaluation: "Default" patterns beyond the DOF's displacement limit are asked
// about at Start, before anything is sent; NO leaves the window as it was, Yes runs the patterns
// scaled to the limit. The storey yields (subsim's epp spring, F = min(k d, fy) from its virgin
// state, yielding at 75): the status box and the Model page say that its stiffness changed.
TEST(MainWindow, AnEvaluationAsksAboutPatternsBeyondALimitAndWarnsOfAYieldingStorey) {
  WindowRig rig;
  DefineOneDof(rig, "CentralDifference", 10);
  ASSERT_TRUE(rig.Launch({"--model", "epp", "--k", "350000", "--fy", "26250000"}));
  rig.model.SetControlDofs(1, IndexVector(1, 1));
  rig.model.limits.displacement.Set(1, 300.0);
  CPelvaroDlg& window = *rig.window;
  rig.op.statusSink = [&window](const std::string& line) { window.AppendStatus(line); };
  window.ModelPage().RefreshModelPage();
  window.show();

  Child<QRadioButton>(window, "evaluationRadio")->click();
  WhenModal<CSEvalDlg>([](CSEvalDlg& dialog) {
    Click(dialog, "defaultButton");
    Click(dialog, "saveButton");
  });
  Click(window, "setupButton");
  const Shown ready = Observe(window);
  rig.op.answer = false;
  Click(window, "startButton");
  ASSERT_EQ(rig.op.questions.size(), 1u);
  const std::string question = rig.op.questions[0];
  EXPECT_EQ(question.rfind("The displacement patterns exceed the safety limits:\n"
                           "DOF 1: the largest pattern value 600 exceeds the displacement limit "
                           "300\n",
                           0),
            0u)
      << question;
  EXPECT_NE(question.find("DOF 1 x 0.5: 50.000000, 100.000000, 150.000000, 200.000000, "
                          "250.000000, 300.000000\nand they go into ApplyDis.txt"),
            std::string::npos)
      << question;
  EXPECT_FALSE(rig.engine->RunActive());
  EXPECT_EQ(Observe(window), ready);
  const std::string sent = rig.model.projectFolder + "/SendData.txt";
  EXPECT_EQ(ReadBytes(sent), "Sub\tStep\tSenddata\n");

  rig.op.answer = true;
  Click(window, "startButton");
  ASSERT_TRUE(WindowRig::RunUntil(
      [&] { return HasStatus(rig, "Zivudideduz: Compelete Stiffness Evaluation"); }));
  EXPECT_EQ(rig.op.questions.size(), 2u);
  EXPECT_EQ(ReadBytes(sent),
            "Sub\tStep\tSenddata\n1\t1\t50.000000,\n1\t1\t100.000000,\n1\t1\t150.000000,\n"
            "1\t1\t200.000000,\n1\t1\t250.000000,\n1\t1\t300.000000,\n");
  const std::string warning =
      "Warning: the stiffness of DOF 1 changes with the pattern: 350000 at 50, 87500 at 300; "
      "the specimen may have yielded";
  WindowRig::RunUntil([] { return false; }, StatusBox::kRepaintMs + 50);
  EXPECT_TRUE(Child<QPlainTextEdit>(window, "statusBox")
                  ->toPlainText()
                  .contains(QString::fromStdString(warning)));
  CModelDlg& page = window.ModelPage();
  EXPECT_EQ(Text(page, "stiffnessState"), "Varies");
  EXPECT_EQ(Text(page, "frequencyState"), "Available");
  auto* shown = Child<QLabel>(page, "evaluationWarnings");
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->text().toStdString(), warning);
  EXPECT_EQ(Child<QLineEdit>(page, "stiffnessState")->toolTip().toStdString(), warning);
}

}  // namespace

namespace {

// Start with a controller missing is refused with the reason and leaves the window as it was:
// no lamp lit, nothing sent, and Start offered again once the controller is there.
TEST(MainWindow, StartWithAControllerMissingIsRefused) {
  WindowRig rig;
  DefineOneDof(rig, "CentralDifference", 10);
  Child<QRadioButton>(*rig.window, "hybridRadio")->click();
  // Taken after the mode is chosen, so the comparison below covers what the Start button changed
  // and nothing else.
  const Shown before = Observe(*rig.window);
  Click(*rig.window, "startButton");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text,
            "Sub-1 is not online: every substructure must be connected before Start. Nothing was "
            "started.");
  EXPECT_EQ(Observe(*rig.window), before);
  EXPECT_FALSE(rig.engine->RunActive());
  // The status line of a start must be missing too, since it would tell the operator that a run
  // had begun.
  EXPECT_FALSE(HasStatus(rig, "Zivudideduz: Start"));

  // The same window goes on: the controller connects, and Start works without choosing the mode
  // again.
  ASSERT_TRUE(rig.Launch({"--k", "100"}));
  rig.op.messages.clear();
  Click(*rig.window, "startButton");
  EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages[0].text;
  EXPECT_TRUE(HasStatus(rig, "Zivudideduz: Start"));
  // Ends the run before the rig is destroyed.
  Click(*rig.window, "stopButton");
}

// EXPECT_EXIT runs the click in a child process, so the exit does not end the test program. The
// pattern "^$" requires that nothing was written to the error output, and 255 is the exact exit
// code expected. The name HHT is accepted while the project is defined and is met when the run
// starts, so the controller has to be connected first: otherwise Start would be refused before it
// got that far.
TEST(MainWindowDeathTest, AnUnknownAlgorithmMetAtStartEndsTheProgramSilently) {
  WindowRig rig;
  DefineOneDof(rig, "HHT", 10);
  ASSERT_TRUE(rig.Launch({"--k", "100"}));
  Child<QRadioButton>(*rig.window, "hybridRadio")->click();
  EXPECT_EXIT(Click(*rig.window, "startButton"), ::testing::ExitedWithCode(255), "^$");
}

}  // namespace
