/*
 * A fatal error passes on when no handler is set; once handled, the event counts as delivered.
 */
#include "CPelvaroApp.h"

#include "numerics/FatalError.h"

CPelvaroApp::CPelvaroApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CPelvaroApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const FatalError& error) {
    if (!fatal_) throw;
    fatal_(error);
    return true;
  }
}
