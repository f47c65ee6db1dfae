#pragma once
// The per-user preference store (settings, the stored user record, the PIN digest, the
// shell's tabs). Every QSettings opened here works on the same file, and Qt keeps the
// objects of one process in step, so callers open one where they need it.
#include <QSettings>

#include <memory>

namespace prefs {

[[nodiscard]] std::unique_ptr<QSettings> open();
[[nodiscard]] QString filePath();

}  // namespace prefs
