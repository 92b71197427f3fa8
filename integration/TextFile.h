#pragma once

#include <filesystem>
#include <string>

// Whole-text writes of the result and trace files: each call opens, writes and closes, so no
// file stays open between lines. Both return 0 or the system's error number.
class TextFile {
 public:
  // Creates the file or empties it, then writes `text`.
  static int Create(const std::filesystem::path& path, const std::string& text);
  // Appends `text` to a file that must already exist.
  static int AppendExisting(const std::filesystem::path& path, const std::string& text);

  // "%f" of `value` (fixed, six decimals) followed by `separator`.
  static void AddFixed(std::string& line, double value, const char* separator);
  // "%d" of `value` followed by `separator`.
  static void AddInteger(std::string& line, int value, const char* separator);
};
