#pragma once
// Files the application writes for itself: a private temporary folder (mode 0700, made
// once per run, removed when the application ends), and whole-file writes that replace
// the old file only once the new bytes are on disk.
#include <QByteArray>
#include <QString>

namespace privatefiles {

// The folder; throws std::runtime_error when it cannot be made.
[[nodiscard]] QString tempFolder();

// Writes `bytes` to `path` through QSaveFile (flushed, then renamed over any existing
// file), making missing parent folders first. Throws std::runtime_error on failure.
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace privatefiles
