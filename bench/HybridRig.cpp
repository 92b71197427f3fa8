#include "HybridRig.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "execution/TestEngine.h"
#include "execution/TraceFiles.h"
#include "project/RunFiles.h"
#include "project/TextFile.h"
#include "tests/support/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSetupMilliseconds = 20000;

struct FileCount {
  long lines = 0;
  long numbers = 0;  // fields: tab-separated in the rows, comma-separated in the trace lines
  long bytes = 0;
};

// The lines of a file after its first `made` lines, those the test wrote when it made the file.
FileCount Count(const fs::path& file, int made = 0) {
  std::ifstream in(file);
  FileCount count;
  for (std::string line; std::getline(in, line);) {
    if (made > 0) {
      --made;
      continue;
    }
    ++count.lines;
    count.bytes += static_cast<long>(line.size()) + 1;
    for (char c : line) count.numbers += c == '\t' || c == ',';
  }
  return count;
}

// The first two fields of a line, as integers.
std::pair<long, long> LeadingFields(const std::string& line) {
  char* end = nullptr;
  const long first = std::strtol(line.c_str(), &end, 10);
  return {first, std::strtol(end + 1, nullptr, 10)};
}

std::vector<std::string> LinesOfFile(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + '\n');
  return lines;
}

ThreadUsage UsageNow() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return {usage.ru_minflt + usage.ru_majflt, usage.ru_nivcsw};
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

// Status lines are dropped; message-box texts are kept for the report.
class HybridRig::Console : public Operator {
 public:
  void AppendStatus(const std::string&) override {}
  void ShowMessage(const std::string& text, Icon) override { messages.push_back(text); }
  bool Ask(const std::string&, Answer) override { return false; }
  std::vector<std::string> messages;
};

HybridRig::HybridRig(int substructures, int dofs, int steps, bool tls)
    : op_(std::make_unique<Console>()) {
  const int n = dofs;
  model_.projectName = "bench";
  model_.projectFolder = folder_.Path().string();
  model_.SetDofCount(n);
  model_.mass = Vector(n, 1.0);
  model_.massMatrix = Matrix::Identity(n, 1.0);
  model_.massDefined = 1;
  model_.dampingType = 1;
  model_.SetDamping(Matrix(n, n, 0.0));
  model_.initialStiffness = Matrix(n, n, 0.0);
  model_.SetExloadsTypes({ExternalLoad{"Push", "Constants", Vector(1, 1.0)}});
  model_.exloadsTypeCount = 1;
  model_.SetExloadsAssignment(std::vector<std::string>(static_cast<size_t>(n), "Push"));
  model_.SetIntegration({0, "CentralDifference", Vector()});
  model_.interval = 0.01;
  model_.steps = steps;
  model_.InitSubRecords(substructures);

  scheme_ = std::make_unique<DynamicScheme>(model_);
  engine_ = std::make_unique<TestEngine>(model_, Variant::Pelvaro(), *op_, *scheme_);
  QObject::connect(engine_.get(), &TestEngine::answerStored,
                   [this] { lastStored_ = Clock::now(); });
  QObject::connect(engine_.get(), &TestEngine::exchangeCompleted, [this] { ++exchanges_; });
  // Direct connections on the window thread: each mark is taken where the engine is.
  QObject::connect(engine_.get(), &TestEngine::targetsSent, [this] {
    const Clock::time_point now = Clock::now();
    const ThreadUsage usage = UsageNow();
    if (sent_ != Clock::time_point{})
      timings_.push_back({Seconds(now - sent_), Seconds(lastStored_ - sent_),
                          Seconds(arrived_ - lastStored_), Seconds(now - arrived_),
                          usage.faults - usage_.faults, usage.preemptions - usage_.preemptions});
    sent_ = now;
    usage_ = usage;
  });
  QObject::connect(engine_.get(), &TestEngine::stepMessageArrived,
                   [this] { arrived_ = Clock::now(); });
  QStringList link;
  if (tls) {
    certificates_ = std::make_unique<TestCertificates>();
    certificates_->SelfSigned("coordinator");
    certificates_->SelfSigned("controller");
    model_.tls = {true,
                  certificates_->Certificate("coordinator").toStdString(),
                  certificates_->Key("coordinator").toStdString(),
                  {certificates_->Fingerprint("controller")}};
    link = certificates_->ControllerOptions("controller");
  }
  if (!engine_->StartServer(0)) throw std::runtime_error("cannot listen");

  const QDeadlineTimer deadline(kSetupMilliseconds);
  for (int k = 1; k <= substructures; ++k) {
    auto process = std::make_unique<QProcess>();
    process->start(SUBSIM, QStringList{"--port", QString::number(engine_->ListeningPort()), "--k",
                                       "100", "--keep", "--retry", "10"}
                               << link);
    controllers_.push_back(std::move(process));
  }
  while (engine_->RegisteredCount() < substructures) {
    if (deadline.hasExpired()) throw std::runtime_error("subsim controllers did not register");
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents();  // lets the last registration be counted
  for (int k = 1; k <= substructures; ++k) model_.SetControlDofs(k, IndexVector(n, 1));
  // What an evaluation leaves behind: the trace files and the structural-parameter file that
  // every test start appends to.
  CreateTraceFiles(model_.recorder, model_.projectFolder, Variant::Pelvaro());
  TextFile::Create(folder_ / RunFiles::kStructuralParameters.name, "SE Steps:0\n");
  op_->messages.clear();  // "Success: Start server"
}

HybridRig::~HybridRig() {
  engine_.reset();  // closing the connections ends the controllers
  for (auto& process : controllers_) process->waitForFinished(5000);
}

const std::vector<std::string>& HybridRig::Messages() const { return op_->messages; }

Operator& HybridRig::Op() { return *op_; }

ExchangeLines HybridRig::LinesOf(int step) const {
  ExchangeLines lines;
  const int s = static_cast<int>(controllers_.size());
  // Trace lines: sub, step, values.
  for (auto [file, into] : {std::pair{RunFiles::kSendData.name, &lines.sent},
                            std::pair{RunFiles::kReceiveForce.name, &lines.received}}) {
    std::vector<ExchangeLines::Line> ofStep;
    for (const std::string& line : LinesOfFile(folder_ / file))
      if (std::isdigit(static_cast<unsigned char>(line[0])) && LeadingFields(line).second == step)
        ofStep.push_back({file, line});
    if (static_cast<int>(ofStep.size()) < s) throw std::runtime_error("no trace lines of the step");
    into->assign(ofStep.end() - s, ofStep.end());
  }
  // Result rows: step, total step, time, values.
  for (const RunFile* file : RunFiles::kEveryFile) {
    if (file->kind != RunFile::Kind::Result && file->kind != RunFile::Kind::Commit) continue;
    for (const std::string& line : LinesOfFile(folder_ / file->name))
      if (std::isdigit(static_cast<unsigned char>(line[0])) && LeadingFields(line).first == step)
        lines.rows.push_back({file->name, line});
  }
  // The acceleration trace's append of an exchange: its last n lines.
  const std::vector<std::string> force = LinesOfFile(folder_ / RunFiles::kIntermediateForce.name);
  std::string last;
  for (auto line = force.end() - model_.dofCount; line != force.end(); ++line) last += *line;
  lines.rows.push_back({RunFiles::kIntermediateForce.name, last});
  return lines;
}

TestRun HybridRig::RunTest() {
  exchanges_ = 0;
  sent_ = {};
  timings_.clear();

  QEventLoop loop;
  const QMetaObject::Connection finished =
      QObject::connect(engine_.get(), &TestEngine::hybridTestFinished, &loop, &QEventLoop::quit);
  const auto start = std::chrono::steady_clock::now();
  engine_->SelectHybridTest();
  engine_->Start();
  if (!engine_->RunActive()) throw std::runtime_error("the hybrid test did not start");
  loop.exec();
  const auto end = std::chrono::steady_clock::now();
  QObject::disconnect(finished);

  TestRun run;
  run.seconds = Seconds(end - start);
  run.exchanges = exchanges_;
  run.timings = timings_;
  // Every row and trace line is its own append; the result, commit and acceleration-trace files
  // are new each test, and the trace files go on from the evaluation's, which left only their
  // headers here (a test after the first moves the one before it to the archive).
  const FileCount sent = Count(folder_ / RunFiles::kSendData.name, 1);
  const FileCount received = Count(folder_ / RunFiles::kReceiveForce.name, 1);
  run.appends = sent.lines + received.lines;
  run.numbers = sent.numbers + received.numbers;
  run.bytes = sent.bytes + received.bytes;
  for (const RunFile* file : RunFiles::kEveryFile) {
    if (file->kind != RunFile::Kind::Result && file->kind != RunFile::Kind::Commit) continue;
    const FileCount rows = Count(folder_ / file->name, 1);
    run.appends += rows.lines;
    run.numbers += rows.numbers;
    run.bytes += rows.bytes;
  }
  // The acceleration trace: made with a header and the first step's n lines, then each
  // exchange's n lines in one append.
  const FileCount force = Count(folder_ / RunFiles::kIntermediateForce.name, 1 + model_.dofCount);
  run.appends += run.exchanges;
  run.numbers += force.numbers;
  run.bytes += force.bytes;
  return run;
}
