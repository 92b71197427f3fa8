// Ground-motion records and stiffness-evaluation pattern files: one number per line, whatever
// the lines hold. Byte 0 chooses the reader; the rest is the file. Every line gives one value,
// the last one also without a line break, and the ground-motion copy holds one line per value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "execution/PatternTable.h"
#include "project/ProjectFile.h"
#include "tests/support/RecordingOperator.h"

namespace {

std::size_t LineCount(const char* text, std::size_t size) {
  const auto breaks = static_cast<std::size_t>(std::count(text, text + size, '\n'));
  return size > 0 && text[size - 1] != '\n' ? breaks + 1 : breaks;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data) + 1;
  const std::size_t length = size - 1;
  const std::string path = WriteInput("record.txt", text, length);
  RecordingOperator op;
  if (data[0] & 1) {
    const auto values = PatternTable::ReadPatternFile(path, op);
    Require(values.has_value() && values->size() == LineCount(text, length));
    PatternTable::WriteApplyDis(FuzzFolder().string(), *values, op);
  } else {
    const auto values = ReadGroundMotionRecord(path, FuzzFolder().string(), op);
    Require(values.has_value() &&
            static_cast<std::size_t>(values->Size()) == LineCount(text, length));
    std::ifstream copy(FuzzFolder() / "GroundMotion.txt", std::ios::binary);
    const std::string copied((std::istreambuf_iterator<char>(copy)),
                             std::istreambuf_iterator<char>());
    Require(LineCount(copied.data(), copied.size()) == static_cast<std::size_t>(values->Size()));
  }
  Require(op.messages.empty());
  return 0;
}
