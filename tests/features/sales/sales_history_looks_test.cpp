// The sales history, the sale details and the date-range picker as the user sees them,
// wide and narrow, in both themes. Each test checks what must hold for the picture to
// read well, then saves it to VARNOK_SHOT_DIR when that is set, for a person to look at.
#include "sales_history_harness.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "shared/widgets/date_range_picker.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

using namespace saleshistorytest;

namespace {

// The table that three of the tests share; they fetch its columns by these names. 420 stands for a
// narrow window and 1280 for a wide one, each in both themes.
void themes() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<int>("width");
  QTest::newRow("light 1280") << false << 1280;
  QTest::newRow("dark 1280") << true << 1280;
  QTest::newRow("light 420") << false << 420;
  QTest::newRow("dark 420") << true << 420;
}

// Dark at 420 gives "_dark_420", so the four rows of a test save to four different pictures.
QString suffix(bool dark, int width) {
  return QStringLiteral("_%1_%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(width);
}

}  // namespace

// The themed tests follow one path: apply the theme, build a Harness of the wanted width, open
// what is to be shown, wait until it has settled, check the geometry and save the picture. The
// theme comes first so that the widgets are built under it. It is shared by the whole application,
// so cleanup() puts light back after each row, also after a failed one, and the test that sets no
// theme starts from light.
class SalesHistoryLooksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Text widths decide what fits, so the checks need the app's own fonts; if this fails, QtTest
  // runs none of the tests.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void theHistoryFitsItsWidth_data() { themes(); }
  void theHistoryFitsItsWidth() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 760));
    // The two queued sales are the newest and so stand at the top of the picture. The second has a
    // long name, a seven-figure amount and a refusal text, which press hardest on the row's width.
    Sale waiting = localSale(QStringLiteral("w1"), QStringLiteral("Wairimu Kamau"), 400, SaleType::credit);
    waiting.createdAt = QDateTime::currentDateTime();
    s.queue(waiting);
    Sale refused = localSale(QStringLiteral("r1"),
                             QStringLiteral("Rehema Mwakilema of the long name that does not fit at all"), 1234567.5,
                             SaleType::credit);
    refused.createdAt = QDateTime::currentDateTime().addSecs(-10);
    s.queue(refused, QStringLiteral("Product p1 is not in this group"));
    auto* screen = s.open();
    // The sales are a few hours old at most, so the preset keeps all seven: the five of shop() and
    // the two queued.
    screen->applyPreset(QStringLiteral("30days"));
    QVERIFY(testenv::settled(s.window.get()));  // the entrance ends
    auto* list = screen->list(0);
    QCOMPARE(screen->tab(0)->rowCount(), 7);
    const int viewport = list->viewport()->width();
    for (int r = 0; r < screen->tab(0)->rowCount(); ++r) {
      // visualRect is in viewport coordinates, so a row cut off at either side shows as a negative
      // left or a right beyond the width.
      const QRect rect = list->visualRect(screen->tab(0)->index(r, 0));
      QVERIFY(rect.left() >= 0 && rect.right() <= viewport);
    }
    QVERIFY(s.find<QPushButton>(QStringLiteral("periodButton"))->geometry().right() <= screen->width());
    QVERIFY(s.find<QLineEdit>(QStringLiteral("salesSearchField"))->width() >= 120);
    testenv::saveShot(s.window.get(), QStringLiteral("sales_history") + suffix(dark, width));
    s.find<QTabBar>(QStringLiteral("salesTabs"))->setCurrentIndex(3);
    QCoreApplication::processEvents();
    testenv::saveShot(s.window.get(), QStringLiteral("sales_history_overdue") + suffix(dark, width));
  }

  // Built over turns as the shell builds it, the screen shows what one built at once
  // shows, and Tab passes through its controls in the same order: in the shell's content
  // host, over the picture of the screen before it, and in a window of its own.
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("inShell");
    QTest::newRow("wide, in the shell") << 1280 << true;
    QTest::newRow("narrow, in the shell") << 420 << true;
    QTest::newRow("wide, in a window of its own") << 1280 << false;
    QTest::newRow("narrow, in a window of its own") << 420 << false;
  }
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(int, width);
    QFETCH(bool, inShell);
    // A caret that blinks would make the two pictures differ by the moment each is taken.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // One container for both, so that both show the same sales at the same moment.
    Harness s(QSize(width, 760));
    // Results go out by reference because QVERIFY and QCOMPARE need a function that returns
    // nothing. The window dies when this returns, so the picture and the tab order are what
    // remains to compare.
    const auto take = [&](SalesHistoryScreen::Build build, QImage& picture, QStringList& chain) {
      std::unique_ptr<QWidget> window;
      SalesHistoryScreen* screen = nullptr;
      if (inShell) {
        auto host = std::make_unique<shell::ContentHost>();
        host->resize(width, 760);
        host->show();
        // A plain widget goes in first, so that the sales screen has a screen before it to be
        // shown over.
        host->showScreen(0, [] { return new QWidget; });
        QVERIFY(testenv::settled(host.get()));
        host->showScreen(1, [&] { return screen = new SalesHistoryScreen(*s.container, build); });
        window = std::move(host);
      } else {
        screen = new SalesHistoryScreen(*s.container, build);
        window.reset(screen);
        screen->resize(width, 760);
        screen->show();
      }
      // Both waits must end before the grab, or the picture could show a half-built or still
      // moving screen.
      QVERIFY(testenv::whole(screen));
      QVERIFY(testenv::settled(window.get()));
      // Two screens without sales would look alike too, so the count is checked first.
      QCOMPARE(screen->tab(0)->rowCount(), 5);
      picture = screen->grab().toImage();
      chain = testenv::tabChain(screen);
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    take(SalesHistoryScreen::Build::AtOnce, atOnce, atOnceChain);
    take(SalesHistoryScreen::Build::OverTurns, overTurns, overTurnsChain);
    // Put back before any return below, since the flash time belongs to the whole application.
    QApplication::setCursorFlashTime(flash);
    // A failed check inside take() leaves only take(), so the test has to stop here itself.
    if (QTest::currentTestFailed()) return;
    // Two null images compare equal, so that case is ruled out first.
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    // Two empty chains would also be equal; naming five controls proves that the chain holds
    // something.
    for (const char* part : {"QLineEdit/salesSearchField", "QPushButton/periodButton", "QPushButton/preset_all",
                             "QTabBar/salesTabs", "PaddedListView/allSalesList"})
      QVERIFY2(atOnceChain.contains(QLatin1String(part)), part);
    QCOMPARE(overTurnsChain, atOnceChain);
  }

  void theDetailsFitTheirDialog_data() { themes(); }
  void theDetailsFitTheirDialog() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 760));
    Sale sale = localSale(QStringLiteral("w1"), QStringLiteral("Wairimu Kamau"), 1200, SaleType::credit);
    sale.items.append(SaleItem{.productId = QStringLiteral("p2"),
                               .productName = QStringLiteral("Pishori Rice 1kg, premium long grain"),
                               .quantity = 12,
                               .unitPrice = 180,
                               .costPrice = 150});
    // 1 x 1,200 + 12 x 180 = 3,360; 16 % of it is 537.6, which makes 3,897.6.
    sale.subtotal = 3360;
    sale.taxRate = 0.16;
    sale.taxAmount = 537.6;
    sale.total = 3897.6;
    sale.amountPaid = 500;
    s.queue(sale);
    // Started and not awaited, because the checks below need the dialog open.
    async::start(SaleDetailsDialog::show(s.window.get(), *s.container, sale, 5000.0), QStringLiteral("Sale details"));
    auto* details = s.visible<SaleDetailsDialog>();
    QVERIFY(details);
    QVERIFY(testenv::settled(s.window.get()));
    auto* a4 = s.find<QPushButton>(QStringLiteral("a4PreviewButton"));
    auto* thermal = s.find<QPushButton>(QStringLiteral("thermalPreviewButton"));
    // One pixel is allowed because an odd width does not halve evenly.
    QVERIFY(qAbs(a4->width() - thermal->width()) <= 1);  // the two share the row
    QVERIFY(a4->isVisible() && thermal->isVisible());
    QVERIFY(details->findChild<QLabel*>(QStringLiteral("saleBalanceDue"))->isVisible());
    testenv::saveShot(s.window.get(), QStringLiteral("sale_details") + suffix(dark, width));
  }

  void thePickerFitsTheWindow_data() { themes(); }
  void thePickerFitsTheWindow() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 760));
    // Fixed dates, so the picture does not change with the day of the run.
    DateRangePicker::Options o{.firstDate = QDate(2020, 1, 1),
                               .lastDate = QDate(2024, 3, 20),
                               .initialRange = DateRange{QDate(2024, 3, 4), QDate(2024, 3, 9)},
                               .primary = AppColors::brandBlue};
    auto task = DateRangePicker::pick(s.window.get(), o);
    auto* picker = s.visible<DateRangePicker>();
    QVERIFY(picker);
    QVERIFY(testenv::settled(s.window.get()));
    QVERIFY(picker->geometry().width() <= width);
    QVERIFY(picker->findChild<QPushButton*>(QStringLiteral("dateRangeSave"))->isVisible());
    testenv::saveShot(s.window.get(), QStringLiteral("date_range_picker") + suffix(dark, width));
    // Cancelling ends the task, and its empty result tells a cancelled pick from a saved range.
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("dateRangeCancel")), Qt::LeftButton);
    QVERIFY(!QCoro::waitFor(std::move(task)));
  }
};

VARNOK_TEST_MAIN(SalesHistoryLooksTest)
#include "sales_history_looks_test.moc"
