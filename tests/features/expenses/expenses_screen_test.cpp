// The expenses page driven through its widgets: the cards and their colours, the lines
// of the cards, the category chips, the add forms and what they refuse, a new source,
// the details with deletion, the report it opens, and a long list whose cards are made on
// a worker.
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/completion.h"
#include "core/utils/formatters.h"
#include "expenses_harness.h"
#include "features/expenses/presentation/widgets/entry_details_dialog.h"
#include "features/expenses/presentation/widgets/entry_form_dialog.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "support/held_workers.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

using namespace expensestest;

namespace {

Json signInAnswer() {
  return {{"user", {{"id", "u1"}, {"email", "u1@shop.test"}}}, {"accessToken", "t1"}, {"refreshToken", "r1"}};
}

// An answer either list fetch can read.
FakeHttpService::Answer emptyLists() {
  return FakeHttpService::json(200, Json{{"expenses", Json::array()}, {"incomes", Json::array()}});
}

// One role of the rows as text, from the top down. An empty model gives an empty list, so callers
// that take first() rely on there being a row.
QStringList rowsOf(MoneyEntryListModel* model, int role) {
  QStringList out;
  for (int i = 0; i < model->rowCount(); ++i) out << model->index(i, 0).data(role).toString();
  return out;
}

// Expects an add form to be open or opening, since shown() waits for the fields. They are cleared
// first because key clicks add to the text already there. Typing, unlike setText, sends the
// characters through the field's own key handling.
void fillForm(ScreenHarness& s, const QString& description, const QString& amount) {
  auto* field = s.shown<QLineEdit>(QStringLiteral("descriptionField"));
  field->clear();
  QTest::keyClicks(field, description);
  auto* money = s.shown<QLineEdit>(QStringLiteral("amountField"));
  money->clear();
  QTest::keyClicks(money, amount);
}

// A recording stand-in for the report preview page, finished by hand.
struct ReportSpy {
  // The opener is static, shared by the screens of the whole program, and this one holds `this`.
  // The spy therefore has to outlive the screens that may call it.
  ReportSpy() {
    ExpensesScreen::setReportOpener([this](QWidget*, state::ProviderContainer&, ExpensesScreen::ReportGenerator g,
                                           QString fileName, QString title) -> QCoro::Task<void> {
      // The coroutine is a static function taking the spy as a parameter, so what it needs is kept
      // in its own frame. A coroutine lambda would reach `this` through the lambda object, which
      // may be gone once it resumes.
      return record(this, std::move(g), std::move(fileName), std::move(title));
    });
  }
  // An empty opener takes the captured `this` out of the static before the spy is gone.
  ~ReportSpy() { ExpensesScreen::setReportOpener({}); }
  static QCoro::Task<void> record(ReportSpy* spy, ExpensesScreen::ReportGenerator g, QString fileName, QString title) {
    spy->generator = std::move(g);
    spy->fileNames << fileName;
    spy->titles << title;
    // Closed on the next turn of the event loop, as a page's close is. (Awaiting QTimer's
    // timeout signal itself hands its private tag on as a null reference.)
    auto closed = Completion<bool>::create();
    // Set before the first suspension, in the same turn as the file name is added, so a test that
    // has seen the name can call close(). The completion is captured by value and stays alive
    // until the timer has fired.
    spy->close = [closed] { QTimer::singleShot(0, [closed] { closed->complete(true); }); };
    co_await Completion<bool>::wait(closed);
  }
  ExpensesScreen::ReportGenerator generator;
  // One name is added per opening, so the size of this list counts how often a report was opened.
  QStringList fileNames;
  QStringList titles;
  // Empty until a report has been opened; calling it earlier would throw std::bad_function_call.
  std::function<void()> close;
};

}  // namespace

class ExpensesScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    // The cards' colours are rules of the theme's sheet, as in the window.
    AppTheme::apply(AppTheme::light());
  }

  // The first row spends 1200 + 300 = 1500 against 1000 received, so the balance is -500 and red.
  // The second gives exactly 0, the border case, which counts as blue.
  void theNetBalanceIsRedBelowZeroAndBlueFromZero_data() {
    QTest::addColumn<QList<double>>("spent");
    QTest::addColumn<QList<double>>("received");
    QTest::addColumn<double>("balance");
    QTest::addColumn<bool>("red");
    QTest::newRow("1200 and 300 spent, 1000 in") << QList<double>{1200, 300} << QList<double>{1000} << -500.0 << true;
    QTest::newRow("equal") << QList<double>{250.5} << QList<double>{250.5} << 0.0 << false;
    QTest::newRow("more in") << QList<double>{} << QList<double>{99.99} << 99.99 << false;
  }
  // A long list of cards is freed on a worker, whether it is replaced or goes with its
  // model (the shell drops the screen at every other visit); a short one goes at once.
  void cardsLetGoAreFreedOnAWorkerWhenTheListIsLong_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("onWorker");
    // Taken from the model, so the rows follow a change of the limit. A list of exactly this
    // length already counts as long.
    const int many = int(MoneyEntryListModel::kReleaseOnWorkerFrom);
    QTest::newRow("long, with the model") << many << false << true;
    QTest::newRow("long, replaced") << many << true << true;
    QTest::newRow("short, with the model") << 3 << false << false;
  }
  // QString shares its buffer between copies and counts the holders. The test keeps one copy of
  // the first card's title; as long as the card lives, the buffer has two holders and isDetached()
  // is false. It turns true when the card has been freed, which shows the moment of release
  // without a hook in the model.
  void cardsLetGoAreFreedOnAWorkerWhenTheListIsLong() {
    QFETCH(int, count);
    QFETCH(bool, replaced);
    QFETCH(bool, onWorker);
    // arg() makes a counted buffer on the heap. The data of a bare literal is static and has no
    // count to watch.
    QString probe = QStringLiteral("Fare to town %1").arg(count);  // held by the first card too
    QList<MoneyEntryRow> rows(count);
    for (int i = 0; i < count; ++i) rows[i].id = QString::number(i);
    rows[0].title = probe;
    auto model = std::make_unique<MoneyEntryListModel>();
    // The exchange leaves the local list empty, so that the model's rows and the probe are the
    // remaining holders of the title.
    model->setRows(std::exchange(rows, {}));
    QVERIFY(!probe.isDetached());
    {
      // While this lives, work handed to a worker waits. A long list is then certainly still there
      // at the check below, however fast the machine is.
      HeldWorkers held;
      if (replaced)
        model->setRows({});
      else
        model.reset();
      // A short list must be gone by the time the call returns, and a long one must not be.
      QCOMPARE(probe.isDetached(), !onWorker);
    }
    // The workers run again once the scope is left, but on threads of their own, so the release is
    // waited for.
    QTRY_VERIFY(probe.isDetached());
  }

  void theNetBalanceIsRedBelowZeroAndBlueFromZero() {
    QFETCH(QList<double>, spent);
    QFETCH(QList<double>, received);
    QFETCH(double, balance);
    QFETCH(bool, red);
    ScreenHarness s;
    // The entries go into the store before the screen is opened. The index serves as id, which is
    // unique within its own list.
    for (int i = 0; i < spent.size(); ++i)
      s.h.store.expenses << expense(QString::number(i), QStringLiteral("Rent"), spent[i]);
    for (int i = 0; i < received.size(); ++i)
      s.h.store.incomes << income(QString::number(i), QStringLiteral("Sales"), received[i]);
    s.open();
    auto* value = s.find<QLabel>(QStringLiteral("netBalanceCardValue"));
    QCOMPARE(value->text(), Formatters::compactCurrency(balance));
    // The check above compares with the formatter that the page may use as well, so the sign and
    // the currency are also checked against fixed text.
    if (balance < 0) QVERIFY(value->text().startsWith(QStringLiteral("-KSh 500")));
    // The colour is read from the label's palette, where the theme's sheet puts it; this relies on
    // the theme applied in initTestCase.
    QCOMPARE(value->palette().color(value->foregroundRole()), red ? AppColors::red : AppColors::brandBlue);
    QCOMPARE(s.find<QLabel>(QStringLiteral("totalExpensesCardTitle"))->text(), QStringLiteral("Total Expenses"));
  }

  // The two Rent entries add up to 1000 + 500 = 1500 in one chip. The chips come in the order in
  // which the categories first appear: Transport, Rent, Other. Sorting by name would put Other
  // first and sorting by sum would put Rent first, so the data tells the three orders apart.
  void aCardReadsCategoryDateAndMethodAndTheChipsSumByCategoryInOrder() {
    ScreenHarness s;
    s.h.store.expenses = {expense("a", "Transport", 300, QDate(2024, 3, 5), PaymentMethod::mobile),
                          expense("b", "Rent", 1000, QDate(2024, 3, 4)), expense("c", "Other", 50, QDate(2024, 3, 3)),
                          expense("d", "Rent", 500, QDate(2024, 3, 2))};
    auto* screen = s.open();
    QCOMPARE(rowsOf(screen->expenseModel(), MoneyEntryListModel::SubtitleRole).first(),
             QStringLiteral("Transport - 05 Mar 2024 (MOBILE)"));
    QCOMPARE(rowsOf(screen->expenseModel(), MoneyEntryListModel::AmountRole).first(), Formatters::currency(300));
    QStringList chips;
    // The loop ends at the first number without a chip, so chips have to be numbered from 0
    // without gaps.
    for (int i = 0; auto* chip = s.find<QWidget>(QStringLiteral("categoryChip_%1").arg(i)); ++i)
      chips << chip->findChild<QLabel*>(QStringLiteral("chipText"))->text();
    QCOMPARE(chips, QStringList({QStringLiteral("Transport: ") + Formatters::compactCurrency(300),
                                 QStringLiteral("Rent: ") + Formatters::compactCurrency(1500),
                                 QStringLiteral("Other: ") + Formatters::compactCurrency(50)}));
  }

  void emptyListsSayHowToStart() {
    ScreenHarness s;
    s.open();
    QCOMPARE(s.shown<EmptyState>(QStringLiteral("expensesEmptyState"))->title(),
             QStringLiteral("No expenses recorded"));
    // Both tabs have an empty state under a name of its own, and shown() waits until this one is
    // visible.
    s.selectTab(1);
    auto* empty = s.shown<EmptyState>(QStringLiteral("incomeEmptyState"));
    QCOMPARE(empty->title(), QStringLiteral("No income recorded"));
    QCOMPARE(empty->message(), QStringLiteral("Tap + to add your first income entry"));
  }

  // A screen left before its last turn (a tab left at once) builds nothing more and goes
  // whole, at whichever turn it is left.
  void aScreenLeftWhileItComesTogetherGoesCleanly_data() {
    QTest::addColumn<int>("turns");
    // Several counts are tried because a screen built over turns has different parts in place at
    // each of them. Zero is the screen left before its first turn.
    for (int turns : {0, 1, 2, 3, 4, 5}) QTest::addRow("after %d turns", turns) << turns;
  }
  void aScreenLeftWhileItComesTogetherGoesCleanly() {
    QFETCH(int, turns);
    ScreenHarness s;
    s.h.store.expenses = {expense("1", "Rent", 25000)};
    s.window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    QVERIFY(testenv::leftWhileBuilding(*s.window, new ExpensesScreen(*s.container, ExpensesScreen::Build::OverTurns),
                                       turns));
    // The lookup does not ask for visibility, so a screen that was merely hidden would fail here.
    QVERIFY(!s.find<QWidget>(QStringLiteral("expensesScreen")));
  }

  void aLongListGetsItsCardsFromAWorkerAndNeverShowsEmptyMeanwhile() {
    ScreenHarness s;
    for (int i = 0; i < 2'500; ++i)
      s.h.store.expenses << expense(QStringLiteral("e%1").arg(i), QStringLiteral("Transport"), 10);
    ExpensesScreen* screen = nullptr;
    {
      // Held before the screen is made, so its cards cannot arrive before the checks in this
      // block. Leaving the block lets the workers go on.
      HeldWorkers held;
      screen = new ExpensesScreen(*s.container);
      s.window->push(screen, Route{.transition = Route::Transition::None});
      // The totals are there at once; the cards come from the worker.
      QCOMPARE(s.find<QLabel>(QStringLiteral("totalExpensesCardValue"))->text(), Formatters::compactCurrency(25'000));
      // An empty list and a list still waiting for its cards both have no rows. The choice of page
      // therefore cannot rest on the row count, which is what the next check is about.
      QCOMPARE(screen->expenseModel()->rowCount(), 0);
      auto* empty = s.find<EmptyState>(QStringLiteral("expensesEmptyState"));
      // The empty state is one page of a stack, so the stack is asked which page is in front.
      QVERIFY(qobject_cast<QStackedWidget*>(empty->parentWidget())->currentWidget() != empty);
    }
    QTRY_COMPARE(screen->expenseModel()->rowCount(), 2'500);
    QCOMPARE(rowsOf(screen->expenseModel(), MoneyEntryListModel::SubtitleRole).first(),
             QStringLiteral("Transport - 05 Mar 2024 (CASH)"));
  }

  void theFormRefusesABlankDescriptionAndAmountsThatAreNotAboveZero_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("amount");
    QTest::newRow("zero") << "Fare"
                          << "0";
    QTest::newRow("negative") << "Fare"
                              << "-5";
    QTest::newRow("text") << "Fare"
                          << "abc";
    QTest::newRow("nan") << "Fare"
                         << "nan";
    QTest::newRow("inf") << "Fare"
                         << "inf";
    // Must be refused as a whole, not read as 12 or 1250.
    QTest::newRow("decimal comma") << "Fare"
                                   << "12,50";
    // The amount is a good one here, so the refusal can come from the description alone.
    QTest::newRow("blank description") << "   "
                                       << "300";
  }
  void theFormRefusesABlankDescriptionAndAmountsThatAreNotAboveZero() {
    QFETCH(QString, description);
    QFETCH(QString, amount);
    ScreenHarness s;
    auto* screen = s.open();
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addEntryButton")), Qt::LeftButton);
    fillForm(s, description, amount);
    QTest::mouseClick(s.shown<QPushButton>(QStringLiteral("entryFormAdd")), Qt::LeftButton);
    // Gives a form that wrongly accepted the entry a turn to close before it is looked for.
    QCoreApplication::processEvents();
    QVERIFY(s.shown<QWidget>(QStringLiteral("expenseForm")));
    // The text stays as it was typed, so the user can correct it. This also shows that the field
    // let the characters in and that the refusal came with the Add button.
    QCOMPARE(s.shown<QLineEdit>(QStringLiteral("amountField"))->text(), amount);
    QCOMPARE(screen->expenseModel()->rowCount(), 0);
  }

  void anAddedExpenseShowsAtOnceAndItsPostCarriesOnlyTheFourFacts() {
    ScreenHarness s(QSize(1280, 800), QStringLiteral("Mama Njeri Shop"));
    // The scripted service hands out its answers in the order they were queued: the sign-in, the
    // two list fetches of the opened screen, then the post.
    s.h.fake.enqueue(FakeHttpService::json(200, signInAnswer()));
    QCoro::waitFor(s.h.api.signIn(QStringLiteral("u1@shop.test"), QStringLiteral("pw")));
    s.h.fake.enqueue(emptyLists());
    s.h.fake.enqueue(emptyLists());
    auto* screen = s.open();
    // The sign-in and both fetches must be through before the entry is added, so that the fourth
    // request, read as the last one below, is the post.
    QVERIFY(s.h.waitForRequests(3));
    s.h.fake.enqueue(FakeHttpService::json(201, Json::object()));

    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addEntryButton")), Qt::LeftButton);
    auto* category = s.shown<QComboBox>(QStringLiteral("labelField"));
    // Without a choice by the user the form starts on the first category of the list.
    QCOMPARE(category->currentText(), QStringLiteral("Rent"));
    category->setCurrentText(QStringLiteral("Transport"));
    // The spaces around the description are typed on purpose; the card's title below has lost
    // them.
    fillForm(s, QStringLiteral("  Fare to town "), QStringLiteral("99.99"));
    QTest::keyClicks(s.shown<QPlainTextEdit>(QStringLiteral("notesField")), QStringLiteral("matatu"));
    s.shown<QComboBox>(QStringLiteral("paymentMethodField"))->setCurrentText(QStringLiteral("Mobile"));
    QTest::mouseClick(s.shown<QPushButton>(QStringLiteral("entryFormAdd")), Qt::LeftButton);
    QVERIFY(s.noneShown(QStringLiteral("expenseForm")));

    QCOMPARE(rowsOf(screen->expenseModel(), MoneyEntryListModel::TitleRole), QStringList{"Fare to town"});
    QVERIFY(rowsOf(screen->expenseModel(), MoneyEntryListModel::SubtitleRole).first().endsWith("(MOBILE)"));
    // The harness gives the sender waits of an hour, so a request arriving now was set off by
    // adding the entry and not by a timer.
    QVERIFY(s.h.waitForRequests(4));
    const auto& post = s.h.fake.requests().last();
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.path, QByteArray("/groups/g1/expenses"));
    const Json body = post.json();
    // The form was also given a category, notes and a payment method. Comparing the whole list of
    // keys shows that none of them is sent.
    QStringList keys;
    for (const auto& [key, value] : body.items()) keys << QString::fromStdString(key);
    QCOMPARE(keys, QStringList({"id", "name", "price", "timestamp"}));
    QCOMPARE(body["price"].get<double>(), 99.99);
  }

  void aSourceAddedFromTheIncomeFormOpensAFreshFormOnTheSortedList() {
    ScreenHarness s;
    s.open();
    s.selectTab(1);
    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("addEntryButton")), Qt::LeftButton);
    fillForm(s, QStringLiteral("Typed before"), QStringLiteral("12"));
    auto* source = s.shown<QComboBox>(QStringLiteral("labelField"));
    QCOMPARE(source->currentText(), QStringLiteral("Sales"));
    // The last item opens the prompt for a new source. QComboBox emits activated() for a user's
    // choice but not for setCurrentIndex, so the signal is sent by hand.
    source->setCurrentIndex(source->count() - 1);
    Q_EMIT source->activated(source->count() - 1);
    auto* name = s.shown<QLineEdit>(QStringLiteral("textPromptField"));
    QCOMPARE(name->placeholderText(), QStringLiteral("e.g. Traveling"));
    QTest::keyClicks(name, QStringLiteral("grants"));
    // The prompt turns the first letter into a capital while the name is being typed.
    QCOMPARE(name->text(), QStringLiteral("Grants"));
    QTest::mouseClick(s.shown<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);

    // The old form held "Typed before", so an empty description tells the fresh form from it.
    // Between the two there may be no field or a hidden one, hence the checks for null and
    // visibility.
    QVERIFY(QTest::qWaitFor([&] {
      auto* fresh = s.find<QLineEdit>(QStringLiteral("descriptionField"));
      return fresh && fresh->isVisible() && fresh->text().isEmpty();
    }));
    auto* fresh = s.shown<QComboBox>(QStringLiteral("labelField"));
    // The old form began with Sales. Adding a source sorts the list, so Commission now comes first
    // and Grants follows at index 1.
    QCOMPARE(fresh->currentText(), QStringLiteral("Commission"));
    QCOMPARE(fresh->findText(QStringLiteral("Grants")), 1);
    QCOMPARE(s.shown<QLineEdit>(QStringLiteral("amountField"))->text(), QString());
  }

  // No group is active, so the delete is settled in memory without a request. The first card is
  // opened and closed to show that looking at the details deletes nothing; the second is the one
  // deleted.
  void deletingFromTheDetailsRemovesTheCardAtOnce() {
    ScreenHarness s;
    Expense e = expense("a", "Transport", 300);
    e.notes = QStringLiteral("to town");
    s.h.store.expenses = {e, expense("b", "Rent", 1000)};
    auto* screen = s.open();
    ScreenHarness::clickRow(screen, false, 0);
    QCOMPARE(s.shown<QLabel>(QStringLiteral("detail_notes"))->text(), QStringLiteral("to town"));
    QCOMPARE(s.shown<QLabel>(QStringLiteral("detail_amount"))->text(), Formatters::currency(300));
    QTest::mouseClick(s.shown<QPushButton>(QStringLiteral("detailsCloseButton")), Qt::LeftButton);
    QVERIFY(s.noneShown(QStringLiteral("entryDetails")));
    QCOMPARE(screen->expenseModel()->rowCount(), 2);

    ScreenHarness::clickRow(screen, false, 1);
    QVERIFY(!s.shown<QLabel>(QStringLiteral("detail_date"))->text().isEmpty());
    // An entry without notes may have no such label or a hidden one, and both are accepted.
    QVERIFY(!s.find<QLabel>(QStringLiteral("detail_notes")) ||
            !s.find<QLabel>(QStringLiteral("detail_notes"))->isVisible());
    QTest::mouseClick(s.shown<QPushButton>(QStringLiteral("detailsDeleteButton")), Qt::LeftButton);
    QVERIFY(s.noneShown(QStringLiteral("entryDetails")));
    QCOMPARE(rowsOf(screen->expenseModel(), MoneyEntryListModel::IdRole), QStringList{"a"});
  }

  // The file name is the group's name without its outer spaces, an underscore and the title. With
  // no group, "Varnok" stands in its place.
  void theReportIsOfTheShownTabNamedByTheGroupAndOpensOnceAtATime_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("income of a group") << "  Mama Njeri Shop " << 1 << "Mama Njeri Shop_Income Report"
                                       << "Income Report";
    QTest::newRow("expenses without a group") << "" << 0 << "Varnok_Expenses Report"
                                              << "Expenses Report";
  }
  void theReportIsOfTheShownTabNamedByTheGroupAndOpensOnceAtATime() {
    QFETCH(QString, group);
    QFETCH(int, tab);
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    // Declared before the harness and so destroyed after it: the screen is gone before the spy it
    // may call.
    ReportSpy spy;
    // The data rows write "no group" as an empty string, which has to become nullopt, as the
    // harness would make a group active even for an empty name.
    ScreenHarness s(QSize(1280, 800), group.isEmpty() ? std::nullopt : std::optional<QString>(group));
    if (!group.isEmpty()) {
      s.h.fake.enqueue(emptyLists());
      s.h.fake.enqueue(emptyLists());
    }
    s.h.store.expenses = {expense("a", "Rent", 1000)};
    auto* screen = s.open();
    s.selectTab(tab);
    auto* button = s.find<QToolButton>(QStringLiteral("reportButton"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return spy.fileNames.size() == 1; }));
    QCOMPARE(spy.fileNames.first(), fileName);
    QCOMPARE(spy.titles.first(), title);
    // The screen counts as opening a report for as long as the opener's task runs, and the spy
    // keeps that task waiting until close() is called.
    QVERIFY(screen->reportOpening());
    QVERIFY(!button->isVisible());
    QVERIFY(s.find<QWidget>(QStringLiteral("reportSpinner"))->isVisible());
    // The slot is called by name because a mouse click cannot reach a hidden button. It tests the
    // screen's own guard rather than the hiding.
    QMetaObject::invokeMethod(button, "click");  // hidden, and the page is still open
    QCoreApplication::processEvents();
    QCOMPARE(spy.fileNames.size(), 1);

    QVERIFY(spy.generator);
    // The generator gives the shown tab's report document.
    const QByteArray pdf = QCoro::waitFor(spy.generator());
    QVERIFY(pdf.startsWith("%PDF"));
    // This merely queues the end of the page for a later turn, so the screen's return to normal
    // has to be waited for.
    spy.close();
    QVERIFY(QTest::qWaitFor([&] { return !screen->reportOpening(); }));
    QVERIFY(button->isVisible());
  }
};

VARNOK_TEST_MAIN(ExpensesScreenTest)
#include "expenses_screen_test.moc"
