/*
 * Turns small `key = value` files beside the project file into entries and back. PathFor builds
 * the path, Read fills the caller's vector with entries that know their line, and Write renders
 * entries to text and swaps it in by a rename. No state is kept between calls. Read and Write
 * answer with a text: empty means success, anything else starts with the bare file name.
 */
#include "SidecarFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ProjectModel.h"
#include "TextFile.h"

namespace {
// '\r' counts as a blank because Read opens the file in binary, so a line ended by CRLF still
// carries it.
std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}
}  // namespace

// The extension comes without its dot, which is added here: project "Frame" with "limits" gives
// Frame.limits.
std::string SidecarFile::PathFor(const ProjectModel& model, const std::string& extension) {
  return (std::filesystem::path(model.projectFolder) / (model.projectName + "." + extension))
      .string();
}

std::string SidecarFile::Read(const std::string& path, std::vector<Entry>& entries) {
  // Cleared before anything can fail, so old entries never survive. After a bad line, the entries
  // above it stay in the vector.
  entries.clear();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  if (!std::filesystem::is_regular_file(path, error))
    return FileName(path) + ": not a regular file";
  std::ifstream file(path, std::ios::binary);
  if (!file) return FileName(path) + ": " + std::strerror(errno);
  std::string text;
  for (int line = 1; std::getline(file, text); ++line) {
    // Editors on Windows start a UTF-8 file with a byte-order mark.
    if (line == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const std::string content = Trimmed(text);
    if (content.empty() || content[0] == '#') continue;
    // Only the first '=' splits: "a = b = c" gives key "a" and value "b = c". An empty value is
    // accepted, an empty key is not.
    const size_t equals = content.find('=');
    const std::string key = equals == std::string::npos ? "" : Trimmed(content.substr(0, equals));
    if (key.empty())
      return FileName(path) + " line " + std::to_string(line) + ": \"" + content +
             "\" is not key = value";
    entries.push_back({key, Trimmed(content.substr(equals + 1)), line});
  }
  // getline ends the loop at the end of the file and on a read error alike; only bad() tells them
  // apart.
  if (file.bad()) return FileName(path) + ": " + std::strerror(errno);
  return {};
}

std::string SidecarFile::Write(const std::string& path, const std::string& header,
                               const std::vector<Entry>& entries) {
  std::error_code error;
  if (entries.empty()) {
    // Removing a file that does not exist sets no error, so writing no entries twice succeeds both
    // times.
    std::filesystem::remove(path, error);
    return error ? FileName(path) + ": " + error.message() : std::string();
  }
  std::string text;
  std::istringstream headerLines(header);
  for (std::string line; std::getline(headerLines, line);) text += "# " + line + '\n';
  for (const Entry& entry : entries) text += entry.key + " = " + entry.value + '\n';
  // Written beside the file and renamed over it, so a failed write keeps the settings as they were.
  const std::string partial = path + ".part";
  if (const FileFailure failure = TextFile::Create(partial, text)) {
    std::filesystem::remove(partial, error);
    return FileName(path) + ": " + failure.Reason();
  }
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return FileName(path) + ": " + error.message();
  }
  return {};
}
