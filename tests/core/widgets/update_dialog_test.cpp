// The update dialog driven as the user drives it, against the HTTPS update host: what it
// offers, required and optional updates, the download's progress and failures, and the
// hand-over.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "core/widgets/update_dialog.h"
#include "support/screen_harness.h"
#include "support/test_main.h"
#include "support/update_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using updatetest::Fixture;
using updatetest::Offer;

namespace {

// The two texts that the one hint label takes in turn: this one while the update is still to be
// downloaded, the next once the file is there.
const QString kAfterDownload = QStringLiteral("After download, open the installer to continue the update.");
const QString kBeforeOpening =
    QStringLiteral("Opening the installer will close Varnok so Windows can replace the app files cleanly.");

// Shows the window, starts the dialog over it and returns the dialog, or null when the window does
// not get on screen or no dialog is found. The defaults describe an installed build 17, so a
// manifest that requires build 18 makes the update required and one that requires 17 does not.
UpdateDialog* open(Fixture& f, const Json& manifest, qint64 installedBuild = 17,
                   const QString& label = QStringLiteral("v1.4.0+17")) {
  f.window->show();
  if (!QTest::qWaitForWindowExposed(f.window.get())) return nullptr;
  // The task is started and not awaited, because the test has to act while the dialog is open. The
  // lookup right after it relies on show() putting up the dialog before it first suspends.
  async::start(UpdateDialog::show(f.window.get(), *f.container, installedBuild, label, UpdateInfo::fromJson(manifest)),
               QStringLiteral("Test update dialog"));
  return f.find<UpdateDialog>(QStringLiteral("updateDialog"));
}

QString text(UpdateDialog* d, const QString& name) {
  auto* label = d->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("<none>");
}

// The release notes as the dialog's list holds them, in its order.
QStringList noteLines(UpdateDialog* d) {
  QStringList lines;
  auto* list = d->findChild<QListView*>(QStringLiteral("updateNotesList"));
  // Without a list the loop does not run and the result is empty, which is also what a manifest
  // without notes is expected to give. Rows are read from the model, so notes scrolled out of view
  // are included.
  for (int row = 0; list && row < list->model()->rowCount(); ++row)
    lines << list->model()->index(row, 0).data().toString();
  return lines;
}

// isVisibleTo() asks whether the widget would be visible if the dialog were, so the answer does
// not depend on the window being on screen. A widget that does not exist counts as not shown.
bool shown(UpdateDialog* d, const QString& name) {
  auto* w = d->findChild<QWidget*>(name);
  return w && w->isVisibleTo(d);
}

QPushButton* button(UpdateDialog* d, const QString& name) { return d->findChild<QPushButton*>(name); }

// The buttons on offer, in their order, with "!" for a disabled one.
QStringList actions(UpdateDialog* d) {
  // The names are tried in a fixed order and hidden buttons are left out. In button text "&&"
  // stands for one literal ampersand, so "Open Installer && Close App" is listed with a single
  // "&".
  QStringList out;
  for (const char* name : {"laterButton", "downloadUpdateButton", "openInstallerButton"}) {
    QPushButton* b = button(d, QString::fromLatin1(name));
    if (b && b->isVisibleTo(d))
      out << (b->isEnabled() ? QString() : QStringLiteral("!")) + b->text().replace("&&", "&");
  }
  return out;
}

// Presses the middle of the button with a real mouse event, so the dialog's own signal connections
// do the work.
void click(UpdateDialog* d, const QString& name) { QTest::mouseClick(button(d, name), Qt::LeftButton); }

// A press on the dimmed barrier, outside the dialog's card.
void clickOutside(Fixture& f) {
  // Without a position mouseClick() would press the middle of the overlay, so a point near its top
  // left corner is given. With no overlay on view nothing is pressed.
  if (ModalOverlay* overlay = f.overlay()) QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
}

// Lets a pending placement of the dialog happen, then grabs the window.
void save(QWidget* w, const QString& name) {
  QCoreApplication::processEvents();
  testenv::saveShot(w, QStringLiteral("varnok_update_") + name);
}

}  // namespace

class UpdateDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { AppFonts::load(); }

  // Also runs after a failed row, so the dark rows of the last test leave the light theme behind
  // them.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // The rows set the required build against the installed 17. Zero and 17 leave the update
  // optional, 18 makes it required, so the limit lies between equal and one above.
  void theDialogShowsTheVersionsTheNotesAndWhetherItIsRequired_data() {
    QTest::addColumn<qint64>("requiredBuild");
    QTest::addColumn<QString>("latestVersion");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("latestLine");
    QTest::addColumn<bool>("required");
    // The second note has spaces around it, and the test expects them back unchanged: the list
    // shows the notes as the manifest gives them.
    QTest::newRow("optional, with notes")
        << qint64(0) << "2.0.0" << QStringList{"Faster receipts", "  Fixes for M-Pesa "} << "Latest: v2.0.0+18"
        << false;
    QTest::newRow("required at the installed build's successor")
        << qint64(18) << "2.0.0" << QStringList{} << "Latest: v2.0.0+18" << true;
    QTest::newRow("required build equal to the installed one")
        << qint64(17) << "2.0.0" << QStringList{} << "Latest: v2.0.0+18" << false;
    // The latest line is put together from "v", the version and "+" with the build. An empty
    // version therefore leaves "v+18" and does not drop the line.
    QTest::newRow("no version text") << qint64(0) << "" << QStringList{"One"} << "Latest: v+18" << false;
  }
  void theDialogShowsTheVersionsTheNotesAndWhetherItIsRequired() {
    QFETCH(qint64, requiredBuild);
    QFETCH(QString, latestVersion);
    QFETCH(QStringList, notes);
    QFETCH(QString, latestLine);
    QFETCH(bool, required);
    Fixture f;
    auto* d = open(f, f.offer(updatetest::installerBytes(),
                              {.latestVersion = latestVersion, .requiredBuild = requiredBuild, .notes = notes}));
    QVERIFY(d);
    // The flag is compared with what the user sees of it further down: the extra label, the
    // missing "Later" button and a barrier that does not close the dialog.
    QCOMPARE(d->required(), required);
    QCOMPARE(text(d, QStringLiteral("updateTitle")), QStringLiteral("Varnok 2.0"));
    QCOMPARE(text(d, QStringLiteral("currentVersionLabel")), QStringLiteral("Current: v1.4.0+17"));
    QCOMPARE(text(d, QStringLiteral("latestVersionLabel")), latestLine);
    QCOMPARE(shown(d, QStringLiteral("requiredLabel")), required);
    if (required)
      QCOMPARE(text(d, QStringLiteral("requiredLabel")),
               QStringLiteral("This update is required to continue using Varnok."));
    QCOMPARE(text(d, QStringLiteral("installerHintLabel")), kAfterDownload);
    // The heading goes with the notes, so a manifest without any leaves no heading above an empty
    // space.
    QCOMPARE(shown(d, QStringLiteral("whatsNewLabel")), !notes.isEmpty());
    if (!notes.isEmpty()) QCOMPARE(text(d, QStringLiteral("whatsNewLabel")), QStringLiteral("What’s new"));
    QCOMPARE(noteLines(d), notes);
    QVERIFY(!shown(d, QStringLiteral("downloadProgressRow")));
    QVERIFY(!shown(d, QStringLiteral("downloadedLabel")));
    QVERIFY(!shown(d, QStringLiteral("updateErrorLabel")));
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would split the macro's arguments.
    QCOMPARE(actions(d), (required ? QStringList{"Download Update"} : QStringList{"Later", "Download Update"}));
    QCOMPARE(f.overlay()->barrierDismissible(), !required);
  }

  // However many notes a manifest holds, the dialog builds the same widgets: one list
  // holds them all, sized for its first few and scrolling through the rest.
  void manyNotesShowInOneListOfBoundedHeight() {
    // One entry for each pass of the loop, short list first, for the comparison after it.
    QList<int> widgets;
    QList<int> heights;
    // Three notes fit without scrolling, while 20000 would be slow and far too tall if each had a
    // widget of its own.
    for (const int count : {3, 20000}) {
      QStringList notes;
      for (int i = 0; i < count; ++i) notes << QStringLiteral("Note %1: receipts print faster.").arg(i);
      Fixture f;
      auto* d = open(f, f.offer(updatetest::installerBytes(), {.notes = notes}));
      QVERIFY(d);
      auto* list = d->findChild<QListView*>(QStringLiteral("updateNotesList"));
      QTRY_VERIFY(list && list->isVisible());
      QCOMPARE(noteLines(d), notes);
      // The last note can be scrolled to, laid out below the others (once the list's
      // batches have reached it).
      const QModelIndex last = list->model()->index(count - 1, 0);
      // The scroll is repeated at each try, because rows laid out in a later batch move the last
      // one further down. The inner parentheses keep the comma expression together as one
      // condition.
      QTRY_VERIFY((list->scrollTo(last), list->viewport()->rect().contains(list->visualRect(last))));
      // A row that has no place yet could report a rectangle that happens to lie in view, so the
      // last one must also start below the one before it.
      QVERIFY(list->visualRect(last).top() >= list->visualRect(list->model()->index(count - 2, 0)).bottom());
      // findChildren() counts the whole tree under the dialog, so a widget made for each note
      // would show up as a difference of thousands.
      widgets << int(d->findChildren<QWidget*>().size());
      heights << list->height();
      // The limit is thirteen text lines in the list's own font, and it is the same for both
      // counts.
      QVERIFY(list->height() <= list->fontMetrics().lineSpacing() * 13);
    }
    QCOMPARE(widgets.at(1), widgets.at(0));
    // The bound is an upper limit and not a fixed height: three notes get a shorter list than
    // 20000 do.
    QVERIFY(heights.at(1) > heights.at(0));
  }

  // Title and notes come from the network. As markup they could bring links and images into the
  // dialog, so the tags have to appear as typed characters.
  void manifestTextsAreShownAsPlainText() {
    Fixture f;
    Json manifest = f.offer(updatetest::installerBytes());
    manifest["title"] = "<b>Free</b> <a href='https://evil.example'>prize</a>";
    manifest["notes"] = Json::array({"<img src='https://evil.example/x.png'>"});
    auto* d = open(f, manifest);
    for (auto* label : d->findChildren<QLabel*>()) {
      // A QLabel guesses the format by default and would render text that looks like HTML, so
      // labels with text must be set to plain text explicitly. Empty ones have nothing to render
      // and are passed over.
      if (!label->text().isEmpty()) QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(text(d, QStringLiteral("updateTitle")),
             QStringLiteral("<b>Free</b> <a href='https://evil.example'>prize</a>"));
  }

  // A required update offers no way out: no "Later" before, during or after a failed
  // download, and neither a click outside nor Escape closes it.
  void aRequiredUpdateCannotBeSetAside_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion off") << false;
    QTest::newRow("motion on") << true;
  }
  void aRequiredUpdateCannotBeSetAside() {
    QFETCH(bool, motion);
    Motion::ScopedMotion scoped(motion);
    UpdateService::Options limits;
    // Short enough for the stalled download below to fail within the test, long enough to look at
    // the running state first.
    limits.downloadTimeout = 400ms;
    Fixture f(QSize(900, 700), limits);
    const QByteArray bytes = updatetest::installerBytes();
    const Json manifest = f.offer(bytes, {.requiredBuild = 18});
    // The host sends 4096 bytes and then goes quiet. Progress therefore rises above zero, but the
    // download cannot finish and has to end by the time limit.
    f.host.serve(f.installerPath, UpdateHost::file(bytes).stalledAfter(4096));
    auto* d = open(f, manifest);
    QVERIFY(d);
    // The presses that follow are meant for a fully opened overlay, not for one still fading in.
    QTRY_COMPARE(f.overlay()->progress(), 1.0);

    QCOMPARE(actions(d), QStringList{"Download Update"});
    clickOutside(f);
    QTest::keyClick(d, Qt::Key_Escape);
    // Both halves are needed. An overlay that closes with an animation exists for a while longer,
    // so its presence alone would not show that the press was refused.
    QVERIFY(f.overlay() && !f.overlay()->isClosing());

    click(d, QStringLiteral("downloadUpdateButton"));
    // Read straight after the click with no waiting, so the dialog has to enter this state in the
    // click itself and not when the server answers.
    QVERIFY(d->downloading());
    // The button stays in place but disabled, which keeps a second download from being started.
    QCOMPARE(actions(d), QStringList{"!Download Update"});
    QVERIFY(shown(d, QStringLiteral("downloadProgressRow")));
    clickOutside(f);
    QVERIFY(f.overlay() && !f.overlay()->isClosing());
    QTRY_VERIFY(d->progress() > 0.0);
    save(f.window.get(),
         motion ? QStringLiteral("required_downloading_motion") : QStringLiteral("required_downloading"));

    // The silence of the host outlasts the 400 ms limit, and the failure ends the download without
    // any action by the user.
    QTRY_VERIFY(!d->downloading());
    QCOMPARE(d->errorText(),
             std::optional<QString>(QStringLiteral("The server is taking too long to respond. Please try again.")));
    QVERIFY(shown(d, QStringLiteral("updateErrorLabel")));
    // After the failure the button is enabled again and "Later" is still missing: trying again is
    // the only thing on offer.
    QCOMPARE(actions(d), QStringList{"Download Update"});
    clickOutside(f);
    QVERIFY(f.overlay() && !f.overlay()->isClosing());
    save(f.window.get(), QStringLiteral("required_failed"));
  }

  void anOptionalUpdateHidesLaterOnlyWhileItDownloads() {
    Fixture f;
    const QByteArray bytes = updatetest::installerBytes(512 * 1024);
    const Json manifest = f.offer(bytes, {.notes = {"Faster receipts", "Fixes"}});
    // 512 KiB in pieces of 32 KiB arrive as 16 pieces, so the file does not come in one go.
    f.host.serve(f.installerPath, UpdateHost::file(bytes).inPieces(32 * 1024));
    auto* d = open(f, manifest);
    QCOMPARE(actions(d), (QStringList{"Later", "Download Update"}));
    save(f.window.get(), QStringLiteral("offered"));

    click(d, QStringLiteral("downloadUpdateButton"));
    // "Later" is gone while the download runs. It was there before, and it comes back below once
    // the file has arrived.
    QCOMPARE(actions(d), QStringList{"!Download Update"});
    QTRY_VERIFY(d->downloadedFile());
    QCOMPARE(d->downloadedFile()->path, QDir(f.downloads.path()).filePath(QStringLiteral("Varnok Setup 2.0.exe")));
    QVERIFY(!d->downloading());
    QVERIFY(!shown(d, QStringLiteral("downloadProgressRow")));
    // The download button gives way to the one that opens the installer. The two are not offered
    // together.
    QCOMPARE(actions(d), (QStringList{"Later", "Open Installer & Close App"}));
    QVERIFY(shown(d, QStringLiteral("downloadedLabel")));
    QCOMPARE(text(d, QStringLiteral("downloadedLabel")),
             QStringLiteral("Update downloaded successfully. Open the installer to continue."));
    QCOMPARE(text(d, QStringLiteral("installerHintLabel")), kBeforeOpening);
    // The card grew to hold the outcome: nothing of it hides below a scroll.
    auto* scroll = d->findChild<QScrollArea*>(QStringLiteral("updateContentScroll"));
    // A maximum of 0 means that there is nothing to scroll. It is retried because the card gets
    // its new height in a later layout pass.
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    save(f.window.get(), QStringLiteral("downloaded"));

    click(d, QStringLiteral("laterButton"));
    QTRY_VERIFY(!f.find<UpdateDialog>(QStringLiteral("updateDialog")));
    // Setting a finished download aside closes the dialog and does not start the installer.
    QVERIFY(f.launcher->started().empty());
  }

  // The value is rounded to the nearest whole number: 0.004 is 0.4 percent and gives "0%", 0.999
  // is 99.9 percent and gives "100%". Values outside 0 to 1 are held at the ends, so 1.7 gives
  // "100%" and -0.2 gives "0%". Not-a-number, which compares as neither too high nor too low, must
  // also give "0%".
  void thePercentageIsTheWholeNumberOfTheProgress_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing yet") << 0.0 << "0%";
    QTest::newRow("a little") << 0.004 << "0%";
    QTest::newRow("half") << 0.5 << "50%";
    QTest::newRow("0.999") << 0.999 << "100%";
    QTest::newRow("above 1") << 1.7 << "100%";
    QTest::newRow("below 0") << -0.2 << "0%";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0%";
  }
  void thePercentageIsTheWholeNumberOfTheProgress() {
    QFETCH(double, progress);
    QFETCH(QString, expected);
    QCOMPARE(UpdateDialog::percentText(progress), expected);
  }

  // Without a length the bar stays indeterminate at "0%" until the end; with one it fills.
  void theBarFollowsTheProgressWhileTheDownloadRuns_data() {
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<bool>("motion");
    QTest::newRow("with a length") << true << false;
    QTest::newRow("without a length") << false << false;
    QTest::newRow("without a length, motion on") << false << true;
  }
  void theBarFollowsTheProgressWhileTheDownloadRuns() {
    QFETCH(bool, withLength);
    QFETCH(bool, motion);
    Motion::ScopedMotion scoped(motion);
    Fixture f;
    const QByteArray bytes = updatetest::installerBytes(100 * 1000);
    const Json manifest = f.offer(bytes);
    // The answer stops after 25000 of 100000 bytes, which holds the download at exactly a quarter
    // for as long as the test looks at it.
    UpdateHost::Answer answer = UpdateHost::file(bytes).stalledAfter(25 * 1000);
    // With no length announced there is no total to divide by, so the bytes received cannot be
    // turned into a fraction.
    if (!withLength) answer = answer.withoutLength();
    f.host.serve(f.installerPath, answer);
    auto* d = open(f, manifest);
    click(d, QStringLiteral("downloadUpdateButton"));
    QCOMPARE(text(d, QStringLiteral("downloadPercentLabel")), QStringLiteral("0%"));
    // The request has reached the host, so the zero checked below belongs to a download under way
    // and not to one that has yet to begin.
    QTRY_COMPARE(f.host.count(f.installerPath), 1);
    if (withLength) {
      // 25000 / 100000 = 0.25, shown as "25%". It is retried because the bytes may come in several
      // chunks.
      QTRY_COMPARE(d->progress(), 0.25);
      QCOMPARE(text(d, QStringLiteral("downloadPercentLabel")), QStringLiteral("25%"));
    } else {
      // (That no chunk moves it is the service's rule, checked there.)
      QCOMPARE(d->progress(), 0.0);
      QCOMPARE(text(d, QStringLiteral("downloadPercentLabel")), QStringLiteral("0%"));
    }
    QVERIFY(d->downloading());
    save(f.window.get(), withLength ? QStringLiteral("progress") : QStringLiteral("indeterminate"));
  }

  // Four failures from different stages: the server's answer, the check of the finished file, the
  // manifest's package and the wait for a first reply. Each has its own line, and all leave the
  // same buttons.
  void aFailedDownloadSaysWhyAndOffersTheDownloadAgain_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("404") << "404"
                         << "Download failed (404).";
    QTest::newRow("a digest mismatch") << "mismatch"
                                       << "Downloaded update failed security verification.";
    QTest::newRow("no usable package") << "no package"
                                       << "No update package is available for this device.";
    QTest::newRow("no head in time") << "late head"
                                     << "The server is taking too long to respond. Please try again.";
  }
  void aFailedDownloadSaysWhyAndOffersTheDownloadAgain() {
    QFETCH(QString, kind);
    QFETCH(QString, line);
    UpdateService::Options limits;
    limits.downloadTimeout = 300ms;
    Fixture f(QSize(900, 700), limits);
    const QByteArray bytes = updatetest::installerBytes(8192);
    // The wrong digest is a proper one, only of other data. The manifest therefore counts as
    // usable, the file is fetched, and the failure comes from comparing it afterwards.
    Json manifest = f.offer(
        bytes, {.digest = kind == QLatin1String("mismatch") ? std::optional(updatetest::sha256("x")) : std::nullopt});
    if (kind == QLatin1String("404")) f.host.serve(f.installerPath, UpdateHost::file("gone", 404));
    // The host takes the request and does not send a response head, so the 300 ms limit ends the
    // download before a status code is known.
    if (kind == QLatin1String("late head")) f.host.serve(f.installerPath, UpdateHost::file(bytes).withoutHead());
    if (kind == QLatin1String("no package")) manifest["windows"].erase("sha256");
    auto* d = open(f, manifest);
    click(d, QStringLiteral("downloadUpdateButton"));
    QTRY_VERIFY(!d->downloading());
    QCOMPARE(d->errorText(), std::optional<QString>(line));
    // The dialog's state and the label are compared separately, so a reason that is kept but not
    // shown would fail here.
    QCOMPARE(text(d, QStringLiteral("updateErrorLabel")), line);
    QCOMPARE(actions(d), (QStringList{"Later", "Download Update"}));
    QVERIFY(!d->downloadedFile());

    // A new try clears the line first (a package that cannot be had fails again at once).
    if (kind == QLatin1String("no package")) return;
    // The host now holds back its answer, which keeps the second try running while the cleared
    // line is checked. With an immediate 404 the error could be back already.
    f.host.serve(f.installerPath, UpdateHost::file(bytes).withoutHead());
    click(d, QStringLiteral("downloadUpdateButton"));
    QVERIFY(!d->errorText());
    QVERIFY(!shown(d, QStringLiteral("updateErrorLabel")));
  }

  void aDialogClosedDuringItsDownloadLetsTheDownloadFinish() {
    Fixture f;
    const QByteArray bytes = updatetest::installerBytes(256 * 1024);
    const Json manifest = f.offer(bytes);
    // Sixteen pieces of 16 KiB, so that the dialog can be closed while the download is still going
    // on.
    f.host.serve(f.installerPath, UpdateHost::file(bytes).inPieces(16 * 1024));
    auto* d = open(f, manifest);
    QTRY_COMPARE(f.overlay()->progress(), 1.0);
    click(d, QStringLiteral("downloadUpdateButton"));
    // The update is optional, so a press on the barrier closes the dialog, unlike in the required
    // case above.
    clickOutside(f);
    QTRY_VERIFY(!f.find<UpdateDialog>(QStringLiteral("updateDialog")));
    const QString target = QDir(f.downloads.path()).filePath(QStringLiteral("Varnok Setup 2.0.exe"));
    // The content is read as soon as the final name exists. This works only if the file gets that
    // name once it is complete, and a partly written file under it would fail the comparison
    // below.
    QTRY_VERIFY(QFile::exists(target));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    // Nobody is left to ask for the installer, so the finished download neither starts it nor ends
    // the application.
    QVERIFY(f.launcher->started().empty());
    QVERIFY(f.exits.empty());
  }

  void openingTheInstallerStartsTheVerifiedFileThenEndsTheApplication() {
    Fixture f;
    auto* d = open(f, f.offer(updatetest::installerBytes()));
    click(d, QStringLiteral("downloadUpdateButton"));
    QTRY_VERIFY(d->downloadedFile());
    QElapsedTimer clock;
    // The clock starts before the click, so the time measured covers the second hashing as well as
    // the delay. It can serve only as a lower bound.
    clock.start();
    click(d, QStringLiteral("openInstallerButton"));
    click(d, QStringLiteral("openInstallerButton"));  // a second press starts nothing more
    // The file is hashed again off the event loop before it is started.
    QTRY_COMPARE(f.launcher->started(), std::vector<QString>{d->downloadedFile()->path});
    // The fixture records the exit code instead of ending the process, so the test can look at the
    // state at the moment of exit.
    QTRY_COMPARE(f.exits, std::vector<int>{0});
    // The application must stay up for at least the hand-over delay after starting the installer.
    // An exit at once would fail here.
    QVERIFY(clock.elapsed() >= UpdateService::kHandOverDelay.count());
    // Counted again after the exit, when a start caused by the second press would have had time to
    // show.
    QCOMPARE(f.launcher->started().size(), size_t(1));
    QVERIFY(f.find<UpdateDialog>(QStringLiteral("updateDialog")));  // still open as the application ends
  }

  void anInstallerThatCannotStartKeepsTheButtonForAnotherTry() {
    Fixture f;
    f.launcher->failure = QStringLiteral("Exec format error");
    // The update is required, so the list of buttons after the failure must hold the installer
    // button alone, without "Later".
    auto* d = open(f, f.offer(updatetest::installerBytes(), {.requiredBuild = 18}));
    click(d, QStringLiteral("downloadUpdateButton"));
    QTRY_VERIFY(d->downloadedFile());
    click(d, QStringLiteral("openInstallerButton"));
    QTRY_VERIFY(d->errorText());
    QCOMPARE(*d->errorText(), QStringLiteral("Could not open the installer. Please try again."));
    QCOMPARE(actions(d), QStringList{"Open Installer & Close App"});
    // The application ends only after a successful start. Otherwise a failed one would leave the
    // user with neither the application nor the update.
    QVERIFY(f.exits.empty());
    save(f.window.get(), QStringLiteral("start_failed"));

    f.launcher->failure.reset();
    click(d, QStringLiteral("openInstallerButton"));
    // The launcher records the failed attempt too, so the successful one is the second. The
    // downloaded file is used again without another download.
    QTRY_COMPARE(f.launcher->started().size(), size_t(2));
    QTRY_COMPARE(f.exits, std::vector<int>{0});
  }

  void theDialogLooksRightWideAndNarrowLightAndDark_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << QSize(1100, 720) << false;
    QTest::newRow("wide dark") << QSize(1100, 720) << true;
    QTest::newRow("narrow light") << QSize(360, 640) << false;
    QTest::newRow("narrow dark") << QSize(360, 640) << true;
  }
  void theDialogLooksRightWideAndNarrowLightAndDark() {
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Fixture f(size);
    QStringList notes;
    // Fourteen long notes wrap over several lines each in the 360 pixel window, which puts the
    // most pressure on the height of the card.
    for (int i = 1; i <= 14; ++i)
      notes << QStringLiteral("Note %1: receipts print faster on thermal printers and the cart keeps its discount.")
                   .arg(i);
    auto* d = open(f, f.offer(updatetest::installerBytes(), {.requiredBuild = 18, .notes = notes}));
    // The card's position is read only after the opening animation, when it has reached its final
    // place.
    QTRY_COMPARE(f.overlay()->progress(), 1.0);
    // The card stays inside the window, at most the content width wide.
    const QRect card = d->geometry();
    // geometry() is relative to the dialog's parent, so comparing it with a rectangle at (0, 0)
    // relies on that parent covering the window from its corner.
    QVERIFY(QRect(QPoint(0, 0), size).contains(card));
    QVERIFY(card.width() <= UpdateDialog::kContentWidth + 48);
    // The button must remain reachable in the small window too, where the notes alone could fill
    // the height.
    QVERIFY(button(d, QStringLiteral("downloadUpdateButton"))->isVisible());
    // The size and the theme go into the name, for example "1100x720_dark", so the four rows do
    // not overwrite each other's pictures.
    save(f.window.get(), QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"));
  }
};

VARNOK_TEST_MAIN(UpdateDialogTest)
#include "update_dialog_test.moc"
