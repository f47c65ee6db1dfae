// The date-range picker: what it gives back on save and on cancel, its bounds, and
// choosing days from the keyboard.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/date_range_picker.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

// Drives the picker in two ways: built directly, to look at its range, bounds and colours, and
// opened with pick() over a shown window, to see what its task finishes with. In the second way a
// test starts pick(), finds the picker, acts on it, and then waits for the task. The options come
// from march(), changed field by field where a test needs more. The declaration below lets a
// DateRange be a column in a table of test rows.
Q_DECLARE_METATYPE(DateRange)

namespace {

struct Window {
  Window() {
    w.resize(700, 700);
    w.show();
  }
  DateRangePicker* picker() { return testenv::waitFor<DateRangePicker>(&w); }
  QWidget w;
};

// Both bounds can themselves be chosen. The options come back by value, so a test may alter its
// own copy, as the initial range and the year test do.
DateRangePicker::Options march() {
  return {.firstDate = QDate(2024, 3, 1),
          .lastDate = QDate(2024, 3, 20),
          .initialRange = std::nullopt,
          .primary = QColor(0xFF1976D2u)};
}

QWidget* calendarView(DateRangePicker* p) {
  // The table of days inside the calendar takes the keys.
  return p->calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
}

}  // namespace

class DateRangePickerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // Two flags give three ways out: with both false the test presses Cancel.
  void saveGivesTheRangeAndCancelGivesNothing_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("escape");
    QTest::newRow("save") << true << false;
    QTest::newRow("cancel") << false << false;
    QTest::newRow("escape") << false << true;
  }
  void saveGivesTheRangeAndCancelGivesNothing() {
    QFETCH(bool, save);
    QFETCH(bool, escape);
    Window win;
    // The task is kept, not awaited, until the picker has been driven; waiting here would block
    // with nobody left to press a button.
    auto task = DateRangePicker::pick(&win.w, march());
    DateRangePicker* p = win.picker();
    QVERIFY(p);
    p->choose(QDate(2024, 3, 5));
    p->choose(QDate(2024, 3, 2));  // before the start: starts again
    p->choose(QDate(2024, 3, 9));
    // 5 March starts a range, 2 March replaces that start, and 9 March ends it. Had the second
    // choice been taken as an end, the 9th would not give 2 to 9 March.
    QCOMPARE(p->range(), std::optional<DateRange>(DateRange{QDate(2024, 3, 2), QDate(2024, 3, 9)}));
    if (save) {
      QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("dateRangeSave")), Qt::LeftButton);
    } else if (escape) {
      // The key goes to the table of days, so Escape has to get out of the calendar to close the
      // picker.
      QTest::keyClick(calendarView(p), Qt::Key_Escape);
    } else {
      QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("dateRangeCancel")), Qt::LeftButton);
    }
    const std::optional<DateRange> result = QCoro::waitFor(std::move(task));
    if (save) {
      QCOMPARE(result, std::optional<DateRange>(DateRange{QDate(2024, 3, 2), QDate(2024, 3, 9)}));
    } else {
      QVERIFY(!result);
    }
  }

  void daysOutsideTheBoundsCannotBeChosen() {
    DateRangePicker p(march());
    QVERIFY(!p.range());
    QVERIFY(!p.findChild<QPushButton*>(QStringLiteral("dateRangeSave"))->isEnabled());
    // These are the days right beside the bounds: 2024 is a leap year, so 29 February comes just
    // before 1 March, and the 21st just after the 20th.
    p.choose(QDate(2024, 2, 29));
    p.choose(QDate(2024, 3, 21));
    QVERIFY(!p.range());
    QCOMPARE(p.calendar()->minimumDate(), QDate(2024, 3, 1));
    QCOMPARE(p.calendar()->maximumDate(), QDate(2024, 3, 20));
    p.choose(QDate(2024, 3, 10));
    p.choose(QDate(2024, 3, 25));  // an end beyond the last day is refused; the start stays
    // A start without an end reads as a range of one day.
    QCOMPARE(p.range(), std::optional<DateRange>(DateRange{QDate(2024, 3, 10), QDate(2024, 3, 10)}));
    // An initial range reaching past the bounds is cut to them.
    auto o = march();
    o.initialRange = DateRange{QDate(2024, 2, 1), QDate(2024, 4, 1)};
    DateRangePicker cut(o);
    QCOMPARE(cut.range(), std::optional<DateRange>(DateRange{QDate(2024, 3, 1), QDate(2024, 3, 20)}));
  }

  // Space chooses the day under the cursor; Enter saves what is chosen, or chooses the
  // day while nothing is.
  void theKeyboardChoosesDaysAndSaves_data() {
    QTest::addColumn<bool>("initial");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<DateRange>("saved");
    // From the 10th, Left goes to the 9th and Space starts there, dropping the old range; Down
    // adds a week, Space ends on the 16th, and Return saves.
    const QList<int> newRange{Qt::Key_Left, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Return};
    QTest::newRow("Enter at once keeps the range it opened with")
        << true << QList<int>{Qt::Key_Return} << DateRange{QDate(2024, 3, 10), QDate(2024, 3, 12)};
    QTest::newRow("Space picks a new range, Enter saves it")
        << true << newRange << DateRange{QDate(2024, 3, 9), QDate(2024, 3, 16)};
    // With no range the cursor opens on the 20th. Left goes to the 19th, the first Return chooses
    // it, and the second saves that one day.
    QTest::newRow("Enter chooses the first day, then saves it")
        << false << QList<int>{Qt::Key_Left, Qt::Key_Return, Qt::Key_Return}
        << DateRange{QDate(2024, 3, 19), QDate(2024, 3, 19)};
  }
  void theKeyboardChoosesDaysAndSaves() {
    QFETCH(bool, initial);
    QFETCH(QList<int>, keys);
    QFETCH(DateRange, saved);
    Window win;
    auto o = march();
    if (initial) o.initialRange = DateRange{QDate(2024, 3, 10), QDate(2024, 3, 12)};
    auto task = DateRangePicker::pick(&win.w, o);
    DateRangePicker* p = win.picker();
    QWidget* view = calendarView(p);
    QVERIFY(view);
    view->setFocus();
    QCOMPARE(p->calendar()->selectedDate(), initial ? QDate(2024, 3, 10) : QDate(2024, 3, 20));
    for (int key : keys) {
      // Checked before each key, so a Return that should only choose a day fails the test if it
      // already saves.
      QVERIFY(!task.isReady());
      QTest::keyClick(view, Qt::Key(key));
    }
    QTRY_VERIFY(task.isReady());
    QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<DateRange>(saved));
  }

  // Days outside the bounds read in the palette's disabled colour; the others do not.
  void daysThatCannotBeChosenReadAsDisabled() {
    AppTheme::apply(AppTheme::light());
    DateRangePicker p(march());
    p.resize(p.sizeHint());
    p.show();
    auto* view = qobject_cast<QAbstractItemView*>(calendarView(&p));
    QVERIFY(view);
    const QColor disabled = AppTheme::current().colors().disabledText;
    QCOMPARE(p.calendar()->palette().color(QPalette::Disabled, QPalette::Text), disabled);
    // The month's grid also shows days of its neighbours, so a number can occur twice. For March
    // 2024 a search from row 1 meets 29 February before 29 March; starting at row 3 passes over
    // February's days and finds 25 March.
    const auto ink = [view](int day, bool laterRows) {
      const QAbstractItemModel* model = view->model();
      for (int row = laterRows ? 3 : 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
          const QModelIndex cell = model->index(row, column);
          if (cell.data().toInt() != day) continue;
          const QVariant ink = cell.data(Qt::ForegroundRole);
          return ink.typeId() == QMetaType::QColor ? ink.value<QColor>() : ink.value<QBrush>().color();
        }
      }
      return QColor();
    };
    QCOMPARE(ink(25, true), disabled);  // after the last day
    QVERIFY(ink(15, true) != disabled);
    QCOMPARE(ink(29, false), disabled);  // February, before the first
    testenv::saveShot(&p, QStringLiteral("date-range-picker"));
  }

  void enterInTheYearBoxTakesTheYearAndKeepsThePickerOpen() {
    Window win;
    // A widget gets the keyboard focus only in the active window, and the year box is waited on
    // for its focus below.
    QApplication::setActiveWindow(&win.w);
    QVERIFY(QTest::qWaitForWindowActive(&win.w));
    auto o = march();
    // The bounds of march() lie within 2024, so 2022 could not be reached without an earlier first
    // day.
    o.firstDate = QDate(2020, 1, 1);
    auto task = DateRangePicker::pick(&win.w, o);
    DateRangePicker* p = win.picker();
    QVERIFY(p);
    QTest::mouseClick(p->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton")), Qt::LeftButton);
    auto* year = p->calendar()->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    QTRY_VERIFY(year->isVisible() && year->hasFocus());
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2022"));
    QTest::keyClick(year, Qt::Key_Return);
    // Anything the Return key has queued runs here, so a picker closing a moment later would be
    // noticed by the checks that follow.
    QCoreApplication::processEvents();
    QVERIFY(!task.isReady());
    QVERIFY(p->isVisible());
    QCOMPARE(p->calendar()->yearShown(), 2022);
    QTRY_COMPARE(QApplication::focusWidget(), calendarView(p));
    p->choose(QDate(2022, 3, 4));
    QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("dateRangeSave")), Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(std::move(task)),
             std::optional<DateRange>(DateRange{QDate(2022, 3, 4), QDate(2022, 3, 4)}));
  }
};

VARNOK_TEST_MAIN(DateRangePickerTest)
#include "date_range_picker_test.moc"
