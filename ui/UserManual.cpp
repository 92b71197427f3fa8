/*
 * Finds the manual by probing two candidate paths at each call, and hands the hit to the desktop
 * as a file URL.
 */
#include "UserManual.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString UserManualPath() {
  const QString installed = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("../" QUELVRA_DOC_DIR "/user-manual.md"));
  const QString source = QStringLiteral(QUELVRA_SOURCE_DIR "/docs/user-manual.md");
  // Installed comes first, so it wins when both exist; canonicalFilePath resolves the "../" and
  // any symlinks.
  for (const QString& path : {installed, source})
    if (QFileInfo::exists(path)) return QFileInfo(path).canonicalFilePath();
  return {};
}

bool OpenUserManual() {
  const QString path = UserManualPath();
  return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
