// Motion reduced only: the bar checks read geometry right after the data is set, which
// with animations on is the first frame of the bars' rise.
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/formatters.h"
#include "core/utils/motion.h"
#include "shared/widgets/donut_chart.h"
#include "shared/widgets/seven_day_bar_chart.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QImage>

#include <cmath>
#include <numbers>

namespace {

// Wednesday 10 January 2024, 14:30 in Nairobi; day 0 of the chart is Thursday the 4th.
QDateTime now() { return QDateTime(QDate(2024, 1, 10), QTime(14, 30)); }

// Goes through sevenDayBars with an empty list so that the days come out of the production code,
// counted from now(), and then overwrites just the amounts. Index 0 is the oldest day and index 6
// is today.
SevenDays withValues(const std::array<double, 7>& values) {
  const std::array<int, 0> none{};
  SevenDays bars = sevenDayBars(
      now(), none, [](int) { return qint64(0); }, [](int) { return 0.0; });
  for (size_t i = 0; i < 7; ++i) bars[i].value = values[i];
  return bars;
}

// Compares each colour channel with a tolerance of under 8, which leaves room for antialiasing and
// rounding; alpha is ignored. The point is rounded to the nearest pixel and has to lie inside the
// image.
bool isColor(const QImage& image, QPointF point, const QColor& color) {
  const QColor seen = image.pixelColor(point.toPoint());
  return std::abs(seen.red() - color.red()) < 8 && std::abs(seen.green() - color.green()) < 8 &&
         std::abs(seen.blue() - color.blue()) < 8;
}

}  // namespace

class ChartsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the other cases, so each starts with the fonts loaded and the light theme
  // applied. A case that changes the theme has to put it back.
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }

  // Each row holds seven amounts, the expected top of the axis and the five labels from the bottom
  // up. The labels are fifths of the top: 500 gives steps of 100, and the fallback of 10000 gives
  // steps of 2000.
  void theAxisRunsToTheLargestBarOrTenThousand_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("maxY");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("no sales") << QList<double>{0, 0, 0, 0, 0, 0, 0} << 10000.0
                              << QStringList{"KSh 2K", "KSh 4K", "KSh 6K", "KSh 8K", "KSh 10K"};
    QTest::newRow("one sale of 500 today") << QList<double>{0, 0, 0, 0, 0, 0, 500} << 500.0
                                           << QStringList{"KSh 100", "KSh 200", "KSh 300", "KSh 400", "KSh 500"};
    // The largest amount here is 0, not -40, so the axis falls back to 10000 just as it does with
    // no sales.
    QTest::newRow("only refunds") << QList<double>{0, -40, 0, 0, 0, 0, 0} << 10000.0
                                  << QStringList{"KSh 2K", "KSh 4K", "KSh 6K", "KSh 8K", "KSh 10K"};
    // Five steps of 1000.08 / 5 overshoot 1000.08 in doubles; the top label must stay.
    QTest::newRow("a top that steps overshoot") << QList<double>{1000.08, 3, 0, 0, 0, 0, 0} << 1000.08
                                                << QStringList{"KSh 200", "KSh 400", "KSh 600", "KSh 800", "KSh 1K"};
  }
  void theAxisRunsToTheLargestBarOrTenThousand() {
    QFETCH(QList<double>, values);
    QFETCH(double, maxY);
    QFETCH(QStringList, labels);
    std::array<double, 7> v{};
    // The copy has no bounds check: a row may hold at most seven amounts, or it would write past
    // the array.
    std::copy(values.begin(), values.end(), v.begin());
    SevenDayBarChart chart;
    chart.setBars(withValues(v));
    QCOMPARE(chart.maxY(), maxY);
    QCOMPARE(chart.axisLabels(), labels);
    const QList<double> ticks = axisValues(maxY);
    QCOMPARE(ticks.size(), 5);
    QCOMPARE(ticks.last(), maxY);  // exactly: the top label stands on the top line
    QVERIFY(ticks.first() > 0);    // none at 0
  }

  void barsStandAtTheirShareOfTheTopWithTheirWidth_data() {
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<int>("height");
    QTest::newRow("mobile") << 24 << 200;
    QTest::newRow("tablet") << 26 << 240;
    QTest::newRow("desktop") << 28 << 260;
    QTest::newRow("overview") << 20 << 200;
  }
  void barsStandAtTheirShareOfTheTopWithTheirWidth() {
    QFETCH(int, barWidth);
    QFETCH(int, height);
    SevenDayBarChart chart({barWidth, height, 11});
    // The height is taken from the size hint, so the later check of chart.height() proves that the
    // configured height reaches the layout.
    chart.resize(600, chart.sizeHint().height());
    chart.setBars(withValues({0, 250, 0, 0, 0, 0, 500}));
    QCOMPARE(chart.height(), height);
    QCOMPARE(chart.barRect(6).width(), qreal(barWidth));
    QCOMPARE(chart.barRect(0).height(), 0.0);
    // 250 is half of the top of 500, so twice its bar's height must equal today's bar, give or
    // take rounding.
    QVERIFY(std::abs(chart.barRect(1).height() * 2 - chart.barRect(6).height()) < 0.01);
    // Today's 500 is the top of the axis, so its bar fills the slot right up to the upper edge.
    QCOMPARE(chart.barRect(6).top(), chart.barSlot(6).top());
    QVERIFY(chart.barSlot(0).left() > SevenDayBarChart::kAxisLabelWidth);  // the labels' room is kept
    QVERIFY(chart.barSlot(6).right() <= 600);
  }

  void aNarrowChartThinsItsBarsRatherThanOverlapThem() {
    SevenDayBarChart chart({28, 200, 11});
    // Beyond the axis labels 140 px remain for seven days, about 20 px each, which is less than
    // the 28 px asked for. The strict comparison below also demands a gap between neighbours.
    chart.resize(SevenDayBarChart::kAxisLabelWidth + 140, 200);
    for (int i = 0; i < 6; ++i) QVERIFY(chart.barSlot(i).right() < chart.barSlot(i + 1).left());
  }

  void pointingAtABarShowsItsValueInCompactMoney() {
    SevenDayBarChart chart;
    chart.resize(500, 200);
    chart.setBars(withValues({0, 0, 1234.5, 0, 0, 0, 500}));
    chart.show();
    QTest::mouseMove(&chart, chart.barRect(2).center().toPoint());
    QCOMPARE(chart.hoveredBar(), 2);
    QCOMPARE(chart.shownToolTip(), QStringLiteral("KSh 1.23K"));
    // An empty day can be pointed at too: it shows its zero.
    QTest::mouseMove(&chart, QPoint(int(chart.barSlot(0).center().x()), 100));
    QCOMPARE(chart.shownToolTip(), QStringLiteral("KSh 0"));
    // Leaving the bars must clear both the hovered index, where -1 means none, and the tooltip
    // text left from the bar before.
    QTest::mouseMove(&chart, QPoint(10, 100));  // over the axis labels
    QCOMPARE(chart.hoveredBar(), -1);
    QCOMPARE(chart.shownToolTip(), QString());
  }

  void barsArePaintedBlueWithRoundedTops() {
    for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
      AppTheme::apply(*theme);
      SevenDayBarChart chart({28, 260, 12});
      chart.resize(560, 260);
      chart.setBars(withValues({120, 300, 0, 80, 450, 0, 500}));
      const QImage image = chart.grab().toImage();
      const QRectF full = chart.barRect(6);
      QVERIFY(isColor(image, full.center(), AppColors::brandBlue));
      // One pixel below the top edge, at the middle of the bar, is still blue because the rounding
      // only cuts the corners.
      QVERIFY(isColor(image, QPointF(full.center().x(), full.top() + 1), AppColors::brandBlue));
      // The corner of the rod's box lies outside the radius-6 rounding.
      QVERIFY(!isColor(image, full.topLeft() + QPointF(0.5, 0.5), AppColors::brandBlue));
      QVERIFY(!isColor(image, chart.barSlot(2).center(), AppColors::brandBlue));  // an empty day
      testenv::saveShot(&chart, theme->isDark() ? QStringLiteral("bar-chart-dark") : QStringLiteral("bar-chart-light"));
    }
    // The theme is shared by the whole process, so the light one is put back for the cases that
    // follow.
    AppTheme::apply(AppTheme::light());
  }

  void withMotionOnNewBarsGrowFromTheShownOnes() {
    Motion::ScopedMotion motion(true);
    SevenDayBarChart chart;
    chart.resize(500, 200);
    chart.show();
    chart.setBars(withValues({0, 0, 0, 0, 0, 0, 500}));
    QVERIFY(chart.isAnimating());
    QCOMPARE(chart.bars()[6].value, 500.0);  // the accessors give the target at once
    // barRect follows the animation while barSlot is the full room for a bar, so comparing the two
    // right after setBars shows that the rise has begun but not ended.
    QVERIFY(chart.barRect(6).height() < chart.barSlot(6).height());
    QTRY_VERIFY(!chart.isAnimating());
    QCOMPARE(chart.barRect(6).height(), chart.barSlot(6).height());
    chart.setBars(withValues({0, 0, 0, 0, 0, 0, 250}));
    QTRY_VERIFY(!chart.isAnimating());
    QCOMPARE(chart.barRect(6).height(), chart.barSlot(6).height());  // the top follows the data
    QCOMPARE(chart.maxY(), 250.0);
  }

  // A sweep is the amount's share of the total times 360 degrees: 300 of 400 gives 270. A negative
  // amount is taken as 0 before the total is formed, so -50 and 100 give 0 and 360. A total of 0
  // gives two sweeps of 0.
  void aDonutSharesItsRingByAmount_data() {
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("credit");
    QTest::addColumn<double>("cashSweep");
    QTest::addColumn<double>("creditSweep");
    QTest::newRow("three to one") << 300.0 << 100.0 << 270.0 << 90.0;
    QTest::newRow("cash only") << 900.0 << 0.0 << 360.0 << 0.0;
    QTest::newRow("no sales: two empty sections") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("a negative amount counts as empty") << -50.0 << 100.0 << 0.0 << 360.0;
  }
  void aDonutSharesItsRingByAmount() {
    QFETCH(double, cash);
    QFETCH(double, credit);
    QFETCH(double, cashSweep);
    QFETCH(double, creditSweep);
    DonutChart donut;
    donut.setSections({{cash, AppColors::green}, {credit, AppColors::orange}});
    QCOMPARE(donut.sections().size(), 2);
    QCOMPARE(donut.sweeps(), QList<qreal>({cashSweep, creditSweep}));
    QCOMPARE(donut.isEmpty(), cashSweep + creditSweep == 0);
  }

  void aDonutPaintsItsSectionsClockwiseFromTheTopAroundAnEmptyCentre() {
    DonutChart donut;
    QCOMPARE(donut.size(), QSize(120, 120));
    donut.setSections({{300, AppColors::green}, {100, AppColors::orange}});
    const QImage image = donut.grab().toImage();
    const qreal mid = 30 + 25 / 2.0;  // halfway across the ring
    // Turns degrees clockwise from the top into a widget point around the centre (60, 60). The
    // cosine is subtracted because y grows downwards: 0 gives (60, 17.5) and 90 gives (102.5, 60).
    const auto onRing = [&](qreal degrees) {
      const qreal rad = degrees * std::numbers::pi / 180;
      return QPointF(60 + mid * std::sin(rad), 60 - mid * std::cos(rad));
    };
    QVERIFY(isColor(image, onRing(90), AppColors::green));  // three o'clock: cash
    QVERIFY(isColor(image, onRing(180), AppColors::green));
    QVERIFY(isColor(image, onRing(315), AppColors::orange));  // the last quarter: credit
    // Green covers 300 / 400 of the ring and so ends at 270 degrees, where orange begins; neither
    // colour may show there.
    QVERIFY(!isColor(image, onRing(270), AppColors::green));  // the 2 px gap at the boundary
    QVERIFY(!isColor(image, onRing(270), AppColors::orange));
    QVERIFY(!isColor(image, QPointF(60, 60), AppColors::green));  // the centre stays empty
    QVERIFY(!isColor(image, QPointF(60, 60), AppColors::orange));
    testenv::saveShot(&donut, QStringLiteral("donut"));
  }

  void anEmptyDonutShowsOnlyItsTrack() {
    DonutChart donut;
    donut.setSections({{0, AppColors::green}, {0, AppColors::orange}});
    const QImage image = donut.grab().toImage();
    // 42 px right of the centre is about the middle of the ring, at three o'clock, where green
    // would show if an empty section were painted.
    const QPointF onRing(60 + 42, 60);
    QVERIFY(isColor(image, onRing, AppTheme::current().colors().outline));
  }

  void withMotionOnADonutTurnsToItsNewShares() {
    Motion::ScopedMotion motion(true);
    DonutChart donut;
    donut.show();
    donut.setSections({{100, AppColors::green}, {100, AppColors::orange}});
    // The first change is left to finish so that the second starts from settled halves of 180
    // degrees each.
    QTRY_VERIFY(!donut.isAnimating());
    donut.setSections({{300, AppColors::green}, {100, AppColors::orange}});
    QVERIFY(donut.isAnimating());
    // sweeps() already gives the target shares while the painted ring is still turning, as bars()
    // does for the bar chart.
    QCOMPARE(donut.sweeps(), QList<qreal>({270.0, 90.0}));
    QTRY_VERIFY(!donut.isAnimating());
  }
};

VARNOK_TEST_MAIN(ChartsTest)
#include "charts_test.moc"
