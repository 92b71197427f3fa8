#include "QtFileChooser.h"

#include <QFileDialog>
#include <QStringList>

std::optional<std::string> QtFileChooser::OpenFile(const std::vector<std::string>& filters,
                                                   const std::string& startFolder) {
  QStringList list;
  for (const std::string& filter : filters) list << QString::fromStdString(filter);
  const QString path = QFileDialog::getOpenFileName(parent_, QString(),
                                                    QString::fromStdString(startFolder),
                                                    list.join(";;"));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtFileChooser::ChooseFolder(const std::string& title,
                                                       const std::string& startFolder) {
  const QString path = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                         QString::fromStdString(startFolder));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}
