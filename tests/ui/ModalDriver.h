#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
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

// Types text over the field's content and presses Return, as the operator enters a value.
inline void Enter(const QWidget& parent, const char* edit, const QString& text) {
  auto* field = Child<QLineEdit>(parent, edit);
  field->selectAll();
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

// While it lives, answers every box that opens (message boxes, questions) the way an operator
// does who presses Return or Space into it, or who clicks "Yes" where there is one and presses
// Return elsewhere; keeps the text of each box it answered, in order.
class BoxReplies {
 public:
  enum class Reply { Return, Space, Yes };

  explicit BoxReplies(Reply reply) : reply_(reply) {
    timer_.callOnTimeout([this] { AnswerOpenBox(); });
    timer_.start(5);
  }

  QStringList texts;

 private:
  void AnswerOpenBox() {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == answered_) return;
    answered_ = box;
    auto* message = qobject_cast<QMessageBox*>(box);
    auto* label = box->findChild<QLabel*>("questionLabel");
    texts << (message ? message->text() : label ? label->text() : QString());
    QAbstractButton* yes =
        message ? message->button(QMessageBox::Yes) : box->findChild<QPushButton*>("yesButton");
    if (reply_ == Reply::Yes && yes) {
      yes->click();
      return;
    }
    // The key goes where the operator's key would go: to the box's focus widget.
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(focus, reply_ == Reply::Space ? Qt::Key_Space : Qt::Key_Return);
  }

  Reply reply_;
  QTimer timer_;
  QPointer<QWidget> answered_;
};

inline QStringList Rows(const QWidget& parent, const char* list) {
  QStringList rows;
  auto* widget = Child<QListWidget>(parent, list);
  for (int i = 0; i < widget->count(); ++i) rows << widget->item(i)->text();
  return rows;
}
