#include "RunCoordinator.h"

#include <QIcon>
#include <QScreen>
#include <memory>

#include "CPelvaroApp.h"
#include "CPelvaroDlg.h"
#include "DesktopOperator.h"
#include "QtFileChooser.h"
#include "boundary/BoundaryScheme.h"
#include "execution/TestEngine.h"
#include "integration/DynamicScheme.h"
#include "project/FatalEnd.h"
#include "project/ProjectModel.h"

int RunCoordinator(CPelvaroApp& app, const Variant& variant) {
  // No display name: the desktop would append it to every dialog's caption.
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromStdString(variant.program).toLower()));

  ProjectModel model;
  DesktopOperator op;
  QtFileChooser chooser;
  std::unique_ptr<HybridScheme> scheme;
  if (variant.boundary)
    scheme = std::make_unique<BoundaryScheme>(model);
  else
    scheme = std::make_unique<DynamicScheme>(model);

  const auto fatal = [&op](const FatalError& error) { EndOnFatalError(error, op); };
  app.SetFatalHandler(fatal);
  TestEngine engine(model, variant, op, *scheme);
  engine.SetFatalHandler(fatal);

  CPelvaroDlg window(model, variant, op, chooser, engine, fatal);
  op.SetParent(&window);
  op.SetStatusSink([&window](const std::string& line) { window.AppendStatus(line); });
  window.StartSession();
  window.adjustSize();
  window.move(window.screen()->availableGeometry().center() - window.rect().center());
  window.show();
  const int status = app.exec();
  // The window's last handlers have run; nothing may report through it any more.
  op.SetStatusSink({});
  app.SetFatalHandler({});
  return status;
}
