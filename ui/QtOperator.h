#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "project/Operator.h"

// The operator at the desktop: message boxes (warning icon when asked), Yes/No questions, and
// status lines handed to a sink (the main window routes them to its status box). While a run is
// active a message box would keep Hold and Stop from the operator: its text goes to the status
// sink instead, as the box would show it.
class QtOperator : public Operator {
 public:
  using StatusSink = std::function<void(const std::string&)>;

  explicit QtOperator(QWidget* parent = nullptr, StatusSink sink = {});

  void SetParent(QWidget* parent) { parent_ = parent; }
  void SetStatusSink(StatusSink sink) { sink_ = std::move(sink); }
  // Tells whether a run (evaluation or test) is active.
  void SetRunActive(std::function<bool()> runActive) { runActive_ = std::move(runActive); }

  void AppendStatus(const std::string& line) override;
  void ShowMessage(const std::string& text, Icon icon = Icon::None) override;
  bool Ask(const std::string& question, Answer preset) override;

 protected:
  QWidget* Parent() const { return parent_; }

 private:
  QPointer<QWidget> parent_;
  StatusSink sink_;
  std::function<bool()> runActive_;
};
