/*
 * Turns a project model into keyword text and back. Saving builds the whole text in memory,
 * replaces the project file with it, and only then writes the settings kept beside it; opening
 * reads the whole file, walks its lines keyword by keyword into the model, and then loads those
 * settings. Writer and reader depend on each other's layout: the DOF count comes before the
 * per-DOF sections, whose lengths it sets, and the substructure count comes last, because the
 * reader stops there. Variants with the boundary flag leave mass, damping and ground motion out in
 * both directions.
 */
#include "ProjectFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ControlAssignment.h"
#include "FieldStream.h"
#include "IntegrationAlgorithm.h"
#include "NumberFormat.h"
#include "ServerSettings.h"
#include "TextFile.h"
#include "numerics/FatalError.h"

namespace {

const char* const kLineEnd = "\r\n";

// Reals reach the file with six decimals, so a finer value comes back rounded: 0.0833333333 is
// written as 0.083333.
std::string Real(double value) { return NumberFormat::Fixed(value); }
std::string Int(int value) {
  std::string text;
  NumberFormat::AppendInteger(text, value);
  return text;
}

// Per-DOF storage may be shorter than dofCount after a hand-edited file; missing entries are 0.
double At(const Vector& v, int i) { return i < v.Size() ? v[i] : 0.0; }
int At(const IndexVector& v, int i) { return i < v.Size() ? v[i] : 0; }
double At(const Matrix& m, int i, int j) { return i < m.Rows() && j < m.Cols() ? m[i][j] : 0.0; }

// Collects the lines in memory, so the project file is touched only once its whole content exists.
class ProjectText {
 public:
  void Line(const std::string& line) { text_ += line + kLineEnd; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Type 1 stores the full matrix. Any other type stores the two Rayleigh ratios on one line, and
// the reader sets type 0 for them.
void WriteMassAndDamping(const ProjectModel& model, ProjectText& out) {
  const int n = model.dofCount;
  out.Line("*Mass");
  for (int i = 0; i < n; ++i) out.Line(Int(i + 1) + ";" + Real(At(model.mass, i)));
  out.Line("*DampingType");
  if (model.dampingType == 1) {
    out.Line("Constants");
    out.Line("*Damping");
    for (int i = 0; i < n; ++i) {
      std::string row;
      // Each value carries its own comma, the last one too, as in "1.000000,0.000000,". The reader
      // takes every value up to a comma and then drops the rest of the line.
      for (int j = 0; j < n; ++j) row += Real(At(model.damping, i, j)) + ",";
      out.Line(row);
    }
  } else {
    out.Line("Rayleigh");
    out.Line(Real(model.dampingRatio1) + "," + Real(model.dampingRatio2));
  }
}

void WriteExternalLoads(const ProjectModel& model, ProjectText& out) {
  out.Line("*ExternalloadsType");
  out.Line(Int(model.exloadsTypeCount));
  // The slots beyond exloadsTypeCount are spare, so the count and not the list's size decides how
  // many definitions go out.
  for (int q = 0; q < model.exloadsTypeCount && q < static_cast<int>(model.exloadsTypes.size());
       ++q) {
    const ExternalLoad& load = model.exloadsTypes[static_cast<size_t>(q)];
    std::string line = load.name + "," + load.type;
    // A Connection has no fixed number of values, so its number of points goes first: 6 values are
    // written as 3 points, and the reader doubles that number again.
    if (load.type == "Connection") line += "," + Int(load.values.Size() / 2);
    for (int v = 0; v < load.values.Size(); ++v) line += "," + Real(load.values[v]);
    out.Line(line);
  }
  out.Line("*Externalloads");
  for (int i = 0; i < model.dofCount; ++i) {
    // Every DOF gets its line even without a load, as "2;" with nothing behind it, because the
    // reader takes exactly one line per DOF.
    const bool named = i < static_cast<int>(model.exloadsAssignment.size());
    out.Line(Int(i + 1) + ";" + (named ? model.exloadsAssignment[static_cast<size_t>(i)] : ""));
  }
}

// The record's path and the DOF flags are separate sections, each written only when its own flag
// is set, so a project may hold one without the other.
void WriteGroundMotion(const ProjectModel& model, ProjectText& out) {
  if (model.groundMotionLoaded) {
    out.Line("*GroundMotionFile");
    out.Line(model.groundMotionFile);
  }
  if (model.groundMotionAssigned) {
    out.Line("*GroundMotion");
    for (int i = 0; i < model.dofCount; ++i)
      out.Line(Int(i + 1) + ";" + Int(At(model.groundMotionDOFs, i)));
  }
}

void WriteIntegration(const ProjectModel& model, ProjectText& out) {
  const IntegrationSetting& setting = model.integration;
  out.Line("**Intergration");
  out.Line("*IntergrationAlgorithm");
  std::string line = std::string(IntegrationAlgorithm::TypeName(setting.type)) + "," + setting.name;
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
  // The reader takes the name up to a comma, so an algorithm without parameters still needs one
  // after its name. With parameters, each brings its comma in front: beta and gamma give
  // "name,0.250000,0.500000". A name that Find does not know is written with whatever parameters
  // the setting holds.
  if (algorithm != nullptr && algorithm->parameters.empty()) {
    line += ",";
  } else {
    for (int p = 0; p < setting.params.Size(); ++p) line += "," + Real(setting.params[p]);
  }
  out.Line(line);
  out.Line("*Interval");
  out.Line(Real(model.interval));
  out.Line("*Steps");
  out.Line(Int(model.steps));
}

// The order matters to the reader. "*ControlDOFs" must come before the per-DOF sections, since
// reading it resets them and fixes their length, and "*SubNum" must stay last, since nothing
// behind it is read.
std::string ProjectContent(const ProjectModel& model, const Variant& variant) {
  ProjectText out;
  out.Line(variant.signature);
  out.Line("**Model");
  out.Line("*ControlDOFs");
  out.Line(Int(model.dofCount));
  if (!variant.boundary) WriteMassAndDamping(model, out);
  WriteExternalLoads(model, out);
  if (!variant.boundary) WriteGroundMotion(model, out);
  WriteIntegration(model, out);
  out.Line("**Server");
  out.Line("*Port");
  out.Line(Int(model.port));
  out.Line("**Sub");
  out.Line("*SubNum");
  out.Line(Int(model.subCount));
  return out.Text();
}

// 0 on success, else the errno of the failed open or read.
// Project files and ground-motion records are read whole; a larger one is refused (EFBIG), so
// a mistaken file cannot take the machine's memory.
constexpr size_t kMaxFileBytes = size_t{256} << 20;

// Appends to text and returns 0 or an errno value. On an error text may already hold part of the
// file, so callers must not use it then.
int ReadWholeFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return errno;
  char buffer[65536];
  size_t got = 0;
  int error = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Checked before the append, so text never grows past the limit; a file of exactly 256 MiB
    // still passes.
    if (text.size() + got > kMaxFileBytes) {
      error = EFBIG;
      break;
    }
    text.append(buffer, got);
  }
  // A read of 0 bytes means either the end or a failure, and only ferror tells them apart. The C
  // standard does not promise an errno from fread, hence the fixed EIO.
  if (error == 0 && std::ferror(file)) error = EIO;
  std::fclose(file);
  return error;
}

// Reads one project text, once, from front to back. It keeps references to the model, the variant
// and the operator, so it must not outlive them; both callers use it within a single expression.
// Values go into the model as they are met, so a throw halfway leaves the earlier ones in place.
class ProjectReader {
 public:
  ProjectReader(ProjectModel& model, const Variant& variant, Operator& op, std::string text,
                bool describeOnly = false)
      : model_(model),
        variant_(variant),
        op_(op),
        in_(std::move(text)),
        describeOnly_(describeOnly) {}

  bool Read() {
    if (in_.Line() != variant_.signature)
      throw FatalError("Error: Cannot find " + variant_.signature);
    // Lines that match no keyword are passed over, among them the "**" headings and, for a
    // boundary variant, the sections it does not use. A repeated keyword is read again and
    // replaces the earlier values.
    while (!in_.AtEnd()) {
      const std::string keyword = in_.Line();
      if (keyword == "*ControlDOFs") {
        n_ = LeadingInt(in_.Line());
        // Refused before SetDofCount, which allocates several matrices of n x n.
        if (n_ > kMaxDofCount)
          throw FatalError("Error: ControlDOFs, more than " + Int(kMaxDofCount) + " DOFs");
        model_.SetDofCount(n_);
        // Taken back from the model, which turns a negative count into 0; the loops and sizes
        // below rely on n_ not being negative.
        n_ = model_.dofCount;
      } else if (keyword == "*Mass" && !variant_.boundary) {
        ReadMass();
      } else if (keyword == "*DampingType" && !variant_.boundary) {
        ReadDamping();
      } else if (keyword == "*ExternalloadsType") {
        ReadExternalLoads();
      } else if (keyword == "*GroundMotionFile" && !variant_.boundary) {
        if (!ReadGroundMotionFile()) return false;
      } else if (keyword == "*GroundMotion" && !variant_.boundary) {
        ReadGroundMotionDofs();
      } else if (keyword == "*IntergrationAlgorithm") {
        ReadIntegration();
      } else if (keyword == "*Interval") {
        model_.interval = LeadingReal(in_.Line());
      } else if (keyword == "*Steps") {
        model_.steps = LeadingInt(in_.Line());
      } else if (keyword == "*Port") {
        model_.port = LeadingInt(in_.Line());
      } else if (keyword == "*SubNum") {
        const int subCount = LeadingInt(in_.Line());
        // Checked before the records are allocated, one for each substructure.
        if (subCount > kMaxSubCount)
          throw FatalError("Error: SubNum, more than " + Int(kMaxSubCount) + " substructures");
        model_.InitSubRecords(subCount);
        return true;  // nothing after the substructure count is read
      }
    }
    throw FatalError("Error: Cannot find *SubNum");
  }

 private:
  // "i;value" lines: the index before the semicolon is ignored.
  std::string ValueAfterIndex() {
    in_.Until(';');
    return in_.Line();
  }

  void ReadMass() {
    Vector mass(n_, 0.0);
    Matrix massMatrix(n_, n_, 0.0);
    // Lines count by position: the first fills DOF 1 whatever index it shows. The masses also go
    // on the diagonal of massMatrix, which the ground-motion force multiplies by.
    for (int i = 0; i < n_; ++i) {
      mass[i] = LeadingReal(ValueAfterIndex());
      massMatrix[i][i] = mass[i];
    }
    model_.mass = mass;
    model_.massMatrix = massMatrix;
    model_.massDefined = 1;
  }

  void ReadDamping() {
    const std::string type = in_.Line();
    if (type == "Constants") {
      if (in_.Line() != "*Damping") throw FatalError();
      Matrix damping(n_, n_, 0.0);
      for (int i = 0; i < n_; ++i) {
        for (int j = 0; j < n_; ++j) {
          // A row cut short would take the next lines, keywords and all, as its values.
          const bool ended = in_.AtEnd();
          const std::string field = ended ? std::string() : in_.Until(',');
          // Until runs on across line ends, so a line break inside a field shows that the row had
          // too few commas.
          if (ended || field.find('\n') != std::string::npos)
            throw FatalError("Error: Damping, row " + Int(i + 1) + " holds fewer than " + Int(n_) +
                             " values");
          damping[i][j] = LeadingReal(field);
        }
        // Drops what is left of the row behind its last comma, so that the next row starts on its
        // own line.
        in_.Line();
      }
      model_.dampingType = 1;
      model_.SetDamping(damping);
    } else if (type == "Rayleigh") {
      model_.dampingRatio1 = LeadingReal(in_.Until(','));
      model_.dampingRatio2 = LeadingReal(in_.Line());
      // The counterpart of SetDamping for the other kind: dampingDefined goes to 0, so the matrix
      // and the ratios do not both count as given.
      model_.dampingType = 0;
      model_.rayleighDefined = 1;
      model_.dampingDefined = 0;
    } else {
      throw FatalError("Error: Damping, the input type does not exist");
    }
  }

  // Values on a definition's line after its name and type. 0 stands for a type without a fixed
  // number, which is either Connection or unknown; the caller tells them apart.
  static long long ValueCount(const std::string& type) {
    if (type == "Constants") return 1;
    if (type == "FunctionLinear") return 2;
    if (type == "FunctionQuadratic") return 3;
    if (type == "FunctionCubic" || type == "FunctionSine" || type == "FunctionCosine") return 4;
    return 0;
  }

  ExternalLoad ReadLoadDefinition() {
    ExternalLoad load;
    load.name = in_.Until(',');
    load.type = in_.Until(',');
    long long count = ValueCount(load.type);
    if (load.type == "Connection") {
      const int npoint = LeadingInt(in_.Until(','));
      if (npoint < 2) throw FatalError("Error: External load force, Connection, npoint<2");
      // Two values per point, so 3 points take 6 values. The product is formed in long long
      // because twice a large int would overflow.
      count = 2LL * npoint;
    } else if (count == 0) {
      throw FatalError("Error: External load force, the input type does not exist");
    }
    std::vector<double> values;
    // A definition cut off by the end of the file is never used: the "*Externalloads" line
    // that must follow is missing, so reading stops there.
    for (long long v = 0; v < count && !in_.AtEnd(); ++v)
      values.push_back(LeadingReal(v + 1 < count ? in_.Until(',') : in_.Line()));
    load.values = Vector(std::move(values));
    return load;
  }

  // A count of 0 or less gives an empty list. The "*Externalloads" line must follow the last
  // definition directly, so a count that disagrees with the lines ends in a FatalError instead of
  // shifting the assignment.
  void ReadExternalLoads() {
    const int count = LeadingInt(in_.Line());
    std::vector<ExternalLoad> loads;
    for (int q = 0; q < count; ++q) loads.push_back(ReadLoadDefinition());
    model_.SetExloadsTypes(loads);
    if (in_.Line() != "*Externalloads") throw FatalError();
    std::vector<std::string> names;
    for (int i = 0; i < n_; ++i) names.push_back(ValueAfterIndex());
    model_.SetExloadsAssignment(names);
  }

  bool ReadGroundMotionFile() {
    const std::string path = in_.Line();
    if (describeOnly_) {
      model_.SetGroundMotionFile(path);
      return true;
    }
    // The path is stored only after its record was read and copied, so a failure leaves the
    // model's ground motion as it was and ends the whole read with false.
    std::optional<Vector> record = ReadGroundMotionRecord(path, model_.projectFolder, op_);
    if (!record) return false;
    model_.SetGroundMotionFile(path);
    model_.SetGroundMotion(*record);
    return true;
  }

  void ReadGroundMotionDofs() {
    IndexVector flags(n_, 0);
    for (int i = 0; i < n_; ++i) flags[i] = LeadingInt(ValueAfterIndex());
    model_.groundMotionDOFs = flags;
    model_.groundMotionAssigned = 1;
  }

  // The line is "type,name,parameters". The name decides how many parameters are read, and an
  // algorithm that this variant does not offer is refused like an unknown one.
  void ReadIntegration() {
    IntegrationSetting setting;
    const std::string type = in_.Until(',');
    if (type == IntegrationAlgorithm::TypeName(0)) {
      setting.type = 0;
    } else if (type == IntegrationAlgorithm::TypeName(1)) {
      setting.type = 1;
    } else {
      throw FatalError();
    }
    setting.name = in_.Until(',');
    const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
    if (algorithm == nullptr || !algorithm->OfferedBy(variant_.boundary))
      throw FatalError("Error: Intergration Algorithm, the input type does not exist");
    // Comma-separated parameters; the last one runs to the end of the line.
    const size_t count = algorithm->parameters.size();
    if (count == 0) {
      in_.Line();
    } else {
      std::vector<double> params;
      // With two parameters the first ends at the comma and the second at the line end. Asking for
      // a comma after the last one would run into the next line.
      for (size_t p = 0; p + 1 < count; ++p) params.push_back(LeadingReal(in_.Until(',')));
      params.push_back(LeadingReal(in_.Line()));
      setting.params = Vector(std::move(params));
    }
    model_.SetIntegration(setting);
  }

  ProjectModel& model_;
  const Variant& variant_;
  Operator& op_;
  FieldStream in_;
  // Only what the file says: its ground-motion record is named, neither read nor copied.
  bool describeOnly_ = false;
  int n_ = 0;  // the last "*ControlDOFs" read; none read yet means no DOF lines
};

}  // namespace

std::string ProjectFilePath(const ProjectModel& model) {
  return (std::filesystem::path(model.projectFolder) / (model.projectName + ".crd")).string();
}

// The files beside the project are saved only after the project file itself was written. A failure
// to write the server settings is shown as a warning and does not keep the limits and units from
// being saved.
void WriteProjectFile(const ProjectModel& model, const Variant& variant, Operator& op) {
  const std::string path = ProjectFilePath(model);
  const std::string content = ProjectContent(model, variant);
  // The project file is made by New Project; saving never creates it.
  const FileFailure failure = TextFile::Write(path, TextFile::Mode::Replace, content);
  if (!failure) {
    if (const std::string error = ServerSettings::Write(model); !error.empty())
      op.ShowMessage(error, Operator::Icon::Warning);
    SafetyLimits::Save(model, op);
    ProjectUnits::Save(model, op);
    return;
  }
  // Without an open file the operator is told to create a new project; a failure after opening is
  // reported with the system's reason.
  if (!failure.opened)
    op.ShowMessage("Failed: the crd file is deleted.  Please create a new project");
  else
    ReportFileError(op, failure);
}

bool ReadProjectFile(ProjectModel& model, const Variant& variant, Operator& op) {
  std::string text;
  // A file that cannot be read has no first line, which the signature check refuses.
  if (ReadWholeFile(ProjectFilePath(model), text) != 0) text.clear();
  // This comes first because it sets the DOF and substructure counts. Its FatalError passes
  // through to the caller, and none of the settings beside the project are loaded then.
  if (!ProjectReader(model, variant, op, std::move(text)).Read()) return false;
  // An allow list that cannot be read must not let every address register.
  if (const std::string error = ServerSettings::Read(model); !error.empty()) {
    op.ShowMessage(error, Operator::Icon::Warning);
    return false;
  }
  // After the DOF count was set, which clears per-DOF data.
  SafetyLimits::Load(model, variant, op);
  ControlAssignment::Load(model);
  ProjectUnits::Load(model, op);
  return true;
}

// Here an unreadable file returns false before the reader starts, whereas ReadProjectFile lets the
// signature check throw.
bool DescribeProjectFile(ProjectModel& model, const Variant& variant, Operator& op) {
  std::string text;
  if (ReadWholeFile(ProjectFilePath(model), text) != 0) return false;
  return ProjectReader(model, variant, op, std::move(text), true).Read();
}

std::optional<Vector> ReadGroundMotionRecord(const std::string& path, const std::string& folder,
                                             Operator& op) {
  // A device or a pipe (/dev/zero) never ends: a record is a file.
  struct stat kind {};
  // A path that stat cannot find passes this check, and the read below then reports the system's
  // reason. stat follows links, so a link to a regular file is accepted.
  if (::stat(path.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode)) {
    op.ShowMessage(path + "\nNot a regular file: a ground-motion record is read from a file",
                   Operator::Icon::Warning);
    return std::nullopt;
  }
  std::string text;
  if (const int error = ReadWholeFile(path, text); error != 0) {
    ReportFileError(op, path, error);
    return std::nullopt;
  }
  std::vector<double> values;
  FieldStream in(std::move(text));
  while (!in.AtEnd()) values.push_back(LeadingReal(in.Line()));

  // The copy holds six decimals while the returned record keeps the values as parsed: 0.12345678
  // is copied as 0.123457. If the copy cannot be written the record is not returned either.
  std::string copy;
  for (double value : values) {
    NumberFormat::AppendFixed(copy, value);
    copy += '\n';
  }
  if (const FileFailure failure =
          TextFile::Create(std::filesystem::path(folder) / "GroundMotion.txt", copy)) {
    ReportFileError(op, failure);
    return std::nullopt;
  }
  return Vector(std::move(values));
}
