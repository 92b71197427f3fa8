#pragma once

#include <QObject>

// A click on another control takes the focus from a field before the click reaches that control.
// When the field's commit opens a box, the box takes the click's release, and the press, handed
// on after the box has closed, would leave the control pressed. The operator has answered the
// box instead of clicking: that press is dropped.
//
//   const bool clicking = InterruptedClick::ButtonDown();
//   Commit();  // may open boxes
//   if (clicking) InterruptedClick::DropIfReleased();
class InterruptedClick : public QObject {
 public:
  static bool ButtonDown();
  // The mouse button went up while the commit ran: the press on its way is dropped.
  static void DropIfReleased();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InterruptedClick();
};
