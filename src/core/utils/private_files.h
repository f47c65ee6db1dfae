#pragma once
// The application's folders and files hold members' e-mails and phones and the PIN
// digest: they are made readable by this user alone (folders 0700, files 0600), and
// ones left more open by an older build are tightened when next used.
#include <QString>

namespace privatefiles {

// Creates the folder and any missing parents, each 0700, and tightens the folder itself
// when it already exists. False when it cannot be had.
bool makeFolder(const QString& path);
// Creates the file empty when it is absent and sets it to 0600 either way, so that
// writers that replace it (QSaveFile keeps the mode of the file it replaces) or open it
// (SQLite gives its journals the file's mode) keep it private.
bool makeFile(const QString& path);

}  // namespace privatefiles
