// The sales history: its rules as tables (the period, the presets and their labels, the
// search, the amount a credit sale still shows as owed), then the screen driven through
// its widgets: the four tabs, the chips and the period button, marking a sale paid, and
// this device's unsent sales.
#include "sales_history_harness.h"

#include "core/utils/formatters.h"
#include "core/utils/heap.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "features/sales/providers/sales_history_filter.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/date_range_picker.h"
#include "support/row_keys.h"
#include "support/test_main.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QThreadPool>

using namespace saleshistorytest;
using namespace std::chrono_literals;
using saleshistory::Period;

// Lets a table column hold an optional moment, so that a row can say "no start"; the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// A moment of March 2024. The year is a leap year, so the day before 1 March is 29 February in the
// rows below.
QDateTime at(int day, int h, int m, int s = 0) { return QDateTime(QDate(2024, 3, day), QTime(h, m, s)); }

// A sale of 100 where the moment, the name and the type matter; localSale's own time, a minute
// ago, is replaced.
Sale saleAt(const QDateTime& when, const QString& person = QStringLiteral("Alice"), SaleType type = SaleType::cash) {
  Sale s = localSale(QStringLiteral("x"), person, 100, type);
  s.createdAt = when;
  return s;
}

// Finds a button by its words, since those of an alert are not looked up by object name here.
// Hidden buttons are passed over, and null comes back when none fits.
QPushButton* buttonWithText(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QPushButton*>())
    if (b->isVisible() && b->text() == text) return b;
  return nullptr;
}

}  // namespace

// The rule tests call the filter functions and the models directly, with times and customers of
// their own. The screen tests go through Harness or LongHistory: they seed a cache, click and type
// on the widgets, and read the tab texts and model roles that follow. A short history is worked
// out at once, so its counts can be read straight after an action; with 2,500 sales the rows come
// from a worker, so those tests wait with QTRY macros. Where the state before a worker's answer
// matters, a HeldWorkers keeps the answer back for the length of its scope.
class SalesHistoryTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // ---- rules --------------------------------------------------------------------------

  void thePeriodHoldsItsWholeEndDay_data() {
    // An end of 3 March is stored as its 00:00 and still lets the whole day in: the period runs
    // from 1 March 00:00, included, to 4 March 00:00, left out.
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("withEnd");
    QTest::addColumn<bool>("passes");
    QTest::newRow("start of the first day") << at(1, 0, 0) << true << true;
    QTest::newRow("a second before it") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)) << true << false;
    QTest::newRow("3 March 23:59") << at(3, 23, 59) << true << true;
    QTest::newRow("the stroke of midnight after") << at(4, 0, 0) << true << false;
    QTest::newRow("4 March 00:00:01") << at(4, 0, 0, 1) << true << false;
    QTest::newRow("no end: any later day") << at(20, 9, 0) << false << true;
  }
  void thePeriodHoldsItsWholeEndDay() {
    QFETCH(QDateTime, when);
    QFETCH(bool, withEnd);
    QFETCH(bool, passes);
    saleshistory::Filter f;
    f.period.start = at(1, 0, 0);
    if (withEnd) f.period.end = at(3, 0, 0);
    // The lower-cased name and the amount owed are handed in beside the sale. An amount of 0 does
    // not matter here, because the default filter does not ask for overdue sales.
    QCOMPARE(saleshistory::passes(saleAt(when), QStringLiteral("alice"), 0, f), passes);
  }

  void presetsCountFromOneNow_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<std::optional<QDateTime>>("start");
    const QDateTime none;
    QTest::newRow("all") << "all" << true << std::optional<QDateTime>();
    QTest::newRow("today") << "today" << true << std::optional<QDateTime>(at(15, 0, 0));
    QTest::newRow("7days") << "7days" << true << std::optional<QDateTime>(at(8, 10, 30));
    QTest::newRow("30days") << "30days" << true
                            << std::optional<QDateTime>(QDateTime(QDate(2024, 2, 14), QTime(10, 30)));
    QTest::newRow("month") << "month" << true << std::optional<QDateTime>(at(1, 0, 0));
    // An unknown key gives no period at all, so a caller can leave its own as it is; "all" gives a
    // period without a start, which clears it.
    QTest::newRow("unknown key") << "year" << false << std::optional<QDateTime>();
  }
  // Everything is counted from 15 March 10:30. "7days" and "30days" keep the time of day, so they
  // start on 8 March and 14 February at 10:30, February having 29 days; "today" and "month" start
  // at 00:00.
  void presetsCountFromOneNow() {
    QFETCH(QString, key);
    QFETCH(bool, changes);
    QFETCH(std::optional<QDateTime>, start);
    const auto p = saleshistory::presetPeriod(key, at(15, 10, 30));
    QCOMPARE(p.has_value(), changes);
    if (!p) return;
    QCOMPARE(p->start, start);
    QVERIFY(!p->end);
  }

  void thePeriodReadsAsItsLabel() {
    QCOMPARE(saleshistory::periodLabel({}), QStringLiteral("All Time"));
    QCOMPARE(saleshistory::periodLabel(Period{.start = at(1, 0, 0), .end = std::nullopt}),
             QStringLiteral("From 01 Mar 2024"));
    QCOMPARE(saleshistory::periodLabel(Period{.start = at(1, 0, 0), .end = at(3, 0, 0)}),
             QStringLiteral("01 Mar 2024 \u2013 03 Mar 2024"));
  }

  void theSearchMatchesPartOfTheNameAsTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("passes");
    QTest::newRow("start, any case") << "Alice Wanjiku" << "ALI" << true;
    QTest::newRow("middle of the name") << "Rosalind" << "sal" << true;
    // The query is not trimmed: "ali " is not in "alice" but is in "ali hassan".
    QTest::newRow("trailing blank needs a blank") << "Alice" << "ali " << false;
    QTest::newRow("trailing blank with one") << "Ali Hassan" << "ali " << true;
    QTest::newRow("no name, any query") << "" << "a" << false;
    QTest::newRow("no name, no query") << "" << "" << true;
  }
  void theSearchMatchesPartOfTheNameAsTyped() {
    QFETCH(QString, name);
    QFETCH(QString, query);
    QFETCH(bool, passes);
    saleshistory::Filter f;
    f.query = query;
    // The name is lower-cased here, by the caller, and "ALI" still matches, so the query's case is
    // dealt with inside.
    QCOMPARE(saleshistory::passes(saleAt(at(1, 9, 0), name), name.toLower(), 0, f), passes);
  }

  void aCreditSaleShowsWhatItsCustomerOwes_data() {
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("person");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("owed");
    QTest::newRow("known id: the whole debt") << "b1" << "Someone" << true << 0.0 << 5000.0;
    // An id that fits nobody falls back to the name, trimmed and without regard to case.
    QTest::newRow("id of nobody, name matches any case") << "zz" << "  bob OTIENO " << true << 0.0 << 5000.0;
    QTest::newRow("blank id, by name") << "  " << "Bob Otieno" << true << 0.0 << 5000.0;
    QTest::newRow("unknown, paid in full") << "zz" << "Carol" << true << 1200.0 << 0.0;
    // With neither id nor name known, the sale speaks for itself: 1,200 - 200 = 1,000.
    QTest::newRow("unknown, part paid") << "" << "Carol" << true << 200.0 << 1000.0;
    // The customer owes 5,000, yet a cash sale shows 0: the type outweighs the customer's debt.
    QTest::newRow("cash owes nothing") << "b1" << "Bob Otieno" << false << 1200.0 << 0.0;
  }
  void aCreditSaleShowsWhatItsCustomerOwes() {
    QFETCH(QString, customerId);
    QFETCH(QString, person);
    QFETCH(bool, credit);
    QFETCH(double, paid);
    QFETCH(double, owed);
    // Two customers share a name apart from case. The rows matched by name expect 5,000 and not 7
    // or 5,007, so the first in the list counts.
    const QList<Customer> customers{
        Customer{.id = QStringLiteral("b1"), .name = QStringLiteral("Bob Otieno"), .phone = {}, .email = {},
                 .address = {}, .creditLimit = 0, .totalDebt = 5000},
        Customer{.id = QStringLiteral("b2"), .name = QStringLiteral("bob otieno"), .phone = {}, .email = {},
                 .address = {}, .creditLimit = 0, .totalDebt = 7}};
    Sale s = localSale(QStringLiteral("s"), person, 1200, credit ? SaleType::credit : SaleType::cash);
    s.customerId = customerId;
    s.amountPaid = paid;
    QCOMPARE(saleshistory::Outstanding(customers).of(s), owed);
  }

  // The four tabs' rows as one pass over the lines gives them, for a search and a period
  // they share: each tab the sales its own rule lets through, in the list's order.
  void eachTabGetsItsOwnRowsFromOnePass_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("cash");
    QTest::addColumn<QStringList>("credit");
    QTest::addColumn<QStringList>("overdue");
    // Cash and credit part the list between them, while overdue cuts across by what is owed: b and
    // f through Bob's 5,000, f by name although it is paid, and d through its own 1,000 - 700 =
    // 300.
    QTest::newRow("everything") << "" << "all" << QStringList{"a", "b", "c", "d", "e", "f", "g"}
                                << QStringList{"a", "e"} << QStringList{"b", "c", "d", "f", "g"}
                                << QStringList{"b", "d", "f"};
    QTest::newRow("a search") << "BO" << "all" << QStringList{"b", "f"} << QStringList{} << QStringList{"b", "f"}
                              << QStringList{"b", "f"};
    // The sales of 10 and 40 days ago, e and f, fall out; f was overdue, so that tab loses it too.
    QTest::newRow("a period") << "" << "7days" << QStringList{"a", "b", "c", "d", "g"} << QStringList{"a"}
                              << QStringList{"b", "c", "d", "g"} << QStringList{"b", "d"};
    QTest::newRow("both") << "a" << "7days" << QStringList{"a", "c", "d", "g"} << QStringList{"a"}
                          << QStringList{"c", "d", "g"} << QStringList{"d"};
    QTest::newRow("no match") << "zz" << "all" << QStringList{} << QStringList{} << QStringList{} << QStringList{};
  }
  void eachTabGetsItsOwnRowsFromOnePass() {
    QFETCH(QString, query);
    QFETCH(QString, preset);
    const QDateTime now = QDateTime::currentDateTime();
    const auto sale = [&](const char* id, const char* person, SaleType type, double paid, int daysAgo,
                          const char* customerId = "") {
      Sale s = localSale(QString::fromLatin1(id), QString::fromLatin1(person), 1000, type);
      s.amountPaid = paid;
      s.customerId = QString::fromLatin1(customerId);
      s.createdAt = now.addDays(-daysAgo).addSecs(-60);
      return s;
    };
    // g has paid nothing of its 1,000 and still is not overdue: its customer is known and owes 0,
    // and that figure replaces the sale's own.
    const QList<Sale> sales{
        sale("a", "Alice Wanjiku", SaleType::cash, 1000, 0),
        sale("b", "Bob Otieno", SaleType::credit, 0, 1, "b1"),  // his customer owes 5,000
        sale("c", "Carol", SaleType::credit, 1000, 2),          // unknown, paid in full
        sale("d", "Dan", SaleType::credit, 700, 3),             // unknown, 300 unpaid
        sale("e", "", SaleType::cash, 1000, 10),                // a walk-in
        sale("f", "bob otieno", SaleType::credit, 1000, 40),    // paid, but Bob owes by name
        sale("g", "Grace", SaleType::credit, 0, 5, "g1"),       // her customer owes nothing
    };
    const QList<Customer> customers{
        Customer{.id = QStringLiteral("b1"), .name = QStringLiteral("Bob Otieno"), .phone = {}, .email = {},
                 .address = {}, .creditLimit = 0, .totalDebt = 5000},
        Customer{.id = QStringLiteral("g1"), .name = QStringLiteral("Grace"), .phone = {}, .email = {},
                 .address = {}, .creditLimit = 0, .totalDebt = 0}};
    const Period period = saleshistory::presetPeriod(preset, now).value();
    // As the screen's tabs hold them: all, cash, credit, overdue.
    QList<saleshistory::Filter> filters{{query, period, std::nullopt, false},
                                        {query, period, SaleType::cash, false},
                                        {query, period, SaleType::credit, false},
                                        {query, period, std::nullopt, true}};
    // One list for each filter, in the filters' order, holding positions in `sales` and not ids;
    // ids() below turns them into the letters of the table.
    const QList<QList<int>> rows =
        saleshistory::acceptedRowsOfEach(sales, saleshistory::Outstanding(customers), filters);
    QCOMPARE(rows.size(), 4);
    const auto ids = [&](const QList<int>& tabRows) {
      QStringList list;
      for (int r : tabRows) list << sales.at(r).id;
      return list;
    };
    QFETCH(QStringList, all);
    QFETCH(QStringList, cash);
    QFETCH(QStringList, credit);
    QFETCH(QStringList, overdue);
    QCOMPARE(ids(rows.at(0)), all);
    QCOMPARE(ids(rows.at(1)), cash);
    QCOMPARE(ids(rows.at(2)), credit);
    QCOMPARE(ids(rows.at(3)), overdue);
  }

  // Each model built over a customers list shows that list's debts: one changed in place
  // after another model read it, or a list made afresh, is never read as the one before.
  void aModelShowsTheDebtsOfTheCustomersListItIsGiven() {
    QList<Customer> customers{Customer{.id = QStringLiteral("b1"), .name = QStringLiteral("Bob Otieno"), .phone = {},
                                       .email = {}, .address = {}, .creditLimit = 0, .totalDebt = 5000}};
    Sale s = localSale(QStringLiteral("s"), QStringLiteral("Bob Otieno"), 1200, SaleType::credit);
    s.customerId = QStringLiteral("b1");
    // A new model for each call, so a figure that survives from one call to the next was kept
    // outside the model.
    const auto owedBy = [&](const QList<Customer>& list) {
      SaleListModel model;
      model.setSales({s});
      model.setCustomers(list);
      return model.index(0).data(SaleListModel::OutstandingRole).toDouble();
    };
    QCOMPARE(owedBy(customers), 5000.0);
    QCOMPARE(owedBy(customers), 5000.0);
    // Writing through [] detaches the QList when a copy of it is held elsewhere: the held copy
    // keeps 5,000 and this list becomes a different one with 300.
    customers[0].totalDebt = 300;  // the same list, changed
    QCOMPARE(owedBy(customers), 300.0);
    const QList<Customer> fresh{Customer{.id = QStringLiteral("b1"), .name = QStringLiteral("Bob Otieno"), .phone = {},
                                         .email = {}, .address = {}, .creditLimit = 0, .totalDebt = 40}};
    QCOMPARE(owedBy(fresh), 40.0);
    // Without customers the 1,200 credit sale falls back to its own rest, of which nothing is
    // paid.
    QCOMPARE(owedBy({}), 1200.0);  // no customers: what the sale itself still owes
  }

  // The debts kept for the next model built over the same customers list keep that list
  // only while something else holds it: once the notifier has replaced it and no model
  // shows it, the next release of freed memory lets it go, rather than the next history
  // built. A list still held is kept through a release, its debts still known.
  void theDebtsKeptForTheNextModelLetAListNothingElseHoldsGo() {
    // The name is put together with arg() so that its text lies on the heap and is reference
    // counted; the static data of a literal has no count to watch.
    QList<Customer> held{Customer{.id = QStringLiteral("b1"),
                                  .name = QStringLiteral("Bob %1").arg(u"Otieno"),
                                  .phone = {},
                                  .email = {},
                                  .address = {},
                                  .creditLimit = 0,
                                  .totalDebt = 5000}};
    // Used as a counter: isDetached() is false while the customer, or any copy of the list that
    // holds it, is alive, and true once probe is the last to hold the text. That shows when the
    // list dies without a way to look at who keeps it.
    const QString probe = held.first().name;  // its text, shared with the list's customer
    Sale s = localSale(QStringLiteral("s"), QStringLiteral("Bob Otieno"), 1200, SaleType::credit);
    s.customerId = QStringLiteral("b1");
    const auto owedBy = [&](const QList<Customer>& list) {
      SaleListModel model;
      model.setSales({s});
      model.setCustomers(list);
      return model.index(0).data(SaleListModel::OutstandingRole).toDouble();
    };
    // Waits for a release to be over. The count is read before the request, so that a quick
    // release is not missed; then the workers are drained and posted events are handled, so that
    // whatever the release handed on is done as well.
    const auto release = [] {
      const int before = heap::quietReleasesDone();
      heap::releaseFreedWhenQuiet(1ms);
      QTRY_VERIFY(heap::quietReleasesDone() > before);
      async::workers()->waitForDone();
      QCoreApplication::processEvents();
    };
    QCOMPARE(owedBy(held), 5000.0);
    release();
    QVERIFY(!probe.isDetached());  // the list is held still, and its debts with it
    QCOMPARE(owedBy(held), 5000.0);
    held = {};  // replaced: only the debts kept for the next model hold the list now
    // This has to hold before the release, or the last check would pass without anything having
    // been let go.
    QVERIFY(!probe.isDetached());
    release();
    QVERIFY(probe.isDetached());
  }

  // The debts of a long customers list are worked out on a worker: until they come, a row
  // shows what it showed before that list came, whole; of two lists only the newer one's
  // debts are shown, whichever comes first. A model's first list, having none before
  // it, is worked out at once.
  void aLongCustomersListsDebtsComeFromAWorkerTheNewestWinning() {
    // Bob first, then fillers who owe 10 each until the list is `count` long; length is what
    // decides whether a worker is used.
    const auto customers = [](double bobOwes, qsizetype count) {
      QList<Customer> list{Customer{.id = QStringLiteral("b1"),
                                    .name = QStringLiteral("Bob Otieno"),
                                    .phone = {},
                                    .email = {},
                                    .address = {},
                                    .creditLimit = 0,
                                    .totalDebt = bobOwes}};
      for (qsizetype i = 1; i < count; ++i)
        list.append(Customer{.id = QStringLiteral("c%1").arg(i),
                             .name = QStringLiteral("Customer %1").arg(i),
                             .phone = {},
                             .email = {},
                             .address = {},
                             .creditLimit = 0,
                             .totalDebt = 10});
      return list;
    };
    const qsizetype longList = SaleListModel::kWorkerCustomers;
    Sale s = localSale(QStringLiteral("s"), QStringLiteral("Bob Otieno"), 1200, SaleType::credit);
    s.customerId = QStringLiteral("b1");
    SaleListModel model;
    model.setSales({s});
    QList<QPair<double, QString>> seen;  // every figure and badge the row showed
    // Figure and badge are read together, so a row that changed one before the other would leave a
    // pair the final list does not have.
    const auto shown = [&] {
      const QModelIndex row = model.index(0);
      return qMakePair(row.data(SaleListModel::OutstandingRole).toDouble(),
                       row.data(SaleListModel::BadgeRole).toString());
    };
    // Records at the signal, which also catches a wrong figure that is put right before the next
    // check.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { seen.append(shown()); });
    // An answer that must not be shown can be ruled out only after the pool is idle and the posted
    // results are handled. Several turns are run because handling one event may post another.
    const auto waitForWorkers = [] {
      async::workers()->waitForDone();
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };

    // Long enough for a worker, yet the row is read without waiting: with no earlier debts to
    // show, the first list is worked out in the call.
    model.setCustomers(customers(5000, longList));
    QCOMPARE(shown(), qMakePair(5000.0, QStringLiteral("CREDIT")));
    {
      // Keeps the workers back until the brace closes, so the check inside sees the moment between
      // the new list and its debts.
      HeldWorkers held;
      model.setCustomers(customers(0, longList));  // Bob has paid
      QCOMPARE(shown(), qMakePair(5000.0, QStringLiteral("CREDIT")));
    }
    QTRY_COMPARE(shown(), qMakePair(0.0, QStringLiteral("PAID")));

    // The older list's debts come after the newer one's: a short list, at once.
    {
      // 700 waits on a worker while the list of two is worked out in the call and gives 40. Once
      // the brace closes the 700 can only come late, and the check after waitForWorkers() shows
      // that it does not replace the 40.
      HeldWorkers held;
      model.setCustomers(customers(700, longList));
      model.setCustomers(customers(40, 2));
      QCOMPARE(shown(), qMakePair(40.0, QStringLiteral("CREDIT")));
    }
    waitForWorkers();
    QCOMPARE(shown(), qMakePair(40.0, QStringLiteral("CREDIT")));

    // Two long lists on their workers: the newer one's, however they end.
    {
      // Neither answer is in yet, so the row keeps 40, the last figure known, and 800 must not
      // appear on the way to 90.
      HeldWorkers held;
      model.setCustomers(customers(800, longList));
      model.setCustomers(customers(90, longList));
      QCOMPARE(shown(), qMakePair(40.0, QStringLiteral("CREDIT")));
    }
    QTRY_COMPARE(shown(), qMakePair(90.0, QStringLiteral("CREDIT")));
    waitForWorkers();
    QCOMPARE(shown(), qMakePair(90.0, QStringLiteral("CREDIT")));
    // Four lists reached the row; 700 and 800 were overtaken and leave no trace.
    const QList<QPair<double, QString>> expected{{5000.0, QStringLiteral("CREDIT")},
                                                 {0.0, QStringLiteral("PAID")},
                                                 {40.0, QStringLiteral("CREDIT")},
                                                 {90.0, QStringLiteral("CREDIT")}};
    QCOMPARE(seen, expected);  // never an older list's, nor any figure between
  }

  void theModelHoldsUpUnderTheTester() {
    SaleListModel model;
    // The testers check the model's rules at the signals it sends and, in this mode, report a
    // breach as a failure of the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SaleFilterModel overdue;
    overdue.setOverdueOnly(true);
    overdue.setSalesModel(&model);
    QAbstractItemModelTester proxyTester(&overdue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Sale> sales{localSale("a", "Ann", 100, SaleType::credit), localSale("b", "Ben", 50, SaleType::cash)};
    model.setSales(sales);
    QCOMPARE(overdue.rowCount(), 1);
    sales[0].amountPaid = 100;  // same rows: only their data changes, and the tab follows
    model.setSales(sales);
    QCOMPARE(overdue.rowCount(), 0);
    model.setSales({});
    QCOMPARE(model.rowCount(), 0);
  }

  // Rows as sale ids: each letter a sale of that id, the rows naming them by position.
  void aNewListChangesOnlyTheRowsBetweenThoseItShares_data() {
    QTest::addColumn<QString>("beforeSales");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QString>("afterSales");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");
    // `first` is the count of rows shared at the top, so with nothing changed it is 3, the end of
    // the list.
    QTest::newRow("the same") << "abc" << QList<int>{0, 1, 2} << "abc" << QList<int>{0, 1, 2} << 3 << 0 << 0;
    QTest::newRow("a new sale on top") << "bc" << QList<int>{0, 1} << "abc" << QList<int>{0, 1, 2} << 0 << 0 << 1;
    QTest::newRow("one gone between") << "abcd" << QList<int>{0, 1, 2, 3} << "abd" << QList<int>{0, 1, 2} << 2 << 1
                                      << 0;
    QTest::newRow("one more at the end") << "ab" << QList<int>{0, 1} << "abc" << QList<int>{0, 1, 2} << 2 << 0 << 1;
    // The a is shared at the top and the d at the bottom, so the change starts at 1 and takes out
    // b and c for x and y.
    QTest::newRow("two replaced between") << "abcd" << QList<int>{0, 1, 2, 3} << "axyd" << QList<int>{0, 1, 2, 3}
                                          << 1 << 2 << 2;
    QTest::newRow("nothing in common") << "ab" << QList<int>{0, 1} << "cd" << QList<int>{0, 1} << 0 << 2 << 2;
    QTest::newRow("from none") << "" << QList<int>{} << "ab" << QList<int>{0, 1} << 0 << 0 << 2;
    // The sales are the same, but no row names them any more, so both rows go: the rows count and
    // not the list.
    QTest::newRow("to none") << "ab" << QList<int>{0, 1} << "ab" << QList<int>{} << 0 << 2 << 0;
    // Two rows match from the top and two would also match from the bottom. A shared row must not
    // be counted twice, so the top keeps both and one is inserted at 2.
    QTest::newRow("a repeated id") << "aa" << QList<int>{0, 1} << "aaa" << QList<int>{0, 1, 2} << 2 << 0 << 1;
    // Compared through the rows: the same sales shown, though the list moved under them.
    QTest::newRow("rows of a longer list") << "abcde" << QList<int>{1, 3} << "xabcde" << QList<int>{2, 4} << 2 << 0
                                           << 0;
    QTest::newRow("a filtered row gone") << "abcde" << QList<int>{1, 3, 4} << "abce" << QList<int>{1, 3} << 1 << 1
                                         << 0;
  }
  void aNewListChangesOnlyTheRowsBetweenThoseItShares() {
    QFETCH(QString, beforeSales);
    QFETCH(QList<int>, before);
    QFETCH(QString, afterSales);
    QFETCH(QList<int>, after);
    QFETCH(int, first);
    QFETCH(int, removed);
    QFETCH(int, inserted);
    const auto sales = [](const QString& ids) {
      QList<Sale> list;
      for (QChar id : ids) list.append(localSale(QString(id), QStringLiteral("Ann"), 10, SaleType::cash));
      return list;
    };
    // The two lists are built separately, so a sale counts as shared by its id and not by being
    // the same object.
    QCOMPARE(SaleFilterModel::rowChange(sales(beforeSales), before, sales(afterSales), after),
             (SaleFilterModel::RowChange{first, removed, inserted}));
  }

  // ---- the screen ---------------------------------------------------------------------

  void theFourTabsHoldTheirSales() {
    // The counts follow from shop(): s1 and s5 are cash, s2, s3 and s4 credit, and of those s2 and
    // s4 are owed.
    Harness s;
    auto* screen = s.open();
    auto* tabs = s.find<QTabBar>(QStringLiteral("salesTabs"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("All (5)"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Cash (2)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Credit (3)"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("Overdue (2)"));
    QVERIFY(s.find(QStringLiteral("overdueDot"))->isVisible());
    QVERIFY(Harness::rowOf(screen, 3, "s2") >= 0);  // Bob: his customer owes 5,000
    QVERIFY(Harness::rowOf(screen, 3, "s4") >= 0);  // Dan: 300 unpaid
    QCOMPARE(Harness::rowOf(screen, 3, "s3"), -1);  // Carol: paid
    QCOMPARE(screen->tab(0)->index(Harness::rowOf(screen, 0, "s2"), 0).data(SaleListModel::BadgeRole).toString(),
             QStringLiteral("CREDIT"));
    QCOMPARE(screen->tab(0)->index(Harness::rowOf(screen, 0, "s3"), 0).data(SaleListModel::BadgeRole).toString(),
             QStringLiteral("PAID"));
    QCOMPARE(screen->tab(0)->index(Harness::rowOf(screen, 0, "s5"), 0).data(SaleListModel::TitleRole).toString(),
             QStringLiteral("Walk-in"));
    // Mark-as-paid: on outstanding credit sales, never on cash ones, never in "Cash".
    for (int tab = 0; tab < 4; ++tab) {
      for (int r = 0; r < screen->tab(tab)->rowCount(); ++r) {
        const QModelIndex i = screen->tab(tab)->index(r, 0);
        const QString id = i.data(SaleListModel::IdRole).toString();
        // s3 is credit but paid, so it gets no button. Each row of each tab is asked, because a
        // tab has a delegate of its own.
        const bool expected = tab != 1 && (id == "s2" || id == "s4");
        QVERIFY2(screen->delegate(tab)->showsMarkPaid(i) == expected, qPrintable(id));
      }
    }
    // Swapping tabs shows that tab's list.
    tabs->setCurrentIndex(2);
    QVERIFY(screen->list(2)->isVisible());
    QVERIFY(!screen->list(0)->isVisible());
  }

  void theSearchAndEmptyTabs() {
    Harness s;
    auto* screen = s.open();
    auto* search = s.find<QLineEdit>(QStringLiteral("salesSearchField"));
    QCOMPARE(search->placeholderText(), QStringLiteral("Search by customer..."));
    // Typed as a user would, in capitals against "Bob Otieno", and read without waiting, since
    // five sales are filtered in the call.
    QTest::keyClicks(search, "OTI");
    auto* tabs = s.find<QTabBar>(QStringLiteral("salesTabs"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("All (1)"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("Overdue (1)"));
    search->setText(QStringLiteral("zzz"));
    for (int i = 0; i < 4; ++i) QVERIFY(tabs->tabText(i).endsWith(QStringLiteral("(0)")));
    // The dot follows the number of overdue sales the tab shows, not those in the whole history.
    QVERIFY(!s.find(QStringLiteral("overdueDot"))->isVisible());
    auto* empty = s.find<QLabel>(QStringLiteral("allSalesListEmpty"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("No sales found"));
    Q_UNUSED(screen);
  }

  void chipsAndThePeriodButton() {
    Harness s;
    auto* screen = s.open();
    auto* period = s.find<QPushButton>(QStringLiteral("periodButton"));
    QCOMPARE(period->text(), QStringLiteral("All Time"));
    QVERIFY(s.find<QPushButton>(QStringLiteral("preset_all"))->isChecked());

    // A picked range, then "7 Days": the end goes, the start is seven days back.
    const QDate today = QDate::currentDate();
    screen->setPickedRange(today.addDays(-10), today.addDays(-2));
    QCOMPARE(period->text(), Formatters::date(QDateTime(today.addDays(-10), QTime(0, 0))) + QStringLiteral(" \u2013 ") +
                                 Formatters::date(QDateTime(today.addDays(-2), QTime(0, 0))));
    // The sales are less than five hours old, so none falls in a range that ended two days ago,
    // even just after midnight.
    QCOMPARE(s.find<QTabBar>(QStringLiteral("salesTabs"))->tabText(0), QStringLiteral("All (0)"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("preset_7days")), Qt::LeftButton);
    // Had the end of the picked range stayed, today's sales would still be hidden.
    QVERIFY(!screen->period().end);
    QVERIFY(period->text().startsWith(QStringLiteral("From ")));
    QVERIFY(s.find<QPushButton>(QStringLiteral("preset_7days"))->isChecked());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("preset_all"))->isChecked());

    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("preset_today")), Qt::LeftButton);
    QVERIFY(s.find<QPushButton>(QStringLiteral("preset_today"))->isChecked());
    QCOMPARE(screen->period().start->time(), QTime(0, 0));

    // The period button opens the picker; cancelling it changes nothing.
    const Period before = screen->period();
    QTest::mouseClick(period, Qt::LeftButton);
    // A QPointer, because the picker may be deleted once it closes; the wait below accepts deleted
    // as well as hidden.
    QPointer<DateRangePicker> picker = s.visible<DateRangePicker>();
    QVERIFY(picker);
    QCOMPARE(picker->range()->start, today);  // starts at the period's start
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("dateRangeCancel")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !picker || !picker->isVisible(); }));
    QCOMPARE(screen->period(), before);

    // Saving a picked range sets both days at 00:00.
    QTest::mouseClick(period, Qt::LeftButton);
    picker = s.visible<DateRangePicker>();
    picker->choose(today.addDays(-3));
    picker->choose(today.addDays(-1));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("dateRangeSave")), Qt::LeftButton);
    // The result comes back some time after the click, so it is waited for. The end is a fair
    // sign, because the "today" period before it had none.
    QVERIFY(QTest::qWaitFor([&] { return screen->period().end.has_value(); }));
    QCOMPARE(*screen->period().start, QDateTime(today.addDays(-3), QTime(0, 0)));
    QCOMPARE(*screen->period().end, QDateTime(today.addDays(-1), QTime(0, 0)));
    // A range of the user's own fits no chip, so the one for today is released.
    QVERIFY(!s.find<QPushButton>(QStringLiteral("preset_today"))->isChecked());
  }

  void theKeyboardOpensASaleAndMarksItPaid_data() {
    rowkeys::addKeyRows("tile", "mark as paid");
  }
  // An action below 0 stands for the tile itself and 0 for its button, and `key` is what is
  // pressed there: the tile opens the details, the button asks for confirmation.
  void theKeyboardOpensASaleAndMarksItPaid() {
    QFETCH(int, action);
    QFETCH(int, key);
    AppTheme::apply(AppTheme::light());
    Harness s;
    auto* screen = s.open();
    const int row = Harness::rowOf(screen, 0, "s4");  // Dan, 300 owed
    QVERIFY(row >= 0);
    PaddedListView* list = screen->list(0);
    QVERIFY(rowkeys::reach(list, row, action));
    // The button belongs to the delegate and is no widget of its own, so its place is computed
    // from the row's rectangle and the key goes to the list.
    const QRect button = screen->delegate(0)->markPaidRect(list->visualRect(list->currentIndex()));
    // The entrance may still be fading the row in; the ring comes once it stands.
    if (action == 0) {
      QTRY_VERIFY(rowkeys::showsRing(list, button));
    } else {
      // With the tile itself reached, the ring must not be drawn round the button, or the user
      // would be shown the wrong target.
      QVERIFY(!rowkeys::showsRing(list, button));
    }
    QTest::keyClick(list, Qt::Key(key));
    if (action < 0) {
      QVERIFY(s.visible<SaleDetailsDialog>());
    } else {
      auto* alert = s.visible<AlertDialog>();
      QVERIFY(alert);
      QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(),
               QStringLiteral("Mark Dan (KSh 300.00 balance) as fully paid?"));
    }
  }

  void aScreenReaderReadsATileItsTotalStatusAndButton_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("button");  // empty: none
    QTest::newRow("cash") << "s1" << "Alice Wanjiku, 2 items" << "KSh 500.00, Cash" << "";
    QTest::newRow("paid credit") << "s3" << "Carol, 1 items" << "KSh 1,200.00, Paid" << "";
    QTest::newRow("unpaid credit") << "s4" << "Dan, 2 items" << "KSh 300.00, Credit" << "Mark as Paid";
  }
  void aScreenReaderReadsATileItsTotalStatusAndButton() {
    QFETCH(QString, id);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, button);
    Harness s;
    auto* screen = s.open();
    const int row = Harness::rowOf(screen, 0, id);
    QVERIFY(row >= 0);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(screen->list(0))->child(row);
    QVERIFY(item);
    const QString text = item->text(QAccessible::Name);
    QVERIFY2(text.startsWith(start) && text.endsWith(end), qPrintable(text));
    QCOMPARE(QAccessible::queryAccessibleInterface(s.find<QLineEdit>(QStringLiteral("salesSearchField")))
                 ->text(QAccessible::Name),
             QStringLiteral("Search sales by customer"));
    // The button exists for a screen reader as a child of the row, so the child must be absent
    // where nothing can be marked.
    QCOMPARE(item->childCount(), button.isEmpty() ? 0 : 1);
    if (!button.isEmpty()) {
      QCOMPARE(item->child(0)->role(), QAccessible::Button);
      QCOMPARE(item->child(0)->text(QAccessible::Name), button);
    }
  }

  void markingASalePaid_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("snack");
    QTest::newRow("200") << 200 << false << "Sale marked as paid";
    // A success status with no body is not taken as paid.
    QTest::newRow("204") << 204 << false << "Failed to mark as paid";
    QTest::newRow("500") << 500 << false << "Failed to mark as paid";
    // The 200 is queued but the connection drops, so the app cannot know the outcome and keeps the
    // sale as owed.
    QTest::newRow("lost connection") << 200 << true << "Failed to mark as paid";
  }
  void markingASalePaid() {
    QFETCH(int, status);
    QFETCH(bool, drop);
    QFETCH(QString, snack);
    Harness s;
    auto* screen = s.open();
    const int row = Harness::rowOf(screen, 0, "s4");  // Dan, unknown customer, 300 owed
    QVERIFY(row >= 0);
    auto answer = FakeHttpService::json(status, status == 204 ? Json() : Json{{"sale", Json::object()}});
    // A 204 carries no body, so what json() wrote is taken out.
    if (status == 204) answer.body.clear();
    s.h.fake.enqueue(drop ? answer.dropped() : answer);
    Harness::clickTile(screen, 0, row, true);
    auto* alert = s.visible<AlertDialog>();
    QVERIFY(alert);
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Mark as Paid"));
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(),
             QStringLiteral("Mark Dan (KSh 300.00 balance) as fully paid?"));
    QTest::mouseClick(buttonWithText(alert, QStringLiteral("Mark Paid")), Qt::LeftButton);
    // The snack bar ends the round trip, so the request count and the row are read after it. One
    // PUT means that a failure is not tried again by itself.
    QVERIFY(QTest::qWaitFor([&] { return s.snack() == snack; }));
    QCOMPARE(s.h.fake.count("PUT", "/groups/g1/sales/s4/mark-paid"), 1);
    const bool paid = status == 200 && !drop;
    // The row is looked up again because the answer may have changed the list.
    const QModelIndex i = screen->tab(0)->index(Harness::rowOf(screen, 0, "s4"), 0);
    QCOMPARE(i.data(SaleListModel::BadgeRole).toString(), paid ? QStringLiteral("PAID") : QStringLiteral("CREDIT"));
    QCOMPARE(s.find<QTabBar>(QStringLiteral("salesTabs"))->tabText(3),
             paid ? QStringLiteral("Overdue (1)") : QStringLiteral("Overdue (2)"));
  }

  void theConfirmationNamesTheCustomersWholeDebtAndCancelSendsNothing() {
    Harness s;
    auto* screen = s.open();
    Harness::clickTile(screen, 3, Harness::rowOf(screen, 3, "s2"), true);
    auto* alert = s.visible<AlertDialog>();
    // The sale is 1,200, but 5,000 is named: what the customer owes in all, as the row shows it.
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(),
             QStringLiteral("Mark Bob Otieno (KSh 5,000.00 balance) as fully paid?"));
    QTest::mouseClick(buttonWithText(alert, QStringLiteral("Cancel")), Qt::LeftButton);
    QTest::qWait(50);  // nothing marks "not sent": a post would reach the fake by now
    QCOMPARE(s.h.fake.requests().size(), 0);
  }

  void aTileOpensItsDetailsWithWhatTheRowShowsOwed() {
    Harness s;
    auto* screen = s.open();
    // Without the last argument the click lands near the tile's left edge and not on its button.
    Harness::clickTile(screen, 0, Harness::rowOf(screen, 0, "s2"));
    auto* details = s.visible<SaleDetailsDialog>();
    QVERIFY(details);
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("saleCustomer"))->text(), QStringLiteral("Bob Otieno"));
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("saleBalanceDue"))->text(), QStringLiteral("KSh 5,000.00"));
  }

  void thisDevicesUnsentSalesCarryAMarkAndNoMarkPaid() {
    Harness s;
    // Both are credit sales with nothing paid, so what keeps the button away is the delivery state
    // and not the amount.
    const Sale waiting = localSale(QStringLiteral("w1"), QStringLiteral("Wairimu"), 400, SaleType::credit);
    const Sale refused = localSale(QStringLiteral("r1"), QStringLiteral("Rehema"), 700, SaleType::credit);
    s.queue(waiting);
    s.queue(refused, QStringLiteral("Product p1 is not in this group"));
    auto* screen = s.open();
    const int w = Harness::rowOf(screen, 0, "w1");
    const int r = Harness::rowOf(screen, 0, "r1");
    QVERIFY(w >= 0 && r >= 0);
    const QModelIndex wi = screen->tab(0)->index(w, 0);
    const QModelIndex ri = screen->tab(0)->index(r, 0);
    QCOMPARE(wi.data(SaleListModel::DeliveryRole).toInt(), int(SaleDelivery::Pending));
    QCOMPARE(ri.data(SaleListModel::DeliveryRole).toInt(), int(SaleDelivery::Refused));
    QCOMPARE(wi.data(SaleListModel::DeliveryTextRole).toString(), QStringLiteral("Waiting to be sent"));
    QCOMPARE(ri.data(SaleListModel::DeliveryTextRole).toString(),
             QStringLiteral("Refused by the service: Product p1 is not in this group"));
    // Owed, but the device's own copy: not offered, though listed as overdue.
    QCOMPARE(wi.data(SaleListModel::BadgeRole).toString(), QStringLiteral("CREDIT"));
    QVERIFY(!screen->delegate(0)->showsMarkPaid(wi));
    QVERIFY(!screen->delegate(0)->showsMarkPaid(ri));
    QVERIFY(Harness::rowOf(screen, 3, "w1") >= 0);
    // A waiting sale has a mark with a place of its own in the row; an empty rectangle would mean
    // that there is none.
    QVERIFY(!screen->delegate(0)->deliveryMarkRect(screen->list(0)->visualRect(wi), wi, screen->font()).isEmpty());

    Harness::clickTile(screen, 0, r);
    auto* details = s.visible<SaleDetailsDialog>();
    QVERIFY(details);
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("saleDeliveryNote"))->text(),
             QStringLiteral("Refused by the service: Product p1 is not in this group"));
  }

  void aSaleRungUpShowsAtOnce() {
    Harness s;
    auto* screen = s.open();
    const int before = screen->tab(0)->rowCount();
    // The sale arrives as the POS records it: through the outbox, at the top of the list.
    Sale sale = localSale(QStringLiteral("new1"), QStringLiteral("Zawadi"), 90, SaleType::cash);
    sale.createdAt = QDateTime::currentDateTime();
    // The outbox alone is told; the screen is expected to follow it without being opened again.
    s.queue(sale);
    QVERIFY(QTest::qWaitFor([&] { return screen->tab(0)->rowCount() == before + 1; }));
    QCOMPARE(screen->tab(0)->index(0, 0).data(SaleListModel::IdRole).toString(), QStringLiteral("new1"));
    QCOMPARE(screen->tab(0)->index(0, 0).data(SaleListModel::DeliveryTextRole).toString(),
             QStringLiteral("Waiting to be sent"));
  }

  // ---- a long history: each tab's rows are worked out on a worker ----------------------

  void aLongHistoryPaintsFirstAndCountsItsTabsWhenKnown() {
    LongHistory s;
    QVERIFY(s.loaded());
    // Held before the screen exists, so no tab can have its rows when the checks run.
    HeldWorkers held;
    auto* screen = new SalesHistoryScreen(*s.h.container);
    s.h.window->push(screen, Route{.transition = Route::Transition::None});
    auto* tabs = s.h.find<QTabBar>(QStringLiteral("salesTabs"));
    // Built and shown before any tab's rows came: no count, no dot, and no "No sales found".
    for (int i = 0; i < SalesHistoryScreen::kTabCount; ++i) {
      QVERIFY(!screen->tab(i)->known());
      QVERIFY(!tabs->tabText(i).contains(u'('));
    }
    // isVisibleTo() asks whether the dot would show with the tabs, so the answer does not depend
    // on the window having been shown already.
    QVERIFY(!s.h.find(QStringLiteral("overdueDot"))->isVisibleTo(tabs));
    QVERIFY(!LongHistory::showsEmpty(screen, 0));
    held.release();
    // Every fifth of 2,500 is a credit sale of Bob, who owes, so credit and overdue are both 500
    // and cash is 2,000.
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("All (2500)"));
    QTRY_COMPARE(tabs->tabText(1), QStringLiteral("Cash (2000)"));
    QTRY_COMPARE(tabs->tabText(2), QStringLiteral("Credit (500)"));
    QTRY_COMPARE(tabs->tabText(3), QStringLiteral("Overdue (500)"));
    QVERIFY(s.h.find(QStringLiteral("overdueDot"))->isVisible());
    // The rows are the sales the rule lets through, in the list's order.
    for (int tab = 0; tab < SalesHistoryScreen::kTabCount; ++tab) {
      const saleshistory::Filter& f = screen->tab(tab)->filter();
      // The same rule, run at once on this thread, is the measure for the worker's rows.
      const QList<int> expected = saleshistory::acceptedRows(screen->model()->sales(), screen->model()->owed(), f);
      QCOMPARE(screen->tab(tab)->rowCount(), int(expected.size()));
      // The first, the middle and the last row stand for the rest. shownRow() gives a row's place
      // in the list of sales.
      for (int r : {0, int(expected.size()) / 2, int(expected.size()) - 1})
        QCOMPARE(screen->tab(tab)->shownRow(screen->tab(tab)->index(r, 0)), expected.at(r));
    }
    QCOMPARE(screen->tab(0)->index(0, 0).data(SaleListModel::IdRole).toString(), QStringLiteral("L0"));
    // The rows fill the list as wide as it is once its scroll bar has come, and after the
    // window narrows, with nothing to scroll sideways.
    PaddedListView* list = screen->list(0);
    for (int width : {1100, 700}) {
      s.h.window->resize(width, 760);
      QTRY_VERIFY(list->verticalScrollBar()->isVisible());
      // Retried because the scroll bar takes its width from the viewport and the rows are laid out
      // anew after that.
      QTRY_COMPARE(list->visualRect(screen->tab(0)->index(0, 0)).width(), list->viewport()->width());
      QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    }
  }

  void theNewestSearchWinsAndNoTabFlashesEmptyMeanwhile() {
    LongHistory s;
    QVERIFY(s.loaded());
    auto* screen = s.h.open();
    auto* tabs = s.h.find<QTabBar>(QStringLiteral("salesTabs"));
    QTRY_VERIFY(screen->tab(0)->known());
    auto* search = s.h.find<QLineEdit>(QStringLiteral("salesSearchField"));
    // Three searches in a row: only the last one's rows are shown, whenever the others end.
    {
      // The workers are held while the text changes three times, so the three searches overlap
      // instead of ending one by one.
      HeldWorkers held;
      search->setText(QStringLiteral("bob"));
      search->setText(QStringLiteral("nobody"));
      search->setText(QStringLiteral("ALICE"));
    }
    QTRY_VERIFY(screen->tab(0)->known());
    // Once the pool is empty and its results are handled, a late answer would have shown itself,
    // so the counts read now are final.
    async::workers()->waitForDone();
    QCoreApplication::processEvents();
    // Alice has four sales in five, 2,000, and none of them on credit, so the credit tab really is
    // empty.
    QCOMPARE(tabs->tabText(0), QStringLiteral("All (2000)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Credit (0)"));
    QVERIFY(LongHistory::showsEmpty(screen, 2));

    // No match: "No sales found" once known; while a further search of no match is worked
    // out, the tab shows neither it nor a count.
    {
      HeldWorkers held;
      search->setText(QStringLiteral("zzz"));
      QCOMPARE(tabs->tabText(0), QStringLiteral("All (2000)"));  // the rows it still shows
    }
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("All (0)"));
    QVERIFY(LongHistory::showsEmpty(screen, 0));
    {
      HeldWorkers held;
      search->setText(QStringLiteral("zzzz"));
      // The count of 0 belonged to the search before, and nothing tells yet that this one is empty
      // too, so the number is left out until the rows are known.
      QCOMPARE(tabs->tabText(0), QStringLiteral("All"));
      QVERIFY(!LongHistory::showsEmpty(screen, 0));
      QVERIFY(!s.h.find(QStringLiteral("overdueDot"))->isVisible());
    }
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("All (0)"));
    QVERIFY(LongHistory::showsEmpty(screen, 0));
  }

  void aLongTabHoldsUpUnderTheTesterAndFollowsItsSales() {
    LongHistory s;
    QVERIFY(s.loaded());
    SaleListModel model;
    SaleFilterModel overdue;
    overdue.setOverdueOnly(true);
    overdue.setSalesModel(&model);
    QAbstractItemModelTester tester(&overdue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Sale> sales = s.h.container->read(salesProvider).state();
    {
      HeldWorkers held;
      model.setSales(sales);
      // An empty tab and a tab still waiting can have the same row count, so known() is what tells
      // them apart.
      QVERIFY(!overdue.known());
      QCOMPARE(overdue.rowCount(), 0);  // nothing was shown before
    }
    QTRY_VERIFY(overdue.known());
    QCOMPARE(overdue.rowCount(), 500);
    // Same sales, one paid: the rows stay shown until the new ones come.
    for (Sale& sale : sales) {
      if (sale.type == SaleType::credit) {
        // The amount alone would not do: Bob's debt is found by id and by name, so both have to go
        // for the sale to stop being overdue.
        sale.amountPaid = sale.total;
        sale.customerId.reset();
        sale.personName = QStringLiteral("Paid up");
        break;
      }
    }
    {
      HeldWorkers held;
      model.setSales(sales);
      QVERIFY(!overdue.known());
      QCOMPARE(overdue.rowCount(), 500);
    }
    QTRY_COMPARE(overdue.rowCount(), 499);
    QVERIFY(overdue.known());
    // A new sale changes the list's rows: the tab keeps its rows of the list before, each
    // still naming the sale it shows, until the new rows come.
    const QString firstShown = overdue.index(0, 0).data(SaleListModel::IdRole).toString();
    const auto first = std::find_if(sales.cbegin(), sales.cend(), [&](const Sale& x) { return x.id == firstShown; });
    QVERIFY(first != sales.cend());
    Sale fresh = *first;
    fresh.id = QStringLiteral("new-overdue");
    // Put on top, it moves the place of each other sale by one, so a row number kept from the old
    // list would name the wrong sale in the new one.
    sales.prepend(fresh);
    {
      HeldWorkers held;
      model.setSales(sales);
      QVERIFY(!overdue.known());
      QCOMPARE(overdue.rowCount(), 499);
      QCOMPARE(overdue.index(0, 0).data(SaleListModel::IdRole).toString(), firstShown);
      // shown() is the list the rows were worked out from, and shownRow() is a place in that list,
      // so the two belong together while the tab waits for its new rows.
      QCOMPARE(overdue.shown().saleAt(overdue.shownRow(overdue.index(0, 0))).id, firstShown);
    }
    QTRY_COMPARE(overdue.rowCount(), 500);
    QCOMPARE(overdue.index(0, 0).data(SaleListModel::IdRole).toString(), QStringLiteral("new-overdue"));
  }

  // Another till's sale arrives while a search is on and the user has a row selected and
  // the list scrolled: the row is inserted, not the tab reset, so the same sale stays
  // selected and the list where it was.
  void aSaleArrivingKeepsTheTabsSelectionAndPlace() {
    LongHistory s;
    QVERIFY(s.loaded());
    auto* screen = s.h.open();
    s.h.find<QLineEdit>(QStringLiteral("salesSearchField"))->setText(QStringLiteral("bob"));
    QTRY_VERIFY(screen->tab(0)->known());
    QTRY_COMPARE(screen->tab(0)->rowCount(), 500);
    PaddedListView* list = screen->list(0);
    const QModelIndex picked = screen->tab(0)->index(12, 0);
    const QString pickedId = picked.data(SaleListModel::IdRole).toString();
    list->selectionModel()->setCurrentIndex(picked, QItemSelectionModel::ClearAndSelect);
    // A scroll bar cuts a value beyond its maximum, so 600 can be set only after the rows have
    // made the list long enough.
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 600);
    list->verticalScrollBar()->setValue(600);
    // Created after the first rows are in, so it counts the resets the arriving sale causes and
    // not those of the search.
    QSignalSpy resets(screen->tab(0), &QAbstractItemModel::modelReset);

    // A minute old against ten for L0, so it goes on top, and its name fits the search that is on.
    Sale sale = localSale(QStringLiteral("new-bob"), QStringLiteral("Bob Otieno"), 70, SaleType::credit);
    s.h.queue(sale);
    QTRY_COMPARE(screen->tab(0)->rowCount(), 501);
    QTRY_VERIFY(screen->tab(0)->known());
    auto* tabs = s.h.find<QTabBar>(QStringLiteral("salesTabs"));
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("All (501)"));
    // A reset would drop the selection and the current row, so none may happen; the row has to
    // come as an insertion.
    QCOMPARE(resets.count(), 0);
    // The rows are the search's, in the list's order, the new sale on top.
    const QList<int> expected =
        saleshistory::acceptedRows(screen->model()->sales(), screen->model()->owed(), screen->tab(0)->filter());
    QCOMPARE(screen->tab(0)->rowCount(), int(expected.size()));
    for (int r = 0; r < screen->tab(0)->rowCount(); ++r)
      QCOMPARE(screen->tab(0)->shownRow(screen->tab(0)->index(r, 0)), expected.at(r));
    QCOMPARE(screen->tab(0)->index(0, 0).data(SaleListModel::IdRole).toString(), QStringLiteral("new-bob"));
    // The same sale selected, one row lower; the list scrolled as the user left it.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data(SaleListModel::IdRole).toString(), pickedId);
    // Row 12 has moved down by the one row put in above it.
    QCOMPARE(selected.first().row(), 13);
    QCOMPARE(list->currentIndex().row(), 13);
    QCOMPARE(list->verticalScrollBar()->value(), 600);
    testenv::saveShot(s.h.window.get(), QStringLiteral("sales_history_arrived"));
  }
};

VARNOK_TEST_MAIN(SalesHistoryTest)
#include "sales_history_test.moc"
