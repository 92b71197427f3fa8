#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs action on the modal dialog of type D as soon as its exec() loop is running, so a test
// can drive dialogs that open one another. Schedule it before the click that opens the dialog.
template <class D>
void WhenModal(std::function<void(D&)> action, int attempts = 100) {
  QTimer::singleShot(0, [action, attempts] {
    if (auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget())) {
      action(*dialog);
    } else if (attempts > 0) {
      WhenModal<D>(action, attempts - 1);
    } else {
      ADD_FAILURE() << "the expected modal dialog never opened";
    }
  });
}

template <class W>
W* Child(const QWidget& parent, const char* name) {
  W* child = parent.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

inline void Click(const QWidget& parent, const char* button) {
  Child<QPushButton>(parent, button)->click();
}

inline QString Text(const QWidget& parent, const char* edit) {
  return Child<QLineEdit>(parent, edit)->text();
}

inline void SetText(const QWidget& parent, const char* edit, const QString& text) {
  Child<QLineEdit>(parent, edit)->setText(text);
}

inline QStringList Rows(const QWidget& parent, const char* list) {
  QStringList rows;
  auto* widget = Child<QListWidget>(parent, list);
  for (int i = 0; i < widget->count(); ++i) rows << widget->item(i)->text();
  return rows;
}
