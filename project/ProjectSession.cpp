#include "ProjectSession.h"

#include <filesystem>
#include <system_error>

#include "ProjectFile.h"
#include "TextFile.h"

namespace fs = std::filesystem;

namespace {

void UseFolder(ProjectModel& model, const std::string& name, const fs::path& folder) {
  std::error_code ignored;
  model.SetProjectName(name);
  // Made absolute before the current directory changes, because a relative folder is resolved
  // against the old one.
  model.SetProjectFolder(fs::absolute(folder, ignored).lexically_normal().string());
  fs::current_path(model.GetProjectFolder(), ignored);
}

}  // namespace

bool IsProjectName(const std::string& name) {
  // One folder name: nothing that escapes the chosen location, and a file name that is more
  // than its extension.
  return !name.empty() && name != "." && name != ".." && name != ".crd" &&
         name.find('/') == std::string::npos;
}

bool CreateProject(ProjectModel& model, const std::string& name, const std::string& location) {
  if (!IsProjectName(name) || location.empty()) return false;
  const fs::path folder = fs::path(location) / name;
  std::error_code error;
  // create_directory also returns false for a folder that already exists, so an existing project
  // is never taken over.
  if (!fs::create_directory(folder, error)) return false;
  if (TextFile::Write(folder / (name + ".crd"), TextFile::Mode::CreateNew, "")) return false;
  UseFolder(model, name, folder);
  return true;
}

void CopyRecordIntoProject(const ProjectModel& model, const std::string& fromFolder, Operator& op) {
  const fs::path record(model.groundMotionFile);
  if (record.empty() || record.is_absolute()) return;
  const fs::path to = fs::path(model.projectFolder) / record;
  std::error_code error;
  fs::create_directories(to.parent_path(), error);
  if (!error)
    fs::copy_file(fs::path(fromFolder) / record, to, fs::copy_options::skip_existing, error);
  if (error) ReportFileError(op, to.string(), error.value());
}

void SetUpDefaultProject(ProjectModel& model, const std::string& startDirectory) {
  const fs::path folder = fs::path(startDirectory) / "DefaultProject";
  std::error_code existsAlready;
  fs::create_directory(folder, existsAlready);
  UseFolder(model, "DefaultProject", folder);
  model.ClearStatusFlags();
}

void SelectProjectFile(ProjectModel& model, const std::string& chosenPath) {
  const fs::path chosen(chosenPath);
  UseFolder(model, chosen.stem().string(), chosen.parent_path());
  model.fromFile = 1;
}

bool OpenProject(ProjectModel& model, const std::string& chosenPath, const Variant& variant,
                 Operator& op) {
  if (!IsProjectName(fs::path(chosenPath).filename().string()) ||
      !IsProjectName(fs::path(chosenPath).stem().string())) {
    op.ShowMessage("Invalid project name or file ");
    return false;
  }
  std::error_code ignored;
  const fs::path previousDirectory = fs::current_path(ignored);
  // Nothing of the previous project survives in a field the file does not mention.
  ProjectModel opened;
  SelectProjectFile(opened, chosenPath);
  if (!ReadProjectFile(opened, variant, op)) {
    // Abandoned: the previous project stays whole, so a later Save cannot write a half-read
    // model over this file.
    fs::current_path(previousDirectory, ignored);
    return false;
  }
  opened.recorder = std::move(model.recorder);
  model = std::move(opened);
  return true;
}

namespace {
constexpr const char* kSaveQuestion = "Save current project ?";
}  // namespace

void AskSave(const ProjectModel& model, const Variant& variant, Operator& op) {
  // A plain Return saves: "NO" would lose the edits made since the last save, "Yes" writes them.
  if (op.Ask(kSaveQuestion, Operator::Answer::Yes)) WriteProjectFile(model, variant, op);
}

bool AskSaveBeforeExit(const ProjectModel& model, const Variant& variant, Operator& op) {
  const Operator::Reply reply = op.AskOrCancel(kSaveQuestion, Operator::Answer::Yes);
  if (reply == Operator::Reply::Yes) WriteProjectFile(model, variant, op);
  return reply != Operator::Reply::Cancel;
}
