#pragma once

#include <QProcess>
#include <QRadioButton>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModalDriver.h"
#include "ScriptedFileChooser.h"
#include "execution/TestEngine.h"
#include "program/Coordinator.h"
#include "project/ProjectModel.h"
#include "tests/support/FreePort.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/RunEventsUntil.h"
#include "tests/support/TempFolder.h"
#include "ui/CPelvaroDlg.h"
#include "ui/CServerDlg.h"
#include "ui/ConnectOperator.h"
#include "ui/DesktopOperator.h"

// Records what it is shown and also prints message boxes on standard error, where a death test
// can see them. Status lines also go to `statusSink` when one is set.
class PrintingOperator : public RecordingOperator {
 public:
  PrintingOperator() : RecordingOperator(false) {}
  void AppendStatus(const std::string& line) override {
    RecordingOperator::AppendStatus(line);
    if (statusSink) statusSink(line);
  }
  void ShowMessage(const std::string& text, Icon icon = Icon::None) override {
    RecordingOperator::ShowMessage(text, icon);
    std::fprintf(stderr, "[%s] %s\n", icon == Icon::Warning ? "warning" : "plain", text.c_str());
  }

  std::function<void(const std::string&)> statusSink;
};

// One program's main window as the program builds it, working in a temporary start directory,
// with the choosers answered by the test and the operator `Op`. Fatal model errors end the
// process the way the program ends.
template <class Op>
class BasicWindowRig {
 public:
  explicit BasicWindowRig(const Variant& programVariant = Variant::Pelvaro())
      : variant(programVariant) {
    std::filesystem::current_path(start.Path());
    Coordinator coordinator = AssembleCoordinator(model, variant, op);
    scheme = std::move(coordinator.scheme);
    engine = std::move(coordinator.engine);
    window = std::make_unique<CPelvaroDlg>(model, variant, op, chooser, *engine, coordinator.fatal);
  }

  ~BasicWindowRig() {
    window.reset();
    engine.reset();
    for (auto& process : controllers) {
      if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
      }
    }
  }

  // Runs the event loop until `done` holds; false when the time limit ran out first.
  static bool RunUntil(const std::function<bool()>& done, int limitMs = 20000) {
    return RunEventsUntil(done, limitMs);
  }

  // The Server page's server, local on a free port.
  void StartServer() {
    const QWidget& server = window->ServerPage();
    Child<QRadioButton>(server, "localRadio")->click();
    SetText(server, "portField", QString::number(FreePort()));
    Click(server, "startServerButton");
  }

  // Starts a subsim controller against the engine's port and waits until it has registered; its
  // standard output goes to `output` when given.
  bool Launch(const QStringList& options = {}, const QString& output = {}) {
    const int registered = engine->RegisteredCount();
    StartController(options, output);
    return RunUntil([&] { return engine->RegisteredCount() > registered; });
  }
  // A controller in place of lost Sub-number, until it has taken the number back.
  bool Rejoin(int number, const QStringList& options = {}) {
    StartController(options, {});
    return RunUntil([&] { return engine->IsConnected(number); });
  }
  void StartController(const QStringList& options, const QString& output) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    QStringList arguments{"--port", QString::number(engine->ListeningPort()), "--retry", "10"};
    process->start(QStringLiteral(SUBSIM_PATH), arguments << options);
    controllers.push_back(std::move(process));
  }

  TempFolder start;
  Variant variant;
  ProjectModel model;
  Op op;
  ScriptedFileChooser chooser;
  std::unique_ptr<HybridScheme> scheme;
  std::unique_ptr<TestEngine> engine;
  std::unique_ptr<CPelvaroDlg> window;
  std::vector<std::unique_ptr<QProcess>> controllers;
};

// The operator answered by the test: questions "NO", message boxes recorded.
using WindowRig = BasicWindowRig<PrintingOperator>;

// The programs' own operator: real boxes over the window, and none while a run is active.
class DesktopWindowRig : public BasicWindowRig<DesktopOperator> {
 public:
  explicit DesktopWindowRig(const Variant& programVariant = Variant::Pelvaro())
      : BasicWindowRig(programVariant) {
    ConnectOperator(op, *window, *engine);
  }
  ~DesktopWindowRig() { DisconnectOperator(op); }
};
