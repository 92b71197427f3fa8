#pragma once

// Marks the span in which a dialog writes its own fields, so their change handlers (which
// check the flag) run only for the user's edits. Nests: the previous state is restored.
//
//   { FieldWriteGuard guard(writing_); steps->setText(...); }
//   void OnStepsChanged() { if (writing_) return; ... }
class FieldWriteGuard {
 public:
  explicit FieldWriteGuard(bool& writing) : writing_(writing), previous_(writing) {
    writing_ = true;
  }
  ~FieldWriteGuard() { writing_ = previous_; }
  FieldWriteGuard(const FieldWriteGuard&) = delete;
  FieldWriteGuard& operator=(const FieldWriteGuard&) = delete;

 private:
  bool& writing_;
  bool previous_;
};
