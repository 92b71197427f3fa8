/*
 * Provides the frame and the Save step for the load edit dialogs, while a derived class supplies
 * the fields and turns them into values. For an existing load the constructor copies the stored
 * values, ready for the derived constructor to fill its fields. Save then asks for the new values
 * through the virtual ReadValues and adds or replaces the load according to the mode flag. The
 * name and type stay fixed while the dialog is open.
 */
#include "CEditExloadsBaseDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "numerics/FatalError.h"
#include "project/ProjectModel.h"

CEditExloadsBaseDlg::CEditExloadsBaseDlg(ProjectModel& project, Operator& op, int isNew,
                                         const std::string& name, const std::string& type,
                                         int index, QWidget* parent)
    : QDialog(parent),
      project_(project),
      op_(op),
      isNew_(isNew),
      name_(name),
      type_(type),
      index_(index) {
  if (isNew_ == 0) {
    // The bounds are tested before the element is read, and the name must match too, so an index
    // that points at a different load cannot overwrite it.
    if (index_ < 0 || index_ >= project_.exloadsTypeCount ||
        project_.exloadsTypes[static_cast<size_t>(index_)].name != name_)
      throw FatalError("Error: editexloads, OnInitDialog, check your codes");
    stored_ = project_.exloadsTypes[static_cast<size_t>(index_)].values;
  }

  setWindowTitle(QStringLiteral("edit external loads"));
  auto* layout = new QVBoxLayout(this);
  auto* identity = new QFormLayout;
  auto* nameEdit = new QLineEdit(QString::fromStdString(name_));
  nameEdit->setObjectName(QStringLiteral("nameEdit"));
  nameEdit->setReadOnly(true);
  auto* typeEdit = new QLineEdit(QString::fromStdString(type_));
  typeEdit->setObjectName(QStringLiteral("typeEdit"));
  typeEdit->setReadOnly(true);
  identity->addRow(QStringLiteral("Name"), nameEdit);
  identity->addRow(QStringLiteral("Type"), typeEdit);
  layout->addLayout(identity);

  // This area is left empty for the derived constructor, since a virtual call made from here would
  // not reach the derived class.
  body_ = new QVBoxLayout;
  layout->addLayout(body_, 1);

  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(QStringLiteral("Save"));
  save->setObjectName(QStringLiteral("saveButton"));
  save->setAutoDefault(false);
  auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
  dismiss->setObjectName(QStringLiteral("dismissButton"));
  dismiss->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(dismiss);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedButtoneditexloadssave(); });
  connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
}

void CEditExloadsBaseDlg::OnBnClickedButtoneditexloadssave() {
  const std::optional<Vector> values = ReadValues();
  if (!values) return;
  const ExternalLoad load{name_, type_, *values};
  // Replacing takes a 1-based position, so the load at index 2 is passed as 3.
  if (isNew_ == 1)
    project_.AddExloadsType(load);
  else if (isNew_ == 0)
    project_.ReplaceExloadsType(load, index_ + 1);
  else
    throw FatalError("Error: editexloads,OnBnClickedButtoneditexloadssave, check your codes");
  accept();
}
