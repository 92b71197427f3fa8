#pragma once

#include <stdexcept>
#include <string>

// An internal inconsistency of the model that ends the program with status -1. An empty text
// means a silent end; otherwise the text is shown in a warning box first.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(std::string text = {}) : std::runtime_error(text), text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  bool Silent() const { return text_.empty(); }

 private:
  std::string text_;
};
