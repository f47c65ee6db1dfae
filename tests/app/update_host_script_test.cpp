// The self-update demo as the README gives it: scripts/update-host started on a free
// port, its two printed lines in the environment file, and the application's own update
// service (which trusts the printed certificate) reading the manifest and downloading
// and verifying the stand-in installer. CTest gives the source folder and the build
// folder (VARNOK_SOURCE_DIR, VARNOK_BUILD_DIR).
#include "core/constants/api_constants.h"
#include "core/services/update_service.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

template <class T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, QString* failure) {
  try {
    co_return co_await std::move(task);
  } catch (const std::exception& e) {
    *failure = QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}

// The value of `key=` among the lines the host printed.
QString printed(const QByteArray& output, const QString& key) {
  for (const QByteArray& line : output.split('\n')) {
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.startsWith(key + u'=')) return text.mid(key.size() + 1);
  }
  return {};
}

}  // namespace

class UpdateHostScriptTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theDemoHostOffersTheNextBuildAndItsInstaller() {
    const QString source = qEnvironmentVariable("VARNOK_SOURCE_DIR");
    QVERIFY2(QFileInfo::exists(source + QStringLiteral("/scripts/update-host")), "VARNOK_SOURCE_DIR is not set");
    QProcess host;
    host.setProcessChannelMode(QProcess::SeparateChannels);
    host.start(source + QStringLiteral("/scripts/update-host"), {QStringLiteral("0")});
    QVERIFY2(host.waitForStarted(), qPrintable(host.errorString()));
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += host.readAllStandardOutput(),
                              !printed(output, QStringLiteral("UPDATE_CA_CERTIFICATES")).isEmpty()),
                             60000);
    const QString manifest = printed(output, QStringLiteral("UPDATE_MANIFEST_URL"));
    const QString certificate = printed(output, QStringLiteral("UPDATE_CA_CERTIFICATES"));
    QVERIFY(manifest.startsWith(QStringLiteral("https://127.0.0.1:")));

    // The environment file as scripts/run writes it, with the host's two lines.
    const QString env = testenv::scratch().filePath(QStringLiteral("demo.env"));
    QFile file(env);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BASE_URL=http://127.0.0.1:9\nAPI_KEY=demo-key\n");
    file.write("UPDATE_MANIFEST_URL=" + manifest.toUtf8() + "\nUPDATE_CA_CERTIFICATES=" + certificate.toUtf8() + "\n");
    file.close();
    QVERIFY(ApiConstants::loadEnvironmentFrom(env));

    // The application's one service, made as the application makes it.
    UpdateService& service = UpdateService::instance();
    QString failure;
    const std::optional<UpdateCheckResult> checked = QCoro::waitFor(settle(service.checkForUpdate(), &failure));
    QVERIFY2(checked, qPrintable(failure));
    QVERIFY2(checked->update, "the host offers no newer build");
    QCOMPARE(checked->update->latestBuild(), checked->currentBuild() + 1);
    QVERIFY(checked->update->platformAsset());

    const std::optional<DownloadedUpdate> downloaded =
        QCoro::waitFor(settle(service.downloadUpdate(*checked->update, [](double) {}), &failure));
    QVERIFY2(downloaded, qPrintable(failure));
    QCOMPARE(QFileInfo(downloaded->path).fileName(), QStringLiteral("Varnok Setup.exe"));
    QFile installer(downloaded->path);
    QVERIFY(installer.open(QIODevice::ReadOnly));
    QVERIFY(installer.readAll().startsWith("#!/bin/sh\n"));

    // Stopped, the host takes its files with it.
    host.terminate();
    QVERIFY(host.waitForFinished(30000));
    QVERIFY(!QFileInfo::exists(certificate));
  }
};

VARNOK_TEST_MAIN(UpdateHostScriptTest)
#include "update_host_script_test.moc"
