#pragma once

#include <QWidget>
#include <functional>

class Operator;
class ProjectModel;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The "Server" page: the address shown to the operator (the loop-back address or this
// computer's), the port, the addresses allowed to register, TLS for the controllers' links (the
// coordinator's certificate and key files, the certificate's fingerprint for the labs to pin,
// the controllers' fingerprints it accepts), how long a link may stay silent before it is lost,
// and "Start Server". With "Local" the server listens
// on the loop-back address only, otherwise on every local address.
class CServerDlg : public QWidget {
 public:
  using StartServer = std::function<void()>;

  CServerDlg(ProjectModel& model, Operator& op, StartServer startServer, QWidget* parent = nullptr);

  // A new project: no address choice, no address, the project's port.
  void ResetServerPage();
  // Start-up and an opened project: "Local" with 127.0.0.1 and the project's port, editable.
  void ShowServerDefaults();

  void OnBnClickedLocal();
  void OnBnClickedRemote();
  void OnEnChangePort();
  // A port outside 1 ... 65535 is refused; a valid one is stored and the server started.
  void OnBnClickedStartServer();
  // Stores the allowed addresses typed; a list that is not all IPv4 addresses is refused and the
  // field shows the stored list again. Returns whether it was stored.
  bool CommitAllowList();
  // Stores the TLS settings typed; accepted fingerprints that are not all SHA-256 fingerprints
  // are refused and the field shows the stored ones again. Returns whether they were stored.
  bool CommitTls();
  // "Local" is chosen: the server is to listen on the loop-back address only.
  bool LoopbackOnly() const;

  // The first IPv4 address of this computer that others can reach, dotted; empty if none.
  static QString NetworkAddress();

 private:
  void Choose(bool local);
  void WritePort();
  void WriteAllowList();
  // The TLS fields from the model, and the fingerprint of the certificate file it names.
  void WriteTls();
  void ShowFingerprint();

  ProjectModel& model_;
  Operator& op_;
  StartServer startServer_;
  bool writing_ = false;
  int port_;
  QRadioButton* local_;
  QRadioButton* remote_;
  QLineEdit* address_;
  QLineEdit* portField_;
  QLineEdit* allowField_;
  QCheckBox* tls_;
  QLineEdit* certificateField_;
  QLineEdit* keyField_;
  QLineEdit* fingerprint_;
  QLineEdit* acceptField_;
  QSpinBox* silence_;
};
