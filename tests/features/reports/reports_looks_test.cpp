// The reports as the user sees them: the overview with local and with live data, and the
// six other reports, wide and narrow, in both themes. Each case checks what must hold for
// the picture to read well, then saves it to VARNOK_SHOT_DIR when that is set, for a
// person to look at.
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/reports/presentation/widgets/overview_report.h"
#include "features/reports/presentation/widgets/report_card_model.h"
#include "features/reports/presentation/widgets/report_list_view.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/money_text.h"
#include "reports_harness.h"
#include "support/painted_text.h"
#include "support/test_main.h"

#include <QLabel>
#include <QToolButton>

#include <algorithm>

using namespace reportstest;

namespace {

// A report that builds itself over later turns (the overview) is looked at once it is whole.
bool whole(const QWidget* report) {
  // findChildren() below returns descendants only, so the report's own mark has to be asked for
  // separately.
  if (report->property(AnimatedSwitcher::kStillBuilding).toBool()) return false;
  const auto children = report->findChildren<QWidget*>();
  return std::none_of(children.begin(), children.end(),
                      [](const QWidget* w) { return w->property(AnimatedSwitcher::kStillBuilding).toBool(); });
}

// One line of three units that adds up to the total, at a cost of three fifths of it. A credit
// sale has a quarter paid: 4800 leaves 3600 owed. The extra hour off the time keeps even a sale of
// zero days ago in the past.
Sale sale(const QString& id, const QString& person, double total, SaleType type, int daysAgo) {
  return Sale{.id = id,
              .customerId = std::nullopt,
              .personName = person,
              .items = {SaleItem{.productId = QStringLiteral("p1"),
                                 .productName = QStringLiteral("Unga 2kg"),
                                 .quantity = 3,
                                 .unitPrice = total / 3,
                                 .costPrice = total / 5}},
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = type == SaleType::cash ? total : total / 4,
              .type = type,
              .createdAt = QDateTime::currentDateTime().addDays(-daysAgo).addSecs(-3600)};
}

// Writes straight into the store's lists and tells nobody, so the cases call it before open(), and
// the screen finds the shop there when it is built.
void fillShop(DataStore& store) {
  store.categories = {Category{.id = QStringLiteral("c1"), .name = QStringLiteral("Flour")},
                      Category{.id = QStringLiteral("c2"), .name = QStringLiteral("Drinks")}};
  // The name doubles as the id, so names must differ within the shop. The buying price is 70% of
  // the selling price.
  const auto product = [](const char* name, const char* category, qint64 stock, qint64 reorder, double price) {
    return Product{.id = QString::fromLatin1(name),
                   .name = QString::fromLatin1(name),
                   .description = {},
                   .category = QString::fromLatin1(category),
                   .code = {},
                   .buyingPrice = price * 0.7,
                   .sellingPrice = price,
                   .wholesalePrice = 0,
                   .specialPrice = 0,
                   .taxRate = 16,
                   .quantity = stock,
                   .reorderLevel = reorder,
                   .imagePath = std::nullopt};
  };
  // One product for each state of stock: 40 over a reorder level of 10, 6 under it, and 0. The
  // long name tries the narrow widths, and "gone" is a category the store does not have.
  store.products = {product("Unga Jogoo 2kg", "c1", 40, 10, 210), product("Soda 500ml", "c2", 6, 10, 60),
                    product("Maziwa Lala 500ml with a very long name for narrow windows", "c2", 0, 5, 75),
                    product("Sugar 1kg", "gone", 25, 5, 160)};
  // The sales lie between zero and six days back, cash and credit mixed, two of them without a
  // person's name.
  store.sales = {sale("1", "Achieng Otieno", 1260, SaleType::cash, 0), sale("2", "Juma", 4800, SaleType::credit, 1),
                 sale("3", "", 350, SaleType::cash, 2), sale("4", "Wanjiru Kamau", 2200, SaleType::credit, 4),
                 sale("5", "", 980, SaleType::cash, 6)};
  const auto customer = [](const char* id, const char* name, double debt, double limit) {
    return Customer{.id = QString::fromLatin1(id),
                    .name = QString::fromLatin1(name),
                    .phone = QStringLiteral("0712"),
                    .email = std::nullopt,
                    .address = std::nullopt,
                    .creditLimit = limit,
                    .totalDebt = debt,
                    .notes = std::nullopt};
  };
  // The debts agree with the credit sales above: 4800 less 1200 paid is Juma's 3600, and 2200 less
  // 550 is Wanjiru's 1650. Juma is over his limit of 3000, and Baraka owes nothing.
  store.customers = {customer("k1", "Juma", 3600, 3000), customer("k2", "Wanjiru Kamau", 1650, 5000),
                     customer("k3", "Baraka", 0, 1000)};
  // The amount is part of the id so that the two Transport expenses get different ones,
  // "Transport1200" and "Transport800".
  const auto expense = [](const char* category, double amount) {
    return Expense{.id = QString::fromLatin1(category) + QString::number(amount),
                   .category = QString::fromLatin1(category),
                   .description = QString::fromLatin1(category),
                   .amount = amount};
  };
  store.expenses = {expense("Rent", 15000), expense("Transport", 1200), expense("Utilities", 3400),
                    expense("Transport", 800)};
  store.incomes = {
      Income{.id = QStringLiteral("i1"), .source = QStringLiteral("Commission"), .description = {}, .amount = 2500}};
}

// The same shop trading in ten-digit amounts.
void fillLargeShop(DataStore& store) {
  // The ordinary shop comes first, since the loops below only overwrite amounts in entries that
  // already exist. Names, dates, sale types and stock quantities stay as they were.
  fillShop(store);
  constexpr double kHuge = 9'876'543'210.0;
  for (Sale& s : store.sales) {
    // Each sale has exactly one line of three units, so a third of the total as its price keeps
    // the line and the total in agreement.
    s.items.first().unitPrice = kHuge / 3;
    s.items.first().costPrice = kHuge / 5;
    s.subtotal = s.total = kHuge;
    s.amountPaid = s.type == SaleType::cash ? kHuge : kHuge / 4;
  }
  // Quantities are left alone, so sums grow past ten digits: the shop's 71 units at this price
  // come to about 701 billion.
  for (Product& p : store.products) {
    p.sellingPrice = kHuge;
    p.buyingPrice = kHuge * 0.7;
  }
  for (Customer& c : store.customers) {
    // A customer without a debt keeps none, so the shop still has both kinds.
    if (c.totalDebt > 0) c.totalDebt = kHuge;
    c.creditLimit = kHuge;
  }
  for (Expense& e : store.expenses) e.amount = kHuge;
  store.incomes.first().amount = kHuge;
}

Json liveAnswer() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  Json cash = Json::array(), credit = Json::array();
  const char* names[] = {"Unga Jogoo 2kg", "Soda 500ml", "Sugar 1kg", "Maziwa Lala 500ml", "Bread", "Rice 5kg"};
  for (int i = 0; i < 18; ++i) {
    Json line = saleLine(std::to_string(i).c_str(), names[i % 6], 100.0 + 40 * (i % 6), 1 + i % 4,
                         now - qint64(i % 7) * 86'400'000);
    (i % 3 == 0 ? credit : cash).push_back(line);
  }
  Json stockIn = Json::array({Json{{"id", "s1"},
                                   {"name", "Sugar"},
                                   {"measuring_unit", "kg"},
                                   {"buying_price", 140.0},
                                   {"unit_price", 160.0},
                                   {"quantity", 50},
                                   {"date", now}}});
  // The same body serves the sales and the stock request, so it doesn't matter which of the two
  // takes it from the queue.
  return reportsAnswer(cash, credit, stockIn);
}

}  // namespace

class ReportsLooksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The cases below measure text, so the fonts must be there first. If this fails, QtTest runs
  // none of them.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // The theme is shared by the whole program. QtTest runs this after each data row, a failed one
  // too, so a dark row can't colour the one after it.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void everyReportFitsItsWidthInBothThemes_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    // Each report is crossed with both themes and four widths. 1280 and 1200 show the side menu,
    // 600 and 390 the chips.
    for (const char* key : ReportsScreen::kReportKeys)
      for (bool dark : {false, true})
        for (int width : {1280, 1200, 600, 390})
          QTest::addRow("%s %s %d", key, dark ? "dark" : "light", width) << QString::fromLatin1(key) << dark << width;
  }
  void everyReportFitsItsWidthInBothThemes() {
    QFETCH(QString, key);
    QFETCH(bool, dark);
    QFETCH(int, width);
    // The theme is applied before the window exists, so the widgets are built under it and not
    // restyled afterwards.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 820));
    fillShop(s.h.store);
    auto* screen = s.open();
    screen->selectReport(key);
    QCoreApplication::processEvents();
    QTRY_VERIFY(whole(screen->currentReport()));
    QWidget* report = screen->currentReport();
    QVERIFY(report->isVisible());
    // right() is the last column inside the report, x + width - 1, so it must be strictly less
    // than the screen's width.
    QVERIFY(report->geometry().right() < screen->width());
    // The overview is no CardReportView, so cardReport() gives null for it and the checks on cards
    // and tiles are passed over.
    if (auto* card = s.cardReport(screen)) {
      QVERIFY(card->list()->cardModel()->cardCount() > 0);
      // A tile's value is drawn whole inside it, smaller where the tile is narrow.
      for (auto* value : card->findChildren<MoneyLabel*>()) {
        // Other money labels may stand in the report. Only those whose name ends in "StatValue"
        // are the values of tiles.
        if (!value->objectName().endsWith(QStringLiteral("StatValue"))) continue;
        const moneytext::Fit fit = value->currentFit();
        QVERIFY2(fit.shown() && fit.width() <= value->contentsRect().width(),
                 qPrintable(value->objectName() + QStringLiteral(" ") + value->text()));
      }
    }
    // The picture is taken only after the window has come to rest, so it doesn't catch a layout
    // halfway.
    QVERIFY(testenv::settled(s.window.get()));
    testenv::saveShot(s.window.get(), QStringLiteral("reports_%1_%2_%3")
                                          .arg(key, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                          .arg(width));
  }

  // Ten-digit amounts: every figure on every report, tiles and painted cards alike, is
  // drawn whole inside its place, wide and narrow.
  void largeAmountsAreShownWholeOnEveryReport_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (const char* key : ReportsScreen::kReportKeys)
      for (bool dark : {false, true})
        for (int width : {1280, 420})
          QTest::addRow("%s %s %d", key, dark ? "dark" : "light", width) << QString::fromLatin1(key) << dark << width;
  }
  void largeAmountsAreShownWholeOnEveryReport() {
    QFETCH(QString, key);
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 820));
    fillLargeShop(s.h.store);
    auto* screen = s.open();
    screen->selectReport(key);
    QCoreApplication::processEvents();
    QTRY_VERIFY(whole(screen->currentReport()));
    if (auto* card = s.cardReport(screen)) {
      ReportListView* list = card->list();
      const ReportCardModel* model = list->cardModel();
      QVERIFY(model->cardCount() > 0);
      // Cards are numbered from 1, in the model's rows and in cardAt() alike, so the last one is
      // cardCount() itself.
      for (int row = 1; row <= model->cardCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const ReportCard& c = model->cardAt(row);
        // Cards are painted by the list and are not widgets, so the row is painted here and the
        // texts it drew are collected for checking.
        const QList<paintedtext::Drawn> drawn = paintedtext::paintRow(list, index);
        // These are the card's texts that may hold an amount. One without "KSh" holds none and may
        // be shortened, so it is skipped.
        for (const QString& text : {c.trailing, c.trailingCaption, c.subtitle, c.subtitleAccent}) {
          if (!text.contains(QStringLiteral("KSh"))) continue;
          const QString problem = paintedtext::checkWhole(drawn, text, list->visualRect(index));
          QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
      }
    }
    QCoreApplication::processEvents();
    // The tiles and the overview show their amounts in labels, which the check of painted rows
    // above doesn't reach.
    const QStringList cut = paintedtext::cutMoneyLabels(screen->currentReport());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // A scroll bar that came with the figures lays the page out once more first.
    QVERIFY(testenv::settled(s.window.get()));
    testenv::saveShot(s.window.get(), QStringLiteral("reports_large_%1_%2_%3")
                                          .arg(key, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                          .arg(width));
  }

  void theMetricGridTakesItsColumnsFromItsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("390: one") << 390 << 1;
    QTest::newRow("500: two") << 500 << 2;
    QTest::newRow("700: three") << 700 << 3;
    QTest::newRow("1280: three") << 1280 << 3;
  }
  void theMetricGridTakesItsColumnsFromItsWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    Harness s(QSize(width, 800));
    auto* screen = s.open();
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    // The overview is built over later turns, so the columns are waited for and not read at once.
    QTRY_COMPARE(overview->metricColumns(), columns);
    QVERIFY(testenv::settled(s.window.get()));
    auto* revenue = s.find<QWidget>(QStringLiteral("totalRevenueMetric"));
    // A metric keeps a fixed shape: 2.5 times as wide as high when alone in its row, otherwise 1.6
    // times, so 320 wide goes with 200 high. The small tolerance takes up the rounding to whole
    // pixels.
    const double ratio = double(revenue->width()) / revenue->height();
    QVERIFY2(std::abs(ratio - (columns == 1 ? 2.5 : 1.6)) < 0.05, qPrintable(QString::number(ratio)));
  }

  // The live overview with motion on: the "Live" marks, the breakdown and top products.
  void theLiveOverviewShowsItsMarksInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (bool dark : {false, true})
      for (int width : {1280, 1200, 600, 390}) QTest::addRow("%s %d", dark ? "dark" : "light", width) << dark << width;
  }
  void theLiveOverviewShowsItsMarksInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    Motion::ScopedMotion motion(true);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness s(QSize(width, 1400), QStringLiteral("Duka"));
    // One answer for the sales report and one for the stock report.
    for (int i = 0; i < 2; ++i) s.h.fake.enqueue(FakeHttpService::json(200, liveAnswer()));
    fillShop(s.h.store);
    auto* screen = s.open();
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    // The two reports end their loads separately, so both marks are awaited before the widgets are
    // looked at.
    QTRY_VERIFY(overview->figures().live && overview->figures().stockLive);
    QVERIFY(s.find<QWidget>(QStringLiteral("overviewLivePill"))->isVisible());
    QVERIFY(s.find<QWidget>(QStringLiteral("totalRevenueMetricBadge"))->isVisible());
    // This metric has a badge widget too, but it stays hidden even when both reports are live.
    QVERIFY(!s.find<QWidget>(QStringLiteral("grossProfitMetricBadge"))->isVisible());
    QVERIFY(s.find<QWidget>(QStringLiteral("revenueBreakdown"))->isVisible());
    QVERIFY(s.find<QWidget>(QStringLiteral("topProducts"))->isVisible());
    QVERIFY(!s.find<QWidget>(QStringLiteral("overviewBanner"))->isVisible());
    QCOMPARE(s.find<QLabel>(QStringLiteral("overviewSubtitle"))->text(), QStringLiteral("Live group data from server"));
    QTRY_VERIFY(s.find<QWidget>(QStringLiteral("reportRefreshButton"))->isVisible());
    // With motion on the cards are still coming in at this point.
    QVERIFY(testenv::settled(s.window.get()));
    testenv::saveShot(s.window.get(), QStringLiteral("reports_overview_live_%1_%2")
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                          .arg(width));
  }

  // The overview's own looks are rules of the theme's sheet, keyed by its widgets' names:
  // a name the sheet misses leaves its widget in the plain body text.
  void theOverviewsWidgetsWearTheirLooksFromTheThemesSheet_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theOverviewsWidgetsWearTheirLooksFromTheThemesSheet() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Read after the theme is applied, otherwise the expected colours would be those of the theme
    // before.
    const ThemeColors& c = AppTheme::current().colors();
    Harness s(QSize(1280, 1400), QStringLiteral("Duka"));
    for (int i = 0; i < 2; ++i) s.h.fake.enqueue(FakeHttpService::json(200, liveAnswer()));
    fillShop(s.h.store);
    auto* screen = s.open();
    auto* overview = qobject_cast<OverviewReport*>(screen->currentReport());
    // The answer sells six products and the overview keeps five, so rows 0 to 4 exist once this
    // holds.
    QTRY_VERIFY(overview->figures().live && overview->figures().topProducts.size() == 5);
    struct Look {
      QLabel* label;
      int pixels;
      int weight;
      QColor color;
    };
    const auto named = [&](const char* name) { return s.find<QLabel>(QString::fromLatin1(name)); };
    // Each product row uses the same names for its labels, so a label is looked up beneath its own
    // row and not in the whole window.
    const auto inRow = [&](int row, const char* name) {
      return s.find<QWidget>(QStringLiteral("topProduct%1").arg(row))->findChild<QLabel*>(QString::fromLatin1(name));
    };
    // Expected size in pixels, weight and text colour for each label. The AppColors entries are
    // the same in both themes, while those taken from c change with it. The first and the fifth
    // product differ in colour, so both rows are checked.
    const Look looks[] = {
        {named("totalRevenueMetricValue"), 18, 700, AppColors::brandBlue},
        {named("grossProfitMetricValue"), 18, 700, AppColors::green},
        {named("totalExpensesMetricValue"), 18, 700, AppColors::red},
        {named("unpaidCreditMetricValue"), 18, 700, AppColors::orange},
        {named("stockValueMetricValue"), 18, 700, AppColors::lightBlue},
        {named("overviewMetricTitle"), 12, 600, c.mutedText},
        {named("overviewSubtitle"), 14, 500, AppColors::green},
        {s.find<QWidget>(QStringLiteral("totalRevenueMetricBadge"))->findChild<QLabel*>(), 9, 800, AppColors::green},
        {s.find<QWidget>(QStringLiteral("salesTrendLive"))->findChild<QLabel*>(), 10, 800, AppColors::green},
        {s.find<QWidget>(QStringLiteral("overviewLivePill"))->findChild<QLabel*>(), 12, 800, AppColors::green},
        {named("overviewCardTitle"), 15, 700, c.text},
        {named("breakdownCashAmount"), 14, 700, c.text},
        {named("breakdownUnpaid"), 14, 700, AppColors::red},
        {named("breakdownStockIn"), 14, 700, AppColors::lightBlue},
        {named("overviewLegendName"), 13, 500, c.text},
        {named("creditLegend"), 13, 600, c.text},
        {named("overviewBannerText"), 14, 500, AppColors::red},
        {inRow(0, "name"), 14, 600, c.text},
        {inRow(0, "rank"), 11, 800, AppColors::orange},
        {inRow(0, "revenue"), 13, 700, AppColors::orange},
        {inRow(4, "rank"), 11, 800, AppColors::purple},
        {inRow(4, "revenue"), 13, 700, AppColors::purple},
    };
    for (const Look& look : looks) {
      QVERIFY(look.label);
      const QString what = look.label->objectName() + u' ' + look.label->text();
      // pixelSize() is -1 for a font sized in points, so this also holds the sheet to sizes in
      // pixels.
      QCOMPARE(look.label->font().pixelSize(), look.pixels);
      QVERIFY2(look.label->font().weight() == look.weight, qPrintable(what));
      QVERIFY2(look.label->palette().color(look.label->foregroundRole()) == look.color, qPrintable(what));
    }
    // A swatch's square is filled from the sheet too.
    const QImage swatch = s.find<QWidget>(QStringLiteral("overviewSwatchOrange"))->grab().toImage();
    // The middle is taken from the image's own size, since grab() yields device pixels, which
    // outnumber the widget's on a scaled display.
    QCOMPARE(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), AppColors::orange);
  }
};

VARNOK_TEST_MAIN(ReportsLooksTest)
#include "reports_looks_test.moc"
