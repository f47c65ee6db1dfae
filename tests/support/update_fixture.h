#pragma once
// What the update screens' tests share: an HTTPS update host, a Downloads folder of the
// test's own, a service that trusts the host and hands over to a recording launcher, a
// container whose update service is that one, and a shown window to open dialogs over.
//
//   updatetest::Fixture f;
//   const Json manifest = f.offer(bytes, {.requiredBuild = 18});
//   async::start(UpdateDialog::show(f.window.get(), *f.container, 17, "v1.4.0+17", UpdateInfo::fromJson(manifest)),
//   ...);
#include "core/constants/api_constants.h"
#include "core/services/update_service.h"
#include "core/utils/async.h"
#include "core/utils/modal_overlay.h"
#include "platform/installer_launcher.h"
#include "support/test_environment.h"
#include "support/update_host.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

namespace updatetest {

[[nodiscard]] inline QString sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

[[nodiscard]] inline QByteArray installerBytes(int size = 64 * 1024) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 131 + 7) % 251);
  return bytes;
}

// Points the environment file's UPDATE_MANIFEST_URL at `manifest`.
inline void pointManifestAt(const QString& manifest) {
  const QString path = testenv::scratch().filePath(QStringLiteral("update.env"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the environment file");
  file.write("BASE_URL=http://127.0.0.1:9\nAPI_KEY=test-key-0000\nUPDATE_MANIFEST_URL=" + manifest.toUtf8() + "\n");
  file.close();
  if (!ApiConstants::loadEnvironmentFrom(path)) qFatal("environment not loaded");
}

struct Offer {
  QString latestVersion = QStringLiteral("2.0.0");
  qint64 latestBuild = 18;
  qint64 requiredBuild = 0;
  QStringList notes;
  QString fileName = QStringLiteral("Varnok Setup 2.0.exe");
  std::optional<QString> digest;  // the bytes' own when empty
};

struct Fixture {
  explicit Fixture(QSize windowSize = QSize(900, 700), UpdateService::Options tweak = {}) {
    pointManifestAt(host.manifestUrl());
    UpdateService::Options options = std::move(tweak);
    options.trustedCertificates = {UpdateHost::certificate().toPem()};
    options.packageInfo = [] { return PackageInfo{QStringLiteral("1.4.0"), QStringLiteral("17")}; };
    options.downloadsFolder = [this] { return downloads.path(); };
    options.launcher = launcher;
    options.exitApplication = [this](int code) { exits.push_back(code); };
    service = std::make_unique<UpdateService>(std::move(options));
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        updateServiceProvider.overrideWith([this](state::Ref&) { return service.get(); })});
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("testWindow"));
    window->resize(windowSize);
  }

  // Serves `bytes` as the installer and gives the manifest that offers it.
  Json offer(const QByteArray& bytes, const Offer& o = {}) {
    installerPath = QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(o.fileName));
    host.serve(installerPath, UpdateHost::file(bytes));
    Json notes = Json::array();
    for (const QString& n : o.notes) notes.push_back(n.toStdString());
    return Json{{"latestVersion", o.latestVersion.toStdString()},
                {"latestBuild", o.latestBuild},
                {"requiredBuild", o.requiredBuild},
                {"title", "Varnok 2.0"},
                {"notes", notes},
                {"windows",
                 {{"url", host.url(installerPath).toStdString()},
                  {"fileName", o.fileName.toStdString()},
                  {"sha256", o.digest.value_or(sha256(bytes)).toStdString()}}}};
  }

  [[nodiscard]] ModalOverlay* overlay() const { return ModalOverlay::topmost(window.get()); }

  template <class W = QWidget>
  [[nodiscard]] W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  UpdateHost host;
  QTemporaryDir downloads;
  QString installerPath;
  std::shared_ptr<RecordingInstallerLauncher> launcher = std::make_shared<RecordingInstallerLauncher>();
  std::vector<int> exits;
  std::unique_ptr<UpdateService> service;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<QWidget> window;
};

}  // namespace updatetest
