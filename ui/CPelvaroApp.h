#pragma once

#include <QApplication>
#include <functional>

class FatalError;

// The application object of both programs. A fatal model error that escapes any handler (a
// dialog's button, a queued exchange) is caught where the event is delivered and handed to the
// fatal handler instead of unwinding through the toolkit.
class CPelvaroApp : public QApplication {
 public:
  using FatalHandler = std::function<void(const FatalError&)>;

  CPelvaroApp(int& argc, char** argv);

  void SetFatalHandler(FatalHandler handler) { fatal_ = std::move(handler); }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  FatalHandler fatal_;
};
