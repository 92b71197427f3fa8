// Project files of either program, as an operator's editor or a damaged disk may leave them.
// Byte 0 chooses the program; the rest is the file. A bad file ends in FatalError or a reported
// failure; anything else (a crash, a hang, a sanitizer report, an allocation without bound) is a
// fault. A file that was read is written back, and reading that again must give the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "numerics/FatalError.h"
#include "project/ProjectFile.h"
#include "tests/support/RecordingOperator.h"

namespace {

ProjectModel ModelInFolder() {
  ProjectModel model;
  model.projectFolder = FuzzFolder().string();
  model.projectName = "fuzz";
  return model;
}

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the file into a fresh model; false when the reader refused it.
bool Read(ProjectModel& model, const Variant& variant) {
  RecordingOperator op;
  try {
    return ReadProjectFile(model, variant, op);
  } catch (const FatalError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Variant variant = data[0] & 1 ? Variant::Zivudideduz() : Variant::Pelvaro();
  const std::string path =
      WriteInput("fuzz.crd", reinterpret_cast<const char*>(data) + 1, size - 1);

  ProjectModel model = ModelInFolder();
  // A project whose algorithm was never chosen is written as "Explicit," and refused when read
  // back; that is the file format, not a fault.
  if (!Read(model, variant) || !model.intergrationDefined) return 0;

  RecordingOperator op;
  WriteProjectFile(model, variant, op);
  const std::string written = ReadBack(path);
  ProjectModel again = ModelInFolder();
  Require(Read(again, variant));
  WriteProjectFile(again, variant, op);
  Require(ReadBack(path) == written);
  return 0;
}
