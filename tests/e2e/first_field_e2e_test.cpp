// Every form opens with the keyboard in the field it names, so what is typed goes there
// at once: the customer form, the payment of "Pay Debt", the stock-in dialog, the PIN page
// with a PIN stored and without, and the profile page. Each is opened as the user opens
// it, over the demo shop of the real varnok-service.
#include "core/providers/user_provider.h"
#include "core/services/pin_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/customers/providers/customers_provider.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/products/providers/products_provider.h"
#include "features/settings/presentation/screens/change_pin_screen.h"
#include "features/settings/presentation/screens/profile_edit_screen.h"
#include "features/stock/presentation/screens/stock_screen.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace {

// async::start is given tasks without a result here, while a pushed page yields a QVariant. This
// awaits the page's task and discards the value.
QCoro::Task<void> drop(QCoro::Task<QVariant> t) { co_await std::move(t); }

// The check leaves the helper before a missing widget could be used for its position.
void click(QWidget* w) {
  QVERIFY(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

// One test body serves all the forms. Each data row picks the branch that opens its form, and the
// shared end checks the focus and types. The rows share one running service, but each signs in
// with a new session and opens its own window.
class FirstFieldE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
    QVERIFY2(m_service.isRunning(), qPrintable(m_service.errorString()));
  }

  // The field column is the object name that must have the focus. Typed and shown differ only for
  // stock in, where "Pishori" has to be completed to the product's full name.
  void whatIsTypedOnOpeningGoesIntoTheNamedField_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // what the field then holds
    QTest::newRow("Add Customer") << "add customer" << "customerNameField" << "Wanjiku" << "Wanjiku";
    QTest::newRow("Record Payment from Pay Debt") << "pay debt" << "paymentAmountField" << "150" << "150";
    QTest::newRow("Add Stock In") << "stock in" << "stockInProductField" << "Pishori" << "Pishori Rice 1kg";
    QTest::newRow("Change PIN") << "change pin" << "currentPinField" << "1234" << "1234";
    QTest::newRow("Set PIN") << "set pin" << "newPinField" << "4321" << "4321";
    QTest::newRow("Edit Profile") << "edit profile" << "firstNameField" << "Mama" << "Mama";
  }
  void whatIsTypedOnOpeningGoesIntoTheNamedField() {
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    ServiceSession s(m_service, ServiceFixture::demoEmail());
    QVERIFY(s.signedIn());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& customers = s.hold(customersProvider);
    QCoro::waitFor(customers.refresh());
    QCoro::waitFor(s.hold(productsProvider).refresh());
    // A stored PIN outlasts the object that set it, so each row starts by clearing it. Only
    // "change pin" then stores one.
    QCoro::waitFor(PinService().clearPin());
    if (form == QLatin1String("change pin")) QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));

    AppNavigator window;
    window.resize(1280, 800);
    // An empty first page, so that the form's screen is pushed over another one. The push is
    // started and not awaited, because the test goes on while the page is open.
    async::start(drop(window.push(new QWidget)), QStringLiteral("root"));
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt reports no focus widget for a window that is not active, so the check at the end depends
    // on this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Ends the page change at once and handles the waiting events, so that the new page is in
    // place before the test looks for its widgets.
    const auto push = [&](QWidget* page) {
      async::start(drop(window.push(page)), QStringLiteral("page"));
      window.finishTransition();
      QCoreApplication::processEvents();
    };
    const auto find = [&](const QString& name) { return window.findChild<QWidget*>(name); };
    if (form == QLatin1String("add customer")) {
      push(new CustomersScreen(*s.container));
      click(find(QStringLiteral("addCustomerFab")));
    } else if (form == QLatin1String("pay debt")) {
      push(new CustomersScreen(*s.container));
      const QList<Customer>& all = customers.state();
      // The position in the customers list is used as the row in the view, which holds because the
      // view shows them in the same order. The row count is awaited first, so that this row
      // exists.
      const auto owing = std::find_if(all.cbegin(), all.cend(), [](const Customer& c) { return c.totalDebt > 0; });
      QVERIFY(owing != all.cend());
      auto* list = window.findChild<QListView*>(QStringLiteral("customerList"));
      QTRY_COMPARE(list->model()->rowCount(), int(all.size()));
      const QRect row = list->visualRect(list->model()->index(int(owing - all.cbegin()), 0));
      // Rows are drawn by the view and are not widgets, so the click goes to the viewport at a
      // point inside the row's rectangle.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(80, 30));
      QTRY_VERIFY(find(QStringLiteral("payDebtButton")));
      // The click below aims at the button's centre, so the window has to be at rest before that
      // position is taken.
      QVERIFY(testenv::settled(&window));
      click(find(QStringLiteral("payDebtButton")));
    } else if (form == QLatin1String("stock in")) {
      push(new StockScreen(*s.container));
      // The button can exist before it is shown. The first half of the condition keeps the second
      // from using a null pointer.
      QTRY_VERIFY(find(QStringLiteral("addStockInButton")) && find(QStringLiteral("addStockInButton"))->isVisible());
      click(find(QStringLiteral("addStockInButton")));
    } else if (form == QLatin1String("change pin") || form == QLatin1String("set pin")) {
      // Both rows open the same page; the PIN stored or cleared above decides whether it asks for
      // the current PIN or a new one first.
      push(new ChangePinScreen);
    } else {
      auto& profile = s.hold(currentUserProfileProvider);
      // The profile arrives after the provider is created, so the page is opened only once there
      // is a profile to edit.
      QTRY_VERIFY_WITH_TIMEOUT(profile.state().profile.has_value(), 10000);
      push(new ProfileEditScreen(*s.container));
    }
    QTRY_VERIFY(find(field) && find(field)->isVisible());
    QVERIFY(testenv::settled(&window));
    // Nothing above clicks into the field, so the focus must have come from the form itself. On
    // failure the message names the widget that has it instead.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused && focused->objectName() == field,
             qPrintable(QStringLiteral("the focus is on %1").arg(focused ? focused->objectName() : QStringLiteral("none"))));
    if (auto* line = qobject_cast<QLineEdit*>(focused)) line->selectAll();  // a filled field starts afresh
    // The keys go to the widget that has the focus, as they would from a real keyboard.
    QTest::keyClicks(focused, typed);
    // A combo box is judged by its current text, which includes the part it completed.
    if (auto* combo = qobject_cast<QComboBox*>(focused)) {
      QCOMPARE(combo->currentText(), shown);
    } else {
      QCOMPARE(qobject_cast<QLineEdit*>(focused)->text(), shown);
    }
  }

 private:
  // Started once with the test object and kept for all the rows.
  ServiceFixture m_service;
};

VARNOK_TEST_MAIN(FirstFieldE2eTest)
#include "first_field_e2e_test.moc"
