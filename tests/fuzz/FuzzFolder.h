#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The folder a file-reading fuzz target writes its inputs and the readers' copies into: a fresh
// temporary folder, also the current directory, so relative paths in an input stay inside it.
inline const std::filesystem::path& FuzzFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelvra-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::current_path(pattern);
    // Removed when the run ends normally; a crashing input leaves it for inspection.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzFolder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline std::string WriteInput(const std::string& name, const char* data, std::size_t size) {
  const std::string path = (FuzzFolder() / name).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(data, static_cast<std::streamsize>(size));
  return path;
}
