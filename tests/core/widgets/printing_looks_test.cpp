// The print dialog and the printer setup page as the user sees them, in both themes and
// at a wide and a narrow width. Each test checks what must hold for the picture to read
// well, then saves it to VARNOK_SHOT_DIR when that is set, for a person to look at.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paper_size_tile.h"
#include "core/widgets/print_dialog.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "support/printing_fixture.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using printingtest::Fixture;

namespace {

// The dialog asks for a document through a callback that takes a paper size and returns a task.
// This one ignores the size and hands back a bare PDF header and end marker, since the tests here
// look at widgets and not at pages.
QCoro::Task<QByteArray> tinyPdf(PrintPaperSize) { co_return QByteArrayLiteral("%PDF-1.4\n%%EOF\n"); }

// `inner` lies wholly inside `outer`.
bool inside(const QWidget* inner, const QWidget* outer) {
  // The corner is mapped through the parents in between, so `inner` may sit several layouts deep.
  // `outer` must be an ancestor of `inner`, as mapTo() requires. QRect::contains() accepts shared
  // edges, so a widget flush with the border still counts as inside.
  const QRect r(inner->mapTo(outer, QPoint(0, 0)), inner->size());
  return outer->rect().contains(r);
}

}  // namespace

class PrintingLooksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Heights and wrapping depend on the font metrics. When load() returns anything but an empty
  // result this check fails, and Qt Test then runs none of the tests below.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // Runs after each data row, also after a failed one, so a dark row does not pass its theme on to
  // the next.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // The rows shared by both tests: two themes times two widths. Qt Test looks for a slot named
  // after the test with "_data" added, so each test has a one-line slot that forwards here. A slot
  // with that ending is not run as a test itself.
  void shapes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1000") << false << 1000;
    QTest::newRow("dark 1000") << true << 1000;
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 420") << true << 420;
  }

  void thePrintDialogFitsWithEveryTileAndButtonInside_data() { shapes_data(); }
  void thePrintDialogFitsWithEveryTileAndButtonInside() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    // The theme is set before the fixture exists, so the window and the dialog are built under it
    // from the start.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Fixture f(QSize(width, 820));
    // The order matters: the long name has to be second, because the test picks index 1 below.
    f.printers.printers = {"Microsoft Print to PDF", "Office Laser (second floor, next to the kitchen)", "Thermal 80"};
    f.printers.printFailure = QStringLiteral("Printer not found: Office Laser (second floor, next to the kitchen)");
    // The task is started and not awaited, so the test can go on while the dialog is open. The
    // lookup that follows relies on the dialog existing as soon as start() returns.
    async::start(PrintDialog::show(f.root, *f.container,
                                   {{PrintPaperSize::a4, PrintPaperSize::thermal58, PrintPaperSize::thermal80, PrintPaperSize::letter},
                                    tinyPdf, PrintPaperSize::thermal58, QStringLiteral("Print Receipt"),
                                    QStringLiteral("mama_mboga_shop_receipt_1A2B3C4D")}),
                 QStringLiteral("Looks print dialog"));
    auto* d = f.window->findChild<PrintDialog*>();
    // The printer names arrive asynchronously, and index 1 can only be chosen once they are in the
    // list.
    QVERIFY(QTest::qWaitFor([d] { return !d->loadingPrinters(); }));
    // The long name, cut in the list, and its failure, wrapped in the status line.
    auto* field = d->findChild<QComboBox*>(QStringLiteral("printerField"));
    field->setCurrentIndex(1);
    // QComboBox sends activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the test sends it by hand.
    Q_EMIT field->activated(1);
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("printButton")), Qt::LeftButton);
    // The printing ends later than the click. The status gets its value from the failure set
    // above, and only then is there a long line to measure.
    QVERIFY(QTest::qWaitFor([d] { return d->status().has_value(); }));
    // A new status line changes the height of the dialog, so the geometry is read only after the
    // window has settled.
    QVERIFY(testenv::settled(f.window.get()));

    QVERIFY(d->width() <= PrintDialog::kMaxWidth);
    QVERIFY(inside(d, f.window.get()));
    const auto tiles = d->findChildren<PaperSizeTile*>();
    // One tile for each paper size passed to show().
    QCOMPARE(tiles.size(), 4);
    for (auto* tile : tiles) QVERIFY2(inside(tile, d), qPrintable(tile->objectName()));
    // Each pair is compared once, which makes six pairs for four tiles. geometry() is relative to
    // the parent, so the comparison relies on the tiles having the same one. Tiles that merely
    // touch do not intersect.
    for (int i = 0; i < tiles.size(); ++i)
      for (int j = i + 1; j < tiles.size(); ++j) QVERIFY(!tiles[i]->geometry().intersects(tiles[j]->geometry()));
    for (const char* name : {"printButton", "savePdfButton", "browseButton", "printerField", "printStatusLabel"})
      QVERIFY2(inside(d->findChild<QWidget*>(QString::fromLatin1(name)), d), name);
    // The wrapped failure line is shown whole.
    auto* status = d->findChild<QLabel*>(QStringLiteral("printStatusLabel"));
    // heightForWidth() gives the height the wrapped text needs at the current width. A lower label
    // would cut off its last lines.
    QVERIFY(status->height() >= status->heightForWidth(status->width()));
    testenv::saveShot(f.window.get(), QStringLiteral("print-dialog-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }

  void thePrinterSetupPageFitsItsWidth_data() { shapes_data(); }
  void thePrinterSetupPageFitsItsWidth() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Fixture f(QSize(width, 900));
    f.printers.printers = {"Office Laser (second floor, next to the kitchen)", "Thermal 80"};
    // The settings are stored before the page is built, so it opens with direct printing already
    // on. That is the state in which the warning checked below is expected.
    f.store({.directPrint = true, .defaultPaperSize = QStringLiteral("thermal80")});
    auto* screen = f.push(new PrinterSetupScreen(*f.container));
    QVERIFY(QTest::qWaitFor([screen] { return !screen->loadingPrinters(); }));
    // Layout work queued by the finished load runs here, before sizes are read.
    QCoreApplication::processEvents();

    auto* scroll = screen->findChild<QScrollArea*>();
    // A visible horizontal bar would mean that the content is wider than the page, which matters
    // most in the 420 rows.
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    for (auto* tile : screen->findChildren<PaperSizeTile*>())
      QVERIFY(inside(tile, screen->findChild<QWidget*>(QStringLiteral("paperSizeCard"))));
    auto* warning = screen->findChild<QLabel*>(QStringLiteral("directPrintWarningText"));
    QVERIFY(warning->isVisible());
    // The same measure as for the dialog's status line: the warning wraps at a narrow width and
    // has to get the height for it.
    QVERIFY(warning->height() >= warning->heightForWidth(warning->width()));
    testenv::saveShot(f.window.get(), QStringLiteral("printer-setup-%1-%2").arg(dark ? "dark" : "light").arg(width));

    // The page stays open while its printers disappear, so this covers the change from a filled
    // list to an empty one through the refresh button, not just a page that opens empty.
    f.printers.printers.clear();
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("refreshPrintersButton")), Qt::LeftButton);
    // The click starts a new load, and the empty box is looked for only after that has ended.
    QVERIFY(QTest::qWaitFor([screen] { return !screen->loadingPrinters(); }));
    QVERIFY(screen->findChild<QWidget*>(QStringLiteral("noPrintersBox"))->isVisible());
    testenv::saveShot(f.window.get(),
                      QStringLiteral("printer-setup-empty-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }
};

VARNOK_TEST_MAIN(PrintingLooksTest)
#include "printing_looks_test.moc"
