#include "QtFileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace {
QStringList FilterList(const std::vector<std::string>& filters) {
  QStringList list;
  for (const std::string& filter : filters) list << QString::fromStdString(filter);
  return list;
}
}  // namespace

std::optional<std::string> QtFileChooser::Choose(QFileDialog& dialog) {
  if (runActive_ && runActive_()) dialog.setWindowModality(Qt::WindowModal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().constFirst();
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtFileChooser::OpenFile(const std::vector<std::string>& filters,
                                                   const std::string& startFolder) {
  QFileDialog dialog(parent_, QString(), QString::fromStdString(startFolder));
  dialog.setNameFilters(FilterList(filters));
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Choose(dialog);
}

std::optional<std::string> QtFileChooser::SaveFile(const std::vector<std::string>& filters,
                                                   const std::string& startPath) {
  QFileDialog dialog(parent_, QString(), QString::fromStdString(startPath));
  dialog.setNameFilters(FilterList(filters));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  return Choose(dialog);
}

std::optional<std::string> QtFileChooser::ChooseFolder(const std::string& title,
                                                       const std::string& startFolder) {
  QFileDialog dialog(parent_, QString::fromStdString(title), QString::fromStdString(startFolder));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return Choose(dialog);
}
