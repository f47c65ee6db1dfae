// Starting a downloaded installer on Linux: the file itself gets its owner's execute bit,
// nothing else changes, and it runs with no arguments; what cannot be started fails with
// a cause the dialog words as "Could not open the installer".
#include "core/utils/friendly_error.h"
#include "platform/installer_launcher.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The failure rows expect this whole text back, so a cause that leaked into the dialog's sentence
// would fail the comparison.
const QString kOpenFallback = QStringLiteral("Could not open the installer. Please try again.");

// The mode is set after the file is closed, so the process's umask has no say in it. The default
// is 0644, which has no execute bit: one found later can only have come from the launcher. A file
// that cannot be opened ends the run with qFatal, because QVERIFY returns without a value and
// cannot be used in a function that gives back a path.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes,
              QFile::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
  file.close();
  QFile::setPermissions(path, mode);
  return path;
}

}  // namespace

class InstallerLauncherTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theInstallerAloneGetsItsOwnersExecuteBitAndStartsWithoutArguments() {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("arguments"));
    // The script gets no arguments, so the place to write to reaches it through the environment
    // the child inherits.
    qputenv("VARNOK_STUB_MARKER", marker.toUtf8());
    // The script writes $#, the number of arguments it was given, with no line feed, so a plain
    // start leaves exactly "0". The space in the file name would split the path if it were passed
    // on as an unquoted command line.
    const QString installer =
        write(dir, QStringLiteral("Varnok Setup.exe"), "#!/bin/sh\nprintf '%s' \"$#\" > \"$VARNOK_STUB_MARKER\"\n");
    const QString neighbour = write(dir, QStringLiteral("notes.txt"), "keep me");
    const QFile::Permissions neighbourBefore = QFile::permissions(neighbour);

    LinuxInstallerLauncher().start(installer);

    const QFile::Permissions mode = QFile::permissions(installer);
    // From 0644 the expected result is 0744: the owner gains execute, while group and others keep
    // only their read bits.
    QVERIFY(mode.testFlag(QFileDevice::ExeOwner));
    QVERIFY(!mode.testFlag(QFileDevice::ExeGroup));
    QVERIFY(!mode.testFlag(QFileDevice::ExeOther));
    QVERIFY(mode.testFlag(QFileDevice::ReadGroup));  // what it had stays
    QCOMPARE(QFile::permissions(neighbour), neighbourBefore);
    // The script runs in a process of its own and may still be busy when start returns, so its
    // marker is polled for. A file not there yet counts as size 0.
    QTRY_VERIFY(QFileInfo(marker).size() > 0);
    QFile arguments(marker);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(arguments.readAll(), QByteArray("0"));
    qunsetenv("VARNOK_STUB_MARKER");
  }

  void whatCannotBeStartedFailsWithACauseTheDialogRewords_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a missing file") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a script whose interpreter is missing") << "no interpreter";
    // A Windows installer on Linux: never handed to a shell to make sense of.
    QTest::newRow("not a program of this platform") << "foreign";
  }
  void whatCannotBeStartedFailsWithACauseTheDialogRewords() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The "missing" row matches none of the branches below, so nothing exists at this path when it
    // is started.
    QString path = dir.filePath(QStringLiteral("Varnok Setup.exe"));
    if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(path));
    // These bytes have neither a #! line nor an ELF header, so Linux refuses to execute them even
    // with the execute bit set.
    if (kind == QLatin1String("foreign")) write(dir, QStringLiteral("Varnok Setup.exe"), "MZ\x90\x00 not for this platform\n");
    if (kind == QLatin1String("no interpreter"))
      write(dir, QStringLiteral("Varnok Setup.exe"), "#!/nonexistent/interpreter\n");
    try {
      LinuxInstallerLauncher().start(path);
      QFAIL("started");
    } catch (const InstallerStartError& e) {
      QCOMPARE(friendlyError(e, kOpenFallback), kOpenFallback);
    }
  }

  void theRecordingLauncherRemembersAndFailsWhenTold() {
    RecordingInstallerLauncher launcher;
    launcher.start(QStringLiteral("/tmp/a.exe"));
    launcher.failure = QStringLiteral("refused");
    // A start that throws is still remembered: /tmp/b.exe is in the list below although it was
    // refused.
    QVERIFY_THROWS_EXCEPTION(InstallerStartError, launcher.start(QStringLiteral("/tmp/b.exe")));
    QCOMPARE(launcher.started(), (std::vector<QString>{QStringLiteral("/tmp/a.exe"), QStringLiteral("/tmp/b.exe")}));
  }
};

VARNOK_TEST_MAIN(InstallerLauncherTest)
#include "installer_launcher_test.moc"
