#pragma once
// The self-update without its screens: read the manifest, decide whether it offers a
// build newer than this one, download the installer with progress and verify it against
// the manifest's SHA-256 digest, and hand over to it.
//
//   UpdateService* updates = container.read(updateServiceProvider);
//   const UpdateCheckResult result = co_await updates->checkForUpdate();
//   if (result.update) {
//     const DownloadedUpdate file = co_await updates->downloadUpdate(*result.update, [](double f) { ... });
//     co_await updates->openDownloadedUpdate(file);  // returns only by failing
//   }
//
// Every failure reaches the caller as an exception: the sentences of its own as PlainError
// (their message is the sentence to show), the rest as the typed causes friendlyError
// tells apart. The service shows and logs nothing itself.
//
// What keeps a swapped installer from running:
//   * A manifest of at most Options::maxManifestBytes: reading stops once it passes.
//   * HTTPS only, for the manifest, the installer and every redirect; TLS errors are
//     never ignored (tests trust their own certificate through Options).
//   * A network manager of its own with no cookies and none of the business service's
//     headers (no key, no token).
//   * The installer is written to a temporary file in the target folder and carries its
//     name only once its digest matched; a broken or refused transfer leaves no file of
//     that name. It is hashed again just before it is started.
//   * One download at a time: a second call for the same installer joins the running
//     one (and gets its progress from then on); one for another installer waits for it.
#include "core/models/update_info.h"
#include "core/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class InstallerLauncher;

// The installed application: its version text and its build-number text.
struct PackageInfo {
  QString version;
  QString buildNumber;
  bool operator==(const PackageInfo&) const = default;
};

// The result of one check.
struct UpdateCheckResult {
  PackageInfo packageInfo;
  // The manifest when it offers a build newer than the installed one.
  std::optional<UpdateInfo> update;

  // The integer of the installed build-number text, else 0.
  [[nodiscard]] qint64 currentBuild() const { return UpdateInfo::buildNumberFrom(packageInfo.buildNumber); }
  // "v" + version + "+" + build-number text.
  [[nodiscard]] QString currentVersionLabel() const {
    return QStringLiteral("v") + packageInfo.version + u'+' + packageInfo.buildNumber;
  }
};

// A verified installer on disk, with the digest it was verified against (checked again
// before it is started).
struct DownloadedUpdate {
  QString path;
  QString sha256;
  bool operator==(const DownloadedUpdate&) const = default;
};

class UpdateService : public QObject {
  Q_OBJECT
 public:
  using Progress = std::function<void(double fraction)>;

  struct Options {
    // The whole manifest answer.
    std::chrono::milliseconds checkTimeout{12000};
    // A manifest larger than this is refused as soon as its declared length or its bytes
    // pass it. A real one (a title, a version, an installer and a few dozen notes) is a
    // few kilobytes; the answer is held whole and parsed on the event loop, so an
    // endless or hostile one must not be.
    qint64 maxManifestBytes = qint64(256) << 10;
    // The installer's response head, and then every gap between two chunks of its body:
    // a stalled transfer ends, a slow one that keeps moving does not.
    std::chrono::milliseconds downloadTimeout{30000};
    // An installer larger than this is refused.
    qint64 maxDownloadBytes = qint64(1) << 30;
    // Certificates (PEM) trusted besides the system's (the tests' own update host).
    QList<QByteArray> trustedCertificates;
    // The installed package; the build's own when empty.
    std::function<PackageInfo()> packageInfo;
    // The Downloads folder, or empty when the platform has none (the temporary folder is
    // used then); the system's when empty.
    std::function<QString()> downloadsFolder;
    // Starts the installer; this platform's when empty.
    std::shared_ptr<InstallerLauncher> launcher;
    // Ends the application with a code; QCoreApplication::exit when empty.
    std::function<void(int code)> exitApplication;
  };

  static constexpr std::chrono::milliseconds kHandOverDelay{350};
  inline static const QString kNoPackageText = QStringLiteral("No update package is available for this device.");
  inline static const QString kVerificationFailedText =
      QStringLiteral("Downloaded update failed security verification.");
  inline static const QString kTooLargeText = QStringLiteral("The update package is too large to download.");

  explicit UpdateService(Options options, QObject* parent = nullptr);
  explicit UpdateService(QObject* parent = nullptr);
  ~UpdateService() override;

  // The application's one instance, made on first use.
  static UpdateService& instance();

  // The build's own version (VARNOK_VERSION) and build number (VARNOK_BUILD_NUMBER).
  [[nodiscard]] static PackageInfo builtPackage();
  [[nodiscard]] PackageInfo packageInfo() const;

  // The environment file's UPDATE_MANIFEST_URL (trimmed), else the address built in
  // (the CMake option VARNOK_UPDATE_MANIFEST_URL). Throws NotInitialisedError when no
  // environment file was loaded.
  [[nodiscard]] QUrl manifestUri() const;

  [[nodiscard]] QCoro::Task<UpdateCheckResult> checkForUpdate();
  // `onProgress` gets received / expected while bytes arrive (never when the answer gives
  // no length), and 1.0 once the file is verified.
  [[nodiscard]] QCoro::Task<DownloadedUpdate> downloadUpdate(UpdateInfo update, Progress onProgress);
  // Checks the file's digest again, starts it, waits kHandOverDelay and ends the
  // application with code 0. Returns only by throwing: the application keeps running.
  [[nodiscard]] QCoro::Task<void> openDownloadedUpdate(DownloadedUpdate file);

  // The folder installers are saved in: Downloads, else the system temporary folder.
  [[nodiscard]] QString targetFolder() const;

 private:
  struct Running;
  [[nodiscard]] QCoro::Task<DownloadedUpdate> transfer(UpdateAsset asset, std::shared_ptr<Running> running);

  Options m_options;
  // The network module's access, made at the first request (network_module.h). Owned
  // (child).
  [[nodiscard]] QCoro::Task<QObject*> access();
  QObject* m_network = nullptr;
  std::shared_ptr<Running> m_running;
};

// The update service the checker, the dialog and the settings page use; tests override it.
extern const state::Provider<UpdateService*> updateServiceProvider;
