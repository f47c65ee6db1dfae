#pragma once
// The hand-over to a downloaded installer: start the verified file as a process of its
// own, detached (the application neither waits for it nor keeps a handle), with no
// arguments and never through a shell.
//
//   launcher.start(QStringLiteral("C:/Users/Amina/Downloads/Varnok Setup.exe"));  // throws InstallerStartError
//
// On Windows the installer is an .exe and starts as it is. On Linux, where no Windows
// installer runs, the downloaded file is given its owner's execute bit (that file only,
// and no one else's bit) and then started, so a native installer or script can take over.
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The installer could not be started. Its text names the cause the way the platform's
// process errors do, so friendlyError gives the caller's own sentence instead.
struct InstallerStartError : std::runtime_error {
  explicit InstallerStartError(const QString& cause)
      : std::runtime_error(("ProcessException: the installer could not be started: " + cause).toStdString()) {}
};

class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  // Returns once the process is started; throws InstallerStartError when it is not.
  virtual void start(const QString& path) = 0;
};

// Windows: starts the file as it is.
class WindowsInstallerLauncher : public InstallerLauncher {
 public:
  void start(const QString& path) override;
};

// Linux: adds the owner's execute bit to exactly that file, then starts it.
class LinuxInstallerLauncher : public InstallerLauncher {
 public:
  void start(const QString& path) override;
};

// The backend of this platform.
[[nodiscard]] std::unique_ptr<InstallerLauncher> makePlatformInstallerLauncher();

// Tests: remembers every path it was asked to start, and fails while told to.
class RecordingInstallerLauncher : public InstallerLauncher {
 public:
  void start(const QString& path) override;

  // Every start throws InstallerStartError with this cause while it is set.
  std::optional<QString> failure;
  [[nodiscard]] const std::vector<QString>& started() const { return m_started; }

 private:
  std::vector<QString> m_started;
};
