// The customer screens driven as a user drives them, over a scripted service with no
// active group (so nothing is sent): the list, its tabs and summary, the row's payment
// dialog, the form, the detail with its payment dialog, and the statement.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/motion.h"
#include "core/widgets/print_dialog.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/customers/presentation/screens/statement_screen.h"
#include "features/customers/presentation/widgets/customer_detail_dialog.h"
#include "features/customers/presentation/widgets/customer_form_dialog.h"
#include "features/customers/presentation/widgets/customer_list_model.h"
#include "features/customers/presentation/widgets/customer_row_delegate.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "features/sales/providers/sales_provider.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/payment_dialog.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "support/event_tally.h"
#include "support/record_harness.h"
#include "support/row_keys.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Debt comes before limit, and both are doubles, so swapped arguments compile without a word. A
// limit of 0 is used below for a customer who is over it as soon as anything is owed. The category
// stays unset.
Customer customer(const char* id, const char* name, double debt, double limit, const char* phone = "0712000000") {
  return Customer{.id = QString::fromLatin1(id),
                  .name = QString::fromUtf8(name),
                  .phone = QString::fromLatin1(phone),
                  .email = std::nullopt,
                  .address = std::nullopt,
                  .creditLimit = limit,
                  .totalDebt = debt,
                  .notes = std::nullopt};
}

// The whole total is open, since amountPaid is 0. A larger minutesAgo means an older sale: 50 puts
// createdAt 3,000 seconds back, 5 puts it 300 back, and the tests lean on that order when a
// payment is shared out between sales.
Sale creditSale(const char* id, const char* customerId, double total, int minutesAgo) {
  return Sale{.id = QString::fromLatin1(id),
              .customerId = QString::fromLatin1(customerId),
              .personName = QStringLiteral("X"),
              .items = {SaleItem{.productId = "p", .productName = "Sugar", .quantity = 1, .unitPrice = total}},
              .subtotal = total,
              .taxAmount = 0,
              .total = total,
              .amountPaid = 0,
              .type = SaleType::credit,
              .createdAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo)};
}

}  // namespace

// Each test, and each row of a data-driven one, starts from the same three customers and two sales
// in a fresh store, with a fresh container and window. A test changes m_h->store first when it
// needs other records, then builds its screen, acts on widgets found by object name, and reads the
// result from the widgets or from the store.
class CustomersScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs once, before the tests. Widths, row heights and pictures below depend on the fonts, so a
  // failure here stops the run instead of letting the layout checks fail one by one.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // Qt Test calls this before each test function and again before each data row, so a payment made
  // in one row cannot lower a debt in the next.
  void init() {
    m_h = std::make_unique<RecordHarness>();
    // The tests address these by position. Row 0 owes nothing, row 1 owes 100 against a limit of 0
    // and so is over it, row 2 owes 500 within a limit of 1,000. Another order or amount changes
    // the tab counts, the clicks by row and the expected texts.
    m_h->store.customers = {customer("a", "Alice Wambui", 0, 5000, "0711111111"),
                            customer("b", "Brian Ochieng", 100, 0, "0722222222"),
                            customer("c", "Cate Njeri", 500, 1000, "0733333333")};
    // Brian's two sales add up to his debt, 40 + 60 = 100. The newer stands first in the store, so
    // a payment that reaches the older one first has gone by date and not by position.
    m_h->store.sales = {creditSale("newer", "b", 40, 5), creditSale("older", "b", 60, 50)};
    m_container = m_h->container();
    // Set before a screen is built, so that none starts with a group already in place.
    RecordHarness::setGroup(*m_container, std::nullopt);
    m_window = std::make_unique<AppNavigator>();
    m_window->resize(1280, 800);
    m_window->show();
  }
  // The order matters: the screens in the window hold a reference to the container, so the window
  // goes first, then the container, then the harness that made it. The theme belongs to the whole
  // application and outlives the window, so a dark row has to be undone here; Qt Test calls this
  // after a failed test too.
  void cleanup() {
    m_window.reset();
    m_container.reset();
    m_h.reset();
    AppTheme::apply(AppTheme::light());
  }

  void theListModelSharesTheListItIsGiven() {
    // A new state with the same customers only changes their data: the model keeps the
    // notifier's list as it is, never a copy of thousands of customers made in passing.
    const QList<Customer> first = m_h->store.customers;
    CustomerListModel model;
    model.setCustomers(first);
    // A QList copy shares its buffer until one side is written to. Both lists are const, so at()
    // cannot detach them.
    const QList<Customer> again = first;
    model.setCustomers(again);
    // Addresses are compared, not values: a model holding a deep copy would have equal customers
    // at another address.
    QCOMPARE(&model.customerAt(0), &again.at(0));
  }

  // The search narrows the tab counts while the summary goes on counting the three customers in
  // the store. The Debtors tab also orders its rows by debt, which the seed order would not give.
  void theSummaryCountsEveryoneWhileTheTabsFollowTheSearch() {
    auto* screen = open();
    QCOMPARE(label("totalCustomersValue"), QStringLiteral("3"));
    QCOMPARE(label("activeDebtorsValue"), QStringLiteral("2"));
    auto* tabs = find<QTabBar>("customerTabs");
    QCOMPARE(tabs->tabText(0), QStringLiteral("All (3)"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Debtors (2)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Over Limit (1)"));

    // Only Cate's number contains 0733. She is within her limit, so Over Limit falls to 0 while
    // All falls to 1.
    QTest::keyClicks(find<QLineEdit>("customerSearchField"), QStringLiteral("0733"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("All (1)"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Over Limit (0)"));
    QCOMPARE(label("totalCustomersValue"), QStringLiteral("3"));

    // The search is emptied first; otherwise the Debtors tab would still be narrowed to Cate and
    // show one row instead of two.
    find<QLineEdit>("customerSearchField")->clear();
    tabs->setCurrentIndex(1);
    auto* list = find<QListView>("customerList");
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Cate Njeri"));  // highest debt first
    tabs->setCurrentIndex(2);
    // Brian alone is over: 100 against 0, while Cate's 500 is below her 1,000.
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Brian Ochieng"));
    (void)screen;
  }

  void theRowsEnterWhenTheListFirstFillsAndOnEachTab() {
    // Both guards must stand before open(), because the entrance starts as the list first fills.
    Motion::ScopedMotion motion(true);
    // The frames are read at set moments, however long the machine took to get there.
    Motion::ScopedFrameClock frames;
    auto* screen = open();
    auto* entrance = screen->findChild<StaggeredEntrance*>();
    QVERIFY(entrance);
    QVERIFY(entrance->isRunning());
    // The frame clock has not been advanced yet, so the first row is still at the very start of
    // its fade, however slow the machine.
    QCOMPARE(entrance->frame(0).opacity, 0.0);
    frames.advance(std::chrono::milliseconds(130));  // half of the first row's 260 ms
    QVERIFY(entrance->frame(0).opacity > 0.5);
    // At 130 ms the third row has been moving for 130 - 90 = 40 ms of its 260, well short of half.
    // For the same reason it still lies further from its place than the first row.
    QVERIFY(entrance->frame(2).opacity < 0.5);  // the third row waits 90 ms
    QVERIFY(entrance->frame(2).offset.y() > entrance->frame(0).offset.y());
    // The third row ends at 90 + 260 = 350 ms, and 130 + 219 = 349. The next step of 1 ms lands on
    // the end exactly, so a change to the delay or the duration shows up on one side or the other.
    frames.advance(std::chrono::milliseconds(219));  // 1 ms before the third row's end
    QVERIFY(entrance->isRunning());
    frames.advance(std::chrono::milliseconds(1));
    QVERIFY(!entrance->isRunning());
    // A default Frame is a row at rest, so the last row must end on it exactly and not merely near
    // it.
    QCOMPARE(entrance->frame(2), Entrance::Frame{});
    // Typing must not replay the entrance, or the rows would fade in again at each key. Changing
    // the tab must.
    QTest::keyClicks(find<QLineEdit>("customerSearchField"), QStringLiteral("a"));
    QVERIFY(!entrance->isRunning());
    find<QTabBar>("customerTabs")->setCurrentIndex(1);
    QVERIFY(entrance->isRunning());
  }

  void narrowingTheWindowKeepsEveryRowInsideTheList() {
    (void)open();
    auto* list = find<QListView>("customerList");
    // The list has to be on screen before the resize, so that the rows are laid out wide first and
    // then have to shrink.
    QTRY_VERIFY(list->isVisible());
    m_window->resize(420, 800);
    QTRY_COMPARE(list->viewport()->width() <= 420, true);
    // Lets posted layout work run before the row rectangles are read.
    QCoreApplication::processEvents();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      // QRect::right() is the last pixel inside the rectangle, so a row that just fits a viewport
      // of 400 ends at 399 and passes the strict comparison.
      const QRect rect = list->visualRect(list->model()->index(row, 0));
      QVERIFY2(
          rect.right() < list->viewport()->width(),
          qPrintable(
              QStringLiteral("row %1 ends at %2 of %3").arg(row).arg(rect.right()).arg(list->viewport()->width())));
    }
    QVERIFY(!list->horizontalScrollBar()->isVisible());
  }

  // Five customers in a window just too short for their rows and the room below them:
  // the list comes to rest with its bar, the wheel brings the last row up, and its
  // payment button stands clear of the "+" and takes the click.
  void atTheHeightWhereItsBarComesTheListRestsScrollsAndClearsThePlus_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1280") << 1280;
    QTest::newRow("420") << 420;
  }
  // The critical height is worked out from the list itself, not written down, so the test still
  // finds it when the row height or the bottom room changes.
  void atTheHeightWhereItsBarComesTheListRestsScrollsAndClearsThePlus() {
    QFETCH(int, width);
    // Added before open(), which makes five rows. Esther is the last, row 4, and her debt of 900
    // identifies the dialog opened at the end.
    m_h->store.customers.append({customer("d", "Daniel Kamau", 250, 2000, "0744444444"),
                                 customer("e", "Esther Akinyi", 900, 1000, "0755555555")});
    m_window->resize(width, 800);
    (void)open();
    auto* list = find<QListView>("customerList");
    QTRY_COMPARE(list->model()->rowCount(), 5);
    // The measurements below would be wrong if taken while something was still moving or being
    // laid out.
    QVERIFY(testenv::settled(m_window.get()));
    // Grow or shrink the window until the list's viewport holds the rows and half the room.
    const auto rowsBottom = [&] {
      return list->visualRect(list->model()->index(4, 0)).bottom() + 1 + list->verticalScrollBar()->value();
    };
    // The cast holds because the screen builds this list as a PaddedListView. bottomRoom() is the
    // empty space kept below the last row.
    const int room = static_cast<PaddedListView*>(list)->bottomRoom();
    // What surrounds the list keeps its height, so the window changes by exactly what the viewport
    // lacks. With rows ending at 400, a room of 80 and a viewport of 600, it changes by 400 + 40 -
    // 600 = -160, and the viewport becomes 440.
    m_window->resize(width, m_window->height() + rowsBottom() + room / 2 - list->viewport()->height());
    QTRY_COMPARE(list->viewport()->height(), rowsBottom() + room / 2);

    // At this height the rows fit but the rows with their room do not. A list that showed its bar,
    // laid itself out again and hid the bar would go round without end; the tally catches that as
    // events arriving while nothing is touched.
    testenv::EventTally busy(list->viewport(), {QEvent::Resize, QEvent::Paint, QEvent::LayoutRequest});
    QTest::qWait(300);  // nothing marks "it would have laid itself out again by now"
    QVERIFY2(busy.count() <= 2, qPrintable(QStringLiteral("%1 layouts and paints at rest").arg(busy.count())));
    QVERIFY(list->verticalScrollBar()->isVisible());
    // Content less viewport: (rows + room) - (rows + room / 2). It is written as a subtraction
    // because the division is whole: a room of 81 leaves 41 to scroll, not 40.
    QCOMPARE(list->verticalScrollBar()->maximum(), room - room / 2);

    const QPoint at = list->viewport()->rect().center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned down. That single notch has
    // to carry the list to its end.
    QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &wheel);
    QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

    auto* delegate = static_cast<CustomerRowDelegate*>(list->itemDelegate());
    // Read after the scrolling, since paymentRect() works from the row's rectangle in the
    // viewport, and that has just moved.
    const QRect pay = delegate->paymentRect(list->visualRect(list->model()->index(4, 0)));
    // The row is measured in the list's viewport and the "+" in its own parent, so both are
    // brought into window coordinates before they are compared.
    const QRect payInWindow(list->viewport()->mapTo(m_window.get(), pay.topLeft()), pay.size());
    auto* fab = find<QToolButton>("addCustomerFab");
    const QRect fabInWindow(fab->mapTo(m_window.get(), QPoint(0, 0)), fab->size());
    QVERIFY2(!payInWindow.intersects(fabInWindow), qPrintable(QStringLiteral("the pay button's bottom at %1, the + from %2")
                                                                  .arg(payInWindow.bottom())
                                                                  .arg(fabInWindow.top())));
    testenv::saveShot(m_window.get(), QStringLiteral("customers-at-its-bar-%1").arg(width));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pay.center());
    QVERIFY(waitFor<QLineEdit>("recordPaymentAmount"));
    QCOMPARE(find<QLabel>("recordPaymentOwes")->text(), QStringLiteral("Owes: KSh 900.00"));  // Esther's
  }

  void aRowsPaymentButtonRefusesABadAmount_data() {
    QTest::addColumn<QString>("amount");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("text") << "abc";
    QTest::newRow("nan") << "nan";
    QTest::newRow("inf") << "inf";
    QTest::newRow("decimal comma") << "12,50";  // not KSh 1,250
  }
  void aRowsPaymentButtonRefusesABadAmount() {
    QFETCH(QString, amount);
    open();
    clickPayment(1);  // Brian, in list order
    auto* field = waitFor<QLineEdit>("recordPaymentAmount");
    QVERIFY(field);
    QTest::keyClicks(field, amount);
    QTest::mouseClick(find<QPushButton>("recordPaymentSave"), Qt::LeftButton);
    QVERIFY(waitForSnack(QStringLiteral("Enter a valid amount")));
    // The dialog must stay open after the refusal, so that the amount can be corrected, and the
    // debt in the store must be untouched.
    QVERIFY(find<QLineEdit>("recordPaymentAmount"));
    QCOMPARE(m_h->store.customers.at(1).totalDebt, 100.0);
  }

  // The shared helper supplies the columns read below: action, which is negative for the row
  // itself and 0 for its payment button, and key, the key that is pressed.
  void theKeyboardOpensARowAndPressesItsPaymentButton_data() {
    rowkeys::addKeyRows("row", "payment");
  }
  void theKeyboardOpensARowAndPressesItsPaymentButton() {
    QFETCH(int, action);
    QFETCH(int, key);
    AppTheme::apply(AppTheme::light());
    open();
    auto* list = find<QListView>("customerList");
    // Moves the keyboard to row 1 and, within it, to the part that action names. It needs a
    // customer who owes something, as a row without debt has no payment button to reach.
    QVERIFY(rowkeys::reach(list, 1, action));  // Brian owes
    auto* delegate = static_cast<CustomerRowDelegate*>(list->itemDelegate());
    // Taken from the current index, so the ring is looked for on the row the keyboard actually
    // arrived at.
    const QRect button = delegate->paymentRect(list->visualRect(list->currentIndex()));
    // The entrance may still be fading the row in; the ring comes once it stands.
    if (action == 0) {
      QTRY_VERIFY(rowkeys::showsRing(list, button));
    } else {
      QVERIFY(!rowkeys::showsRing(list, button));
    }
    QTest::keyClick(list, Qt::Key(key));
    if (action < 0) {
      QVERIFY(waitFor<CustomerDetailDialog>("customerDetail"));
    } else {
      QVERIFY(waitFor<QLineEdit>("recordPaymentAmount"));
      // The key pressed on the button must not open the row's detail as well.
      QVERIFY(!find<CustomerDetailDialog>("customerDetail"));
    }
  }

  // The text a reader hears is the name, the phone and the state of the debt, in that order. "Over
  // limit!" follows the amount and does not replace it.
  void aScreenReaderReadsEachRowAndItsButton_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");  // empty: none
    QTest::newRow("no debt") << 0 << "Alice Wambui, 0711111111, No debt" << "";
    QTest::newRow("owes") << 2 << "Cate Njeri, 0733333333, Owes KSh 500.00" << "Record Payment";
    QTest::newRow("over limit") << 1 << "Brian Ochieng, 0722222222, Owes KSh 100.00, Over limit!" << "Record Payment";
  }
  void aScreenReaderReadsEachRowAndItsButton() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, button);
    open();
    auto* list = find<QListView>("customerList");
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::List);
    // The list has no headers, so the accessible child's index is the row number.
    QAccessibleInterface* item = view->child(row);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->text(QAccessible::Name), text);
    QCOMPARE(QAccessible::queryAccessibleInterface(find<QLineEdit>("customerSearchField"))->text(QAccessible::Name),
             QStringLiteral("Search customers by name or phone"));
    // The payment button is painted by the delegate and is no widget, so it reaches a screen
    // reader only as a child of its row. A row without debt must have no child, or the reader
    // would offer a button that is not there.
    QCOMPARE(item->childCount(), button.isEmpty() ? 0 : 1);
    if (button.isEmpty()) return;
    QAccessibleInterface* action = item->child(0);
    QCOMPARE(action->role(), QAccessible::Button);
    QCOMPARE(action->text(QAccessible::Name), button);
    QCOMPARE(action->parent(), item);
    // Presses the button through the accessibility interface, without mouse or key, and must lead
    // to the same dialog as a click.
    action->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(waitFor<QLineEdit>("recordPaymentAmount"));
  }

  // The "+" floats over the list's lower end, so scrolling a row just into view is not enough: the
  // current row has to stop above the button, the last row included.
  void theKeyboardKeepsTheCurrentRowClearOfTheFloatingButton() {
    m_h->store.customers.clear();
    // Thirty rows do not fit in the window, so the list has to scroll on the way down. The
    // temporary byte array lives to the end of the full expression, by which time customer() has
    // made its own string of it.
    for (int i = 0; i < 30; ++i)
      m_h->store.customers.append(customer(QByteArray::number(i).constData(), "Someone", 0, 0));
    open();
    auto* list = find<QListView>("customerList");
    auto* fab = find<QToolButton>("addCustomerFab");
    QTRY_COMPARE(list->model()->rowCount(), 30);
    QVERIFY(fab && fab->isVisible());
    list->setFocus(Qt::TabFocusReason);
    // Home puts the current row at 0, so the 29 presses of Down that follow visit rows 1 to 29 and
    // end on the last.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < 29; ++i) {
      QTest::keyClick(list, Qt::Key_Down);
      // Read again after each key, as the list may have scrolled under the current row.
      const QRect row = list->visualRect(list->currentIndex());
      const QRect onWindow(list->viewport()->mapTo(m_window.get(), row.topLeft()), row.size());
      const QRect button(fab->mapTo(m_window.get(), QPoint(0, 0)), fab->size());
      QVERIFY2(onWindow.bottom() < button.top(), qPrintable(QString::number(list->currentIndex().row())));
    }
  }

  void aRowWithoutDebtHasNoButtonToReach() {
    open();
    auto* list = find<QListView>("customerList");
    // reach() reports failure when the part asked for does not exist; action 0 is the payment
    // button.
    QVERIFY(!rowkeys::reach(list, 0, 0));  // Alice owes nothing
    QVERIFY(!rowkeys::button(list, 0, 0));
  }

  // Follows one payment from the row's dialog to the store, then to the detail, then to the sale's
  // own dialog. The 70 pays off the older sale of 60 and leaves 10 for the newer one, so 40 - 10 =
  // 30 is open there, the same 30 that is left of the debt.
  void aRowsPaymentLowersTheDebtSettlesTheOlderSaleAndSaysSo() {
    open();
    clickPayment(1);
    auto* field = waitFor<QLineEdit>("recordPaymentAmount");
    QVERIFY(field);
    QTest::keyClicks(field, QStringLiteral("70"));
    find<QComboBox>("recordPaymentMethod")->setCurrentIndex(2);
    QTest::mouseClick(find<QPushButton>("recordPaymentSave"), Qt::LeftButton);
    QVERIFY(waitForSnack(QStringLiteral("Payment of KSh 70.00 recorded for Brian Ochieng")));
    QCOMPARE(m_h->store.customers.at(1).totalDebt, 30.0);
    QCOMPARE(m_h->store.customerPayments.size(), 1);
    // Notes left blank are stored as no value, not as an empty string.
    QCOMPARE(m_h->store.customerPayments.at(0).notes, std::optional<QString>());

    // The detail shows the older sale paid and what is still open on the newer one.
    clickRow(1);
    QVERIFY(waitFor<CustomerDetailDialog>("customerDetail"));
    QStringList states;
    for (auto* l : m_window->findChildren<QLabel*>(QStringLiteral("creditSaleState"))) states << l->text();
    // The newer sale's card comes first. It counts as unpaid although 10 of its 40 has been
    // covered.
    QCOMPARE(states, (QStringList{"UNPAID", "PAID"}));
    QCOMPARE(find<QLabel>("creditSaleBalance")->text(), QStringLiteral("Bal: KSh 30.00"));
    testenv::saveShot(m_window.get(), QStringLiteral("customer-detail-light-1280"));

    // Tapping the open sale shows its details with what is still open as the debt.
    QTest::mouseClick(m_window->findChildren<QAbstractButton*>(QStringLiteral("creditSaleCard")).at(0), Qt::LeftButton);
    auto* details = waitFor<SaleDetailsDialog>("saleDetails");
    QVERIFY(details);
    // The sale was made with nothing paid, so its own figures would give 40. The dialog has to be
    // given the balance left after the shared payment.
    QCOMPARE(details->balanceDue(), 30.0);
  }

  void aSnackBarWaitsForTheOneShowingAndLeavesThePlusButtonClickable_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion on") << true;
    QTest::newRow("motion reduced") << false;
  }
  // Two messages are raised in quick succession from one dialog: first a refused empty amount,
  // then an accepted payment. The second must neither replace the first nor be lost.
  void aSnackBarWaitsForTheOneShowingAndLeavesThePlusButtonClickable() {
    QFETCH(bool, motion);
    Motion::ScopedMotion policy(motion);
    open();
    clickPayment(1);
    auto* field = waitFor<QLineEdit>("recordPaymentAmount");
    QVERIFY(field);
    QTest::mouseClick(find<QPushButton>("recordPaymentSave"), Qt::LeftButton);
    QVERIFY(waitForSnack(QStringLiteral("Enter a valid amount")));
    // The field is still the one found earlier, since a refused amount leaves the dialog open.
    QTest::keyClicks(field, QStringLiteral("70"));
    QTest::mouseClick(find<QPushButton>("recordPaymentSave"), Qt::LeftButton);
    QTRY_VERIFY(!find<QLineEdit>("recordPaymentAmount"));
    // The bar showing keeps its time; the payment's waits for it, then shows.
    SnackBarHost* host = SnackBarHost::of(m_window.get());
    QCOMPARE(host->currentText(), QStringLiteral("Enter a valid amount"));
    // One bar waits: the payment has been recorded and its message is in the queue behind the
    // refusal.
    QCOMPARE(host->waitingCount(), 1);

    // Meanwhile the "+" stands clear of the bar and a click on it reaches it.
    auto* fab = find<QToolButton>("addCustomerFab");
    // Waits until the bar has finished sliding in. bottom() is inclusive, so a bar resting on the
    // lower edge of a window 800 high ends at 799.
    QTRY_VERIFY(host->currentBar() && host->currentBar()->geometry().bottom() == m_window->height() - 1);
    // A function and not a value, because the "+" moves up out of the bar's way and its place has
    // to be read anew at each try.
    const auto fabInWindow = [&] { return QRect(fab->mapTo(m_window.get(), QPoint(0, 0)), fab->size()); };
    QTRY_VERIFY(!fabInWindow().intersects(host->currentBar()->geometry()));
    QTest::mouseClick(fab, Qt::LeftButton);
    QVERIFY(waitFor<QWidget>("customerNameField"));
    QCOMPARE(host->currentText(), QStringLiteral("Enter a valid amount"));
    // Closes the form the "+" opened, so that the rest of the test is about the bars alone.
    m_window->pop();
    // A tap sends the bar away; the payment's then shows, for a moment rather than the
    // seconds a reader is given.
    SnackBar::ScopedDuration brief(std::chrono::milliseconds(200));
    // Listens from before the tap, so the next bar's signal cannot be missed.
    QSignalSpy shown(host, &SnackBarHost::barShown);
    QTest::mouseClick(host->currentBar(), Qt::LeftButton);
    // Both halves are needed: no bar showing could also be the gap between the two, and the count
    // proves that the second has come and gone.
    QTRY_VERIFY(!host->currentBar() && shown.count() == 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Payment of KSh 70.00 recorded for Brian Ochieng"));
    // When the bars have gone the "+" is back in its corner.
    QCOMPARE(fab->geometry().bottom(), fab->parentWidget()->height() - 24 - 1);
  }

  // Walks the form through its refusals to a successful save: required fields first, then limits
  // that do not read as an amount, then an empty limit, which is accepted.
  void theFormAddsACustomerWithTheDefaultLimitAndAsksForTheRequiredFields() {
    open();
    QTest::mouseClick(find<QToolButton>("addCustomerButton"), Qt::LeftButton);
    auto* name = waitFor<QLineEdit>("customerNameField");
    QVERIFY(name);
    QCOMPARE(find<QLineEdit>("customerCreditLimitField")->text(), QStringLiteral("50000"));
    QTest::mouseClick(find<QPushButton>("customerFormSave"), Qt::LeftButton);
    QVERIFY(waitForSnack(QStringLiteral("Please fill in required fields (*)")));

    // The spaces around the name are deliberate: the saved customer must be plain "Zawadi".
    QTest::keyClicks(name, QStringLiteral("  Zawadi  "));
    QTest::keyClicks(find<QLineEdit>("customerPhoneField"), QStringLiteral("0700"));
    // What does not read as an amount is refused, never saved as another limit.
    for (const char* typed : {"inf", "12,50", "lots", "-5"}) {
      find<QLineEdit>("customerCreditLimitField")->setText(QString::fromLatin1(typed));
      QTest::mouseClick(find<QPushButton>("customerFormSave"), Qt::LeftButton);
      QCOMPARE(find<QLabel>("customerCreditLimitError")->text(), QStringLiteral("Enter valid amount"));
      // The label's text alone proves little, as a hidden label can hold text too, so its
      // visibility is checked separately.
      QVERIFY2(find<QLabel>("customerCreditLimitError")->isVisible(), typed);
      QCOMPARE(m_h->store.customers.size(), 3);
    }

    // An empty limit is no error, unlike "lots" or "-5": it falls back to the default of 50,000
    // that the field opened with.
    find<QLineEdit>("customerCreditLimitField")->clear();
    QTest::mouseClick(find<QPushButton>("customerFormSave"), Qt::LeftButton);
    // The save completes over the event loop, so the store is watched until the fourth customer
    // arrives. That customer is the last in the list.
    QVERIFY(QTest::qWaitFor([&] { return m_h->store.customers.size() == 4; }));
    const Customer& added = m_h->store.customers.last();
    QCOMPARE(added.name, QStringLiteral("Zawadi"));
    QCOMPARE(added.creditLimit, 50000.0);
    QCOMPARE(added.totalDebt, 0.0);
    QCOMPARE(added.category, std::optional<QString>(QStringLiteral("Individual")));
    // An email left empty is stored as no value, not as an empty string.
    QCOMPARE(added.email, std::optional<QString>());
  }

  // Pays from the detail, whose dialog is not the one a row's button opens, and then edits the
  // same customer. The edit must carry on the debt as it stands after the payment.
  void anEditKeepsTheDebtAndPayDebtClosesTheDetailWithMPesaRecorded() {
    open();
    clickRow(2);  // Cate, 500 owed
    QVERIFY(waitFor<CustomerDetailDialog>("customerDetail"));
    QTest::mouseClick(find<QPushButton>("payDebtButton"), Qt::LeftButton);
    auto* pay = waitFor<PaymentDialog>("paymentDialog");
    QVERIFY(pay);
    QTest::mouseClick(find<QPushButton>("savePaymentButton"), Qt::LeftButton);
    QCOMPARE(find<QLabel>("paymentAmountError")->text(), QStringLiteral("Enter amount"));
    // Dropping the comma would turn this into 700, a hundred times what was meant, so it must be
    // refused.
    QTest::keyClicks(find<QLineEdit>("paymentAmountField"), QStringLiteral("7,00"));  // a decimal comma
    QTest::mouseClick(find<QPushButton>("savePaymentButton"), Qt::LeftButton);
    QCOMPARE(find<QLabel>("paymentAmountError")->text(), QStringLiteral("Enter valid amount"));
    QCOMPARE(m_h->store.customers.at(2).totalDebt, 500.0);
    find<QLineEdit>("paymentAmountField")->clear();
    // More than the 500 owed. The debt stops at 0 and does not become -200.
    QTest::keyClicks(find<QLineEdit>("paymentAmountField"), QStringLiteral("700"));
    QTest::mouseClick(find<QPushButton>("methodMpesaButton"), Qt::LeftButton);
    QCOMPARE(pay->method(), PaymentMethod::mobile);
    QTest::mouseClick(find<QPushButton>("savePaymentButton"), Qt::LeftButton);
    // One save closes two layers: the payment dialog and the detail beneath it.
    QVERIFY(QTest::qWaitFor([&] { return !find<CustomerDetailDialog>("customerDetail"); }));
    QCOMPARE(m_h->store.customers.at(2).totalDebt, 0.0);

    // The store keeps its order, so Cate is still row 2 although she no longer owes anything.
    clickRow(2);
    QVERIFY(waitFor<CustomerDetailDialog>("customerDetail"));
    QTest::mouseClick(find<QPushButton>("customerEditButton"), Qt::LeftButton);
    auto* limit = waitFor<QLineEdit>("customerCreditLimitField");
    QVERIFY(limit);
    // An existing limit is shown with one decimal, unlike the default of a new customer, which
    // reads "50000".
    QCOMPARE(limit->text(), QStringLiteral("1000.0"));
    QTest::mouseClick(find<QPushButton>("customerFormSave"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !find<QLineEdit>("customerCreditLimitField"); }));
    // A form that wrote back the customer as she was before the payment would bring the 500 back.
    QCOMPARE(m_h->store.customers.at(2).totalDebt, 0.0);
  }

  void theStatementListsSalesAndAPaymentNewestFirstAndPrintsThem() {
    // Put straight into the store, so Brian's debt stays at 100. The pill reads DUE for that
    // reason, although the lines below add up to -200 + 40 + 60 = -100.
    m_h->store.customerPayments.append(CustomerPayment(QStringLiteral("b"), std::nullopt, 200));
    auto* page = new StatementScreen(*m_container, QStringLiteral("b"), StatementType::customer);
    m_window->push(page, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    QCOMPARE(find<QLabel>("statementTitle")->text(), QStringLiteral("Brian Ochieng - Statement"));
    QCOMPARE(find<QLabel>("statementPill")->text(), QStringLiteral("DUE"));
    QStringList got;
    for (const StatementEntry& e : page->lines()) got << QStringLiteral("%1 %2").arg(e.description).arg(e.amount);
    // A payment is a negative amount among the lines, and it stands first because it was made just
    // now, after both sales.
    QCOMPARE(got, (QStringList{"Payment Received -200", "Sale - 1 items 40", "Sale - 1 items 60"}));
    auto* list = find<QListView>("statementList");
    QCOMPARE(list->model()->rowCount(), 3);
    // This role carries the amount as it is displayed: formatted, and without the minus sign it
    // has in the lines.
    QCOMPARE(list->model()->index(0, 0).data(Qt::UserRole + 3).toString(), QStringLiteral("KSh 200.00"));
    testenv::saveShot(m_window.get(), QStringLiteral("statement-light-1280"));

    // The print action hands these lines to the statement document through the print dialog.
    auto* print = find<QToolButton>("printStatementButton");
    QVERIFY(print->isVisible());
    QTest::mouseClick(print, Qt::LeftButton);
    auto* dialog = waitFor<PrintDialog>("printDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("printDialogTitle"))->text(), QStringLiteral("Print Statement"));
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("printDialogClose")), Qt::LeftButton);
    // Closing takes effect over the event loop, so the test waits until the dialog is really gone
    // before it pushes the next page.
    QVERIFY(QTest::qWaitFor([&] { return !m_window->findChild<PrintDialog*>(); }));

    auto* empty = new StatementScreen(*m_container, QStringLiteral("a"), StatementType::customer);
    m_window->push(empty, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    QVERIFY(empty->lines().isEmpty());
    // Searched within the new page and not through find(), because the first statement is still
    // beneath it in the navigator and has a pill of the same name.
    QCOMPARE(empty->findChild<QLabel*>(QStringLiteral("statementPill"))->text(), QStringLiteral("CLEARED"));
  }

  void theStatementOpensOverTheDetailWhichIsThereAgainAfter() {
    // As in the application, the pages lie in a navigator inside the window, and dialogs
    // over the window itself.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Without margins the navigator fills the window, edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new AppNavigator(&window);
    layout->addWidget(nav);
    window.resize(1280, 800);
    window.show();
    nav->push(new CustomersScreen(*m_container), Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    auto* list = window.findChild<QListView*>(QStringLiteral("customerList"));
    // The helpers below look into m_window, so this test does its own finding and clicking. The
    // point lies in the left part of the row, away from its payment button.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(80, 30));
    // Being visible is not enough, since a widget covered by another still counts as visible. The
    // deepest child at the widget's centre must be the widget itself or something inside it.
    const auto shownOnTop = [&](const char* name) {
      auto* w = window.findChild<QWidget*>(QString::fromLatin1(name));
      if (!w || !w->isVisible()) return false;
      QWidget* hit = window.childAt(w->mapTo(&window, w->rect().center()));
      return hit == w || w->isAncestorOf(hit);
    };
    QTRY_VERIFY(shownOnTop("customerDetail"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("statementButton")), Qt::LeftButton);
    QTRY_VERIFY(shownOnTop("statementScreen"));
    // The detail still exists while the statement is open; it is hidden, not closed. That is how
    // going back can bring it up again.
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("customerDetail"))->isVisible());
    // Back from the statement: the detail is there again, on top.
    QVERIFY(nav->pop());
    QTRY_VERIFY(shownOnTop("customerDetail"));
    QTRY_VERIFY(!window.findChild<QWidget*>(QStringLiteral("statementScreen")));
  }

  void theScreensReadWellWideAndNarrowInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1280") << false << 1280;
    QTest::newRow("dark 1280") << true << 1280;
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 420") << true << 420;
  }
  void theScreensReadWellWideAndNarrowInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    // Theme and width are both set before the screen is built, so it is laid out for them from the
    // start.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    m_window->resize(width, 820);
    auto* screen = open();
    QCoreApplication::processEvents();
    // The three figures share the row and none is cut off.
    auto* debt = find<QLabel>("totalDebtValue");
    // Compares the width the label was given with the width its text asks for; two pixels of
    // difference are let pass.
    QVERIFY(debt->width() >= debt->sizeHint().width() - 2);
    QVERIFY(find<QToolButton>("addCustomerFab")->geometry().right() < screen->width());
    const QString tag = QStringLiteral("%1-%2").arg(dark ? "dark" : "light").arg(width);
    testenv::saveShot(m_window.get(), QStringLiteral("customers-") + tag);

    // A sale of many items and a large sum: the longest texts a card shows.
    Sale large = creditSale("large", "b", 1'234'567, 90);
    large.items.first().quantity = 1200;
    // Added before the row is clicked, so the detail finds three sales for Brian: the two from
    // init() and this one.
    m_h->store.sales.append(large);
    clickRow(1);
    QVERIFY(waitFor<CustomerDetailDialog>("customerDetail"));
    // The geometry below is read once, without retries, so the dialog must have stopped moving
    // first.
    QVERIFY(testenv::settled(m_window.get()));
    // The sales' cards lie within the list, whole, and nothing scrolls sideways.
    auto* sales = find<QScrollArea>("creditSalesList");
    QVERIFY(sales);
    QTRY_VERIFY(sales->isVisible());
    QVERIFY(!sales->horizontalScrollBar()->isVisible());
    const auto cards = sales->findChildren<QWidget*>(QStringLiteral("creditSaleCard"));
    QCOMPARE(cards.size(), 3);
    for (QWidget* card : cards) {
      // The card's whole rectangle is mapped into the viewport, so a card cut off at any edge
      // fails, not just one that is too wide.
      QVERIFY(sales->viewport()->rect().contains(QRect(card->mapTo(sales->viewport(), QPoint(0, 0)), card->size())));
      auto* state = card->findChild<QLabel*>(QStringLiteral("creditSaleState"));
      QVERIFY(card->rect().contains(QRect(state->mapTo(card, QPoint(0, 0)), state->size())));
      QVERIFY(state->width() >= state->sizeHint().width());
    }
    // The tabs show the keyboard's focus by the theme's one ring, drawn beside them, and
    // no frame of their own.
    auto* tabs = find<QTabBar>("customerDetailTabs");
    // Taken before the tabs have the focus, to be compared with the same widget once they do.
    const QImage unfocused = tabs->grab().toImage();
    auto* statement = find<QPushButton>("statementButton");
    statement->setFocus(Qt::TabFocusReason);
    QTest::keyClick(statement, Qt::Key_Tab);  // by the keyboard, as the style marks it
    QVERIFY(tabs->hasFocus());
    // Compared pixel by pixel: a frame drawn by the tab bar itself would change the picture, while
    // a ring drawn outside it does not.
    QCOMPARE(tabs->grab().toImage(), unfocused);
    testenv::saveShot(m_window.get(), QStringLiteral("customer-detail-") + tag);
    ResponsiveDialog::close(find<CustomerDetailDialog>("customerDetail"));
    QVERIFY(QTest::qWaitFor([&] { return !find<CustomerDetailDialog>("customerDetail"); }));

    // This payment carries a note, so the saved picture shows a statement line with one, at each
    // width and in each theme.
    m_h->store.customerPayments.append(CustomerPayment(QStringLiteral("b"), QStringLiteral("M-Pesa QK7"), 20));
    m_window->push(new StatementScreen(*m_container, QStringLiteral("b"), StatementType::customer),
                   Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    testenv::saveShot(m_window.get(), QStringLiteral("statement-") + tag);
  }

  // Built over turns as the shell builds it, the screen shows what one built at once
  // shows, and Tab passes through its controls in the same order: in the shell's content
  // host, over the picture of the screen before it, and in a window of its own. Left
  // before its last turn, it builds nothing more and goes.
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("inShell");
    for (const int width : {1280, 420}) {
      for (const bool inShell : {true, false}) {
        const QString name = QStringLiteral("%1, %2").arg(width == 1280 ? "wide" : "narrow",
                                                          inShell ? "in the shell" : "in a window of its own");
        QTest::newRow(qPrintable(name)) << width << inShell;
      }
    }
  }
  // Builds the same screen twice in the same surroundings, once in one go and once over turns,
  // then compares the pictures and the Tab order. At the end it leaves half-built screens to see
  // that they go.
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(int, width);
    QFETCH(bool, inShell);
    // A caret that blinks would make the two pictures differ by the moment each is taken.
    const int flash = QApplication::cursorFlashTime();
    // The setting belongs to the whole application, so the old value is kept and put back below.
    QApplication::setCursorFlashTime(0);
    // The customers held loaded, so that both screens show the same rows.
    const state::ProviderSubscription held = m_container->listen(
        customersProvider, [](auto&) {}, false);
    // Without this wait the first screen might be drawn before the customers had arrived and the
    // second after, and the pictures would differ for that alone.
    QTRY_COMPARE(m_container->read(customersProvider).state().size(), 3);
    const auto make = [&](bool overTurns) {
      return new CustomersScreen(*m_container,
                                 overTurns ? CustomersScreen::Build::OverTurns : CustomersScreen::Build::AtOnce);
    };
    // A QVERIFY that fails in here returns from this function, not from the test, so the caller
    // has to ask whether something failed. Results go out by reference, because those macros need
    // a function that returns nothing.
    const auto take = [&](bool overTurns, QImage& picture, QStringList& chain) {
      std::unique_ptr<QWidget> window;
      QWidget* screen = nullptr;
      if (inShell) {
        auto host = std::make_unique<shell::ContentHost>();
        host->resize(width, 800);
        host->show();
        // A plain page is shown first and allowed to settle, so that the screen under test really
        // takes the place of another, as it does in the shell.
        host->showScreen(0, [] { return new QWidget; });
        QVERIFY(testenv::settled(host.get()));
        // The host calls the function to create the screen and takes it in; the assignment inside
        // it keeps a pointer for the checks below.
        host->showScreen(1, [&] { return screen = make(overTurns); });
        window = std::move(host);
      } else {
        screen = make(overTurns);
        // On its own, the screen is the window. Either way it is destroyed when this function
        // returns, so the two screens never exist side by side.
        window.reset(screen);
        screen->resize(width, 800);
        screen->show();
      }
      // A screen built over turns is not finished when it is shown, so it must be complete before
      // its picture and its Tab order are taken.
      QVERIFY(testenv::whole(screen));
      QVERIFY(testenv::settled(window.get()));
      picture = screen->grab().toImage();
      chain = testenv::tabChain(screen);
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    take(false, atOnce, atOnceChain);
    take(true, overTurns, overTurnsChain);
    // Put back before the first check that could leave the test, so a failure does not carry a
    // still caret into the tests that follow.
    QApplication::setCursorFlashTime(flash);
    if (QTest::currentTestFailed()) return;
    // Two null images compare equal, so the comparison below would pass with nothing drawn.
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    // In the same way, two empty chains would be equal. Naming the controls that must appear gives
    // that comparison its meaning.
    for (const char* part : {"QToolButton/addCustomerButton", "QTabBar/customerTabs", "QLineEdit/customerSearchField",
                             "PaddedListView/customerList", "FloatingAddButton/addCustomerFab"})
      QVERIFY2(atOnceChain.contains(QLatin1String(part)), part);
    QCOMPARE(overTurnsChain, atOnceChain);
    m_window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    // Leaves the screen after no turn, after one and after two, each time with a new one, since
    // the one before it has gone.
    for (const int turns : {0, 1, 2}) QVERIFY(testenv::leftWhileBuilding(*m_window, make(true), turns));
  }

 private:
  // Put the records in the store before calling this. Without a transition the page is in place at
  // once, and one pass of the event loop lets the first load and layout happen. The navigator
  // takes the page, so the pointer returned is for looking, not for deleting.
  CustomersScreen* open() {
    auto* screen = new CustomersScreen(*m_container);
    m_window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    return screen;
  }
  // Searches the whole window, open dialogs included, and gives null when nothing matches; several
  // tests use that to prove a dialog has closed.
  template <class W>
  W* find(const char* name) const {
    return testenv::find<W>(m_window.get(), QString::fromLatin1(name));
  }
  // For what appears some turns after a click. It can still come back null, so callers check the
  // result before using it.
  template <class W>
  W* waitFor(const char* name) const {
    return testenv::waitFor<W>(m_window.get(), QString::fromLatin1(name));
  }
  // Expects the label to be there already: the result of find() is used unchecked.
  QString label(const char* name) const { return find<QLabel>(name)->text(); }
  bool waitForSnack(const QString& text) const { return testenv::waitForSnack(m_window.get(), text); }
  // The row is a position in the list as now shown, so it follows the tab and the search, and the
  // row must be in view. The fixed point near the left edge keeps clear of the payment button,
  // which would open another dialog.
  void clickRow(int row) {
    auto* list = find<QListView>("customerList");
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(80, 30));
  }
  // The button is painted, not a widget, so the delegate is asked where it lies within the row.
  // Meant for a customer who owes something: Alice's row has no button there.
  void clickPayment(int row) {
    auto* list = find<QListView>("customerList");
    auto* delegate = static_cast<CustomerRowDelegate*>(list->itemDelegate());
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, delegate->paymentRect(rect).center());
  }

  // Members are destroyed in reverse order, so even without cleanup() the window would go before
  // the container, and the container before the harness.
  std::unique_ptr<RecordHarness> m_h;
  std::unique_ptr<state::ProviderContainer> m_container;
  std::unique_ptr<AppNavigator> m_window;
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included at the end, after the class.
VARNOK_TEST_MAIN(CustomersScreenTest)
#include "customers_screen_test.moc"
