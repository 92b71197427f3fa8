#include "QtOperator.h"

#include <QGuiApplication>
#include <QMessageBox>

QtOperator::QtOperator(QWidget* parent, StatusSink sink)
    : parent_(parent), sink_(std::move(sink)) {}

void QtOperator::AppendStatus(const std::string& line) {
  // Without a sink the line is dropped, as it is once RunCoordinator has cleared the sink after
  // the event loop.
  if (sink_) sink_(line);
}

void QtOperator::ShowMessage(const std::string& text, Icon icon) {
  if (runActive_ && runActive_()) {
    AppendStatus(text);
    return;
  }
  const QMessageBox::Icon shown = icon == Icon::Warning       ? QMessageBox::Warning
                                  : icon == Icon::Information ? QMessageBox::Information
                                                              : QMessageBox::NoIcon;
  QMessageBox box(shown, QGuiApplication::applicationDisplayName(), QString::fromStdString(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

bool QtOperator::Ask(const std::string& question, Answer preset) {
  QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                  QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No, parent_);
  // The default button also takes the focus, so Space answers the same as Return.
  box.setDefaultButton(preset == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
