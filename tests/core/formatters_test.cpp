/*
 * Runs the display formatters and the responsive layout helpers through data tables and a few
 * direct checks. Each formatter row carries a call instead of a finished text, so the formatting
 * happens inside the test body, after a German default locale and a fixed clock are in force. The
 * width table feeds one number per row to the layout helpers, so class, columns, dialog width,
 * spacing and padding are checked together for that width. The last two tests cover explicit
 * spacing arguments and the overloads that take a widget.
 */
#include "core/utils/formatters.h"
#include "core/utils/clock.h"
#include "core/utils/responsive_utils.h"
#include "support/test_main.h"

#include <QWidget>

#include <functional>

namespace {

using Format = std::function<QString()>;

// Day 5 and month 3 differ, so swapped fields would show in the expected texts, and hour 14 tells
// a 24-hour form from a 12-hour one.
const QDateTime kMarch5 = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
// "Now" for the relative dates: a Tuesday morning.
const QDateTime kNow = QDateTime(QDate(2024, 3, 5), QTime(9, 0));

// A negative count gives a moment after kNow: ago(-2) adds 7200 seconds and lands on 11:00 of the
// same day.
QDateTime ago(qint64 hours) { return kNow.addSecs(-hours * 3600); }

}  // namespace

class FormattersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void everyFormatGivesTheEnUsDisplayForm_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("expected");
    // Taking f as Format turns each lambda into the exact type of the column, which is the type
    // QFETCH asks for later.
    auto row = [](const char* name, Format f, const char* expected) {
      QTest::newRow(name) << f << QString::fromUtf8(expected);
    };
    row("money", [] { return Formatters::currency(1234.5); }, "KSh 1,234.50");
    row("negative money", [] { return Formatters::currency(-1234.5); }, "-KSh 1,234.50");
    row("zero money", [] { return Formatters::currency(0); }, "KSh 0.00");
    row("a million", [] { return Formatters::currency(1000000); }, "KSh 1,000,000.00");
    // At two decimals -0.001 becomes 0.00, and the minus sign has to go with it.
    row("a loss that rounds to nothing", [] { return Formatters::currency(-0.001); }, "KSh 0.00");
    row("compact below a thousand", [] { return Formatters::compactCurrency(950); }, "KSh 950");
    // The compact rows keep three significant digits and drop trailing zeros: 12.345 gives 12.3,
    // 1.234 thousand gives 1.23K and 12 thousand gives 12K.
    row("compact with decimals", [] { return Formatters::compactCurrency(12.345); }, "KSh 12.3");
    row("compact thousands", [] { return Formatters::compactCurrency(1234); }, "KSh 1.23K");
    row("compact round thousands", [] { return Formatters::compactCurrency(12000); }, "KSh 12K");
    row("compact millions", [] { return Formatters::compactCurrency(45678900); }, "KSh 45.7M");
    // 999950 is 999.95 thousand, which rounds to 1000 at three digits, so the value must move up a
    // unit to 1M and not read 1000K.
    row("compact rounding up a unit", [] { return Formatters::compactCurrency(999950); }, "KSh 1M");
    row("compact billions", [] { return Formatters::compactCurrency(2.5e9); }, "KSh 2.5B");
    row("compact trillions", [] { return Formatters::compactCurrency(3e12); }, "KSh 3T");
    row("compact beyond trillions", [] { return Formatters::compactCurrency(1.5e15); }, "KSh 1500T");
    row("compact negative", [] { return Formatters::compactCurrency(-1234); }, "-KSh 1.23K");
    row("compact zero", [] { return Formatters::compactCurrency(0); }, "KSh 0");
    row("date", [] { return Formatters::date(kMarch5); }, "05 Mar 2024");
    row("date and time", [] { return Formatters::dateTime(kMarch5); }, "05 Mar 2024, 14:07");
    row("short date", [] { return Formatters::shortDate(kMarch5); }, "05/03/24");
    row("percent", [] { return Formatters::percent(12.345); }, "12.3%");
    row("whole percent", [] { return Formatters::percent(7); }, "7.0%");
    // Whole spans of 24 hours count here, not calendar days: 23 hours before 09:00 on 5 March is
    // 10:00 on 4 March, and that still reads Today.
    row("23 hours ago", [] { return Formatters::relativeDate(ago(23)); }, "Today");
    row("24 hours ago", [] { return Formatters::relativeDate(ago(24)); }, "Yesterday");
    row("47 hours ago", [] { return Formatters::relativeDate(ago(47)); }, "Yesterday");
    row("2 days ago", [] { return Formatters::relativeDate(ago(48)); }, "2 days ago");
    row("6 days ago", [] { return Formatters::relativeDate(ago(6 * 24)); }, "6 days ago");
    row("7 days ago", [] { return Formatters::relativeDate(ago(7 * 24)); }, "1 weeks ago");
    // 13 days and 23 hours are 13 whole days, and 13 / 7 gives 1 week.
    row("13 days ago", [] { return Formatters::relativeDate(ago(13 * 24 + 23)); }, "1 weeks ago");
    row("29 days ago", [] { return Formatters::relativeDate(ago(29 * 24)); }, "4 weeks ago");
    // The weeks end at 30 days. February 2024 has 29 days, so 30 days before 5 March is 4
    // February.
    row("30 days ago", [] { return Formatters::relativeDate(ago(30 * 24)); }, "04 Feb 2024");
    row("two hours ahead", [] { return Formatters::relativeDate(ago(-2)); }, "Today");
    row("three days ahead", [] { return Formatters::relativeDate(ago(-72)); }, "08 Mar 2024");
  }
  void everyFormatGivesTheEnUsDisplayForm() {
    QFETCH(Format, format);
    QFETCH(QString, expected);
    // Whatever the machine says, the forms stay en_US.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The stored call reads the time when it runs, so the clock has to be fixed before format() is
    // called, not when the table is filled.
    clock_::ScopedFixedClock clock(kNow);
    const QString got = format();
    // This comes before the comparison because a failing QCOMPARE returns at once and would leave
    // the German default to later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(got, expected);
  }

  void widthClassesSwitchAt600And1200_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("dialog");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("padding");
    QTest::newRow("200") << 200 << "mobile" << 1 << 180.0 << 8.0 << 16.0;
    // Below 600 the dialog takes 90% of the width: 479 * 0.9 = 431.1. The columns have limits of
    // their own, since 479 gives 1 and 500 gives 2 within the same class.
    QTest::newRow("479") << 479 << "mobile" << 1 << 431.1 << 8.0 << 16.0;
    QTest::newRow("500") << 500 << "mobile" << 2 << 450.0 << 8.0 << 16.0;
    QTest::newRow("599") << 599 << "mobile" << 2 << 539.1 << 8.0 << 16.0;
    QTest::newRow("600") << 600 << "tablet" << 2 << 600.0 << 10.0 << 24.0;
    QTest::newRow("1000") << 1000 << "tablet" << 4 << 600.0 << 10.0 << 24.0;
    QTest::newRow("1199") << 1199 << "tablet" << 4 << 600.0 << 10.0 << 24.0;
    QTest::newRow("1200") << 1200 << "desktop" << 4 << 800.0 << 12.0 << 32.0;
  }
  void widthClassesSwitchAt600And1200() {
    QFETCH(int, width);
    QFETCH(QString, kind);
    QFETCH(int, columns);
    QFETCH(double, dialog);
    QFETCH(double, spacing);
    QFETCH(double, padding);
    // All three questions are asked for each width, so exactly one class may claim it.
    QCOMPARE(ResponsiveUtils::isMobile(width), kind == "mobile");
    QCOMPARE(ResponsiveUtils::isTablet(width), kind == "tablet");
    QCOMPARE(ResponsiveUtils::isDesktop(width), kind == "desktop");
    QCOMPARE(ResponsiveUtils::value(width, QStringLiteral("mobile"), QStringLiteral("tablet"), QStringLiteral("desktop")),
             kind);
    QCOMPARE(ResponsiveUtils::adaptiveColumns(width), columns);
    QCOMPARE(ResponsiveUtils::dialogWidth(width), dialog);
    QCOMPARE(ResponsiveUtils::spacing(width), spacing);
    QCOMPARE(ResponsiveUtils::padding(width), padding);
  }

  void givenSpacingValuesWinOverTheScaledOnes() {
    // 700 is a tablet width, so the given tablet value 20 is returned unscaled. At 1300 no desktop
    // value is given, so the base is scaled: 4 * 1.5 = 6, the same ratio as 12 to 8 in the width
    // table.
    QCOMPARE(ResponsiveUtils::spacing(700, 4, 20), 20.0);
    QCOMPARE(ResponsiveUtils::spacing(1300, 4, 20), 6.0);
    QCOMPARE(ResponsiveUtils::spacing(1300, 4, std::nullopt, 40), 40.0);
  }

  void aWidgetIsMeasuredByItsWindow() {
    QWidget window;
    window.resize(700, 400);
    auto* child = new QWidget(&window);
    child->resize(100, 100);
    // The child is 100 wide, which would be mobile; tablet can only come from the 700 of its
    // window.
    QVERIFY(ResponsiveUtils::isTablet(child));
    QCOMPARE(ResponsiveUtils::dialogWidth(child), 600.0);
    QCOMPARE(ResponsiveUtils::adaptiveColumns(static_cast<const QWidget*>(nullptr)), 1);
  }
};

VARNOK_TEST_MAIN(FormattersTest)
#include "formatters_test.moc"
