// From the sign-in page to the shell against the local service with its demo data, and
// a switch of the active group that changes the navigation entries.
#include "../features/auth/auth_harness.h"

#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/shell/presentation/screens/app_scaffold.h"
#include "features/shell/presentation/widgets/group_switcher_fab.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QLabel>

using namespace authtest;

namespace {

// The visible entries are indexes into the table of navigation items. Their order is kept, so
// comparing the labels checks the order as well as the choice of entries.
QStringList entryLabels(const AppScaffold* shell) {
  QStringList labels;
  for (int index : shell->visibleEntries()) labels << AppScaffold::navItems()[index].label;
  return labels;
}

// Matches a row by the text of its name label. It returns null while there is no such row, so a
// caller can poll it until the list has appeared.
QWidget* groupRowNamed(const QWidget* window, const QString& name) {
  for (auto* row : window->findChildren<QWidget*>(QStringLiteral("groupRow"))) {
    auto* label = row->findChild<QLabel*>(QStringLiteral("groupRowName"));
    if (label && label->text() == name) return row;
  }
  return nullptr;
}

// A null widget fails the test and leaves this helper, but the macro's return doesn't end the
// calling test function.
void click(QWidget* w) {
  QVERIFY(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

class ShellEndToEndTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    // Set before a gate exists, so that the page under the key "main" is the real shell. The cast
    // further down depends on it.
    AuthWrapper::setShellFactory([](state::ProviderContainer& c) -> QWidget* { return new AppScaffold(c); });
  }
  void init() { forgetEverything(); }

  void theDemoOwnerSignsInAndSwitchesToTheSavingsGroup() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    Options options;
    // With an address and key given, the client talks to the started service instead of the
    // harness's fake. The scripted Windows Hello and the in-memory secrets stay in use.
    options.baseUrl = service.baseUrl();
    options.apiKey = service.apiKey();
    options.windowSize = QSize(1280, 800);
    Harness h(options);
    auto* gate = h.open(new AuthWrapper(*h.container));

    QTRY_COMPARE(gate->currentKey(), QStringLiteral("login"));
    auto* login = gate->currentChild();
    QTest::keyClicks(login->findChild<QLineEdit*>(QStringLiteral("emailField")), ServiceFixture::demoEmail());
    QTest::keyClicks(login->findChild<QLineEdit*>(QStringLiteral("passwordField")), service.demoPassword());
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(gate->currentKey(), QStringLiteral("pin_setup"), 15000);
    // Eight digits fill both phases of the setup: 2718 creates the PIN and the second 2718
    // confirms it.
    clickDigits(gate->currentChild(), QStringLiteral("27182718"));
    QTRY_COMPARE_WITH_TIMEOUT(gate->currentKey(), QStringLiteral("main"), 15000);

    auto* shell = qobject_cast<AppScaffold*>(gate->currentChild());
    QVERIFY(shell);
    auto* fab = shell->findChild<GroupSwitcherFab*>(QStringLiteral("tabBarGroupSwitcher"));
    // The group's name can arrive after the shell is shown, hence the wait. The role and the
    // entries are compared only once it is there.
    QTRY_COMPARE_WITH_TIMEOUT(fab->groupName(), ServiceFixture::businessGroupName(), 15000);
    QCOMPARE(fab->roleLabel(), QStringLiteral("Owner (Admin)"));
    QCOMPARE(entryLabels(shell), (QStringList{"Dashboard", "POS", "Sales", "Products", "Stock", "Customers",
                                              "Expenses", "Chat", "Reports", "My Group", "Settings"}));

    click(fab->findChild<QWidget*>(QStringLiteral("groupPill")));
    // The rows come up in response to the click on the pill, so the row is polled for first and
    // then looked up again to be clicked.
    QTRY_VERIFY(groupRowNamed(h.window.get(), ServiceFixture::savingsGroupName()));
    click(groupRowNamed(h.window.get(), ServiceFixture::savingsGroupName()));

    QTRY_COMPARE(fab->groupName(), ServiceFixture::savingsGroupName());
    QCOMPARE(fab->roleLabel(), QStringLiteral("Sales"));
    // Eight of the owner's eleven entries remain: Products, Stock and Expenses go with the change
    // of role. The entries may follow the group's name a little later, so they are waited for.
    QTRY_COMPARE(entryLabels(shell), (QStringList{"Dashboard", "POS", "Sales", "Customers", "Chat", "Reports",
                                                  "My Group", "Settings"}));
    // The list covers the whole run, so a message shown at any step would fail here, even one that
    // has since disappeared.
    QCOMPARE(h.barTexts(), QStringList{});
  }
};

VARNOK_TEST_MAIN(ShellEndToEndTest)
#include "shell_e2e_test.moc"
