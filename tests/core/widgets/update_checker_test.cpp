// The start-up check: once, after the window's first frame, silent unless a newer build
// is offered, and then the update dialog over the gate it wraps.
#include "core/theme/app_fonts.h"
#include "core/utils/log.h"
#include "core/utils/motion.h"
#include "core/widgets/update_checker.h"
#include "core/widgets/update_dialog.h"
#include "support/screen_harness.h"
#include "support/test_main.h"
#include "support/update_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using updatetest::Fixture;

namespace {

// Puts a plain label, standing in for the sign-in gate, inside an UpdateChecker that fills the
// window. The layout makes the checker a child of the window, which then owns it. The window is
// left hidden, so a test can attach its spies before the first frame sets off the check.
UpdateChecker* wrapGate(Fixture& f) {
  auto* layout = new QVBoxLayout(f.window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* gate = new QLabel(QStringLiteral("Sign in"));
  // The name lets a test find the label again and compare it with checker->child().
  gate->setObjectName(QStringLiteral("gate"));
  auto* checker = new UpdateChecker(*f.container, gate);
  layout->addWidget(checker);
  return checker;
}

}  // namespace

class UpdateCheckerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { AppFonts::load(); }

  // The same steps run with animations off and on, since the opening dialog takes a different path
  // to its final state in each case.
  void aNewerBuildOpensTheDialogOnceAfterTheFirstFrame_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion off") << false;
    QTest::newRow("motion on") << true;
  }
  void aNewerBuildOpensTheDialogOnceAfterTheFirstFrame() {
    QFETCH(bool, motion);
    // Declared before the fixture, so it is destroyed after it and the setting covers the whole
    // life of the window.
    Motion::ScopedMotion scoped(motion);
    Fixture f;
    // The installed build is 17, as the version label below shows. A required build of 18 is above
    // it, so the dialog has to report the update as required.
    f.host.serveManifest(f.offer(updatetest::installerBytes(), {.requiredBuild = 18, .notes = {"Faster receipts"}}));
    UpdateChecker* checker = wrapGate(f);
    // The spy is attached while the window is still hidden, so it would catch an end of the check
    // however early it came.
    QSignalSpy ended(checker, &UpdateChecker::checkEnded);

    // Nothing is asked before the window is on screen.
    QCoreApplication::processEvents();
    QVERIFY(!checker->checked());
    QCOMPARE(f.host.requests().size(), 0);

    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The manifest is fetched over the network after the window is exposed, so the dialog appears
    // some turns of the event loop later. The macro keeps that loop running while it retries.
    QTRY_VERIFY(f.find<UpdateDialog>(QStringLiteral("updateDialog")));
    auto* dialog = f.find<UpdateDialog>(QStringLiteral("updateDialog"));
    QVERIFY(dialog->required());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("currentVersionLabel"))->text(),
             QStringLiteral("Current: v1.4.0+17"));
    // The gate stays what it was, under the dialog.
    QCOMPARE(checker->child(), f.find<QLabel>(QStringLiteral("gate")));
    QVERIFY(checker->child()->isVisible());
    // With motion on, the overlay is still fading in at this point. Waiting for 1.0 makes both
    // rows save the finished picture.
    QTRY_COMPARE(f.overlay()->progress(), 1.0);
    testenv::saveShot(f.window.get(), QStringLiteral("varnok_update_checker_%1").arg(motion ? "motion" : "still"));

    // Shown again, it does not ask again.
    f.window->hide();
    // Hiding and showing exposes the window a second time. The count below covers the whole test,
    // so a check tied to each exposure would give 2.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCoreApplication::processEvents();
    QCOMPARE(f.host.count(UpdateHost::kManifestPath), 1);
    QCOMPARE(ended.size(), 0);  // the dialog is still open
  }

  // Each row is a different reason for having nothing to offer, and all of them must look the same
  // to the user: no dialog, no overlay and no log line.
  void aCheckWithNothingToOfferLeavesTheWindowAsItWas_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("the installed build is current") << "current";
    QTest::newRow("the manifest is missing") << "404";
    QTest::newRow("the manifest is not JSON") << "not json";
    QTest::newRow("the manifest is of the wrong shape") << "wrong shape";
    QTest::newRow("no environment file") << "no environment";
    QTest::newRow("the manifest is on plain HTTP") << "plain";
  }
  void aCheckWithNothingToOfferLeavesTheWindowAsItWas() {
    QFETCH(QString, kind);
    Fixture f;
    // Build 17 on offer equals the installed one, so a valid manifest leads to no dialog. Only a
    // higher build counts as newer.
    if (kind == QLatin1String("current"))
      f.host.serveManifest(f.offer(updatetest::installerBytes(), {.latestBuild = 17}));
    if (kind == QLatin1String("404")) f.host.serve(UpdateHost::kManifestPath, UpdateHost::file("no", 404));
    if (kind == QLatin1String("not json")) f.host.serve(UpdateHost::kManifestPath, UpdateHost::file("<html>"));
    // Build 99 would be newer, but "windows" is a string where an object belongs. The manifest is
    // then turned down as a whole, and the build number alone does not bring up the dialog.
    if (kind == QLatin1String("wrong shape")) f.host.serveManifest({{"latestBuild", 99}, {"windows", "x"}});
    if (kind == QLatin1String("no environment")) testenv::unloadEnvironment();
    if (kind == QLatin1String("plain"))
      updatetest::pointManifestAt(QStringLiteral("http://127.0.0.1:9/download/update.json"));
    // Capturing starts after the host is set up and before the checker exists, so the lines
    // collected belong to the check.
    devlog::Capture log;
    UpdateChecker* checker = wrapGate(f);
    QSignalSpy ended(checker, &UpdateChecker::checkEnded);
    f.window->show();
    // Waiting for the signal, not for a fixed time, means that the absence of the dialog is tested
    // once the check is really over. wait() gives up and returns false after five seconds by
    // default.
    QVERIFY(ended.wait());
    QVERIFY(!f.find<UpdateDialog>(QStringLiteral("updateDialog")));
    QVERIFY(!f.overlay());
    // The captured lines serve as the failure message, so a broken run shows what was logged.
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(u'\n')));
  }

  // The failure shows only when the download is asked for.
  void aNewerBuildWithoutAUsablePackageStillOpensTheDialog() {
    Fixture f;
    Json manifest = f.offer(updatetest::installerBytes());
    // Only the digest is spoiled and "windows" keeps its shape, so the update is still offered.
    // This is the line between a bad package and the wrong shape tested above.
    manifest["windows"]["sha256"] = "not a digest";
    f.host.serveManifest(manifest);
    wrapGate(f);
    f.window->show();
    QTRY_VERIFY(f.find<UpdateDialog>(QStringLiteral("updateDialog")));
    auto* dialog = f.find<UpdateDialog>(QStringLiteral("updateDialog"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("downloadUpdateButton")), Qt::LeftButton);
    QTRY_COMPARE(dialog->errorText(),
                 std::optional<QString>(QStringLiteral("No update package is available for this device.")));
    // No request for the installer reached the host: the package is refused before anything is
    // downloaded.
    QCOMPARE(f.host.count(f.installerPath), 0);
  }
};

VARNOK_TEST_MAIN(UpdateCheckerTest)
#include "update_checker_test.moc"
