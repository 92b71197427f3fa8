#include "RunCheckpoint.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "LimitChecks.h"
#include "integration/HybridScheme.h"
#include "integration/StateFields.h"
#include "project/ProjectModel.h"
#include "project/RunRecorder.h"
#include "project/SidecarFile.h"
#include "project/TextFile.h"

namespace fs = std::filesystem;

namespace {

// Of the matrices' file while it is written.
constexpr const char* kSiblingSuffix = ".new";
constexpr const char* kUnfinished = "test = unfinished\n";
constexpr const char* kFinished = "test = finished\n";
constexpr const char* kEnd = "end\n";
constexpr const char* kStepField = "\nfield step = ";

// FNV-1a: a change of any byte changes the print; no secret is kept from anyone.
class Print {
 public:
  void Add(const void* bytes, size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ULL;
  }
  void Add(int value) { Add(&value, sizeof value); }
  void Add(double value) { Add(&value, sizeof value); }
  void Add(const std::string& text) {
    Add(static_cast<int>(text.size()));
    Add(text.data(), text.size());
  }
  void Add(const Vector& x) {
    Add(x.Size());
    Add(x.Data(), sizeof(double) * static_cast<size_t>(x.Size()));
  }
  void Add(const Matrix& x) {
    Add(x.Rows());
    Add(x.Cols());
    for (int i = 0; i < x.Rows(); ++i) Add(x[i], sizeof(double) * static_cast<size_t>(x.Cols()));
  }
  void Add(const IndexVector& x) {
    Add(x.Size());
    for (int i = 0; i < x.Size(); ++i) Add(static_cast<int>(x[i]));
  }
  std::string Text() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::string FilePrint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "unreadable";
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Print print;
  print.Add(bytes);
  return print.Text();
}

// Every number the test computes with, as the model holds it now (the project file, the
// evaluation's stiffness, the ground-motion record, the control DOFs).
std::string ModelPrint(const ProjectModel& model) {
  Print print;
  print.Add(model.dofCount);
  print.Add(model.subCount);
  print.Add(model.steps);
  print.Add(model.interval);
  print.Add(model.integration.name);
  print.Add(model.integration.params);
  print.Add(model.massMatrix);
  print.Add(model.damping);
  print.Add(model.initialStiffness);
  print.Add(model.equivalentStiffness);
  print.Add(model.groundMotionLoaded);
  print.Add(model.groundMotion);
  print.Add(model.groundMotionDOFs);
  for (const IndexVector& mask : model.controlMask) print.Add(mask);
  return print.Text();
}

std::string LimitsPrint(const ProjectModel& model) {
  Print print;
  for (const SidecarFile::Entry& entry : model.limits.Entries()) {
    print.Add(entry.key);
    print.Add(entry.value);
  }
  return print.Text();
}

std::string PathIn(const ProjectModel& model, const RunFile& file = RunFiles::kCheckpoint) {
  return TextFile::InFolder(model.projectFolder, file.name);
}

// The "field NAME = VALUES" lines of a file.
RunCheckpoint::Found::Fields FieldsOf(const std::vector<std::string>& lines) {
  RunCheckpoint::Found::Fields fields;
  for (const std::string& line : lines) {
    const size_t is = line.find(" = ");
    if (line.starts_with("field ") && is != std::string::npos)
      fields.emplace_back(line.substr(6, is - 6), line.substr(is + 3));
  }
  return fields;
}

// The lines that tie a checkpoint to its project, model and limits, in the file's order.
struct Identity {
  std::string project, projectFile, model, limits;
  static Identity Of(const ProjectModel& model) {
    return {model.projectName, FilePrint(SidecarFile::PathFor(model, "crd")), ModelPrint(model),
            LimitsPrint(model)};
  }
  std::string Text() const {
    return std::string(RunFiles::kCheckpoint.header) + "\nproject = " + project +
           "\nproject file = " + projectFile + "\nmodel = " + model + "\nlimits = " + limits + "\n";
  }
};

// The 16 hex digits of a value's bits, most significant first.
#ifdef __SSE2__
// The bytes in the text's order, each split into its two nibbles side by side, all sixteen
// turned into digits at once.
void HexDigits(uint64_t bits, char* out) {
  const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(bits)));
  const __m128i low = _mm_set1_epi8(0x0F);
  const __m128i nibbles =
      _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(bytes, 4), low), _mm_and_si128(bytes, low));
  // '0' + nibble, and 'a' - '0' - 10 more where the nibble is above 9.
  const __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters));
}
#else
void HexDigits(uint64_t bits, char* out) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i, bits >>= 4) out[i] = kDigits[bits & 0xF];
}
#endif

// The bits of each value as 16 hex digits, each after `separator` when it is not 0.
void AddBits(std::string& text, const double* values, size_t count, char separator) {
  const size_t width = separator != 0 ? 17 : 16;
  const size_t at = text.size();
  text.resize(at + width * count);
  char* out = text.data() + at;
  for (size_t k = 0; k < count; ++k) {
    if (separator != 0) *out++ = separator;
    uint64_t bits;
    std::memcpy(&bits, values + k, sizeof bits);
    HexDigits(bits, out);
    out += 16;
  }
}

class FieldWriter : public StateFields {
 public:
  explicit FieldWriter(std::string& text) : text_(text) {}
  void Field(const char* name, int& value) override {
    Name(name);
    text_ += std::to_string(value);
    text_ += '\n';
  }
  void Field(const char* name, double& value) override {
    Name(name);
    AddBits(text_, &value, 1, 0);
    text_ += '\n';
  }
  void Field(const char* name, Vector& value) override {
    Name(name);
    text_ += std::to_string(value.Size());
    AddBits(text_, value.Data(), static_cast<size_t>(value.Size()), ' ');
    text_ += '\n';
  }
  void Field(const char* name, Matrix& value) override {
    Name(name);
    text_ += std::to_string(value.Rows());
    text_ += ' ';
    text_ += std::to_string(value.Cols());
    for (int i = 0; i < value.Rows(); ++i)
      AddBits(text_, value[i], static_cast<size_t>(value.Cols()), ' ');
    text_ += '\n';
  }

 private:
  void Name(const char* name) {
    text_ += "field ";
    text_ += name;
    text_ += " = ";
  }
  std::string& text_;
};

// Fails with the field's name when the checkpoint holds another field or a malformed value.
class FieldReader : public StateFields {
 public:
  explicit FieldReader(const std::vector<std::pair<std::string, std::string>>& fields)
      : fields_(fields) {}
  void Field(const char* name, int& value) override {
    Open(name);
    value = static_cast<int>(Integer());
    Close();
  }
  void Field(const char* name, double& value) override {
    Open(name);
    value = Bits();
    Close();
  }
  void Field(const char* name, Vector& value) override {
    Open(name);
    const long size = Integer();
    value = Vector(static_cast<int>(size), 0.0);
    for (int i = 0; i < value.Size(); ++i) value[i] = Bits();
    Close();
  }
  void Field(const char* name, Matrix& value) override {
    Open(name);
    const long rows = Integer();
    const long cols = Integer();
    value = Matrix(static_cast<int>(rows), static_cast<int>(cols), 0.0);
    for (int i = 0; i < value.Rows(); ++i)
      for (int j = 0; j < value.Cols(); ++j) value[i][j] = Bits();
    Close();
  }
  // Every field was read.
  bool Done() const { return next_ == fields_.size(); }

 private:
  void Open(const char* name) {
    if (next_ >= fields_.size() || fields_[next_].first != name)
      throw std::runtime_error(std::string("field ") + name + " is not where this test has it");
    name_ = name;
    at_ = fields_[next_].second.data();
    end_ = at_ + fields_[next_].second.size();
  }
  void Close() {
    if (at_ != end_) Malformed();
    ++next_;
  }
  void Skip() {
    while (at_ < end_ && *at_ == ' ') ++at_;
  }
  long Integer() {
    Skip();
    long value = 0;
    const auto [end, error] = std::from_chars(at_, end_, value);
    if (error != std::errc() || value < -1000000000 || value > 1000000000) Malformed();
    at_ = end;
    return value;
  }
  double Bits() {
    Skip();
    uint64_t bits = 0;
    const auto [end, error] = std::from_chars(at_, end_, bits, 16);
    if (error != std::errc() || end - at_ != 16) Malformed();
    at_ = end;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  [[noreturn]] void Malformed() const {
    throw std::runtime_error("field " + name_ + " is not readable");
  }

  const std::vector<std::pair<std::string, std::string>>& fields_;
  size_t next_ = 0;
  std::string name_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
};

// A sum of every 8 bytes in four lanes: a checkpoint torn by a power cut (pages of the new one
// among the old one's) is known by it, cheaply enough to be taken after every step.
std::string Sum(const char* bytes, size_t count) {
  // Four lanes in registers, each a chain of its own, so their multiplications overlap.
  uint64_t lane0 = 0x9e3779b97f4a7c15ULL, lane1 = 0xc2b2ae3d27d4eb4fULL,
           lane2 = 0x165667b19e3779f9ULL, lane3 = 0x27d4eb2f165667c5ULL;
  const auto word = [bytes](size_t at) {
    uint64_t value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  };
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    lane0 = (lane0 ^ word(i)) * 0x100000001b3ULL;
    lane1 = (lane1 ^ word(i + 8)) * 0x100000001b3ULL;
    lane2 = (lane2 ^ word(i + 16)) * 0x100000001b3ULL;
    lane3 = (lane3 ^ word(i + 24)) * 0x100000001b3ULL;
  }
  uint64_t sum = count;
  for (; i < count; ++i) sum = (sum ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
  for (const uint64_t lane : {lane0, lane1, lane2, lane3}) sum = (sum ^ lane) * 0x100000001b3ULL;
  char text[17];
  HexDigits(sum, text);
  return std::string(text, 16);
}

std::string WriteWhole(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  const ssize_t n = ::write(fd, text.data(), text.size());
  int error = n == static_cast<ssize_t>(text.size()) ? 0 : n < 0 ? errno : ENOSPC;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? std::string() : path + ": " + std::strerror(error);
}

// All of `text` at the start of the file. A file that held more keeps its tail after the sum
// line, which a reader passes over: cutting it off would make ext4 force the file towards the
// disk when it is cut to nothing, and costs a call besides.
bool Overwrite(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n =
        ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

// The lines of a checkpoint file up to its first "end" line, when the sum after that line is the
// sum of everything before it; none for a file that is missing, cut or torn. What follows the
// sum's line is the tail of a longer checkpoint written there before.
std::optional<std::vector<std::string>> WholeLines(const std::string& path, const char* header) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t end = text.find(std::string("\n") + kEnd);
  if (end == std::string::npos) return std::nullopt;
  const size_t summed = end + 1 + std::strlen(kEnd);
  if (text.compare(summed, 17, Sum(text.data(), summed) + "\n") != 0) return std::nullopt;
  std::vector<std::string> lines;
  for (size_t at = 0; at < summed;) {
    const size_t eol = text.find('\n', at);
    lines.push_back(text.substr(at, eol - at));
    at = eol + 1;
  }
  if (lines.empty() || lines.front() != header) return std::nullopt;
  return lines;
}

// The two slots' whole checkpoints, the newest first: of the higher step, and of the same step
// the finished test's; a slot torn or never written is empty.
struct Slot {
  const RunFile* file;
  std::optional<std::vector<std::string>> lines;
  int step = -1;
  bool finished = false;
};
std::array<Slot, 2> SlotsNewestFirst(const ProjectModel& model) {
  std::array<Slot, 2> both{Slot{&RunFiles::kCheckpoint, {}},
                           Slot{&RunFiles::kCheckpointBefore, {}}};
  for (Slot& slot : both) {
    slot.lines = WholeLines(PathIn(model, *slot.file), RunFiles::kCheckpoint.header);
    // The head as written: header, project, project file, model, limits, test.
    if (!slot.lines || slot.lines->size() < 7) {
      slot.lines.reset();
      continue;
    }
    slot.finished = (*slot.lines)[5] + "\n" == kFinished;
    for (const std::string& line : *slot.lines)
      if (line.starts_with("field step = ")) slot.step = std::atoi(line.c_str() + 13);
  }
  const auto newer = [](const Slot& a, const Slot& b) {
    return a.lines.has_value() != b.lines.has_value() ? a.lines.has_value()
           : a.step != b.step                         ? a.step > b.step
                                                      : a.finished && !b.finished;
  };
  if (newer(both[1], both[0])) std::swap(both[0], both[1]);
  return both;
}

std::string Value(const std::string& line, const std::string& key) {
  const std::string lead = key + " = ";
  return line.starts_with(lead) ? line.substr(lead.size()) : std::string();
}

// The checkpoint of `lines` checked against the project as it is now.
RunCheckpoint::Found Judged(const ProjectModel& model, const std::vector<std::string>& lines,
                            const std::vector<std::string>& matrixLines,
                            const std::string& matricesPath) {
  RunCheckpoint::Found found;
  found.fields = FieldsOf(lines);
  found.matrices = FieldsOf(matrixLines);
  // The model as the test had it: its matrices from the checkpoint, the rest as it is now.
  ProjectModel tested;
  tested.projectName = model.projectName;
  tested.projectFolder = model.projectFolder;
  tested.dofCount = model.dofCount;
  tested.subCount = model.subCount;
  tested.steps = model.steps;
  tested.interval = model.interval;
  tested.integration = model.integration;
  tested.groundMotionLoaded = model.groundMotionLoaded;
  tested.groundMotion = model.groundMotion;
  tested.groundMotionDOFs = model.groundMotionDOFs;
  tested.controlMask = model.controlMask;
  tested.limits = model.limits;
  if (const std::string unfit = RunCheckpoint::Restore(
          found.matrices,
          [&tested](StateFields& fields) { RunCheckpoint::ModelMatrices(tested, fields); });
      !unfit.empty()) {
    found.refusal = matricesPath + ": " + unfit;
    return found;
  }
  const Identity now = Identity::Of(tested);
  for (const std::string& line : lines)
    if (line.starts_with("field step = ")) found.step = std::atoi(line.c_str() + 13);
  const std::string atStep = " (checkpoint before step " + std::to_string(found.step) + ")";
  if (lines[5] + "\n" == kFinished) {
    found.refusal = "The hybrid test of the checkpoint in " + model.projectFolder +
                    " ran to its end: there is no test to resume.";
    return found;
  }
  if (Value(lines[1], "project") != now.project) {
    found.refusal = "The checkpoint in " + model.projectFolder + " is of project " +
                    Value(lines[1], "project") + ", not of " + now.project + atStep + ".";
    return found;
  }
  if (Value(lines[2], "project file") != now.projectFile) {
    found.refusal = now.project + ".crd has changed since its test wrote the checkpoint" + atStep +
                    ": a test goes on only with the project it started with.";
    return found;
  }
  if (Value(lines[3], "model") != now.model) {
    found.refusal =
        "The model (mass, damping, stiffness, steps, interval, integrator, ground "
        "motion or control DOFs) is not the one the checkpoint's test ran with" +
        atStep + ": a test goes on only with its own model.";
    return found;
  }
  if (Value(lines[4], "limits") != now.limits) {
    found.refusal = "The limits are not the ones the checkpoint's test ran with" + atStep +
                    ": give the same limits (NAME.limits or --limits) to resume it.";
    return found;
  }
  for (size_t i = 6; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (const RunFile* file : RunFiles::kEveryFile) {
      const std::string bytes = Value(line, std::string("length ") + file->name);
      if (bytes.empty()) continue;
      const uintmax_t length = std::stoull(bytes);
      std::error_code error;
      const uintmax_t size = fs::file_size(fs::path(model.projectFolder) / file->name, error);
      if (error || size < length) {
        found.rowsMissing = true;
        found.refusal = std::string(file->name) + " holds " +
                        (error ? std::string("nothing") : std::to_string(size) + " bytes") +
                        ", less than the " + std::to_string(length) + " bytes of the checkpoint" +
                        atStep +
                        ": rows of committed steps are missing, the test cannot go on bit for bit.";
        return found;
      }
      found.lengths.push_back({file, length});
    }
  }
  return found;
}

}  // namespace

void RunCheckpoint::TestState(HybridScheme& scheme, LimitChecks& limits, ProjectModel& model,
                              StateFields& fields) {
  scheme.Fields(fields);
  limits.Fields(fields);
  for (SubRecord& record : model.subRecords) {
    fields.Field("sub.valueCount", record.valueCount);
    fields.Field("sub.values", record.values);
  }
}

void RunCheckpoint::ModelMatrices(ProjectModel& model, StateFields& fields) {
  fields.Field("model.M", model.massMatrix);
  fields.Field("model.C", model.damping);
  fields.Field("model.K", model.initialStiffness);
  fields.Field("model.Keq", model.equivalentStiffness);
  fields.Field("model.KeqDefined", model.equivalentStiffnessDefined);
}

RunCheckpoint::~RunCheckpoint() { Close(); }

void RunCheckpoint::Close() {
  measured_.clear();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

std::string RunCheckpoint::Begin(const ProjectModel& model) {
  Close();
  recorder_ = &model.recorder;
  head_ = Identity::Of(model).Text();
  folder_ = ::open(model.projectFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return model.projectFolder + ": " + std::strerror(errno);
  // A file the program does not write is not measured.
  for (const RunFile* file : RunFiles::kEveryFile)
    if (file->kind == RunFile::Kind::Result || file->kind == RunFile::Kind::Commit ||
        file->kind == RunFile::Kind::Trace)
      if (struct stat status{}; ::fstatat(folder_, file->name, &status, 0) == 0) {
        std::string path = PathIn(model, *file);
        const uintmax_t written = recorder_->Written(path);
        measured_.push_back(
            {file, std::move(path), static_cast<uintmax_t>(status.st_size) - written});
      }
  // The first checkpoint goes into both slots, the one a resume would go on from last, so that a
  // slot of an earlier test or of a step after the one resumed from is never taken for newer.
  const Found resumed = Read(model);
  const bool second = resumed.refusal.empty() && resumed.slot == &RunFiles::kCheckpoint;
  slots_ = {second ? &RunFiles::kCheckpointBefore : &RunFiles::kCheckpoint,
            second ? &RunFiles::kCheckpoint : &RunFiles::kCheckpointBefore};
  first_ = true;
  text_.reserve(1 << 16);
  // Written from a copy: the walk is the one that reads the matrices back into a model.
  ProjectModel matrices;
  matrices.massMatrix = model.massMatrix;
  matrices.damping = model.damping;
  matrices.initialStiffness = model.initialStiffness;
  matrices.equivalentStiffness = model.equivalentStiffness;
  matrices.equivalentStiffnessDefined = model.equivalentStiffnessDefined;
  std::string text = std::string(RunFiles::kCheckpointModel.header) + "\n";
  FieldWriter writer(text);
  ModelMatrices(matrices, writer);
  text += kEnd;
  text += Sum(text.data(), text.size());
  text += '\n';
  // Written once a test: a new file renamed over the last one.
  const std::string path = PathIn(model, RunFiles::kCheckpointModel);
  if (std::string failure = WriteWhole(path + kSiblingSuffix, text); !failure.empty())
    return failure;
  if (::rename((path + kSiblingSuffix).c_str(), path.c_str()) != 0)
    return path + ": " + std::strerror(errno);
  return {};
}

std::string RunCheckpoint::Write(const Walk& walk, bool finished) {
  if (folder_ < 0)
    return std::string(RunFiles::kCheckpoint.name) + ": the project folder is not open";
  text_.assign(head_);
  text_ += finished ? kFinished : kUnfinished;
  for (const Measured& measured : measured_) {
    text_ += "length ";
    text_ += measured.file->name;
    text_ += " = ";
    text_ += std::to_string(measured.base + recorder_->Written(measured.path));
    text_ += '\n';
  }
  FieldWriter writer(text_);
  walk(writer);
  text_ += kEnd;
  text_ += Sum(text_.data(), text_.size());
  text_ += '\n';
  // Into the slot of the step's parity, in place: a checkpoint torn by a kill or a power cut
  // fails its sum and the other slot, the step before, is taken. Neither a rename nor a file cut
  // to nothing, each of which makes ext4 force the data towards the disk, some 150 us a time.
  const size_t step = text_.find(kStepField, head_.size());
  // The parity of the step's last digit.
  const int parity = step == std::string::npos ? 0 : text_[text_.find('\n', step + 1) - 1] & 1;
  const RunFile* const slot = parity == 0 ? &RunFiles::kCheckpoint : &RunFiles::kCheckpointBefore;
  for (const RunFile* file : first_ ? slots_ : std::array{slot, slot}) {
    const int fd = ::openat(folder_, file->name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && Overwrite(fd, text_);
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && written)
      return std::string(file->name) + ": " + std::strerror(errno);
    if (!written) return std::string(file->name) + ": " + std::strerror(error);
    if (!first_) break;
  }
  first_ = false;
  return {};
}

RunCheckpoint::Found RunCheckpoint::Read(const ProjectModel& model) {
  const auto refused = [](std::string why) {
    Found found;
    found.refusal = std::move(why);
    return found;
  };
  const std::string path = PathIn(model);
  std::error_code error;
  if (!fs::is_regular_file(path, error) &&
      !fs::is_regular_file(PathIn(model, RunFiles::kCheckpointBefore), error))
    return refused("No checkpoint of a hybrid test in " + model.projectFolder + " (" +
                   RunFiles::kCheckpoint.name + "): there is no test to resume.");
  const std::array<Slot, 2> both = SlotsNewestFirst(model);
  const std::string matricesPath = PathIn(model, RunFiles::kCheckpointModel);
  const std::optional<std::vector<std::string>> matrixLines =
      WholeLines(matricesPath, RunFiles::kCheckpointModel.header);
  if (!both[0].lines)
    return refused(path + " is not a whole checkpoint: the test cannot go on from it.");
  if (!matrixLines)
    return refused(matricesPath + " is missing or not whole: the test cannot go on from it.");
  // The checkpoint before the newest, where the newest was torn by a power cut or names rows the
  // disk did not keep.
  Found found = Judged(model, *both[0].lines, *matrixLines, matricesPath);
  found.slot = both[0].file;
  if (found.rowsMissing && both[1].lines) {
    Found earlier = Judged(model, *both[1].lines, *matrixLines, matricesPath);
    earlier.slot = both[1].file;
    if (earlier.refusal.empty()) return earlier;
  }
  return found;
}

bool RunCheckpoint::Unfinished(const ProjectModel& model) {
  const std::optional<std::vector<std::string>> lines = SlotsNewestFirst(model)[0].lines;
  return lines && Value((*lines)[1], "project") == model.projectName &&
         (*lines)[5] + "\n" == kUnfinished;
}

std::string RunCheckpoint::Restore(const Found::Fields& fields, const Walk& walk) {
  FieldReader reader(fields);
  try {
    walk(reader);
  } catch (const std::runtime_error& error) {
    return std::string("The checkpoint does not fit this test: ") + error.what() + ".";
  }
  if (!reader.Done()) return "The checkpoint does not fit this test: it holds more fields.";
  return {};
}
