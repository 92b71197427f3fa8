#pragma once

#include <QWidget>
#include <functional>

class Operator;
class ProjectModel;
class QLineEdit;
class QRadioButton;

// The "Server" page: the address shown to the operator (the loop-back address or this
// computer's), the port, and "Start Server". The server listens on every local address whatever
// the page shows.
class CServerDlg : public QWidget {
 public:
  using StartServer = std::function<void()>;

  CServerDlg(ProjectModel& model, Operator& op, StartServer startServer,
             QWidget* parent = nullptr);

  // A new project: no address choice, no address, the project's port.
  void ResetServerPage();
  // Start-up and an opened project: "Local" with 127.0.0.1 and the project's port, editable.
  void ShowServerDefaults();

  void OnBnClickedLocal();
  void OnBnClickedRemote();
  void OnEnChangePort();
  // A port outside 1 ... 65535 is refused; a valid one is stored and the server started.
  void OnBnClickedStartServer();

  // The first IPv4 address of this computer that others can reach, dotted; empty if none.
  static QString NetworkAddress();

 private:
  void Choose(bool local);
  void WritePort();

  ProjectModel& model_;
  Operator& op_;
  StartServer startServer_;
  bool writing_ = false;
  int port_;
  QRadioButton* local_;
  QRadioButton* remote_;
  QLineEdit* address_;
  QLineEdit* portField_;
};
