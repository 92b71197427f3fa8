#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/Variant.h"

class CModelDlg;
class CMonitorDlg;
class CServerDlg;
class CSubDlg;
class CommandLamp;
class FatalError;
class FileChooser;
class Operator;
class ProjectModel;
class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class StatusBox;
class RunSeries;
class TestEngine;

// The main window of both programs: the "Model", "Server" and "Sub" pages, the status box, the
// command line, the "Command" group with its lamps, and the File and Help menus. It shows the
// engine's run state and routes the commands to it; it computes nothing itself.
class CPelvaroDlg : public QMainWindow {
 public:
  using FatalHandler = std::function<void(const FatalError&)>;

  // A fatal model error met by a command is handed to `fatal`; by default the warning box and
  // exit status -1.
  CPelvaroDlg(ProjectModel& model, const Variant& variant, Operator& op, FileChooser& chooser,
              TestEngine& engine, FatalHandler fatal = {}, QWidget* parent = nullptr);
  ~CPelvaroDlg() override;

  // Start Session: create or open a project, or else the default project; then the reset.
  void StartSession();

  // Title, status and command lines emptied, no run mode.
  void ResetMainWindow();
  // One line at the end of the status box, scrolled into view (a burst at the next repaint), and
  // in the project's status log.
  void AppendStatus(const std::string& line);
  // 0 Model, 1 Server, 2 Sub; any other index changes nothing.
  void ShowPage(int index);

  // File menu.
  void OnFileCreate();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  // During a run, whether to stop it first, in a question that leaves Hold and Stop within
  // reach (no: nothing happens); then the save prompt, and unless it is cancelled the window
  // closes and the program ends.
  void OnFileExit();
  // Help menu.
  // Monitor menu and the "Monitor" button: the window follows the current test.
  void OnMonitor();
  void OnMonitorOpenResults();
  void OnMonitorWriteReport();
  void OnHelpUserMannual();
  void OnHelpContactUs();
  void OnHelpAbout();
  void OnSysAbout();

  // "Command" group and the command line.
  void OnBnClickedEvaluation();
  void OnBnClickedHybridTest();
  void OnBnClickedSetup();
  void OnBnClickedStart();
  void OnBnClickedResumeTest();
  void OnBnClickedHold();
  void OnBnClickedContinue();
  void OnBnClickedStop();
  void OnBnClickedSend();

  CModelDlg& ModelPage() const { return *modelPage_; }
  CServerDlg& ServerPage() const { return *serverPage_; }
  CSubDlg& SubPage() const { return *subPage_; }
  // Made on first use; it then lives as long as the main window.
  CMonitorDlg& Monitor();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Shows why and returns true while a run is active.
  bool RefusedDuringRun();
  template <typename Command>
  void Guarded(Command&& command);

  // The question whether to stop the running test and exit; one at a time.
  void AskToStopAndExit();
  void BuildMenus();
  QWidget* BuildPages();
  QWidget* BuildStatusArea();
  QWidget* BuildCommandGroup();
  QPushButton* CommandButton(const char* text, const char* name, void (CPelvaroDlg::*handler)());
  void ShowControls();
  // The sign beside the commands that limits are in use (or could not be read).
  void ShowLimitsSign();
  void RefreshPages();
  void OnEvaluationCompleted();

  ProjectModel& model_;
  Variant variant_;
  Operator& op_;
  FileChooser& chooser_;
  TestEngine& engine_;
  FatalHandler fatal_;
  // Every committed step of the session's last hybrid test, whether the monitor is open or not.
  std::unique_ptr<RunSeries> series_;
  CMonitorDlg* monitor_ = nullptr;
  QPointer<QDialog> stopQuestion_;
  // The Help and window menu boxes, which a run disables: they would keep Hold and Stop from
  // the operator.
  std::vector<QAction*> boxActions_;

  QTabBar* tabs_;
  QStackedWidget* pages_;
  CModelDlg* modelPage_;
  CServerDlg* serverPage_;
  CSubDlg* subPage_;
  StatusBox* statusBox_;
  QLineEdit* commandLine_;
  QRadioButton* evaluationRadio_;
  QRadioButton* hybridRadio_;
  QPushButton* setup_;
  QPushButton* start_;
  QPushButton* hold_;
  QPushButton* continue_;
  QPushButton* stop_;
  QPushButton* resumeTest_;
  CommandLamp* startLamp_;
  CommandLamp* holdLamp_;
  CommandLamp* continueLamp_;
  CommandLamp* stopLamp_;
  QLabel* limitsSign_;
};
