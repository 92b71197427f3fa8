#include "InterruptedClick.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

bool InterruptedClick::ButtonDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

void InterruptedClick::DropIfReleased() {
  if (!ButtonDown()) new InterruptedClick;
}

InterruptedClick::InterruptedClick() {
  QCoreApplication::instance()->installEventFilter(this);
  // The press is handed on within this turn of the event loop; one that never comes is not
  // waited for beyond it.
  deleteLater();
}

bool InterruptedClick::eventFilter(QObject*, QEvent* event) {
  return event->type() == QEvent::MouseButtonPress;
}
