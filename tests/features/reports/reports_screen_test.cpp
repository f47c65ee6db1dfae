// The reports screen driven through its widgets: side menu or chips by window width,
// the group reports each report watches (one load per switch), the refresh button per
// report, one preview per double tap, each report's document builder and arguments, a
// document that waits for its loading report and is refused when the load failed, and
// the sales, credit and stock reports over their lists.
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/completion.h"
#include "core/utils/formatters.h"
#include "core/utils/friendly_error.h"
#include "core/utils/motion.h"
#include "features/customers/providers/customers_provider.h"
#include "features/reports/presentation/widgets/overview_report.h"
#include "features/reports/presentation/widgets/report_card_model.h"
#include "features/reports/presentation/widgets/report_list_view.h"
#include "features/reports/presentation/widgets/report_period_bar.h"
#include "features/reports/presentation/widgets/report_stat.h"
#include "features/reports/providers/group_reports_provider.h"
#include "features/reports/services/report_request.h"
#include "features/sales/providers/sales_provider.h"
#include "reports_harness.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/donut_chart.h"
#include "shared/widgets/seven_day_bar_chart.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace reportstest;

namespace {

// A recording stand-in for the report preview page, closed by hand.
struct PreviewSpy {
  // The opener belongs to the class and holds a pointer to this spy, so the spy must outlive any
  // screen that may call it. The cases declare it ahead of their Harness, which is therefore
  // destroyed first.
  PreviewSpy() {
    ReportsScreen::setReportOpener([this](QWidget*, state::ProviderContainer&, ReportsScreen::ReportGenerator g,
                                          QString fileName, QString title) -> QCoro::Task<void> {
      return record(this, std::move(g), std::move(fileName), std::move(title));
    });
  }
  // An empty opener takes the spy's place, so a later case can't call into a spy that is gone.
  ~PreviewSpy() { ReportsScreen::setReportOpener({}); }
  // A static function and not a coroutine lambda: its arguments are kept in the coroutine's own
  // frame, so the wait doesn't depend on the lambda that started it still being there. The
  // generator is only stored, and a case runs it when it wants the document.
  static QCoro::Task<void> record(PreviewSpy* spy, ReportsScreen::ReportGenerator g, QString fileName, QString title) {
    spy->generator = std::move(g);
    spy->fileNames << fileName;
    spy->titles << title;
    auto closed = Completion<bool>::create();
    // Holds its own share of the completion and completes it on a later turn, so the waiting
    // screen isn't resumed from inside the case's call to close(). Until then the screen counts
    // its preview as open.
    spy->close = [closed] { QTimer::singleShot(0, [closed] { closed->complete(true); }); };
    co_await Completion<bool>::wait(closed);
  }
  ReportsScreen::ReportGenerator generator;
  QStringList fileNames;
  QStringList titles;
  std::function<void()> close;
};

// Runs a generator to its end: the document, or the sentence of its failure.
struct Outcome {
  QByteArray bytes;
  QString failure;
  bool done = false;
};
// Takes both arguments by value, so the generator and the outcome live as long as the coroutine,
// even when a failed check has already left the case that started it.
QCoro::Task<void> runInto(ReportsScreen::ReportGenerator g, std::shared_ptr<Outcome> out) {
  try {
    auto document = g();  // named before the wait (GCC 12)
    out->bytes = co_await std::move(document);
  } catch (...) {
    // The given sentence is the fallback. A failure that carries its own sentence keeps it, which
    // is what lets a case compare it with kNoGroupDataText.
    out->failure =
        friendlyError(std::current_exception(), QStringLiteral("Could not load the report. Please try again."));
  }
  // Set last and on both paths, so waiting for it ends on a failure too, with the other fields
  // already filled.
  out->done = true;
}

// One line of two units that adds up to the total, at a cost of half of it. A negative paid means
// "not given": cash is then paid in full and credit not at all. 0 counts as given, so a cash sale
// can be left unpaid.
Sale sale(const QString& id, double total, SaleType type, const QDateTime& when, const QString& person = {},
          double paid = -1) {
  return Sale{.id = id,
              .customerId = std::nullopt,
              .personName = person,
              .items = {SaleItem{.productId = QStringLiteral("p1"),
                                 .productName = QStringLiteral("Sugar 1kg"),
                                 .quantity = 2,
                                 .unitPrice = total / 2,
                                 .costPrice = total / 4}},
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = paid >= 0 ? paid : (type == SaleType::cash ? total : 0),
              .type = type,
              .createdAt = when};
}

QString tile(Harness& s, const char* name) { return s.find<ReportStat>(QString::fromLatin1(name))->value(); }

void choose(Harness& s, const QString& key) {
  // Through the widgets the window shows: a menu tile when wide, a chip when narrow.
  for (const QString& name : {QStringLiteral("reportMenu_") + key, QStringLiteral("reportChip_") + key}) {
    auto* button = s.find<QPushButton>(name);
    if (button && button->isVisible()) {
      QTest::mouseClick(button, Qt::LeftButton);
      // The click only changes the selection. The flush and the turn after it let the change reach
      // the screen, so a caller can look at the new report as soon as this returns.
      s.container->flush();
      QCoreApplication::processEvents();
      return;
    }
  }
  QFAIL(qPrintable(QStringLiteral("no visible entry for ") + key));
}

}  // namespace

class ReportsScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    // The entries' looks are rules of the theme's sheet, as in the window.
    AppTheme::apply(AppTheme::light());
  }

  // The screen left before its last turn (a tab left at once), its overview with it,
  // builds nothing more and goes whole, at whichever turn it is left.
  void theScreenLeftWhileItComesTogetherGoesCleanly_data() {
    // From not a single turn to nine, so the screen is left at different stages of its building.
    QTest::addColumn<int>("turns");
    for (int turns : {0, 1, 2, 5, 9}) QTest::addRow("after %d turns", turns) << turns;
  }
  void theScreenLeftWhileItComesTogetherGoesCleanly() {
    QFETCH(int, turns);
    Harness s(QSize(1280, 900));
    s.window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    // The screen is pushed over the empty page, given that many turns and left. The lookups after
    // it make sure that neither the overview nor a menu entry stays behind in the window.
    QVERIFY(testenv::leftWhileBuilding(*s.window, new ReportsScreen(*s.container), turns));
    QVERIFY(!s.find<QWidget>(QStringLiteral("overviewReport")));
    QVERIFY(!s.find<QWidget>(QStringLiteral("reportMenu_overview")));
  }

  void theWindowWidthChoosesChipsOrASideMenu_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<int>("menuWidth");
    // The widths stand on both sides of each change: chips up to 800, a menu of 200 from 801, and
    // a menu of 240 from 1200.
    QTest::newRow("480: chips") << 480 << false << 0;
    QTest::newRow("800: chips") << 800 << false << 0;
    QTest::newRow("801: a menu of 200") << 801 << true << 200;
    QTest::newRow("1199") << 1199 << true << 200;
    QTest::newRow("1200: a menu of 240") << 1200 << true << 240;
  }
  void theWindowWidthChoosesChipsOrASideMenu() {
    QFETCH(int, width);
    QFETCH(bool, menu);
    QFETCH(int, menuWidth);
    Harness s(QSize(width, 760));
    s.open();
    QTRY_COMPARE(s.find<QWidget>(QStringLiteral("reportMenu"))->isVisible(), menu);
    // Menu and chips both exist at any of these widths, and exactly one of them is visible.
    QCOMPARE(s.find<QWidget>(QStringLiteral("reportChips"))->isVisible(), !menu);
    if (menu) QCOMPARE(s.find<QWidget>(QStringLiteral("reportMenu"))->width(), menuWidth);
    // Every entry keeps its height, the lit one and the others, and no layout can
    // squeeze it below that.
    for (const char* key : ReportsScreen::kReportKeys) {
      const QString name = QString::fromLatin1(key);
      auto* tile = s.find<QPushButton>(QStringLiteral("reportMenu_") + name);
      auto* chip = s.find<QPushButton>(QStringLiteral("reportChip_") + name);
      // The minimum is checked on the hidden entry as well, since it doesn't depend on layout. The
      // real height below is read only from the visible kind, as hidden widgets need not have been
      // laid out.
      QCOMPARE(tile->minimumHeight(), 40);
      QCOMPARE(chip->minimumHeight(), 36);
      if (menu) QCOMPARE(tile->height(), 40);
      if (!menu) QCOMPARE(chip->height(), 36);
    }
    // The strip is higher than its chips of 36, which leaves 20 pixels to share above and below
    // them.
    if (!menu) QCOMPARE(s.find<QWidget>(QStringLiteral("reportChips"))->height(), 56);
  }

  // A mouse without a sideways wheel reaches every chip of a row wider than the window,
  // and a chip the keyboard reaches comes into view.
  void everyChipOfANarrowRowIsReachedByTheWheelAndTheKeyboard_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("the reports") << "overview" << "reportChips" << "reportChip_overview" << "reportChip_profit";
    QTest::newRow("the periods") << "sales" << "periodChips" << "periodChip_all" << "periodChip_month";
  }
  void everyChipOfANarrowRowIsReachedByTheWheelAndTheKeyboard() {
    QFETCH(QString, report);
    QFETCH(QString, row);
    QFETCH(QString, first);
    QFETCH(QString, last);
    Harness s(QSize(420, 760));
    auto* screen = s.open();
    screen->selectReport(report);
    auto* strip = s.find<QScrollArea>(row);
    QVERIFY(strip);
    // Waits until the row really is wider than its viewport. Without something to scroll, the
    // checks below would prove nothing.
    QTRY_VERIFY(strip->isVisible() && strip->horizontalScrollBar()->maximum() > 0);
    // The chip counts as in view only when its whole rectangle, in the viewport's coordinates,
    // lies inside it. A chip cut at the edge doesn't.
    const auto inView = [strip](const QString& name) {
      auto* chip = strip->findChild<QWidget*>(name);
      const QRect shown(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
      return strip->viewport()->rect().contains(shown);
    };
    QVERIFY(inView(first));
    QVERIFY(!inView(last));
    // Sends a plain vertical wheel turn of 120 per notch, negative for down, with no sideways
    // part. The result tells whether the row used the turn or left it for the page behind.
    const auto turn = [strip](int notches) {
      const QPointF at = strip->viewport()->rect().center();
      QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(strip->viewport(), &wheel);
      return wheel.isAccepted();
    };
    // Turned down, the row moves left until its last chip shows; further turns go on to
    // the page.
    for (int i = 0; i < 20 && !inView(last); ++i) QVERIFY(turn(-1));
    QVERIFY(inView(last));
    // At its end the row must refuse the turn, otherwise the page could not be scrolled while the
    // mouse is over the chips.
    QVERIFY(!turn(-1));
    // The limit of 20 turns keeps a row that never arrives from looping for ever. The check after
    // the loop then fails.
    for (int i = 0; i < 20 && !inView(first); ++i) QVERIFY(turn(1));
    QVERIFY(inView(first));
    // The keyboard's focus, however it came (Tab, Backtab from past the row), brings its
    // chip into view.
    strip->findChild<QWidget*>(last)->setFocus(Qt::BacktabFocusReason);
    QVERIFY(inView(last));
  }

  void choosingAReportLightsItsEntryAndAKeyOfNoReportShowsTheOverview() {
    // At 700 the chips are the visible entries, so choose() clicks those.
    Harness s(QSize(700, 760));
    auto* screen = s.open();
    QVERIFY(qobject_cast<OverviewReport*>(screen->currentReport()));
    QVERIFY(s.find<QPushButton>(QStringLiteral("reportChip_overview"))->isChecked());
    choose(s, QStringLiteral("debts"));
    QCOMPARE(screen->currentReport()->objectName(), QStringLiteral("debtsReport"));
    QVERIFY(s.find<QPushButton>(QStringLiteral("reportChip_debts"))->isChecked());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("reportChip_overview"))->isChecked());
    // The lit entry clicked again stays lit, and only the lit entry wears the lit look.
    choose(s, QStringLiteral("debts"));
    QVERIFY(s.find<QPushButton>(QStringLiteral("reportChip_debts"))->isChecked());
    // (The fill is read inside the pill's rounded left end, clear of its icon.)
    const auto fill = [](QPushButton* b) { return b->grab().toImage().pixelColor(7, b->height() / 2); };
    // Compares two truths per chip: it has the blue fill exactly when it is checked. A second lit
    // chip fails here, and so does a checked one without the look.
    for (QPushButton* chip : s.window->findChildren<QPushButton*>())
      if (chip->objectName().startsWith(QStringLiteral("reportChip_")))
        QCOMPARE(fill(chip) == AppColors::brandBlue, chip->isChecked());
    // The menu is hidden at this width, but grab() renders hidden widgets too, so its tiles are
    // held to the same rule with their own tint.
    for (QPushButton* tile : s.window->findChildren<QPushButton*>())
      if (tile->objectName().startsWith(QStringLiteral("reportMenu_")))
        QCOMPARE(fill(tile) == AppTheme::current().colors().primaryTint, tile->isChecked());
    screen->selectReport(QStringLiteral("yearly"));
    QVERIFY(qobject_cast<OverviewReport*>(screen->currentReport()));
    QCOMPARE(reportrequest::title(QStringLiteral("yearly")), QStringLiteral("Business Overview Report"));
    // A key of no report shows the overview without lighting the overview's chip, because no entry
    // carries that key.
    for (QPushButton* chip : s.window->findChildren<QPushButton*>())
      if (chip->objectName().startsWith(QStringLiteral("reportChip_"))) QVERIFY(!chip->isChecked());
  }

  // Overview loads both reports; sales, credit and profit the sales report; stock the
  // stock report; debts and expenses neither. A report left is let go, and the next
  // one that needs it loads it afresh.
  void eachReportLoadsTheGroupReportsItNeedsOncePerSwitch() {
    Harness s(QSize(1280, 800), QStringLiteral("Duka"));
    // Far more answers than the six the steps should use, so a request too many meets an answer
    // and is seen in the counts.
    for (int i = 0; i < 30; ++i) s.h.fake.enqueue(FakeHttpService::json(200, reportsAnswer()));
    auto* screen = s.open();
    // The counts are totals since the window opened, not the requests of one step.
    struct Step {
      const char* key;
      int sales;
      int stock;
    };
    // From sales to credit the sales report stays watched, so nothing is asked. Debts lets it go,
    // which is why the second visit to sales makes it 2. Expenses lets go of the stock report, so
    // the last overview has to load both and ends at 3 and 3.
    const Step steps[] = {{"overview", 1, 1}, {"sales", 1, 1}, {"credit", 1, 1},   {"debts", 1, 1},   {"sales", 2, 1},
                          {"profit", 2, 1},   {"stock", 2, 2}, {"expenses", 2, 2}, {"overview", 3, 3}};
    for (const Step& step : steps) {
      // The overview is already shown when the screen opens, so the first step clicks nothing and
      // checks the opening loads.
      if (QString::fromLatin1(step.key) != screen->selectedKey()) choose(s, QString::fromLatin1(step.key));
      QTRY_COMPARE(s.requests(kSalesPath), step.sales);
      QTRY_COMPARE(s.requests(kStockPath), step.stock);
      // The screen's own watching is held against the rule the document requests go by, so the two
      // can't drift apart for any of these reports.
      QCOMPARE(screen->watchesGroupSales(), reportrequest::needsGroupSales(QString::fromLatin1(step.key)));
      QCOMPARE(screen->watchesGroupStock(), reportrequest::needsGroupStock(QString::fromLatin1(step.key)));
    }
  }

  void theRefreshButtonReloadsWhatTheReportWatches_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("sales");
    QTest::addColumn<int>("stock");
    QTest::newRow("overview: both") << "overview" << 1 << 1;
    QTest::newRow("profit: sales") << "profit" << 1 << 0;
    QTest::newRow("stock: stock") << "stock" << 0 << 1;
    QTest::newRow("expenses: shown, does nothing") << "expenses" << 0 << 0;
  }
  void theRefreshButtonReloadsWhatTheReportWatches() {
    QFETCH(QString, key);
    QFETCH(int, sales);
    QFETCH(int, stock);
    Harness s(QSize(1280, 800), QStringLiteral("Duka"));
    for (int i = 0; i < 10; ++i) s.h.fake.enqueue(FakeHttpService::json(200, reportsAnswer()));
    auto* screen = s.open();
    auto* refresh = s.find<QToolButton>(QStringLiteral("reportRefreshButton"));
    // The opening loads must be out and ended before the counts are noted, or they would be taken
    // for the work of the button.
    QTRY_COMPARE(s.requests(kSalesPath), 1);
    QTRY_COMPARE(s.requests(kStockPath), 1);
    QTRY_VERIFY(refresh->isVisible());  // the overview's first loads have ended
    choose(s, key);
    QVERIFY(refresh->isVisible());
    // Noted after the switch, so that only requests made by the button are counted.
    const int salesBefore = s.requests(kSalesPath);
    const int stockBefore = s.requests(kStockPath);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE(s.requests(kSalesPath), salesBefore + sales);
    QTRY_COMPARE(s.requests(kStockPath), stockBefore + stock);
    QTRY_VERIFY(refresh->isVisible());
    // Nothing more went out meanwhile.
    QCOMPARE(s.requests(kSalesPath), salesBefore + sales);
    // The waits above end at the first matching count. Looking again once the button is back
    // catches a request that went out later.
    QCOMPARE(s.requests(kStockPath), stockBefore + stock);
    Q_UNUSED(screen);
  }

  // The spinner stands where the refresh button stood, and the report below stays put.
  void theReportStaysPutWhileItLoads_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 420;
  }
  void theReportStaysPutWhileItLoads() {
    QFETCH(int, width);
    Harness s(QSize(width, 800), QStringLiteral("Duka"));
    // Held answers keep the two loads under way for as long as the case needs to measure the
    // loading state.
    s.h.fake.enqueue(FakeHttpService::json(200, reportsAnswer()).held());
    s.h.fake.enqueue(FakeHttpService::json(200, reportsAnswer()).held());
    auto* screen = s.open();
    auto* refresh = s.find<QToolButton>(QStringLiteral("reportRefreshButton"));
    auto* busy = s.find(QStringLiteral("reportRefreshBusy"));
    QTRY_VERIFY(busy->isVisible());
    const auto top = [&] { return screen->currentReport()->mapTo(screen, QPoint(0, 0)); };
    QCoreApplication::processEvents();
    // Both positions are taken while the loads are still held. Afterwards the spinner may no
    // longer have a place of its own.
    const QPoint loading = top();
    const QPointF spinner = QRectF(busy->geometry()).center();
    // Both requests must have arrived before the release, since the loop below stops as soon as
    // nothing is held and a later one would stay stuck.
    QTRY_COMPARE(s.h.fake.heldCount(), 2);
    while (s.h.fake.release()) {
    }
    QTRY_VERIFY(refresh->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(top(), loading);
    // Both in the one place of the title bar, the spinner centred where the button is.
    QCOMPARE(busy->parentWidget(), refresh->parentWidget());
    // QRectF keeps the half pixels that QRect::center() would drop. One pixel of difference is
    // allowed for rounding in the layout.
    QVERIFY((QRectF(refresh->geometry()).center() - spinner).manhattanLength() <= 1);
  }

  void aSecondTapWhileThePreviewOpensDoesNothing() {
    PreviewSpy spy;
    // The spaces around the name are there on purpose: the file name below must start with the
    // trimmed name.
    Harness s(QSize(1280, 800), QStringLiteral("  Duka la Mama  "));
    for (int i = 0; i < 4; ++i) s.h.fake.enqueue(FakeHttpService::json(200, reportsAnswer()));
    auto* screen = s.open();
    choose(s, QStringLiteral("profit"));
    auto* pdf = s.find<QToolButton>(QStringLiteral("reportPdfButton"));
    QTest::mouseClick(pdf, Qt::LeftButton);
    // Read before another turn of the event loop, so the click itself must raise the mark. If it
    // came later, a quick second tap could slip in ahead of it.
    QVERIFY(screen->pdfInProgress());
    QVERIFY(!pdf->isVisible());
    QVERIFY(s.find<QWidget>(QStringLiteral("reportPdfBusy"))->isVisible());
    QTest::mouseClick(pdf, Qt::LeftButton);
    QCoreApplication::processEvents();
    // A list of exactly one title shows that the opener was called once for the two clicks.
    QCOMPARE(spy.titles, QStringList{QStringLiteral("Profit & Loss Statement")});
    QCOMPARE(spy.fileNames, QStringList{QStringLiteral("Duka la Mama_Profit & Loss Statement")});
    spy.close();
    // Closing takes effect on a later turn, so the end of the preview is waited for.
    QTRY_VERIFY(!screen->pdfInProgress());
    QVERIFY(pdf->isVisible());
  }

  void withoutAGroupTheDocumentsCarryVarnokAndMember() {
    Harness s;
    auto* screen = s.open();
    QCOMPARE(screen->groupName(), QStringLiteral("Varnok"));
    QCOMPARE(screen->groupRole(), QStringLiteral("Member"));
  }

  // A document made while its report loads waits for the load; one whose load failed is
  // refused with a sentence the preview page shows, never a document of no lines.
  void aDocumentWaitsForItsLoadingReportAndIsRefusedWhenTheLoadFailed_data() {
    QTest::addColumn<FakeHttpService::Answer>("answer");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the load succeeds") << FakeHttpService::json(200, reportsAnswer(Json::array({saleLine(
                                                                         "a", "Milk", 60, 2, 1'700'000'000'000)})))
                                       << false;
    QTest::newRow("the service fails") << FakeHttpService::json(500, Json{{"error", "down"}}) << true;
  }
  void aDocumentWaitsForItsLoadingReportAndIsRefusedWhenTheLoadFailed() {
    QFETCH(FakeHttpService::Answer, answer);
    QFETCH(bool, refused);
    PreviewSpy spy;
    Harness s(QSize(1280, 800), QStringLiteral("Duka"));
    // These two are for the overview's opening loads. They must be used up before the held answer
    // is queued, or one of those loads would take it.
    for (int i = 0; i < 2; ++i) s.h.fake.enqueue(FakeHttpService::json(200, reportsAnswer()));
    auto* screen = s.open();
    auto* refresh = s.find<QToolButton>(QStringLiteral("reportRefreshButton"));
    QTRY_COMPARE(s.requests(kSalesPath), 1);
    QTRY_COMPARE(s.requests(kStockPath), 1);
    QTRY_VERIFY(refresh->isVisible());
    // The sales report is already loaded and stays watched across this switch, so nothing is asked
    // until the refresh button is clicked.
    choose(s, QStringLiteral("sales"));
    s.h.fake.enqueue(answer.held());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE(s.h.fake.heldCount(), 1);
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("reportPdfButton")), Qt::LeftButton);
    // The click has handed the generator to the spy without running it. The case runs it itself
    // while the refresh is still held.
    QVERIFY(spy.generator);
    auto out = std::make_shared<Outcome>();
    async::start(runInto(spy.generator, out), QStringLiteral("test document"));
    QCoreApplication::processEvents();
    // The generator has had a turn to run. Had it ended already, it would have used the lines from
    // before the refresh or none at all.
    QVERIFY(!out->done);  // waiting for the report
    QVERIFY(s.h.fake.release());
    QTRY_VERIFY(out->done);
    if (refused) {
      QCOMPARE(out->failure, ReportsScreen::kNoGroupDataText);
      QVERIFY(out->bytes.isEmpty());
    } else {
      QVERIFY2(out->failure.isEmpty(), qPrintable(out->failure));
      // A PDF file begins with these characters, so this tells a real document from an error text.
      QVERIFY(out->bytes.startsWith("%PDF"));
    }
    // Once failed, every later document of it is refused too, until a load succeeds.
    if (refused) {
      // A new outcome is needed, as the first one is already done. No load is started in between,
      // so the failure still stands.
      auto again = std::make_shared<Outcome>();
      async::start(runInto(spy.generator, again), QStringLiteral("test document"));
      QTRY_VERIFY(again->done);
      QCOMPARE(again->failure, ReportsScreen::kNoGroupDataText);
    }
    // Ends the preview the screen is waiting for before the spy and the window are destroyed.
    spy.close();
    QTRY_VERIFY(!screen->pdfInProgress());
  }

  // The overview's charts: no sales leave two empty sections, "0%" in both legend lines
  // and the 10,000 top; a local sale of today stands in today's bar.
  void theOverviewChartsFollowTheLocalSales() {
    Harness s(QSize(1280, 900));
    auto* screen = s.open();
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    // Checked before a sale exists. The share of an empty total would be a division by zero, and
    // the legends must read "0%" for it.
    QVERIFY(overview->typeChart()->isEmpty());
    QVERIFY(overview->cashLegend().endsWith(QStringLiteral(" (0%)")));
    QVERIFY(overview->creditLegend().endsWith(QStringLiteral(" (0%)")));
    QCOMPARE(overview->trendChart()->maxY(), 10000.0);
    QVERIFY(!s.find<QWidget>(QStringLiteral("salesTrendLive"))->isVisible());
    QCOMPARE(s.find<QLabel>(QStringLiteral("overviewSubtitle"))->text(),
             QStringLiteral("Keep track of your key business metrics"));
    QVERIFY(!s.find<QWidget>(QStringLiteral("revenueBreakdown"))->isVisible());

    // Goes through the notifier and not straight into the store, so the open overview hears of the
    // sale.
    s.container->read(salesProvider).addSale(sale("n", 300, SaleType::cash, QDateTime::currentDateTime()));
    // The chart has seven bars ending with today's, so index 6 is the last.
    QTRY_COMPARE(overview->trendChart()->bars()[6].value, 300.0);
    // With a total to divide by, the share has one decimal, "100.0%", unlike the plain "0%" of the
    // empty chart.
    QCOMPARE(overview->cashLegend(), Formatters::currency(300) + QStringLiteral(" (100.0%)"));
    QCOMPARE(overview->creditLegend(), Formatters::currency(0) + QStringLiteral(" (0.0%)"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("totalRevenueMetricValue"))->text(), Formatters::compactCurrency(300));
    QVERIFY(!s.find<QWidget>(QStringLiteral("totalRevenueMetricBadge"))->isVisible());
  }

  // Opening on the overview works its figures out once, on the event loop for short lists
  // and on a worker for long ones.
  void theOverviewWorksItsFiguresOutOnceWhenItOpens_data() {
    QTest::addColumn<int>("sales");
    QTest::newRow("a few sales") << 3;
    // Exactly the number of sales from which the work leaves the event loop.
    QTest::newRow("enough for a worker") << int(CardReportView::kOffLoopFrom);
  }
  void theOverviewWorksItsFiguresOutOnceWhenItOpens() {
    QFETCH(int, sales);
    Harness s(QSize(1280, 900));
    // The sales are in the store before the screen opens, so no later change gives the overview a
    // reason to work its figures out again.
    for (int i = 0; i < sales; ++i)
      s.h.store.sales << sale(QString::number(i), 10, SaleType::cash, QDateTime::currentDateTime());
    auto* screen = s.open();
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    QTRY_VERIFY(!overview->computing());
    QTRY_COMPARE(s.find<QLabel>(QStringLiteral("totalRevenueMetricValue"))->text(),
                 Formatters::compactCurrency(10.0 * sales));
    // Gives a second run, had one been asked for, the chance to start before the runs are counted.
    s.container->flush();
    QCoreApplication::processEvents();
    QCOMPARE(overview->runs(), 1);
  }

  // The overview's page is made, put in place, polished and filled on turns after the
  // one that makes the screen, a piece at a time; until then it says it is still
  // building, and once whole it is the scroll area's page, laid out as it always was, its
  // figures worked out once.
  void theOverviewComesTogetherOnLaterTurns() {
    Harness s(QSize(1280, 900));
    s.h.store.sales << sale(QStringLiteral("a"), 300, SaleType::cash, QDateTime::currentDateTime());
    // Built by hand and not with open(), which goes on until the screen is whole and would skip
    // the stages looked at here.
    auto* screen = new ReportsScreen(*s.container);
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    QVERIFY(overview);
    const QStringList pieces{QStringLiteral("totalRevenueMetric"), QStringLiteral("revenueBreakdown"),
                             QStringLiteral("topProducts"), QStringLiteral("salesTrendCard"),
                             QStringLiteral("salesByTypeCard")};
    QVERIFY(overview->property(AnimatedSwitcher::kStillBuilding).toBool());
    // Without a turn of the event loop the scroll area has no page yet. Pieces may already exist
    // beneath it, but none may have been polished.
    QVERIFY(!overview->widget());
    for (const QString& piece : pieces) {
      const auto* made = overview->findChild<QWidget*>(piece);
      QVERIFY2(!made || !made->testAttribute(Qt::WA_WState_Polished), qPrintable(piece));
    }
    QVERIFY(!overview->isWhole());
    QCOMPARE(overview->runs(), 0);

    s.window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    // One round of events after the push is still too early: the building is spread over more
    // turns than that.
    QVERIFY(overview->property(AnimatedSwitcher::kStillBuilding).toBool());
    QVERIFY(!overview->widget());
    QTRY_VERIFY(overview->findChild<QWidget*>(QStringLiteral("totalRevenueMetric")));
    // The page is taken from its first metric, since the scroll area doesn't know it yet. Below,
    // the very same widget must have become the scroll area's page.
    auto* page = overview->findChild<QWidget*>(QStringLiteral("totalRevenueMetric"))->parentWidget();
    // The page stays hidden while it is unfinished, so a half-built overview is never on screen
    // here.
    QVERIFY(!page->isVisible());
    QTRY_VERIFY(!overview->property(AnimatedSwitcher::kStillBuilding).toBool());
    QVERIFY(overview->isWhole());
    QCOMPARE(overview->widget(), page);
    QVERIFY(page->isVisible());
    for (const QString& piece : pieces)
      QVERIFY2(overview->findChild<QWidget*>(piece)->testAttribute(Qt::WA_WState_Polished), qPrintable(piece));
    QCOMPARE(overview->runs(), 1);
    QCOMPARE(s.find<QLabel>(QStringLiteral("totalRevenueMetricValue"))->text(), Formatters::compactCurrency(300));
    // The page takes the viewport's width only when the layout has run, so this is waited for.
    QTRY_COMPARE(page->width(), overview->viewport()->width());
    QCOMPARE(overview->metricColumns(), 3);
    const auto* first = s.find<QWidget>(QStringLiteral("totalRevenueMetric"));
    const auto* fourth = s.find<QWidget>(QStringLiteral("unpaidCreditMetric"));
    // With three columns the fourth metric opens the second row: the same left edge as the first,
    // and below it.
    QCOMPARE(fourth->x(), first->x());
    QVERIFY(fourth->y() > first->geometry().bottom());
  }

  // A failed stock load shows the banner while the sales figures stay live.
  void aFailedStockLoadShowsTheBannerBesideLiveSales() {
    Harness s(QSize(1280, 900), QStringLiteral("Duka"));
    // One line of 2 at 450, so the live revenue is 900. The stock lists stay empty.
    const Json live = reportsAnswer(Json::array({saleLine("a", "Milk", 450, 2, QDateTime::currentMSecsSinceEpoch())}));
    for (int i = 0; i < 2; ++i) s.h.fake.enqueue(FakeHttpService::json(200, live));
    auto* screen = s.open();
    auto* refresh = s.find<QToolButton>(QStringLiteral("reportRefreshButton"));
    QTRY_COMPARE(s.requests(kStockPath), 1);
    QTRY_VERIFY(refresh->isVisible());
    QVERIFY(!s.find<QWidget>(QStringLiteral("overviewBanner"))->isVisible());
    // On the stock report the refresh reloads only the stock, so the failure queued next can't hit
    // the sales. The sales report is let go by this switch.
    choose(s, QStringLiteral("stock"));
    s.h.fake.enqueue(FakeHttpService::json(503, Json{{"error", "busy"}}));
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Waits for the failure to be recorded before another answer is queued, which keeps the two
    // loads apart.
    QTRY_VERIFY(s.container->read(groupStockReportProvider).state().error.has_value());
    // Meant for the sales report, which the overview has to load again. It must be in the queue
    // before the switch, since the switch sends the request.
    s.h.fake.enqueue(FakeHttpService::json(200, live));
    choose(s, QStringLiteral("overview"));
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    QTRY_VERIFY(overview->figures().live);
    // The banner and the live badge stand together: the failure of one report doesn't take the
    // live figures of the other away.
    QVERIFY(s.find<QWidget>(QStringLiteral("overviewBanner"))->isVisible());
    QCOMPARE(s.find<QLabel>(QStringLiteral("totalRevenueMetricValue"))->text(), Formatters::compactCurrency(900));
    QVERIFY(s.find<QWidget>(QStringLiteral("totalRevenueMetricBadge"))->isVisible());
  }

  // A visit after the reports were left starts afresh (the overview, its own state new)
  // but shows the group reports' last figures at once, asking with their tags: while the
  // service's 304s are still on their way the figures stand, and a changed report (a
  // 200) replaces them.
  void aRevisitShowsTheLastFiguresAtOnceAndAsksWithTheirTags() {
    Harness s(QSize(1280, 900), QStringLiteral("Duka"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The quantity sets the revenue, 2 × 450 = 900 or 4 × 450 = 1800, and the tag names the
    // version the service is taken to have sent.
    const auto answer = [now](qint64 quantity, const char* tag) {
      return FakeHttpService::json(200, reportsAnswer(Json::array({saleLine("a", "Milk", 450, quantity, now)})))
          .withHeader("ETag", tag);
    };
    // Looks the label up on each call, because the second visit builds a new screen and the first
    // one's label is gone by then.
    const auto revenue = [&s] { return s.find<QLabel>(QStringLiteral("totalRevenueMetricValue"))->text(); };
    s.h.fake.enqueue(answer(2, "\"t1\""));
    s.h.fake.enqueue(answer(2, "\"t1\""));
    s.window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    auto* first = s.open();
    QTRY_VERIFY(s.find<QToolButton>(QStringLiteral("reportRefreshButton"))->isVisible());
    QTRY_COMPARE(revenue(), Formatters::compactCurrency(900));
    // Leaves the screen on another report, so the check of the key below shows that the new visit
    // doesn't take over the old selection.
    choose(s, QStringLiteral("profit"));
    // A QPointer turns null when its widget is destroyed. Waiting for that makes sure the first
    // screen has let go of the group reports before the second opens.
    QPointer<ReportsScreen> left(first);
    s.window->pop();
    QTRY_VERIFY(!left);
    s.container->flush();

    // A 304 carries no body, so any figure seen after it can only come from what was kept. Both
    // are held, so the figures are first checked with no answer received.
    s.h.fake.enqueue(FakeHttpService::text(304, {}).withHeader("ETag", "\"t1\"").held());
    s.h.fake.enqueue(FakeHttpService::text(304, {}).withHeader("ETag", "\"t1\"").held());
    auto* again = s.open();
    QCOMPARE(again->selectedKey(), QStringLiteral("overview"));
    QTRY_COMPARE(s.h.fake.heldCount(), 2);
    QTRY_COMPARE(revenue(), Formatters::compactCurrency(900));
    for (const QByteArray& path : {kSalesPath, kStockPath}) {
      // Searched from the end, because the first visit sent a request to the same path and the
      // latest one is wanted.
      const auto sent = std::find_if(s.h.fake.requests().crbegin(), s.h.fake.requests().crend(),
                                     [&path](const FakeHttpService::Request& r) { return r.path == path; });
      QCOMPARE(sent->header("If-None-Match"), QByteArray("\"t1\""));
    }
    while (s.h.fake.release()) {
    }
    auto* refresh = s.find<QToolButton>(QStringLiteral("reportRefreshButton"));
    QTRY_VERIFY(refresh->isVisible());
    // The 304s have arrived by now and must have left the kept figures as they were.
    QCOMPARE(revenue(), Formatters::compactCurrency(900));

    // A new tag with a full body: the service's report has changed, so 900 must give way to 1800.
    s.h.fake.enqueue(answer(4, "\"t2\""));
    s.h.fake.enqueue(answer(4, "\"t2\""));
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE(revenue(), Formatters::compactCurrency(1800));
  }

  void theSalesReportFollowsItsPeriod() {
    const QDateTime now(QDate(2024, 12, 16), QTime(15, 30));
    // Set before the screen is built, so that "today" and "7 days" count from this date on
    // whatever day the test runs.
    clock_::ScopedFixedClock clock(now);
    Harness s(QSize(1280, 800));
    // The second sale is less than 16 hours old at 15:30 but belongs to the day before, so "today"
    // must go by the calendar and not by the last 24 hours. The third falls on 26 November.
    s.h.store.sales = {sale("t", 116, SaleType::cash, now.addSecs(-3600), QStringLiteral("Ann")),
                       sale("y", 500, SaleType::credit, QDateTime(QDate(2024, 12, 15), QTime(23, 59))),
                       sale("old", 1000, SaleType::cash, now.addDays(-20))};
    auto* screen = s.open();
    choose(s, QStringLiteral("sales"));
    CardReportView* view = s.cardReport(screen);
    QVERIFY(view);
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("3"));
    // 116 + 500 + 1000.
    QCOMPARE(tile(s, "revenueStat"), Formatters::compactCurrency(1616));
    QCOMPARE(view->list()->cardModel()->cardCount(), 3);
    auto* label = s.find<QLabel>(QStringLiteral("periodLabel"));
    QCOMPARE(label->text(), QStringLiteral("All Time"));
    QVERIFY(!s.find<QWidget>(QStringLiteral("periodClear"))->isVisible());

    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("periodChip_today")), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("From 16 Dec 2024"));
    // Read without a wait, so for a list this short the click itself must leave the tiles worked
    // out. Only the sale of 116 is from today.
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("1"));
    QCOMPARE(tile(s, "cashSalesStat"), Formatters::compactCurrency(116));
    QCOMPARE(tile(s, "creditSalesStat"), Formatters::compactCurrency(0));
    QVERIFY(s.find<QPushButton>(QStringLiteral("periodChip_today"))->isChecked());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("periodChip_all"))->isChecked());
    for (const char* key : reportperiods::kPresetKeys)
      QCOMPARE(s.find<QPushButton>(QStringLiteral("periodChip_") + QString::fromLatin1(key))->minimumHeight(), 32);
    // The report shown chosen again keeps its period.
    choose(s, QStringLiteral("sales"));
    // The same widget and not merely an equal one. A report built anew would have lost the chosen
    // period.
    QCOMPARE(screen->currentReport(), view);
    QCOMPARE(label->text(), QStringLiteral("From 16 Dec 2024"));
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("1"));

    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("periodChip_7days")), Qt::LeftButton);
    // Seven days take in today's sale and yesterday's, and leave out the one of twenty days ago.
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("2"));
    QTest::mouseClick(s.find<QWidget>(QStringLiteral("periodClear")), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("All Time"));
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("3"));

    view->setPickedRange(QDate(2024, 11, 1), QDate(2024, 11, 30));
    // Only the sale of 26 November lies in the picked month.
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("1"));
    view->setPickedRange(QDate(2024, 12, 1), QDate(2024, 12, 2));
    QCOMPARE(tile(s, "totalSalesStat"), QStringLiteral("0"));
    // An empty period still has a card at row 1, which says so in place of a sale.
    QCOMPARE(view->list()->cardModel()->cardAt(1).title, QStringLiteral("No sales in selected period"));
    for (const char* key : reportperiods::kPresetKeys)
      QVERIFY(!s.find<QPushButton>(QStringLiteral("periodChip_") + QString::fromLatin1(key))->isChecked());
  }

  void theCreditReportFollowsTheCustomersDebts() {
    Harness s(QSize(1280, 800));
    const QDateTime now = QDateTime::currentDateTime();
    // Bob has paid nothing of 600 and Dan 100 of 400. The cash sale is there to be left out of the
    // report.
    s.h.store.sales = {sale("a", 600, SaleType::credit, now.addDays(-1), QStringLiteral("Bob")),
                       sale("b", 400, SaleType::credit, now, QStringLiteral("Dan"), 100),
                       sale("c", 999, SaleType::cash, now)};
    // The name differs from the sale's "Bob" in case and by a space at its end, and the sale
    // carries no customer id, so the two can only meet by the trimmed, lower-cased name.
    s.h.store.customers = {Customer{.id = QStringLiteral("c1"),
                                    .name = QStringLiteral("bob "),
                                    .phone = {},
                                    .email = std::nullopt,
                                    .address = std::nullopt,
                                    .creditLimit = 1000,
                                    .totalDebt = 100,
                                    .notes = std::nullopt}};
    auto* screen = s.open();
    choose(s, QStringLiteral("credit"));
    CardReportView* view = s.cardReport(screen);
    QCOMPARE(tile(s, "creditTotalStat"), Formatters::compactCurrency(1000));
    // The outstanding amount is what the customers owe, 100, and not the 600 + 300 the sales leave
    // open. The amount collected is the rest of the credit total, 1000 - 100 = 900.
    QCOMPARE(tile(s, "outstandingStat"), Formatters::compactCurrency(100));
    QCOMPARE(tile(s, "amountCollectedStat"), Formatters::compactCurrency(900));
    ReportCardModel* model = view->list()->cardModel();
    QCOMPARE(model->cardAt(1).title, QStringLiteral("Dan"));  // newest first
    // Dan is no customer, so his card falls back on the sale's own balance, 400 - 100.
    QCOMPARE(model->cardAt(1).trailing, Formatters::currency(300));
    // Bob is a customer, so his card shows his debt of 100 and not the 600 of the sale.
    QCOMPARE(model->cardAt(2).trailing, Formatters::currency(100));
    // Goes through the notifier, so the open report learns of the change: 100 + 1400 = 1500.
    s.container->read(customersProvider).addDebt(QStringLiteral("c1"), 1400);
    QTRY_COMPARE(model->cardAt(2).trailing, Formatters::currency(1500));
    // 1000 - 1500 would be negative, and the tile stops at zero.
    QCOMPARE(tile(s, "amountCollectedStat"), Formatters::compactCurrency(0));
  }

  // Ten thousand products are worked out on a worker and painted as rows of a model.
  void aLongStockListIsWorkedOutOffTheEventLoop() {
    Harness s(QSize(1280, 800));
    for (int i = 0; i < 10'000; ++i)
      s.h.store.products << Product{.id = QString::number(i),
                                    .name = QStringLiteral("Item %1").arg(i),
                                    .description = {},
                                    .category = {},
                                    .code = {},
                                    .buyingPrice = 1,
                                    .sellingPrice = 2,
                                    .wholesalePrice = 0,
                                    .specialPrice = 0,
                                    .taxRate = 0,
                                    .quantity = i % 3,
                                    .reorderLevel = 1,
                                    .imagePath = std::nullopt};
    auto* screen = s.open();
    choose(s, QStringLiteral("stock"));
    // Taken directly and not with cardReport(), which waits for the figures and would hide the
    // state checked next.
    auto* view = qobject_cast<CardReportView*>(screen->currentReport());
    QVERIFY(view->computing());
    QTRY_VERIFY(!view->computing());
    QCOMPARE(view->list()->cardModel()->cardCount(), 10'000);
    // The quantities run 0, 1, 2 in turn over ten thousand products, and 0 comes up once more than
    // the others: 3334 times.
    QCOMPARE(tile(s, "outOfStockStat"), QStringLiteral("3334"));
    // A quantity of 1 equals the reorder level and counts as low. Those at 0 are counted as out of
    // stock and not here as well.
    QCOMPARE(tile(s, "lowStockStat"), QStringLiteral("3333"));
    // Valued at the selling price of 2: 2 × (3333 + 6666) = 19,998.
    QCOMPARE(tile(s, "stockValueStat"), Formatters::currency(2 * (3333 * 1 + 3333 * 2)));
  }

  // With motion on, the header keeps riding on top of the first card as the list scrolls.
  void theHeaderScrollsWithTheCardsWithMotionOn() {
    Motion::ScopedMotion motion(true);
    Harness s(QSize(900, 600));
    for (int i = 0; i < 60; ++i)
      s.h.store.customers << Customer{.id = QString::number(i),
                                      .name = QStringLiteral("Customer %1").arg(i),
                                      .phone = {},
                                      .email = std::nullopt,
                                      .address = std::nullopt,
                                      .creditLimit = 100,
                                      .totalDebt = 10.0 + i,
                                      .notes = std::nullopt};
    auto* screen = s.open();
    choose(s, QStringLiteral("debts"));
    CardReportView* view = s.cardReport(screen);
    ReportListView* list = view->list();
    QWidget* header = list->header();
    QTRY_VERIFY(header->height() > 0);
    const QRect firstCard = list->visualRect(list->model()->index(1, 0));
    // bottom() is the last row of pixels inside the header, so the card begins one below it.
    QCOMPARE(header->geometry().bottom() + 1, firstCard.top());
    list->verticalScrollBar()->setValue(120);
    // The header is a widget over a list that scrolls by itself, so it has to be moved by the same
    // 120 pixels, and that may take a turn.
    QTRY_COMPARE(header->geometry().top(), -120);
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(), header->geometry().bottom() + 1);
    // The debts run from 10 to 69 in the order of the numbers, so the last customer added must
    // come first.
    QCOMPARE(list->cardModel()->cardAt(1).title, QStringLiteral("Customer 59"));  // largest debt first
  }
};

VARNOK_TEST_MAIN(ReportsScreenTest)
#include "reports_screen_test.moc"
