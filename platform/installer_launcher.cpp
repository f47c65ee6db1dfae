#include "platform/installer_launcher.h"

#include <QFile>
#include <QProcess>

namespace {

void startDetached(const QString& path) {
  QProcess process;
  process.setProgram(path);
  process.setArguments({});
  process.setStandardInputFile(QProcess::nullDevice());
  // startDetached reports a program that could not be executed, not only one missing.
  if (!process.startDetached()) throw InstallerStartError(process.errorString());
}

}  // namespace

void WindowsInstallerLauncher::start(const QString& path) { startDetached(path); }

void LinuxInstallerLauncher::start(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw InstallerStartError(file.errorString());
  // Changed through the open file, so the bit lands on the file that was opened and
  // checked, not on whatever a link at that path might point to later.
  if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner)) throw InstallerStartError(file.errorString());
  file.close();
  startDetached(path);
}

std::unique_ptr<InstallerLauncher> makePlatformInstallerLauncher() {
#ifdef Q_OS_WIN
  return std::make_unique<WindowsInstallerLauncher>();
#else
  return std::make_unique<LinuxInstallerLauncher>();
#endif
}

void RecordingInstallerLauncher::start(const QString& path) {
  m_started.push_back(path);
  if (failure) throw InstallerStartError(*failure);
}
