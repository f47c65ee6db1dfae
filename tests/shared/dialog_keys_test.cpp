// Enter in the dialogs, driven by the keyboard alone: on a focused button it presses that
// button; in a field it presses the dialog's confirming button, once, and nothing while
// that button is disabled.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/payment_dialog.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/text_prompt_dialog.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

QCoro::Task<void> collect(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> into) {
  *into = co_await std::move(task);
}

// A dialog of the application opened over `over`: what it completes with, and how many
// payments it recorded (for the payment dialog).
struct Opened {
  std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
  std::shared_ptr<int> recorded = std::make_shared<int>(0);
};

Opened signOut(QWidget* over) {
  Opened o;
  collect(showAlertDialog(over, QStringLiteral("Sign Out?"),
                          QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared."),
                          {{QStringLiteral("Cancel"), false},
                           {QStringLiteral("Sign Out"), true, AlertAction::Style::Destructive}}),
          o.result);
  return o;
}

Opened newCategory(QWidget* over) {
  Opened o;
  collect(showTextPrompt(over, TextPrompt{.title = QStringLiteral("New Category"),
                                          .fieldLabel = QStringLiteral("Category Name"),
                                          .confirmText = QStringLiteral("Add")}),
          o.result);
  return o;
}

// "Pay Debt": the chosen method is a filled button too, above the one that saves.
Opened payDebt(QWidget* over) {
  Opened o;
  auto* form = new PaymentDialog(QStringLiteral("c1"), QStringLiteral("Alice Wambui"), 500,
                                 [recorded = o.recorded](const QString&, PaymentMethod, const std::optional<QString>&,
                                                         double) { ++*recorded; });
  collect(ResponsiveDialog::show(over, QStringLiteral("Record Payment"), form), o.result);
  return o;
}

// A window of the application's size with a page, in the foreground.
bool showActive(AppNavigator& window) {
  window.resize(1280, 800);
  window.push(new QWidget);
  window.show();
  QApplication::setActiveWindow(&window);
  return QTest::qWaitForWindowActive(&window);
}

Opened openDialog(const QString& which, QWidget* over) {
  if (which == QLatin1String("sign out")) return signOut(over);
  if (which == QLatin1String("new category")) return newCategory(over);
  return payDebt(over);
}

}  // namespace

class DialogKeysTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }

  void enterPressesTheFocusedButtonOrInAFieldTheConfirmingOne_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("typed");  // into the field that has the focus on opening
    QTest::addColumn<int>("tabs");       // then Tab this many times, then Enter
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<int>("recorded");
    QTest::newRow("sign out: Enter on Sign Out") << QStringLiteral("sign out") << QString() << 2 << QVariant(true) << 0;
    QTest::newRow("sign out: Enter on Cancel") << QStringLiteral("sign out") << QString() << 1 << QVariant(false) << 0;
    QTest::newRow("new category: Enter in the name")
        << QStringLiteral("new category") << QStringLiteral("Dairy") << 0 << QVariant(QStringLiteral("Dairy")) << 0;
    QTest::newRow("new category: Enter on Cancel")
        << QStringLiteral("new category") << QStringLiteral("Dairy") << 1 << QVariant() << 0;
    QTest::newRow("pay debt: Enter in the amount saves once")
        << QStringLiteral("pay debt") << QStringLiteral("200") << 0 << QVariant(true) << 1;
  }
  void enterPressesTheFocusedButtonOrInAFieldTheConfirmingOne() {
    QFETCH(QString, dialog);
    QFETCH(QString, typed);
    QFETCH(int, tabs);
    QFETCH(QVariant, result);
    QFETCH(int, recorded);
    AppNavigator window;
    QVERIFY(showActive(window));
    const Opened opened = openDialog(dialog, window.currentPage());
    QVERIFY(testenv::settled(&window));
    const auto key = [](auto k) { QTest::keyClick(QApplication::focusWidget(), k); };
    if (!typed.isEmpty()) {
      QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
      QTest::keyClicks(QApplication::focusWidget(), typed);
    }
    for (int i = 0; i < tabs; ++i) key(Qt::Key_Tab);
    key(Qt::Key_Return);
    QTRY_VERIFY(opened.result->has_value());
    QCOMPARE(**opened.result, result);
    QCOMPARE(*opened.recorded, recorded);
  }

  // The keypad's Enter does the same; and while the confirming button is disabled (a
  // save under way) Enter in a field does nothing.
  void theKeypadsEnterConfirmsAndADisabledConfirmingButtonDoesNot() {
    AppNavigator window;
    QVERIFY(showActive(window));
    const Opened dialog = newCategory(window.currentPage());
    QVERIFY(testenv::settled(&window));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dairy"));
    auto* confirm = window.findChild<QPushButton*>(QStringLiteral("textPromptConfirm"));
    confirm->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    QVERIFY(!dialog.result->has_value());
    confirm->setEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(dialog.result->has_value());
    QCOMPARE(**dialog.result, QVariant(QStringLiteral("Dairy")));
  }
};

VARNOK_TEST_MAIN(DialogKeysTest)
#include "dialog_keys_test.moc"
