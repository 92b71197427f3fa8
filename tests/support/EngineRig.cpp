/*
 * Runs a real coordinator against real subsim processes and reads back what they leave in the
 * project folder. The constructor assembles the engine and starts its server, the Define functions
 * fill the model, and Launch adds controllers one by one. Waiting is done by running the Qt event
 * loop until a condition holds, because sockets and processes report through it. Table, Text and
 * StatusIndex then look at the results.
 */
#include "tests/support/EngineRig.h"

#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include "execution/TraceFiles.h"
#include "numerics/FatalError.h"
#include "program/Coordinator.h"
#include "project/StructuralParameterFile.h"
#include "tests/support/RunEventsUntil.h"

namespace fs = std::filesystem;

EngineRig::EngineRig(Variant variant) {
  // The process id keeps test programs running side by side apart, and the counter does so for
  // rigs within one program, as in execution_rig_812_2.
  static int rigNumber = 0;
  folder = fs::temp_directory_path() /
           ("execution_rig_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
            std::to_string(++rigNumber));
  // Process ids are reused, so a folder of that name may remain from an earlier run.
  fs::remove_all(folder);
  fs::create_directories(folder);
  model.projectFolder = folder.string();
  Coordinator coordinator = AssembleCoordinator(
      model, variant, op, [this](const FatalError& error) { fatalErrors.push_back(error.Text()); });
  scheme = std::move(coordinator.scheme);
  engine = std::move(coordinator.engine);
  // Port 0 lets the system pick a free port; Launch asks the engine which one it got.
  engine->StartServer(0);
  // Drops the messages of the start-up, so a test sees only those it causes.
  op.messages.clear();
}

EngineRig::~EngineRig() {
  // The engine goes first, so the controllers lose their coordinator and can end by themselves;
  // one still running after three seconds is killed.
  engine.reset();
  for (auto& process : controllers) {
    if (!process->waitForFinished(3000)) {
      process->kill();
      process->waitForFinished(3000);
    }
  }
  // With an error code remove_all reports a failure instead of throwing, which in a destructor
  // would end the program.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

bool EngineRig::RunUntil(const std::function<bool()>& done, int limitMs) {
  return RunEventsUntil(done, limitMs);
}

bool EngineRig::StartUntil(void (TestEngine::*signal)(), int limitMs) {
  bool done = false;
  // Destroying `context` on return breaks the connection, so a signal emitted after a timeout
  // cannot write to the dead `done`. Connecting comes before Start() so that a signal emitted
  // during that call is caught too.
  QObject context;
  QObject::connect(engine.get(), signal, &context, [&] { done = true; });
  engine->Start();
  return RunUntil([&] { return done; }, limitMs);
}

bool EngineRig::RunEvaluation() {
  engine->SelectStiffnessEvaluation();
  engine->SetupClosed();
  return StartUntil(&TestEngine::evaluationCompleted);
}

void EngineRig::Launch(const QStringList& options, const QString& outputFile) {
  // Taken before the process starts, so the wait ends only when one more has registered. Launching
  // in turn therefore settles which number each controller gets.
  const int registered = engine->RegisteredCount();
  auto process = std::make_unique<QProcess>();
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
  QStringList arguments{"--port", QString::number(engine->ListeningPort()), "--retry", "10"};
  arguments << options;
  process->start(QStringLiteral(SUBSIM_PATH), arguments);
  controllers.push_back(std::move(process));
  RunUntil([&] { return engine->RegisteredCount() > registered; }, 15000);
}

bool EngineRig::AwaitControllersEnded(int limitMs) {
  return RunUntil(
      [&] {
        for (auto& process : controllers)
          if (process->state() != QProcess::NotRunning) return false;
        return true;
      },
      limitMs);
}

std::vector<std::vector<std::string>> EngineRig::Table(const std::string& name) const {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(folder / name);
  std::string line;
  // A missing file gives an empty table. Two tabs in a row give an empty field, so columns keep
  // their places.
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

std::string EngineRig::Text(const std::string& name) const {
  std::ifstream in(folder / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int EngineRig::StatusIndex(const std::string& line) const {
  for (size_t i = 0; i < op.statusLines.size(); ++i)
    if (op.statusLines[i] == line) return static_cast<int>(i);
  return -1;
}

bool EngineRig::HasStatus(const std::string& line) const { return StatusIndex(line) >= 0; }

void DefineTwoDofFrame(EngineRig& rig) {
  ProjectModel& model = rig.model;
  model.SetDofCount(2);
  for (int i = 0; i < 2; ++i) {
    // The mass is held twice, as a list and on the diagonal of the matrix, and both must agree.
    model.mass[i] = kMass[i];
    model.massMatrix[i][i] = kMass[i];
  }
  model.massDefined = 1;
  model.dampingType = 0;
  model.dampingRatio1 = kXi1;
  model.dampingRatio2 = kXi2;
  model.rayleighDefined = 1;
  model.SetExloadsTypes(
      {{"wave", "FunctionSine", Vector(std::vector<double>{4000.0, 12.0, 0.0, 0.0})},
       {"dead", "Constants", Vector(std::vector<double>{1500.0})}});
  model.SetExloadsAssignment({"wave", "dead"});
  model.interval = 0.01;
  model.steps = 30;
  model.integration = {0, "CentralDifference", Vector()};
  model.intergrationDefined = 1;
  rig.engine->SetSubstructureCount(2);
  // One flag for each DOF, with substructures counted from 1: {0, 1} gives Sub-2 the second DOF
  // only.
  model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1, 1}));
  model.SetControlDofs(2, IndexVector(std::vector<int32_t>{0, 1}));
}

void DefineEvaluatedFrame(EngineRig& rig, int steps) {
  DefineTwoDofFrame(rig);
  rig.model.steps = steps;
  // The sum of both substructures' springs: Sub-1 gives 300, -100 and 100, and Sub-2 adds 50 at
  // DOF 2, which makes 150 there. It must follow kSub1K and kSub2K if they change.
  rig.model.initialStiffness[0][0] = 300.0;
  rig.model.initialStiffness[0][1] = rig.model.initialStiffness[1][0] = -100.0;
  rig.model.initialStiffness[1][1] = 150.0;
  rig.model.damping[0][0] = 1.0;
  rig.model.damping[1][1] = 0.5;
  rig.model.dampingDefined = 1;
  CreateTraceFiles(rig.model.recorder, rig.model.projectFolder, Variant::Pelvaro());
  StructuralParameterFile(rig.model.projectFolder).Create(0);
}
