/*
 * Draws a fixed 14 by 14 square from a stored flag, so each repaint gives the same picture.
 */
#include "CommandLamp.h"

#include <QPainter>

CommandLamp::CommandLamp(const QColor& colour, QWidget* parent) : QFrame(parent), colour_(colour) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setFixedSize(14, 14);
}

void CommandLamp::SetLit(bool lit) {
  // Setting the same state again costs no repaint.
  if (lit == lit_) return;
  lit_ = lit;
  update();
}

void CommandLamp::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(contentsRect(), Shown());
  // Ended before the base class opens its own painter on this widget to draw the frame.
  painter.end();
  QFrame::paintEvent(event);
}
