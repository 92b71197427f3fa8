/*
 * Offers two ways into a session and closes as accepted when one of them succeeds. Creating runs a
 * nested dialog that works on the model directly; opening only records a path, which the caller
 * reads through ChosenProject after the dialog has closed. An empty ChosenProject on acceptance
 * therefore means that a project was created. Cancelling either step returns to this dialog with
 * both choices still on offer.
 */
#include "CStartSessionDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CNewProjectDlg.h"
#include "ChooseProjectFile.h"
#include "DialogButtons.h"
#include "project/ProjectModel.h"
#include "project/ProjectSession.h"

CStartSessionDlg::CStartSessionDlg(ProjectModel& model, const Variant& variant,
                                   FileChooser& chooser, Operator& op, QWidget* parent)
    : QDialog(parent), model_(model), chooser_(chooser), op_(op) {
  setWindowTitle("Start Session");
  setObjectName("startSessionDialog");
  setModal(true);

  // ":Quelvra-Pelvaro" without its colon.
  auto* product = new QLabel(QString::fromStdString(variant.titleSuffix.substr(1)));
  product->setObjectName("productLabel");
  QFont font = product->font();
  // Scales the style's own size, so a 10 point default becomes 16 points.
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  product->setFont(font);
  product->setAlignment(Qt::AlignCenter);

  QPushButton* create = DialogButtons::Make("Create Project", "createProjectButton", true);
  QPushButton* open = DialogButtons::Make("Open Project", "openProjectButton");
  connect(create, &QPushButton::clicked, this, [this] { OnBnClickedCreateProject(); });
  connect(open, &QPushButton::clicked, this, [this] { OnBnClickedOpenProject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(create);
  buttons->addWidget(open);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(16);
  layout->addWidget(product);
  layout->addLayout(buttons);
}

void CStartSessionDlg::OnBnClickedCreateProject() {
  CNewProjectDlg newProject(model_, chooser_, op_, this);
  if (newProject.exec() != QDialog::Accepted) return;
  // Reached only after the new project was accepted; a cancelled one keeps its status flags.
  model_.ClearStatusFlags();
  accept();
}

void CStartSessionDlg::OnBnClickedOpenProject() {
  const std::optional<std::string> path = ChooseProjectFile(chooser_);
  if (!path) return;
  chosenProject_ = *path;
  accept();
}
