// The expenses page as the user sees it, both tabs, wide and narrow, in both themes. Each
// case checks what must hold for the picture to read well, then saves it to
// VARNOK_SHOT_DIR when that is set, for a person to look at.
#include "core/theme/app_theme.h"
#include "expenses_harness.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

using namespace expensestest;

namespace {

// Writes straight into the store and must run before a screen is made, so that the screen finds
// the entries as it is built. The five expenses and three incomes are the row counts compared
// further down.
void storeEntries(ScreenHarness& s) {
  s.h.store.expenses = {
      expense("1", "Rent", 25000, QDate(2024, 3, 1)),
      expense("2", "Transport", 350, QDate(2024, 3, 5), PaymentMethod::mobile),
      expense("3", "Utilities", 3200, QDate(2024, 3, 4), PaymentMethod::bank),
      expense("4", "Salary", 18000, QDate(2024, 3, 3)),
      expense("5", "Travel", 1200, QDate(2024, 3, 2)),
  };
  // One description much longer than the rest puts a crowded row into the pictures. It is set by
  // index, so it has to follow the assignment of the list.
  s.h.store.expenses[1].description = QStringLiteral("Boda boda delivery to Kawangware and back, with two stops");
  s.h.store.incomes = {income("1", "Sales", 38500, QDate(2024, 3, 5)),
                       income("2", "Commission", 2150, QDate(2024, 3, 3)),
                       income("3", "Services", 1500, QDate(2024, 3, 2))};
}

}  // namespace

class ExpensesLooksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The width checks measure text in the labels' fonts. A failure here keeps Qt Test from running
  // the cases at all.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // The theme belongs to the whole application, so a dark row would otherwise colour the case that
  // runs after it. Qt Test calls this after failed rows as well.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // Two tabs, two themes and two widths give eight rows, with tags such as "income dark 420".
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
    storeEntries(s);
    auto* screen = s.open();
    s.selectTab(tab);
    QCoreApplication::processEvents();

    for (const char* card : {"totalExpensesCard", "totalIncomeCard", "netBalanceCard"}) {
      auto* w = s.find<QWidget>(QString::fromLatin1(card));
      QVERIFY(w->isVisible());
      // right() is the last column inside the card, so on a screen 420 wide the greatest value
      // that passes is 419.
      QVERIFY2(w->geometry().right() < screen->width(), card);
      auto* value = s.find<QLabel>(QString::fromLatin1(card) + QStringLiteral("Value"));
      // The label must be as wide as its text or the amount would be cut off. One pixel is allowed
      // for rounding: a text 120 wide passes in a label of 119 and fails in one of 118.
      QVERIFY2(value->width() >= value->fontMetrics().horizontalAdvance(value->text()) - 1, card);
    }
    auto* fab = s.find<QToolButton>(QStringLiteral("addEntryButton"));
    QVERIFY(screen->rect().contains(fab->geometry()));
    auto* list = s.find<QWidget>(tab ? QStringLiteral("incomeList") : QStringLiteral("expenseList"));
    QVERIFY(list->isVisible());
    QVERIFY(list->height() > 150);
    // The two-argument arg() fills %1 and %2 in one go and the next fills %3, giving for example
    // expenses_income_dark_420.
    testenv::saveShot(s.window.get(), QStringLiteral("expenses_%1_%2_%3")
                                          .arg(tab ? QStringLiteral("income") : QStringLiteral("expenses"),
                                               dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                          .arg(width));
  }

  // Built over turns as the shell builds it, the screen shows what one built at once
  // shows, on either tab, and Tab passes through its controls in the same order: in the
  // shell's content host, over the picture of the screen before it, and in a window of
  // its own.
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
    // One container for both, so that both show the same entries.
    ScreenHarness s(QSize(width, 760));
    storeEntries(s);
    struct Seen {
      QImage expenses, income;
      QStringList chain, incomeChain;
    };
    // Builds one screen, waits until it is complete and at rest, then records a picture and the
    // Tab order of either tab. The screen dies with `window` when the lambda returns, so results
    // leave through `seen` alone.
    const auto take = [&](ExpensesScreen::Build build, Seen& seen) {
      std::unique_ptr<QWidget> window;
      ExpensesScreen* screen = nullptr;
      if (inShell) {
        auto host = std::make_unique<shell::ContentHost>();
        host->resize(width, 760);
        host->show();
        // A blank screen goes in first and comes to rest, so that the expenses screen has a
        // predecessor to replace.
        host->showScreen(0, [] { return new QWidget; });
        QVERIFY(testenv::settled(host.get()));
        host->showScreen(1, [&] { return screen = new ExpensesScreen(*s.container, build); });
        window = std::move(host);
      } else {
        screen = new ExpensesScreen(*s.container, build);
        window.reset(screen);
        screen->resize(width, 760);
        screen->show();
      }
      QVERIFY(testenv::whole(screen));
      QVERIFY(testenv::settled(window.get()));
      // Two screens without entries would also look alike, so the rows are counted before the
      // pictures are taken.
      QCOMPARE(screen->expenseModel()->rowCount(), 5);
      QCOMPARE(screen->incomeModel()->rowCount(), 3);
      seen.expenses = screen->grab().toImage();
      seen.chain = testenv::tabChain(screen);
      // Looked up from the screen, because it stands in the local window and not in the harness's
      // own, where s.find searches.
      screen->findChild<QTabBar*>(QStringLiteral("expensesTabs"))->setCurrentIndex(1);
      QVERIFY(testenv::settled(window.get()));
      seen.income = screen->grab().toImage();
      seen.incomeChain = testenv::tabChain(screen);
    };
    Seen atOnce, overTurns;
    take(ExpensesScreen::Build::AtOnce, atOnce);
    take(ExpensesScreen::Build::OverTurns, overTurns);
    // A failed QVERIFY inside the lambda returns from the lambda alone, so the test itself has to
    // stop here.
    if (QTest::currentTestFailed()) return;
    // Two null images compare equal, which would let the next check pass without a picture.
    QVERIFY(!atOnce.expenses.isNull());
    QVERIFY(atOnce.expenses == overTurns.expenses);
    QVERIFY(atOnce.income == overTurns.income);
    // Equal chains could both lack a control, so the main ones are looked for by name.
    for (const char* part : {"QToolButton/reportButton", "QTabBar/expensesTabs", "PaddedListView/expenseList",
                             "FloatingAddButton/addEntryButton"})
      QVERIFY2(atOnce.chain.contains(QLatin1String(part)), part);
    QVERIFY(atOnce.incomeChain.contains(QStringLiteral("PaddedListView/incomeList")));
    QCOMPARE(overTurns.chain, atOnce.chain);
    QCOMPARE(overTurns.incomeChain, atOnce.incomeChain);
  }
};

VARNOK_TEST_MAIN(ExpensesLooksTest)
#include "expenses_looks_test.moc"
