#pragma once

#include <string>
#include <string_view>

// A file write that did not succeed: the file and the system's error number (0: none).
struct FileFailure {
  std::string path;
  int error = 0;
  // The file was opened: the failure came while writing or closing it.
  bool opened = false;

  explicit operator bool() const { return error != 0; }
  // The system's text for the error, "No space left on device".
  std::string Reason() const;
};

// Every text file the programs write goes through here. Each write opens the file, writes the
// whole text with one write call where the system allows it (more on a short write or a signal)
// and closes it, so no file stays open between rows: a result file removed or moved during a run
// fails its next row instead of taking rows unseen. A write that fails part-way is undone:
// the file ends where it ended before, and no half row is left to be joined to a later one.
class TextFile {
 public:
  enum class Mode {
    Create,     // created, or emptied when it exists
    CreateNew,  // created; fails when it exists
    Replace,    // must exist; replaced whole by a file written beside it, or left as it was
    Append,     // must exist; written at its end
  };

  // The path goes to the system as it is; a failure carries it, a success carries none.
  static FileFailure Write(const std::string& path, Mode mode, std::string_view text);
  static FileFailure Create(const std::string& path, std::string_view text) {
    return Write(path, Mode::Create, text);
  }
  static FileFailure Append(const std::string& path, std::string_view text) {
    return Write(path, Mode::Append, text);
  }

  // Cuts a last line without its line break off an existing file: a program killed in the middle
  // of a write leaves part of it (the system may stop a write at any page of the file), and the
  // next append must not be joined to it. Returns the bytes left, -1 when the file could not be
  // read or cut.
  static long EndOnWholeLine(const std::string& path);

  // `folder` / `name` as a path joins them ("name" alone for no folder), built without taking
  // the folder apart into its parts: a run joins them for every row it writes.
  static std::string InFolder(const std::string& folder, std::string_view name);

 private:
  static FileFailure ReplaceWhole(const std::string& path, std::string_view text);
  static FileFailure WriteInPlace(const std::string& path, Mode mode, std::string_view text);
};
