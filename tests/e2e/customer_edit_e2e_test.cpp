// Editing a customer against the real varnok-service: the form's "Save Changes" changes
// the details and never the debt, on the service or on this device, though another till
// sold to the customer on credit while the form was open.
#include "core/utils/app_navigator.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/customers/providers/customers_provider.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The same body creates the customer and, near the end of the test, edits it with PUT. Because it
// is a whole record, each use also carries a balance: 0 at creation, and 0 again when the service
// already holds a debt of 680.
Json customerBody(const char* phone, double balance) {
  return Json{{"id", "c-edit"},   {"name", "Zawadi"},    {"phone", phone},       {"email", nullptr},
              {"address", nullptr}, {"balance", balance}, {"creditLimit", 5000.0}, {"notes", nullptr},
              {"isActive", true}};
}

}  // namespace

// Two sides write to one service here. The session, with its customers list and form, is this
// device; the client sends plain requests and plays the other till. Neither sees the other's
// change except through the service, so the device learns of the sale from a refresh.
class CustomerEditE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void anEditSavedAfterACreditSaleLandedKeepsTheDebt() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    const QString shop = s.activeGroupId();
    ServiceClient till(service);  // another till of the shop
    const QString token = till.token(ServiceFixture::demoEmail());
    const QString customers = QStringLiteral("/groups/") + shop + QStringLiteral("/customers");
    const QString zawadi = customers + QStringLiteral("/c-edit");
    QCOMPARE(till.send("POST", customers, customerBody("0700", 0), token).status, 201);
    // Asks the service again on each call, so the checks built on it do not depend on what this
    // device has stored. When c-edit is not listed it returns an empty phone and a balance of -1,
    // which match no expected value and so show up as a plain mismatch.
    const auto serviceOf = [&]() -> Json {
      const auto listed = till.send("GET", customers, nullptr, token);
      for (const Json& c : listed.json["customers"])
        if (c["id"] == "c-edit") return c;
      return Json{{"phone", ""}, {"balance", -1}};
    };

    auto& people = s.hold(customersProvider);
    QCoro::waitFor(people.refresh());
    AppNavigator window;
    window.resize(1280, 800);
    window.show();
    // The form opens while the debt is still 0. Its task is kept and awaited at the end, because
    // the test has to type and press Save while the form is up.
    auto form = CustomersScreen::showCustomerForm(&window, *s.container, *people.find(QStringLiteral("c-edit")));
    QLineEdit* phone = nullptr;
    QTRY_VERIFY((phone = window.findChild<QLineEdit*>(QStringLiteral("customerPhoneField"))));

    const Json sale{{"items", Json::array({Json{{"productId", "p-sugar"},
                                                {"productName", "Sugar"},
                                                {"unitPrice", 680.0},
                                                {"costPrice", 500.0},
                                                {"quantity", 1}}})},
                    {"isCredit", true},
                    {"customerId", "c-edit"},
                    {"personName", "Zawadi"}};
    // One unit at 680 on credit takes the balance from 0 to 680 after the form was opened, so the
    // form now rests on an outdated debt.
    QCOMPARE(till.send("POST", QStringLiteral("/groups/") + shop + QStringLiteral("/sales"), sale, token).status, 201);
    QCoro::waitFor(people.refresh());  // this device sees the debt while the form is open
    QCOMPARE(people.find(QStringLiteral("c-edit"))->totalDebt, 680.0);

    // Emptied first, or the new digits would join the 0700 already in the field.
    phone->clear();
    QTest::keyClicks(phone, QStringLiteral("0799"));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("customerFormSave")), Qt::LeftButton);
    // Checked straight after the click with no wait: the local list must take the new phone at
    // once and keep 680, not return to the 0 the form opened with.
    QCOMPARE(people.find(QStringLiteral("c-edit"))->phone, QStringLiteral("0799"));
    QCOMPARE(people.find(QStringLiteral("c-edit"))->totalDebt, 680.0);
    // The edit reaches the service some time after the click, so this retries. The balance is read
    // only once the new phone is there; before that, 680 would say nothing about the edit.
    QTRY_COMPARE(json::toQString(serviceOf()["phone"]), QStringLiteral("0799"));
    QCOMPARE(serviceOf()["balance"].get<double>(), 680.0);
    QCoro::waitFor(people.refresh());
    QCOMPARE(people.find(QStringLiteral("c-edit"))->totalDebt, 680.0);

    // Another device's edit sent with the debt it opened with changes the details only.
    QCOMPARE(till.send("PUT", zawadi, customerBody("0711", 0), token).status, 200);
    // The new phone shows that the PUT was applied, so the unchanged 680 below means its balance
    // of 0 was passed over.
    QCOMPARE(json::toQString(serviceOf()["phone"]), QStringLiteral("0711"));
    QCOMPARE(serviceOf()["balance"].get<double>(), 680.0);
    // Lets the form's task finish while the window and session it was given still exist.
    QCoro::waitFor(std::move(form));
  }
};

VARNOK_TEST_MAIN(CustomerEditE2eTest)
#include "customer_edit_e2e_test.moc"
