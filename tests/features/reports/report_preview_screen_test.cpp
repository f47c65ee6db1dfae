// The report preview page: generate, save under Downloads, open, and print from the bar.
#include "core/services/api_errors.h"
#include "core/widgets/print_dialog.h"
#include "features/reports/presentation/screens/report_preview_screen.h"
#include "support/printing_fixture.h"
#include "support/test_main.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardPaths>

using namespace std::chrono_literals;
using printingtest::Fixture;

namespace {

// What the fake generator will do, shared between the test and the screen's callback. A test can
// change it between runs and read `runs` afterwards.
struct Report {
  QByteArray bytes = QByteArrayLiteral("%PDF-1.4\nreport\n%%EOF\n");
  // When set, the run throws this text instead of returning bytes; an empty string that is set
  // would still throw.
  std::optional<QString> failure;
  std::chrono::milliseconds delay{0};
  int runs = 0;
};

// Takes the shared_ptr by value so that the coroutine frame keeps the Report alive across the
// sleep, even if the screen and its callback go away meanwhile.
QCoro::Task<QByteArray> build(std::shared_ptr<Report> r) {
  // Counted before the wait, so unfinished and failed runs count as well.
  ++r->runs;
  if (r->delay.count() > 0) co_await QCoro::sleepFor(r->delay);
  if (r->failure) throw PlainError(*r->failure);
  // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
  QByteArray bytes = r->bytes;
  co_return bytes;
}

// The callback starts a fresh build on every call, so the page and the print dialog can each run
// the generator. `fileName` decides the saved name, `title` the wording on the page and in the
// dialog.
ReportPreviewScreen* open(Fixture& f, std::shared_ptr<Report> r, const QString& fileName = QStringLiteral("Main Shop_Sales Report"),
                          const QString& title = QStringLiteral("Sales Report")) {
  return f.push(new ReportPreviewScreen(*f.container, [r] { return build(r); }, fileName, title));
}

// Pages are told apart by object name, so renaming one in the screen breaks these tests.
QString shownPage(ReportPreviewScreen* s) {
  return s->findChild<QStackedWidget*>(QStringLiteral("reportPreviewBody"))->currentWidget()->objectName();
}

// Has to name the same folder the screen saves into, as the tests read the files back from there.
QString reportFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(QStringLiteral("Varnok Reports"));
}

}  // namespace

class ReportPreviewScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theSavedNameIsALowerCaseSlug_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("group and title") << "Main Shop_Sales Report" << "main_shop_sales_report";
    // Accented letters are not turned into plain ones. "é É" between "caf" and "t" collapses into
    // a single underscore, as does "é_" before "stock".
    QTest::newRow("accents become underscores") << "Café Été_Stock" << "caf_t_stock";
    // When no letter or digit survives, a fixed name is used, so the file name is never empty.
    QTest::newRow("nothing left") << "¿¡ — !?" << "varnok_report";
    QTest::newRow("empty") << "" << "varnok_report";
  }
  void theSavedNameIsALowerCaseSlug() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The result carries no extension: ".pdf" is added afterwards, which leaves room for a paper
    // size suffix.
    QCOMPARE(ReportPreviewScreen::safePdfName(name), expected);
  }

  void theReportIsSavedUnderDownloadsAndOpened() {
    Fixture f;
    auto r = std::make_shared<Report>();
    // Keeps the run unfinished long enough for the generating page to be seen in the check right
    // after opening.
    r->delay = 50ms;
    auto* screen = open(f, r);
    QCOMPARE(shownPage(screen), QStringLiteral("reportGenerating"));
    // Runs the event loop while waiting, without which the sleeping coroutine would never resume.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->generating(); }));
    const QString path = QDir(reportFolder()).filePath(QStringLiteral("main_shop_sales_report.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), r->bytes);
    // Comparing with a one-entry list also proves that the opener ran exactly once.
    QCOMPARE(f.printers.opened, QStringList{path});
    QCOMPARE(shownPage(screen), QStringLiteral("reportDone"));
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("reportStatusLabel"))->text(),
             QStringLiteral("Sales Report generated and opened."));
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("reportPathLabel"))->text(), QDir::toNativeSeparators(path));

    // Open again runs the opener once more and changes nothing on the page.
    f.printers.openCannotStart = true;
    // The opener is now set to fail, yet the attempt is still recorded and the page stays on done.
    // The same failure during the first opening would show the failed page.
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("openPdfAgainButton")), Qt::LeftButton);
    QCOMPARE(f.printers.opened.size(), 2);
    QCOMPARE(shownPage(screen), QStringLiteral("reportDone"));
  }

  void anOpenerEndingWithAnErrorStillCountsAsGenerated() {
    Fixture f;
    // The opener starts but ends with code 1. The file is already saved, so this only changes the
    // sentence from "generated and opened" to "generated successfully".
    f.printers.openExitCode = 1;
    auto* screen = open(f, std::make_shared<Report>(), QStringLiteral("Main Shop_Stock Report"), QStringLiteral("Stock Report"));
    QVERIFY(QTest::qWaitFor([screen] { return !screen->generating(); }));
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("reportStatusLabel"))->text(),
             QStringLiteral("Stock Report generated successfully."));
  }

  void openingTheSameReportTwiceReplacesTheFile() {
    Fixture f;
    auto r = std::make_shared<Report>();
    auto* first = open(f, r);
    QVERIFY(QTest::qWaitFor([first] { return !first->generating(); }));
    // Changed only after the first run has ended, because build() copies the bytes at its end. The
    // new content is one byte shorter, so a leftover tail of the old file would also show up.
    r->bytes = QByteArrayLiteral("%PDF-1.4\nnewer\n%%EOF\n");
    auto* second = open(f, r);
    QVERIFY(QTest::qWaitFor([second] { return !second->generating(); }));
    QFile file(QDir(reportFolder()).filePath(QStringLiteral("main_shop_sales_report.pdf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), r->bytes);
  }

  void aFailureShowsItsSentence_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("openerMissing");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the generator's own text") << "The report font could not be loaded" << false
                                              << "Failed to generate PDF: The report font could not be loaded";
    // Text that looks technical is swapped for a general sentence, while the prefix stays the
    // same.
    QTest::newRow("technical text") << "std::bad_alloc exception" << false
                                    << "Failed to generate PDF: Could not load the report. Please try again.";
    // The empty failure means the generator succeeds, and it is the opener that fails to start.
    QTest::newRow("no opener") << "" << true << "Failed to generate PDF: xdg-open could not be started";
  }
  void aFailureShowsItsSentence() {
    QFETCH(QString, failure);
    QFETCH(bool, openerMissing);
    QFETCH(QString, shown);
    Fixture f;
    auto r = std::make_shared<Report>();
    // Left unset for an empty column, since any set value makes build() throw.
    if (!failure.isEmpty()) r->failure = failure;
    f.printers.openCannotStart = openerMissing;
    auto* screen = open(f, r);
    QVERIFY(QTest::qWaitFor([screen] { return !screen->generating(); }));
    QCOMPARE(shownPage(screen), QStringLiteral("reportFailed"));
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("reportErrorLabel"))->text(), shown);
  }

  void printWhileGeneratingOpensTheDialogOnASecondRun() {
    Fixture f;
    auto r = std::make_shared<Report>();
    // Must outlast the click and the checks up to generating(), so that the dialog is shown to
    // open during the page's own run.
    r->delay = 300ms;
    auto* screen = open(f, r);
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("reportPrintButton")), Qt::LeftButton);
    auto* dialog = f.window->findChild<PrintDialog*>();
    QVERIFY(dialog);
    QVERIFY(screen->generating());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("printDialogTitle"))->text(), QStringLiteral("Print Sales Report"));
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("paperSizeTile_a4")));
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("paperSizeTile_letter")));
    // Reports offer page sizes only, not the thermal roll.
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("paperSizeTile_thermal58")));
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("paperSizeTile_letter")), Qt::LeftButton);
    // The chosen paper size is appended to the page's slug, so this copy does not overwrite the
    // page's own file.
    QCOMPARE(dialog->safePdfFileName(), QStringLiteral("main_shop_sales_report_letter.pdf"));
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("savePdfButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([dialog] { return !dialog->busy(); }));
    // One run for the page and one for the dialog: the dialog does not reuse the page's result.
    QCOMPARE(r->runs, 2);
  }

  void leavingWhileGeneratingStillWritesTheFile() {
    Fixture f;
    auto r = std::make_shared<Report>();
    r->delay = 100ms;
    // A QPointer turns null if the screen is deleted after going back, where a plain pointer would
    // dangle. The file name is used by no other test here, so a file found at the end comes from
    // this run.
    QPointer<ReportPreviewScreen> screen = open(f, r, QStringLiteral("Late Report"));
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("backButton")), Qt::LeftButton);
    f.nav->finishTransition();
    // Waits on the opener's record rather than on the screen, which may be gone by now. The file
    // is written before it is opened, so it must exist once this returns.
    QVERIFY(QTest::qWaitFor([&] { return f.printers.opened.size() == 1; }));
    QVERIFY(QFile::exists(QDir(reportFolder()).filePath(QStringLiteral("late_report.pdf"))));
  }
};

VARNOK_TEST_MAIN(ReportPreviewScreenTest)
#include "report_preview_screen_test.moc"
