/*
 * Checks PinService through the preferences it writes, mostly using a new service object for each
 * call, so an answer has to come from the store and not from the object's memory. Setting a PIN
 * writes a digest and a flag under two separate keys; isPinSet follows the flag, while validatePin
 * also needs the digest. The store outlives a single test, so it is emptied before each test and
 * each data row.
 */
#include "core/services/pin_service.h"
#include "core/services/preferences.h"
#include "support/test_main.h"

#include <QCoroTask>

class PinServiceTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { prefs::open()->clear(); }

  void theStoredDigestIsTheSha256OfThePinAsGiven_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("digest");
    QTest::newRow("1234") << QStringLiteral("1234")
                          << QStringLiteral("03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    QTest::newRow("leading blank kept") << QStringLiteral(" 1234")
                                        << QStringLiteral("497e97ea80c500c27b60aaa7cf271cff56935a70d5f2343779792e64c46c869b");
    // A PIN is text, not a number: twelve zeros must not shrink to a single 0 before hashing.
    QTest::newRow("twelve digits") << QStringLiteral("000000000000")
                                   << QStringLiteral("f7b11509f4d675c3c44f0dd37ca830bb02e8cfa58f04c46283c4bfcbdce1ff45");
    // Arabic-Indic 3456. Each digit takes two bytes in UTF-8, so eight bytes are hashed, and the
    // digest differs from that of ASCII 3456.
    QTest::newRow("non-Latin digits as UTF-8") << QString::fromUtf8("\u0663\u0664\u0665\u0666")
                                               << QStringLiteral("2cb4c3b5c2013e58b94da3f7dbe24bbeec37acf36cdf59ca138bb03c70b0a215");
  }
  void theStoredDigestIsTheSha256OfThePinAsGiven() {
    QFETCH(QString, pin);
    QFETCH(QString, digest);
    PinService pins;
    QCoro::waitFor(pins.setPin(pin));
    auto p = prefs::open();
    QCOMPARE(p->value(QStringLiteral("user_pin_hash")).toString(), digest);
    QCOMPARE(p->value(QStringLiteral("pin_is_set")).toBool(), true);
    QVERIFY(QCoro::waitFor(PinService().isPinSet()));
  }

  void onlyTheExactPinValidates_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("valid");
    QTest::newRow("same") << QStringLiteral("1234") << true;
    QTest::newRow("leading blank") << QStringLiteral(" 1234") << false;
    QTest::newRow("longer") << QStringLiteral("12345") << false;
    QTest::newRow("empty") << QString() << false;
  }
  void onlyTheExactPinValidates() {
    QFETCH(QString, entered);
    QFETCH(bool, valid);
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    QCOMPARE(QCoro::waitFor(PinService().validatePin(entered)), valid);
  }

  void aFreshStoreHasNoPin() {
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
    // With no digest stored, an empty entry must not match the missing value.
    QVERIFY(!QCoro::waitFor(PinService().validatePin(QString())));
  }

  void theFlagAloneSaysSetButNothingValidates() {
    prefs::open()->setValue(QStringLiteral("pin_is_set"), true);
    QVERIFY(QCoro::waitFor(PinService().isPinSet()));
    QVERIFY(!QCoro::waitFor(PinService().validatePin(QStringLiteral("1234"))));
  }

  void aClearedPinNoLongerValidates() {
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    QCoro::waitFor(PinService().clearPin());
    QVERIFY(!QCoro::waitFor(PinService().validatePin(QStringLiteral("1234"))));
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
    auto p = prefs::open();
    QVERIFY(!p->contains(QStringLiteral("user_pin_hash")));
    // Clearing removes the digest but keeps the flag as a written false. A missing key would give
    // an invalid QVariant and fail here.
    QCOMPARE(p->value(QStringLiteral("pin_is_set")), QVariant(false));
  }
};

VARNOK_TEST_MAIN(PinServiceTest)
#include "pin_service_test.moc"
