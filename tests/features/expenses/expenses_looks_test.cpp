// The expenses page as the user sees it, both tabs, wide and narrow, in both themes. Each
// case checks what must hold for the picture to read well, then saves it to
// VARNOK_SHOT_DIR when that is set, for a person to look at.
#include "expenses_harness.h"

#include "core/theme/app_theme.h"
#include "support/test_main.h"

#include <QLabel>
#include <QToolButton>

using namespace expensestest;

class ExpensesLooksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void bothTabsFitTheirWidthInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tab");
    for (int tab : {0, 1})
      for (bool dark : {false, true})
        for (int width : {1280, 420})
          QTest::addRow("%s %s %d", tab ? "income" : "expenses", dark ? "dark" : "light", width)
              << dark << width << tab;
  }
  void bothTabsFitTheirWidthInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    QFETCH(int, tab);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    ScreenHarness s(QSize(width, 760));
    s.h.store.expenses = {
        expense("1", "Rent", 25000, QDate(2024, 3, 1)),
        expense("2", "Transport", 350, QDate(2024, 3, 5), PaymentMethod::mobile),
        expense("3", "Utilities", 3200, QDate(2024, 3, 4), PaymentMethod::bank),
        expense("4", "Salary", 18000, QDate(2024, 3, 3)),
        expense("5", "Travel", 1200, QDate(2024, 3, 2)),
    };
    s.h.store.expenses[1].description = QStringLiteral("Boda boda delivery to Kawangware and back, with two stops");
    s.h.store.incomes = {income("1", "Sales", 38500, QDate(2024, 3, 5)), income("2", "Commission", 2150, QDate(2024, 3, 3)),
                         income("3", "Services", 1500, QDate(2024, 3, 2))};
    auto* screen = s.open();
    s.selectTab(tab);
    QCoreApplication::processEvents();

    for (const char* card : {"totalExpensesCard", "totalIncomeCard", "netBalanceCard"}) {
      auto* w = s.find<QWidget>(QString::fromLatin1(card));
      QVERIFY(w->isVisible());
      QVERIFY2(w->geometry().right() < screen->width(), card);
      auto* value = s.find<QLabel>(QString::fromLatin1(card) + QStringLiteral("Value"));
      QVERIFY2(value->width() >= value->fontMetrics().horizontalAdvance(value->text()) - 1, card);
    }
    auto* fab = s.find<QToolButton>(QStringLiteral("addEntryButton"));
    QVERIFY(screen->rect().contains(fab->geometry()));
    auto* list = s.find<QWidget>(tab ? QStringLiteral("incomeList") : QStringLiteral("expenseList"));
    QVERIFY(list->isVisible());
    QVERIFY(list->height() > 150);
    testenv::saveShot(s.window.get(), QStringLiteral("expenses_%1_%2_%3")
                                          .arg(tab ? QStringLiteral("income") : QStringLiteral("expenses"),
                                               dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                          .arg(width));
  }
};

VARNOK_TEST_MAIN(ExpensesLooksTest)
#include "expenses_looks_test.moc"
