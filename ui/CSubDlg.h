#pragma once

#include <QWidget>
#include <vector>

class Operator;
class ProjectModel;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TestEngine;

// The "Sub" page: how many substructure controllers take part, one row per controller filled as
// each registers (number, address, port, and over TLS the certificate it presented), and per row
// the button that assigns its control DOFs.
// The rows scroll when they do not fit; their number has no fixed limit.
class CSubDlg : public QWidget {
 public:
  CSubDlg(ProjectModel& model, TestEngine& engine, Operator& op, QWidget* parent = nullptr);

  // An opened project: the rows again for the project's substructure count.
  void RebuildFromModel();
  // A new project: no rows.
  void DropRows();

  // A run began or ended: during a run the count and the control DOFs are not changed under the
  // exchanges.
  void ShowRun(bool active);
  // The count was edited: rows and substructure table anew, unless a run is active.
  void OnEnChangeCount();
  // A substructure registered: it fills the next row.
  void OnSubConnected();
  // A registered substructure's connection closed: its row says so and it is no longer online.
  void OnConnectionLost(int number);
  // Sub-number took its number back: its row shows the new connection, its DOFs as they were.
  void OnSubRejoined(int number);
  // Row r (0-based): the DOFs of the substructure shown in it. A row that shows no registered
  // substructure's number has none to assign, and the button does nothing.
  void OnBnClickedControlDof(int r);

  int RowCount() const { return static_cast<int>(rows_.size()); }

 private:
  struct Row {
    QLineEdit* sub;
    QLineEdit* address;
    QLineEdit* port;
    QPushButton* controlDofs;
    QLineEdit* description;
    // Fingerprint and common name; the column shows once a controller presented one.
    QLineEdit* certificate;
  };

  void BuildRows(int count);
  void WriteCount();
  // The rows whose substructure is still connected.
  void ShowOnline();
  void ShowCertificate(const Row& row);

  ProjectModel& model_;
  TestEngine& engine_;
  Operator& op_;
  bool writing_ = false;
  int count_ = 0;
  QLineEdit* countField_;
  QLineEdit* online_;
  QScrollArea* scroll_;
  // Why the project's kept assignment was not applied.
  QLabel* assignmentUnfit_;
  QGridLayout* grid_ = nullptr;
  QLabel* certificateTitle_ = nullptr;
  std::vector<Row> rows_;
};
