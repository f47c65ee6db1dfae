/*
 * Writes a test's pictures as PNG files into the folder named by an environment variable, and does
 * nothing when that is unset or empty; a failed save gives a warning and lets the test go on.
 */
#include "support/shots.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace testenv {

namespace {

QString shotFolder() { return qEnvironmentVariable("VARNOK_SHOT_DIR"); }

}  // namespace

bool shotsWanted() { return !shotFolder().isEmpty(); }

void saveShot(const QImage& picture, const QString& name) {
  const QString folder = shotFolder();
  if (folder.isEmpty()) return;
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (!QDir().mkpath(folder) || !picture.save(path)) qWarning("could not save the picture %s", qPrintable(path));
}

void saveShot(const QPixmap& picture, const QString& name) {
  if (shotsWanted()) saveShot(picture.toImage(), name);
}

}  // namespace testenv
