#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "FileChooser.h"

class QFileDialog;

// The choosers as QFileDialog boxes over the given parent. While a run is active a chooser is
// modal to its parent window only, so a chooser without one (the programs' choosers) leaves Hold
// and Stop within reach.
class QtFileChooser : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}

  // Tells whether a run (evaluation or test) is active.
  void SetRunActive(std::function<bool()> runActive) { runActive_ = std::move(runActive); }

  std::optional<std::string> OpenFile(const std::vector<std::string>& filters,
                                      const std::string& startFolder) override;
  std::optional<std::string> SaveFile(const std::vector<std::string>& filters,
                                      const std::string& startPath) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& startFolder = {}) override;

 private:
  std::optional<std::string> Choose(QFileDialog& dialog);

  QPointer<QWidget> parent_;
  std::function<bool()> runActive_;
};
