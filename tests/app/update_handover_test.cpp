// The whole update road in a process of its own, as a user takes it: the start-up check
// against the HTTPS update host opens the dialog, "Download Update" fetches and verifies
// the installer, "Open Installer & Close App" starts it and the process ends with code 0.
// The installer here is a small script that writes down how many arguments it got.
//
// The same executable is the child: started with VARNOK_HANDOVER_CHILD set, it runs the
// road instead of the tests.
#include "core/constants/api_constants.h"
#include "core/services/update_service.h"
#include "core/widgets/update_checker.h"
#include "core/widgets/update_dialog.h"
#include "support/test_main.h"
#include "support/update_host.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Writes the number of its arguments, so the test sees that it was started with none.
const QByteArray kStubInstaller = "#!/bin/sh\nprintf '%s' \"$#\" > \"$VARNOK_STUB_MARKER\"\n";
const QString kInstallerName = QStringLiteral("Varnok Setup 2.0.exe");

// ---- the child ----

int childFails(const char* why) {
  fprintf(stderr, "update hand-over child: %s\n", why);
  return 3;
}

int runChild(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!ApiConstants::loadEnvironment()) return childFails("no environment file");
  QFile ca(qEnvironmentVariable("VARNOK_TEST_CA"));
  if (!ca.open(QIODevice::ReadOnly)) return childFails("no certificate");

  UpdateService::Options options;
  options.trustedCertificates = {ca.readAll()};
  const QString downloads = qEnvironmentVariable("VARNOK_TEST_DOWNLOADS");
  options.downloadsFolder = [downloads] { return downloads; };
  // The platform's own launcher and the real end of the application.
  UpdateService service(std::move(options));
  state::ProviderContainer container(
      {updateServiceProvider.overrideWith([&service](state::Ref&) { return &service; })});

  QWidget window;
  window.resize(900, 700);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new UpdateChecker(container, new QLabel(QStringLiteral("Sign in"))));
  window.show();

  int failure = 0;
  QTimer::singleShot(0, &app, [&window, &failure] {
    const auto dialog = [&window] { return window.findChild<UpdateDialog*>(); };
    if (!QTest::qWaitFor([&] { return dialog() != nullptr; }, 60000)) {
      failure = childFails("no update dialog");
      QCoreApplication::exit(failure);
      return;
    }
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("downloadUpdateButton")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return dialog()->downloadedFile().has_value() || dialog()->errorText(); }, 60000) ||
        !dialog()->downloadedFile()) {
      failure = childFails(qPrintable(dialog()->errorText().value_or(QStringLiteral("no download"))));
      QCoreApplication::exit(failure);
      return;
    }
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("openInstallerButton")), Qt::LeftButton);
    // From here the service ends the application.
  });
  return QApplication::exec();
}

}  // namespace

class UpdateHandOverTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theRoadEndsWithTheInstallerStartedWithoutArgumentsAndExitCodeZero() {
    UpdateHost host;
    const QString path = QStringLiteral("/files/Varnok%20Setup%202.0.exe");
    host.serve(path, UpdateHost::file(kStubInstaller));
    host.serveManifest(
        {{"latestVersion", "9.0.0"},
         {"latestBuild", 1000000},
         {"requiredBuild", 0},
         {"notes", {"The whole road"}},
         {"windows",
          {{"url", host.url(path).toStdString()},
           {"fileName", kInstallerName.toStdString()},
           {"sha256",
            QCryptographicHash::hash(kStubInstaller, QCryptographicHash::Sha256).toHex().toUpper().toStdString()}}}});

    QTemporaryDir work;
    const QString downloads = work.filePath(QStringLiteral("Downloads"));
    const QString marker = work.filePath(QStringLiteral("installer-arguments"));
    const QString envFile = work.filePath(QStringLiteral("child.env"));
    {
      QFile env(envFile);
      QVERIFY(env.open(QIODevice::WriteOnly));
      env.write("BASE_URL=http://127.0.0.1:9\nAPI_KEY=child-key\nUPDATE_MANIFEST_URL=" + host.manifestUrl().toUtf8() +
                "\n");
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNOK_HANDOVER_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VARNOK_ENV_FILE"), envFile);
    environment.insert(QStringLiteral("VARNOK_TEST_CA"), UpdateHost::certificatePath());
    environment.insert(QStringLiteral("VARNOK_TEST_DOWNLOADS"), downloads);
    environment.insert(QStringLiteral("VARNOK_STUB_MARKER"), marker);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // The host answers on this process's event loop, so wait while it turns.
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 120000);

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(host.count(UpdateHost::kManifestPath), 1);
    QCOMPARE(host.count(path), 1);

    const QString installer = QDir(downloads).filePath(kInstallerName);
    QFile saved(installer);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), kStubInstaller);
    // Its owner may run it; nobody else was given anything.
    const QFile::Permissions mode = QFile::permissions(installer);
    QVERIFY(mode.testFlag(QFileDevice::ExeOwner));
    QVERIFY(!mode.testFlag(QFileDevice::ExeGroup));
    QVERIFY(!mode.testFlag(QFileDevice::ExeOther));

    // The installer runs on by itself, detached; it may finish after the child.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && QFileInfo(marker).size() > 0, 30000);
    QFile arguments(marker);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(arguments.readAll(), QByteArray("0"));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("VARNOK_HANDOVER_CHILD")) return runChild(argc, argv);
  testsupport::isolateProcess();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("VarnokTest"));
  UpdateHandOverTest tc;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&tc, argc, argv);
}

#include "update_handover_test.moc"
