/*
 * Asks for the name and location of a new project in a modal dialog and has CreateProject set it
 * up with the caller's model. OK closes the dialog only after CreateProject has succeeded, so an
 * accepted result means the project was created; otherwise it stays open with the fields as typed.
 */
#include "CNewProjectDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "DialogButtons.h"
#include "FileChooser.h"
#include "project/Operator.h"
#include "project/ProjectSession.h"

CNewProjectDlg::CNewProjectDlg(ProjectModel& model, FileChooser& chooser, Operator& op,
                               QWidget* parent)
    : QDialog(parent), model_(model), chooser_(chooser), op_(op) {
  setWindowTitle("New Project");
  setObjectName("newProjectDialog");
  setModal(true);

  // With an error code, current_path reports failure by returning an empty path instead of
  // throwing, and the location field then starts empty.
  std::error_code error;
  name_ = new QLineEdit("CRProject1");
  name_->setObjectName("nameField");
  location_ = new QLineEdit(QString::fromStdString(std::filesystem::current_path(error).string()));
  location_->setObjectName("locationField");
  location_->setMinimumWidth(280);
  QPushButton* browse = DialogButtons::Make("Browse", "browseButton");
  connect(browse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel("Name"), 0, 0);
  fields->addWidget(name_, 0, 1);
  fields->addWidget(new QLabel("Location"), 1, 0);
  fields->addWidget(location_, 1, 1);
  fields->addWidget(browse, 1, 2);

  QPushButton* ok = DialogButtons::Make("OK", "okButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");
  connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(DialogButtons::Row({ok, cancel}));
}

void CNewProjectDlg::OnBnClickedBrowse() {
  const std::optional<std::string> folder =
      chooser_.ChooseFolder("Choose location\uFF1A", location_->text().toStdString());
  // Without a chosen folder, the typed location is kept.
  if (folder) location_->setText(QString::fromStdString(*folder));
}

void CNewProjectDlg::OnBnClickedOk() {
  const std::string name = name_->text().toStdString();
  const std::string location = location_->text().toStdString();
  // An empty field leaves the dialog open without a message.
  if (name.empty() || location.empty()) return;
  // Must come before accept(), so that a refused name or location can be corrected and tried
  // again.
  if (!CreateProject(model_, name, location)) {
    op_.ShowMessage("Invalid project name or file ");
    return;
  }
  accept();
}
