/*
 * Answers the chooser interface with Qt's static file dialogs, each of which blocks until it is
 * closed. Strings are converted between UTF-8 and QString on the way in and out, and the empty
 * path Qt returns for a cancelled dialog becomes nullopt, so callers need only test for a value.
 */
#include "QtFileChooser.h"

#include <QFileDialog>
#include <QStringList>

namespace {
QString FilterList(const std::vector<std::string>& filters) {
  QStringList list;
  for (const std::string& filter : filters) list << QString::fromStdString(filter);
  // Qt expects one string with filters separated by two semicolons, as in "PNG picture
  // (*.png);;SVG drawing (*.svg)".
  return list.join(";;");
}
}  // namespace

std::optional<std::string> QtFileChooser::OpenFile(const std::vector<std::string>& filters,
                                                   const std::string& startFolder) {
  const QString path = QFileDialog::getOpenFileName(parent_, QString(),
                                                    QString::fromStdString(startFolder),
                                                    FilterList(filters));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtFileChooser::SaveFile(const std::vector<std::string>& filters,
                                                   const std::string& startPath) {
  // The question before replacing an existing file, which the interface promises, comes from Qt's
  // dialog itself; turning off its overwrite confirmation would break that.
  const QString path = QFileDialog::getSaveFileName(parent_, QString(),
                                                    QString::fromStdString(startPath),
                                                    FilterList(filters));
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
