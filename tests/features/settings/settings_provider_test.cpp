/*
 * Checks the settings notifier without any screen: what it gives for an empty store, what each
 * setter changes and writes, and what a reset clears. Each test builds a container whose API
 * service keeps its secrets in memory, while the ordinary settings go to the preference store that
 * the tests share, so that store is emptied before each one. The tests compare three things: the
 * state the notifier shows, the keys in the store, and the settings loaded afresh from it. Failing
 * writes and failing token removal are covered too, as they must leave state and store in
 * agreement.
 */
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "features/settings/providers/settings_provider.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QCoroTask>

#include <functional>

namespace {

using Setter = std::function<QCoro::Task<void>(SettingsNotifier&)>;

// The keys every save writes; the paper size and printer only once they hold a value.
const QStringList kAlwaysWritten = {
    "biz_name",           "biz_address",         "biz_phone",         "biz_email",
    "currency_code",      "currency_symbol",     "tax_rate",          "tax_enabled",
    "receipt_header",     "receipt_footer",      "receipt_show_logo", "receipt_show_address",
    "receipt_show_phone", "default_discount",    "low_stock_alerts",  "barcode_scanner",
    "push_notifications", "email_notifications", "biometric_lock",    "direct_print"};

using testenv::throws;

// Takes its own copy and sorts it, so key lists can be compared without relying on the order in
// which the store returns them.
QStringList sorted(QStringList l) {
  l.sort();
  return l;
}

// A container whose settings notifier reaches the protected storage of a test client.
struct Fixture {
  // The raw pointer is taken before the store is moved into the service, since the unique_ptr is
  // empty afterwards. The override captures this, so a Fixture has to stay where it was built.
  Fixture() {
    auto store = std::make_unique<MemorySecretStore>();
    secrets = store.get();
    api = std::make_unique<ApiService>(std::move(store));
    container = std::make_unique<state::ProviderContainer>(
        std::vector<state::Override>{apiServiceProvider.overrideWith([this](state::Ref&) { return api.get(); })});
  }
  SettingsNotifier& settings() { return container->read(settingsProvider); }

  MemorySecretStore* secrets;  // Owned by api.
  std::unique_ptr<ApiService> api;
  // Declared after api and therefore destroyed first, so the container never outlives the service
  // it hands out.
  std::unique_ptr<state::ProviderContainer> container;
};

}  // namespace

class SettingsProviderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs before each test function and each data row. What is written stays in the store beyond a
  // Fixture, so a row would otherwise find the keys of the one before.
  void init() { prefs::open()->clear(); }

  void aFreshStoreGivesTheDefaults() {
    Fixture f;
    const AppSettings& s = f.settings().state();
    QCOMPARE(s.businessInfo.name, QStringLiteral("Varnok Business"));
    // The joined text is empty only if all three parts are.
    QCOMPARE(s.businessInfo.address + s.businessInfo.phone + s.businessInfo.email, QString());
    QCOMPARE(s.currencyCode, QStringLiteral("KES"));
    QCOMPARE(s.currencySymbol, QStringLiteral("KSh"));
    QCOMPARE(s.taxRate, 0.0);
    QCOMPARE(s.taxEnabled, false);
    QCOMPARE(s.receiptSettings.header, QString());
    QCOMPARE(s.receiptSettings.footer, QStringLiteral("Thank you for your business!"));
    QVERIFY(s.receiptSettings.showLogo && s.receiptSettings.showAddress && s.receiptSettings.showPhone);
    QCOMPARE(s.defaultDiscount, 0.0);
    QVERIFY(s.lowStockAlerts && s.pushNotifications);
    QVERIFY(!s.barcodeScanner && !s.emailNotifications && !s.biometricLock && !s.directPrint);
    QCOMPARE(s.defaultPaperSize, std::nullopt);
    QCOMPARE(s.defaultPrinterName, std::nullopt);
    // Covers any field not named above, and ties the loaded defaults to those of a plain
    // AppSettings.
    QCOMPARE(s, AppSettings{});
    QVERIFY(prefs::open()->allKeys().isEmpty());  // reading writes nothing
  }

  // Each row needs a value that differs from the default, because the test also checks that the
  // state has moved away from AppSettings{}. Low stock alerts and push notifications are therefore
  // turned off, while the other switches of their kind are turned on.
  void everySetterChangesItsFieldAtOnceAndWritesEveryKey_data() {
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    auto row = [](const char* name, Setter s, const char* key, QVariant v) {
      QTest::newRow(name) << s << QString::fromLatin1(key) << v;
    };
    row(
        "business info",
        [](SettingsNotifier& n) {
          return n.updateBusinessInfo({"Duka", "Main St", "0700", "a@b.c"});
        },
        "biz_address", "Main St");
    row(
        "currency", [](SettingsNotifier& n) { return n.setCurrency("USD", "$"); }, "currency_symbol", "$");
    row(
        "tax rate", [](SettingsNotifier& n) { return n.setTaxRate(16); }, "tax_rate", 16.0);
    row(
        "tax enabled", [](SettingsNotifier& n) { return n.setTaxEnabled(true); }, "tax_enabled", true);
    row(
        "receipt",
        [](SettingsNotifier& n) {
          // Changes two fields of the default receipt settings; the row checks the phone key, and
          // the footer is covered when the whole state is loaded back.
          return n.updateReceiptSettings(ReceiptSettings{}.copyWith({.footer = "Asante", .showPhone = false}));
        },
        "receipt_show_phone", false);
    row(
        "discount", [](SettingsNotifier& n) { return n.setDefaultDiscount(2.5); }, "default_discount", 2.5);
    row(
        "low stock", [](SettingsNotifier& n) { return n.setLowStockAlerts(false); }, "low_stock_alerts", false);
    row(
        "barcode", [](SettingsNotifier& n) { return n.setBarcodeScanner(true); }, "barcode_scanner", true);
    row(
        "push", [](SettingsNotifier& n) { return n.setPushNotifications(false); }, "push_notifications", false);
    row(
        "email", [](SettingsNotifier& n) { return n.setEmailNotifications(true); }, "email_notifications", true);
    row(
        "biometric", [](SettingsNotifier& n) { return n.setBiometricLock(true); }, "biometric_lock", true);
    row(
        "direct print", [](SettingsNotifier& n) { return n.setDirectPrint(true); }, "direct_print", true);
    row(
        "paper size", [](SettingsNotifier& n) { return n.setDefaultPaperSize("thermal80"); }, "default_paper_size",
        "thermal80");
    row(
        "printer", [](SettingsNotifier& n) { return n.setDefaultPrinterName("Office HP"); }, "default_printer_name",
        "Office HP");
  }
  void everySetterChangesItsFieldAtOnceAndWritesEveryKey() {
    QFETCH(Setter, setter);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    Fixture f;
    SettingsNotifier& n = f.settings();
    int changes = 0;
    // With false as the last argument the listener is not called for the present state, so changes
    // counts later ones alone.
    auto sub = f.container->listen(
        settingsProvider, [&](SettingsNotifier&) { ++changes; }, false);

    // The task is kept and not awaited yet, so the checks that follow prove that the state
    // changes, once, before the caller waits for the setter.
    auto task = setter(n);
    QCOMPARE(changes, 1);
    QVERIFY(n.state() != AppSettings{});
    QCoro::waitFor(std::move(task));

    auto p = prefs::open();
    QStringList expected = kAlwaysWritten;
    // The prefix fits default_paper_size and default_printer_name but not default_discount, which
    // is already in the list. These two rows expect 21 keys, the others 20.
    if (key.startsWith(QStringLiteral("default_p"))) expected << key;
    QCOMPARE(sorted(p->allKeys()), sorted(expected));
    // Compared as text, so the type in which the store returns the value does not matter: 16.0 and
    // 16 both read "16".
    QCOMPARE(p->value(key).toString(), stored.toString());
    // What was written reads back as the state that was shown.
    QCOMPARE(SettingsNotifier::load(), n.state());
  }

  // Nothing is shown that was not stored: when the store refuses the write, the setter
  // throws and the settings stay as they were.
  void aSetterWhoseWriteFailsThrowsAndLeavesTheSettingsAsTheyWere() {
    Fixture f;
    SettingsNotifier& n = f.settings();
    // A successful save comes first, so there is a value other than the default to lose. The
    // listener is added after it and does not count it.
    QCoro::waitFor(n.setTaxRate(16));
    const AppSettings before = n.state();
    int changes = 0;
    auto sub = f.container->listen(
        settingsProvider, [&](SettingsNotifier&) { ++changes; }, false);
    {
      // Kept in a block of its own, so it is gone again before the comparisons.
      testenv::UnwritablePreferences unwritable;
      QVERIFY(QCoro::waitFor(throws(n.setTaxRate(18))));
      QVERIFY(QCoro::waitFor(throws(n.setBarcodeScanner(true))));
    }
    QCOMPARE(n.state(), before);
    // Not even a brief change is allowed: showing the new value and then taking it back would
    // count as two.
    QCOMPARE(changes, 0);
    QCOMPARE(n.state().taxRate, 16.0);
  }

  void thePrinterNameStaysOnceSetUntilReset() {
    Fixture f;
    SettingsNotifier& n = f.settings();
    QCoro::waitFor(n.setDefaultPrinterName(QStringLiteral("Office HP")));
    // Saving another setting writes the whole state, so the printer name has to be carried along.
    // An empty copyWith keeps it as well; of the calls here, the reset is what clears it.
    QCoro::waitFor(n.setCurrency(QStringLiteral("USD"), QStringLiteral("$")));
    QCOMPARE(n.state().copyWith({}).defaultPrinterName, std::optional<QString>(QStringLiteral("Office HP")));
    QCOMPARE(prefs::open()->value(QStringLiteral("default_printer_name")).toString(), QStringLiteral("Office HP"));
    QCoro::waitFor(n.resetAll());
    QCOMPARE(n.state().defaultPrinterName, std::nullopt);
  }

  void resetEmptiesTheStoreAndTheTokensAndShowsTheDefaultsUnsaved() {
    Fixture f;
    QCoro::waitFor(f.secrets->write(QStringLiteral("access_token"), QStringLiteral("a")));
    QCoro::waitFor(f.secrets->write(QStringLiteral("refresh_token"), QStringLiteral("r")));
    SettingsNotifier& n = f.settings();
    QCoro::waitFor(n.setTaxRate(16));
    {
      auto p = prefs::open();
      // Keys that the settings notifier does not write itself. The reset must empty the whole
      // store and not just its own list.
      for (const char* k : {"themeMode", "user_json", "user_pin_hash", "pin_is_set", "desktop_open_tabs"}) {
        p->setValue(QString::fromLatin1(k), QStringLiteral("x"));
      }
    }

    QCoro::waitFor(n.resetAll());
    QCOMPARE(n.state(), AppSettings{});
    // The defaults are shown but not written back: the store stays empty, as on a first start.
    QVERIFY(prefs::open()->allKeys().isEmpty());
    QVERIFY(f.secrets->entries().empty());
  }

  void aTokenThatCannotBeRemovedStillResetsAndIsReported() {
    Fixture f;
    SettingsNotifier& n = f.settings();
    // A switch that is off by default, so the later comparison with AppSettings{} shows that the
    // reset took place.
    QCoro::waitFor(n.setBiometricLock(true));
    f.secrets->setFailing(true);
    // The failure reaches the caller, but it may not stop the rest: the state returns to the
    // defaults and the preferences are emptied all the same.
    QVERIFY(QCoro::waitFor(throws(n.resetAll())));
    QCOMPARE(n.state(), AppSettings{});
    QVERIFY(prefs::open()->allKeys().isEmpty());
  }
};

VARNOK_TEST_MAIN(SettingsProviderTest)
#include "settings_provider_test.moc"
