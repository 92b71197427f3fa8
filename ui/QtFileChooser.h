/*
 * Declares a FileChooser that opens Qt's dialogs over a parent widget it does not own.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "FileChooser.h"

// The choosers as QFileDialog boxes over the given parent.
class QtFileChooser : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}

  std::optional<std::string> OpenFile(const std::vector<std::string>& filters,
                                      const std::string& startFolder) override;
  std::optional<std::string> SaveFile(const std::vector<std::string>& filters,
                                      const std::string& startPath) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& startFolder = {}) override;

 private:
  // Becomes null by itself when the widget is destroyed, so a chooser that outlives its window
  // opens dialogs without a parent.
  QPointer<QWidget> parent_;
};
