#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RunFiles.h"

class Operator;

// A specimen is tested once: before a setup, an evaluation or a test starts its files, what an
// earlier run left of them in the project folder goes into "archive/<time>/" there, the time the
// earlier run last wrote. A file the new run starts afresh is moved; a file it goes on from (the
// parameter file and the evaluation's trace lines a test appends to, the patterns-applied record)
// is copied whole and stays, cut back to the part the new run goes on from.
class RunArchive {
 public:
  struct Outcome {
    std::string folder;   // "archive/2027-01-01_10-20-30"; empty when there was nothing to keep
    std::string failure;  // why the files could not be kept; the run must not start
  };

  static Outcome KeepEarlierRun(const std::string& projectFolder, RunFile::Start start);

  // A file's length where a resumed test goes on from it.
  struct Length {
    const RunFile* file;
    uintmax_t bytes;
  };
  // A test going on from its checkpoint: each file longer than there is copied whole into a new
  // archive folder, then cut back to its length; one whose length is 0 is moved there. Nothing
  // to keep when none is longer.
  static Outcome KeepBeyond(const std::string& projectFolder, const std::vector<Length>& lengths);
  // The same, the archive named in the status box; false, with the reason in a box, when the
  // earlier run's files could not be kept: then nothing may start.
  static bool Keep(const std::string& projectFolder, RunFile::Start start, Operator& op);
};
