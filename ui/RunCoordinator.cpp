#include "RunCoordinator.h"

#include <QIcon>
#include <QScreen>
#include <memory>

#include "CPelvaroApp.h"
#include "CPelvaroDlg.h"
#include "ConnectOperator.h"
#include "DesktopOperator.h"
#include "QtFileChooser.h"
#include "execution/TestEngine.h"
#include "program/Coordinator.h"
#include "project/ProjectModel.h"

int RunCoordinator(CPelvaroApp& app, const Variant& variant) {
  // No display name: the desktop would append it to every dialog's caption.
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromStdString(variant.program).toLower()));

  ProjectModel model;
  DesktopOperator op;
  QtFileChooser chooser;
  Coordinator coordinator = AssembleCoordinator(model, variant, op);
  app.SetFatalHandler(coordinator.fatal);

  CPelvaroDlg window(model, variant, op, chooser, *coordinator.engine, coordinator.fatal);
  ConnectOperator(op, window, *coordinator.engine);
  chooser.SetRunActive([&coordinator] { return coordinator.engine->RunActive(); });
  window.StartSession();
  window.adjustSize();
  window.move(window.screen()->availableGeometry().center() - window.rect().center());
  window.show();
  const int status = app.exec();
  // The window's last handlers have run.
  DisconnectOperator(op);
  chooser.SetRunActive({});
  app.SetFatalHandler({});
  return status;
}
