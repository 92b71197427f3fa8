/*
 * Hooks the operator to the window and the engine through callbacks that hold references, so
 * DisconnectOperator must run before either is destroyed.
 */
#include "ConnectOperator.h"

#include "CPelvaroDlg.h"
#include "QtOperator.h"
#include "execution/TestEngine.h"

void ConnectOperator(QtOperator& op, CPelvaroDlg& window, const TestEngine& engine) {
  op.SetParent(&window);
  op.SetStatusSink([&window](const std::string& line) { window.AppendStatus(line); });
  op.SetRunActive([&engine] { return engine.RunActive(); });
}

void DisconnectOperator(QtOperator& op) {
  op.SetStatusSink({});
  op.SetRunActive({});
}
