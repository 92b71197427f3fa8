#pragma once

#include <cstddef>
#include <string>

// Reads a project file's text the way a character stream does: a line up to its line break
// (LF or CR LF), or a field up to the next delimiter, which may run across line breaks. Past
// the end every read gives an empty text.
class FieldStream {
 public:
  explicit FieldStream(std::string text) : text_(std::move(text)) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  std::string Line();
  std::string Until(char delimiter);

 private:
  std::string text_;
  size_t pos_ = 0;
};

// The C library's atoi and atof in the "C" locale: leading blanks skipped, the longest numeric
// prefix converted, 0 when there is none.
int LeadingInt(const std::string& text);
double LeadingReal(const std::string& text);
