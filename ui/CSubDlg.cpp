/*
 * Shows one row per substructure controller, with the expected count and the number online. A new
 * count is offered to the engine first, and only if it is taken are the rows replaced by empty
 * ones. A connection fills the next row; a later loss or rejoin finds its row by the number in the
 * "Sub" field. The connection details come from the model's lastConnection fields, which must be
 * set before OnSubConnected or OnSubRejoined is called.
 */
#include "CSubDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CSelectCtrlDOFsDlg.h"
#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldWriteGuard.h"
#include "execution/TestEngine.h"
#include "project/ControlAssignment.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

namespace {

// r counts from 0 but the object names from 1: row 0 gives "sub1".
QLineEdit* RowEdit(const QString& name, int r) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name + QString::number(r + 1));
  return edit;
}

// "1.2." for DOFs 1 and 2, as the button shows an assignment.
QString DofCaption(const IndexVector& mask) {
  // A mask of 0, 1, 1 gives "2.3."; a mask without a 1 gives an empty caption.
  QString caption;
  for (int i = 1; i <= mask.Size(); ++i)
    if (mask(i) == 1) caption += QString::number(i) + '.';
  return caption;
}

}  // namespace

CSubDlg::CSubDlg(ProjectModel& model, TestEngine& engine, Operator& op, QWidget* parent)
    : QWidget(parent), model_(model), engine_(engine), op_(op) {
  setObjectName("subPage");
  countField_ = new QLineEdit;
  countField_->setObjectName("subCountField");
  countField_->setMaximumWidth(60);
  connect(countField_, &QLineEdit::textChanged, this, [this] {
    if (!writing_) OnEnChangeCount();
  });
  online_ = new QLineEdit("0");
  online_->setObjectName("onlineField");
  online_->setReadOnly(true);
  online_->setFocusPolicy(Qt::NoFocus);
  online_->setMaximumWidth(60);
  WriteCount();

  auto* counts = new QHBoxLayout;
  counts->addWidget(countField_);
  counts->addWidget(new QLabel("subsystem controllers"));
  counts->addSpacing(16);
  counts->addWidget(online_);
  counts->addWidget(new QLabel("online"));
  counts->addStretch();

  scroll_ = new QScrollArea;
  scroll_->setObjectName("subRows");
  scroll_->setWidgetResizable(true);
  assignmentUnfit_ = new QLabel;
  assignmentUnfit_->setObjectName("assignmentUnfit");
  assignmentUnfit_->setWordWrap(true);
  assignmentUnfit_->setStyleSheet("color: #b00000;");
  assignmentUnfit_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(counts);
  layout->addWidget(assignmentUnfit_);
  layout->addWidget(scroll_, 1);
  // Creates the heading row and sets grid_ and certificateTitle_, so these exist before the first
  // count is known.
  BuildRows(0);
}

void CSubDlg::WriteCount() {
  FieldWriteGuard guard(writing_);
  countField_->setText(DialogFields::Integer(count_));
}

void CSubDlg::BuildRows(int count) {
  // rows_ holds plain pointers to widgets that go with the old body, so it is emptied before they
  // are deleted.
  rows_.clear();
  auto* body = new QWidget;
  grid_ = new QGridLayout(body);
  grid_->setSpacing(2);
  const char* titles[] = {"Sub", "IP", "Port", "Control DOF", "Description"};
  for (int c = 0; c < 5; ++c) grid_->addWidget(new QLabel(titles[c]), 0, c);
  // The certificate column stays hidden until ShowCertificate has a fingerprint to show; each
  // rebuild hides it again.
  certificateTitle_ = new QLabel("Certificate");
  certificateTitle_->hide();
  grid_->addWidget(certificateTitle_, 0, 5);
  for (int r = 0; r < count; ++r) {
    // The initialisers follow the order of the fields in Row; swapping two of the edits would
    // still compile but mix up the columns.
    Row row{RowEdit("sub", r), RowEdit("ip", r),          RowEdit("port", r),
            new QPushButton,   RowEdit("description", r), RowEdit("certificate", r)};
    row.certificate->setReadOnly(true);
    row.certificate->hide();
    row.controlDofs->setObjectName("controlDof" + QString::number(r + 1));
    row.controlDofs->setAutoDefault(false);
    // Captures the index and not the row, as rows_ is refilled by each rebuild.
    connect(row.controlDofs, &QPushButton::clicked, this, [this, r] { OnBnClickedControlDof(r); });
    row.sub->setMaximumWidth(50);
    row.port->setMaximumWidth(70);
    grid_->addWidget(row.sub, r + 1, 0);
    grid_->addWidget(row.address, r + 1, 1);
    grid_->addWidget(row.port, r + 1, 2);
    grid_->addWidget(row.controlDofs, r + 1, 3);
    grid_->addWidget(row.description, r + 1, 4);
    grid_->addWidget(row.certificate, r + 1, 5);
    rows_.push_back(row);
  }
  grid_->setColumnStretch(1, 1);
  grid_->setColumnStretch(4, 2);
  grid_->setColumnStretch(5, 3);
  // The empty row below the last one takes the spare height: with 3 controllers, rows 1 to 3 stay
  // at the top and row 4 stretches.
  grid_->setRowStretch(count + 1, 1);
  // Replacing the widget deletes the old rows.
  scroll_->setWidget(body);
}

void CSubDlg::OnEnChangeCount() {
  // Taken before the exchange overwrites count_, so that a refused count can be put back.
  const int shown = RowCount();
  FieldExchange exchange(op_);
  exchange.Integer(countField_, count_);
  // The exchange gate reads the substructure table while a run is active.
  if (!engine_.SetSubstructureCount(count_)) {
    count_ = shown;
    WriteCount();
    return;
  }
  BuildRows(count_ > 0 ? count_ : 0);
  online_->setText("0");
}

// Acts on the rows present now; rows built later start enabled, so call it again after a rebuild
// during a run.
void CSubDlg::ShowRun(bool active) {
  countField_->setEnabled(!active);
  for (const Row& row : rows_) row.controlDofs->setEnabled(!active);
}

void CSubDlg::RebuildFromModel() {
  // The field shows the model's count as it is, while a negative count builds no rows.
  count_ = model_.subCount;
  WriteCount();
  BuildRows(count_ > 0 ? count_ : 0);
  online_->setText(DialogFields::Integer(model_.connectedCount));
  assignmentUnfit_->setText(QString::fromStdString(model_.assignmentUnfit));
  assignmentUnfit_->setVisible(!model_.assignmentUnfit.empty());
}

// Leaves the count field as it was, so it can show a number while no rows are present.
void CSubDlg::DropRows() {
  BuildRows(0);
  ShowOnline();
  assignmentUnfit_->hide();
}

void CSubDlg::OnSubConnected() {
  // The count is used as the index of the free row, so it must not include the new controller yet:
  // with 2 connected, the third row is filled. If it were raised first, the top row would stay
  // empty.
  const int row = model_.connectedCount;
  if (row < 0 || row >= RowCount()) return;
  const Row& shown = rows_[static_cast<size_t>(row)];
  shown.sub->setText(DialogFields::Integer(model_.lastConnectionNumber));
  shown.address->setText(QString::fromStdString(model_.lastConnectionAddress));
  shown.port->setText(DialogFields::Integer(model_.lastConnectionPort));
  // The number must not be edited from here on, because the loss and rejoin handlers look the row
  // up by this text.
  for (QLineEdit* edit : {shown.sub, shown.address, shown.port}) edit->setReadOnly(true);
  ShowCertificate(shown);
  // The DOFs kept with the project, until the operator assigns others.
  const int number = model_.lastConnectionNumber;
  const QString kept = number >= 1 && number <= static_cast<int>(model_.controlMask.size())
                           ? DofCaption(model_.GetControlColumn(number))
                           : QString();
  // An empty caption would leave a blank button, so a controller without kept DOFs gets a prompt
  // to choose them.
  shown.controlDofs->setText(kept.isEmpty() ? "ControlDOF" : kept);
  ShowOnline();
}

// Rows that never had a connection do not match the number and stay as they are.
void CSubDlg::OnConnectionLost(int number) {
  for (const Row& row : rows_) {
    if (row.sub->text() != DialogFields::Integer(number)) continue;
    // First, where a narrow column still shows it.
    row.address->setText("(lost) " + row.address->text());
    row.address->setCursorPosition(0);
    row.address->setToolTip("The connection of this controller closed");
    // Grey, as a row that no longer answers.
    for (QLineEdit* edit : {row.sub, row.address, row.port}) edit->setEnabled(false);
  }
  ShowOnline();
}

void CSubDlg::OnSubRejoined(int number) {
  for (const Row& row : rows_) {
    if (row.sub->text() != DialogFields::Integer(number)) continue;
    // Writing the address anew also removes the "(lost)" mark.
    row.address->setText(QString::fromStdString(model_.lastConnectionAddress));
    row.address->setToolTip(QString());
    row.port->setText(DialogFields::Integer(model_.lastConnectionPort));
    for (QLineEdit* edit : {row.sub, row.address, row.port}) edit->setEnabled(true);
    ShowCertificate(row);
  }
  ShowOnline();
}

void CSubDlg::ShowCertificate(const Row& row) {
  const PresentedCertificate& presented = model_.lastConnectionCertificate;
  // The lab's name first, where a narrow column still shows it.
  const std::string shown = presented.commonName.empty()
                                ? presented.fingerprint
                                : "CN " + presented.commonName + ", " + presented.fingerprint;
  row.certificate->setText(QString::fromStdString(shown));
  row.certificate->setCursorPosition(0);
  row.certificate->setToolTip(row.certificate->text());
  // Without a fingerprint the column is not opened, but the field has already been cleared of an
  // earlier certificate.
  if (presented.fingerprint.empty()) return;
  certificateTitle_->show();
  // Shown in all the rows, so the fields fill the column even where no certificate was presented.
  for (const Row& each : rows_) each.certificate->show();
}

// Asks the engine about the number in each row instead of counting events, so a repeated call
// cannot make the figure drift.
void CSubDlg::ShowOnline() {
  int online = 0;
  for (const Row& row : rows_) {
    const int number = static_cast<int>(DialogFields::LeadingNumber(row.sub->text()));
    if (engine_.IsConnected(number)) ++online;
  }
  online_->setText(DialogFields::Integer(online));
}

void CSubDlg::OnBnClickedControlDof(int r) {
  if (r < 0 || r >= RowCount()) return;
  const Row& row = rows_[static_cast<size_t>(r)];
  const double number = DialogFields::LeadingNumber(row.sub->text());
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(number >= 1 && number <= model_.subCount)) return;
  const int a = static_cast<int>(number);
  const bool saved = CSelectCtrlDOFsDlg(model_, a, this).exec() == QDialog::Accepted;
  // Read back from the model even after a cancel, so the button shows what is stored and not its
  // earlier text.
  row.controlDofs->setText(DofCaption(model_.GetControlColumn(a)));
  if (!saved) return;
  // Kept with the project, so it need not be entered again before the next test.
  if (const std::string error = ControlAssignment::Save(model_); !error.empty())
    op_.ShowMessage("The control DOFs were not kept with the project: " + error,
                    Operator::Icon::Warning);
  // Reached also when writing to the project failed: the dialog was accepted with a new selection,
  // so the note about the old assignment goes.
  assignmentUnfit_->hide();
}
