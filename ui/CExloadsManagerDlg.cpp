/*
 * Lists the project's loads and keeps the rows in step as loads are created, edited or deleted.
 * Row i stands for the load at index i of exloadsTypes, and editing and deleting find the load by
 * that position, so a row must be added or removed together with its load. Each change goes
 * straight to the project; "OK" only closes the dialog.
 */
#include "CExloadsManagerDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "CCreateExloadsDlg.h"
#include "DialogButtons.h"
#include "RunEditExloadsDlg.h"
#include "project/ProjectModel.h"

CExloadsManagerDlg::CExloadsManagerDlg(ProjectModel& project, Operator& op, QWidget* parent)
    : QDialog(parent), project_(project), op_(op) {
  setWindowTitle(QStringLiteral("External Loads Manager"));
  auto* layout = new QHBoxLayout(this);
  auto* table = new QGridLayout;
  table->addWidget(new QLabel(QStringLiteral("Name")), 0, 0);
  table->addWidget(new QLabel(QStringLiteral("Type")), 0, 1);
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("exloadsList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  table->addWidget(list_, 1, 0, 1, 2);
  layout->addLayout(table, 1);

  auto* buttons = new QVBoxLayout;
  QPushButton* create =
      DialogButtons::Make(QStringLiteral("create"), QStringLiteral("createButton"));
  QPushButton* edit = DialogButtons::Make(QStringLiteral("Edit"), QStringLiteral("editButton"));
  QPushButton* remove =
      DialogButtons::Make(QStringLiteral("Delete"), QStringLiteral("deleteButton"));
  QPushButton* ok = DialogButtons::Make(QStringLiteral("OK"), QStringLiteral("okButton"));
  for (QPushButton* button : {create, edit, remove}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(create, &QPushButton::clicked, this, [this] { OnBnClickedButtoncreateexloads(); });
  connect(edit, &QPushButton::clicked, this, [this] { OnBnClickedButtoneditexloads(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnBnClickedButtondeleteexloads(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  if (project_.exloadsTypesDefined == 1)
    for (int q = 0; q < project_.exloadsTypeCount; ++q) AppendRow(q);
}

// Asks for the selection and not the current row, since a list can have a current row that is not
// selected. Gives -1 when nothing is selected.
int CExloadsManagerDlg::SelectedRow() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

void CExloadsManagerDlg::AppendRow(int q) {
  const ExternalLoad& load = project_.exloadsTypes[static_cast<size_t>(q)];
  list_->addItem(QString::fromStdString(load.name + " ; " + load.type));
}

void CExloadsManagerDlg::OnBnClickedButtoncreateexloads() {
  const int before = project_.exloadsTypeCount;
  CCreateExloadsDlg dialog(project_, op_, this);
  dialog.exec();
  // The count tells whether a load was really added, as the dialog may also close without one. The
  // new load is taken from the end of the project's list.
  if (project_.exloadsTypeCount == before + 1) AppendRow(project_.exloadsTypeCount - 1);
}

void CExloadsManagerDlg::OnBnClickedButtoneditexloads() {
  const int i = SelectedRow();
  if (i < 0 || i >= project_.exloadsTypeCount) return;
  // A copy, so the name and type stay valid while the edit dialog replaces this element. The row's
  // text needs no update, because that dialog shows both read-only.
  const ExternalLoad load = project_.exloadsTypes[static_cast<size_t>(i)];
  RunEditExloadsDlg(project_, op_, 0, load.name, load.type, i, this);
}

void CExloadsManagerDlg::OnBnClickedButtondeleteexloads() {
  const int i = SelectedRow();
  if (i < 0) return;
  // The project numbers loads from 1 here, so row 0 deletes load 1.
  project_.DeleteExloadsType(i + 1);
  // takeItem gives up ownership of the item, so it has to be deleted here.
  delete list_->takeItem(i);
}
