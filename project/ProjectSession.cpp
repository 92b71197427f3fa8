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
  model.SetProjectFolder(fs::absolute(folder, ignored).lexically_normal().string());
  fs::current_path(model.GetProjectFolder(), ignored);
}

}  // namespace

bool CreateProject(ProjectModel& model, const std::string& name, const std::string& location) {
  if (name.empty() || location.empty()) return false;
  const fs::path folder = fs::path(location) / name;
  std::error_code error;
  if (!fs::create_directory(folder, error)) return false;
  if (TextFile::Write(folder / (name + ".crd"), TextFile::Mode::CreateNew, "")) return false;
  UseFolder(model, name, folder);
  return true;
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

void AskSave(const ProjectModel& model, const Variant& variant, Operator& op) {
  if (op.Ask("Save current project ?")) WriteProjectFile(model, variant, op);
}
