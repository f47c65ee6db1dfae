#pragma once
// The application's folders and files hold members' e-mails and phones and the PIN
// digest: they are made readable by this user alone (folders 0700, files 0600), and
// ones left more open by an older build are tightened when next used.
//
// Also the files the application writes for itself: a private temporary folder (0700,
// made once per run, removed when the application ends), and whole-file writes that
// replace the old file only once the new bytes are on disk.
#include <QByteArray>
#include <QString>

namespace privatefiles {

// Creates the folder and any missing parents, each 0700, and tightens the folder itself
// when it already exists. False when it cannot be had.
bool makeFolder(const QString& path);
// Creates the file empty when it is absent and sets it to 0600 either way, so that
// writers that replace it (QSaveFile keeps the mode of the file it replaces) or open it
// (SQLite gives its journals the file's mode) keep it private.
bool makeFile(const QString& path);

// The temporary folder; throws std::runtime_error when it cannot be made.
[[nodiscard]] QString tempFolder();

// Writes `bytes` to `path` through QSaveFile (flushed, then renamed over any existing
// file), making missing parent folders first. Throws std::runtime_error on failure.
void writeFile(const QString& path, const QByteArray& bytes);

// Moves a damaged SQLite file and its journals ("-wal", "-shm", which belong to it and
// would be replayed into a fresh file) aside as `<path>.damaged-<UTC stamp>`, kept for a
// look; returns the new path. Throws std::runtime_error when the file cannot be moved.
QString moveAside(const QString& path);

}  // namespace privatefiles
