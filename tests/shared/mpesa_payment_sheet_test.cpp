// The M-Pesa payment sheet driven through its buttons, with its waiting played on
// ManualTicks and a scripted M-Pesa client: the phone rule, when the STK and Pay Bill
// checks query and give up, what each answer leads to, answers that come late, and that
// the payment is handed on once.
#include "core/services/mpesa_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/tick_source.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/mpesa_payment_sheet.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <deque>

using namespace std::chrono_literals;
using Phase = MpesaPaymentSheet::Phase;

// Holds scripted replies back: a service call waits on this signal, and one emission lets the
// waiting calls go on. A test sets up a Sheet, queues answers in its ScriptedMpesa, presses
// buttons by object name, and moves the clock with play(). The sheet then asks the scripted
// service, which records what it was asked and answers from its queues or with a default. Calls
// that are not held finish at once, so many tests read the sheet's phase straight after a click.
class Gate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void opened();
};

namespace {

// Answers from queues; a query pending when the queue is empty. With `hold` set, queries
// wait until release().
class ScriptedMpesa : public MpesaService {
 public:
  ScriptedMpesa() : MpesaService(nullptr) {}

  // The arguments are recorded before any wait, so a test can look at them while the reply is
  // held. Without a scripted reply the push is accepted with a numbered id, ws_CO_1 for the first
  // and ws_CO_2 for the second. A scripted reply replaces the whole result, the id included.
  QCoro::Task<MpesaInitResult> initiateStkPush(QString, QString phone, QString reference, double amount) override {
    phones << phone;
    references << reference;
    amounts << amount;
    MpesaInitResult r;
    r.checkoutRequestId = QStringLiteral("ws_CO_%1").arg(references.size());
    if (!pushes.empty()) {
      r = pushes.front();
      pushes.pop_front();
    }
    // The reply has been taken from the queue by now, so one queued while this call waits goes to
    // a later call. The flag is read once: setting it afterwards does not hold a call that has
    // passed this point.
    if (holdPush) co_await qCoro(&gate, &Gate::opened);
    co_return r;
  }
  // With an empty queue the answer is a default result, which the sheet treats as still pending;
  // that is how a customer who never answers is played.
  QCoro::Task<MpesaStatusResult> queryStkStatus(QString id, QString) override {
    asked << id;
    MpesaStatusResult r;
    if (!statuses.empty()) {
      r = statuses.front();
      statuses.pop_front();
    }
    if (hold) co_await qCoro(&gate, &Gate::opened);
    co_return r;
  }
  QCoro::Task<PaybillVerifyResult> queryPaybillPayment(QString, QString reference, double amount) override {
    paybillReferences << reference;
    // Pushes and Pay Bill checks share this list, so tests read its first or last entry according
    // to which call came when.
    amounts << amount;
    PaybillVerifyResult r;
    if (!paybills.empty()) {
      r = paybills.front();
      paybills.pop_front();
    }
    if (hold) co_await qCoro(&gate, &Gate::opened);
    co_return r;
  }
  // The flags are cleared before the signal goes out, so a call made by a resumed coroutine is not
  // held again. Slots run in the order they were connected, so the call that began waiting first
  // is also the first to go on.
  void release() {
    hold = false;
    holdPush = false;
    Q_EMIT gate.opened();
  }

  std::deque<MpesaInitResult> pushes;
  std::deque<MpesaStatusResult> statuses;
  std::deque<PaybillVerifyResult> paybills;
  // Separate from holdPush, so that a new push can be accepted while an older query is still
  // waiting.
  bool hold = false;
  bool holdPush = false;
  Gate gate;
  QStringList phones, references, asked, paybillReferences;
  QList<double> amounts;
};

MpesaStatusResult status(bool verified, bool cancelled, int code, std::optional<QString> message = std::nullopt) {
  return MpesaStatusResult{verified, cancelled, code, std::move(message)};
}

PaybillVerifyResult paid() {
  PaybillVerifyResult r;
  r.verified = true;
  r.receipt = QStringLiteral("QK12AB");
  return r;
}

// A shown window with the payment sheet open in it, its clock and its service. The success
// callback keeps a pointer to this object, so a Sheet must stay where it was built and not be
// copied or moved.
struct Sheet {
  // The half shilling in the default amount shows up any rounding on the way to the service, and
  // the spaces in the number show whether it is passed on as typed.
  explicit Sheet(std::optional<QString> phone = QStringLiteral("0712 345 678"), double amount = 2499.5) {
    window.resize(520, 720);
    window.show();
    sheet = new MpesaPaymentSheet(
        amount, QStringLiteral("g1"), std::move(phone), [this] { ++successes; }, mpesa);
    BarrierDialog::open(&window, sheet, false);
    QTest::qWait(0);
  }
  // Looks through all widgets of that name and takes the first that is not hidden within the
  // sheet, so a button on a page not showing is not found. Visibility is asked relative to the
  // sheet, whatever the state of the window around it.
  template <class T = QPushButton>
  T* find(const QString& name) const {
    for (T* w : sheet->findChildren<T*>(name))
      if (w->isVisibleTo(sheet)) return w;
    return nullptr;
  }
  void click(const QString& name) {
    auto* b = find(name);
    // Ends the whole run: a QVERIFY here would only return from this helper and let the test go on
    // without the click.
    if (!b) qFatal("no visible %s", qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void push() { click(QStringLiteral("sendStkPushButton")); }
  // Plays `by` in steps of one second, letting answers land between the ticks.
  void play(std::chrono::milliseconds by) {
    // A wait of 2500 ms becomes steps of 1000, 1000 and 500. One big jump could fire several ticks
    // before the answer to the first had been handled, and the counts in these tests would come
    // out differently.
    for (auto left = by; left > 0ms; left -= 1000ms) {
      ticks.advance(std::min(left, std::chrono::milliseconds(1000)));
      QCoreApplication::processEvents();
    }
  }
  QString label(const QString& name) const {
    auto* l = find<QLabel>(name);
    return l ? l->text() : QStringLiteral("<hidden>");
  }

  // Declared first, so the clock exists before the sheet can start a timer on it and is destroyed
  // after the window that holds the sheet.
  ManualTicks ticks;
  QWidget window;
  std::shared_ptr<ScriptedMpesa> mpesa = std::make_shared<ScriptedMpesa>();
  // The window's dialog has the sheet now and may delete it on closing; this pointer then becomes
  // null and does not dangle.
  QPointer<MpesaPaymentSheet> sheet;
  int successes = 0;
};

}  // namespace

class MpesaPaymentSheetTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // Spaces and hyphens do not count. What is left must be 0, 254 or +254, then 7 or 1, then eight
  // more digits: 0112-345-678 passes, while 712345678 lacks its prefix and 071234567 is one digit
  // short.
  void aSafaricomNumberPassesTheCheck_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("valid");
    QTest::newRow("spaced") << "0712 345 678" << true;
    QTest::newRow("hyphens, 01") << "0112-345-678" << true;
    QTest::newRow("254") << "254712345678" << true;
    QTest::newRow("+254 spaced") << "+254 712 345 678" << true;
    QTest::newRow("no prefix") << "712345678" << false;
    QTest::newRow("8 after 0") << "0812345678" << false;
    QTest::newRow("one digit short") << "071234567" << false;
    QTest::newRow("letters") << "07123456ab" << false;
  }
  void aSafaricomNumberPassesTheCheck() {
    QFETCH(QString, phone);
    QFETCH(bool, valid);
    QCOMPARE(MpesaPaymentSheet::isValidPhone(phone), valid);
  }

  // Minutes appear from 60 seconds on, with the seconds padded to two digits: 65 is one minute and
  // 5, shown as "1m 05s", and 760 is twelve minutes and 40.
  void theElapsedLabelReadsSecondsThenMinutes_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0 << "0s";
    QTest::newRow("45") << 45 << "45s";
    QTest::newRow("60") << 60 << "1m 00s";
    QTest::newRow("65") << 65 << "1m 05s";
    QTest::newRow("760") << 760 << "12m 40s";
  }
  void theElapsedLabelReadsSecondsThenMinutes() {
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    QCOMPARE(MpesaPaymentSheet::elapsedLabel(seconds), shown);
  }

  void aNumberThatFailsTheCheckShowsTheSentenceOnlyAfterSendAndTypingClearsIt() {
    Sheet s(QStringLiteral("0812345678"));
    QCOMPARE(s.label(QStringLiteral("mpesaPhoneError")), QStringLiteral("<hidden>"));
    s.push();
    QCOMPARE(s.sheet->phase(), Phase::phone);
    QCOMPARE(s.label(QStringLiteral("mpesaPhoneError")),
             QStringLiteral("Enter a valid Safaricom number (e.g. 0712 345 678)"));
    QVERIFY(s.mpesa->phones.isEmpty());
    // One digit less leaves 081234567, which is still not a valid number, so it is the typing
    // itself that clears the sentence.
    QTest::keyClick(s.find<QLineEdit>(QStringLiteral("mpesaPhoneField")), Qt::Key_Backspace);
    QCOMPARE(s.label(QStringLiteral("mpesaPhoneError")), QStringLiteral("<hidden>"));
  }

  // The sheet ticks every 5 s. The ticks at 5, 10, 15 and 20 s ask nothing, the fifth at 25 s
  // sends the first query, and the 56th goes out at 25 + 55 × 5 = 300 s. The next tick, at 305 s,
  // gives up without asking again.
  void anUnansweredPushQueriesFrom25sFiftySixTimesAndTimesOutAt305s() {
    Sheet s;
    s.push();
    QCOMPARE(s.sheet->phase(), Phase::waiting);
    QCOMPARE(s.mpesa->phones, QStringList{QStringLiteral("0712 345 678")});  // as typed
    QCOMPARE(s.mpesa->amounts.first(), 2499.5);
    QVERIFY(s.mpesa->references.first().startsWith(QStringLiteral("POS-")));
    s.play(10s);
    QCOMPARE(s.sheet->stepTarget(), 0.5);
    s.play(10s);
    QCOMPARE(s.mpesa->asked.size(), 0);  // nothing in the first 20 s
    QCOMPARE(s.label(QStringLiteral("mpesaElapsed")), QStringLiteral("20s"));
    s.play(5s);
    QCOMPARE(s.mpesa->asked.size(), 1);
    QCOMPARE(s.sheet->stepTarget(), 1.0);
    s.play(275s);
    QCOMPARE(s.mpesa->asked.size(), 56);
    QCOMPARE(s.sheet->phase(), Phase::waiting);
    QCOMPARE(s.label(QStringLiteral("mpesaElapsed")), QStringLiteral("5m 00s"));
    s.play(5s);
    QCOMPARE(s.sheet->phase(), Phase::failed);
    QCOMPARE(s.label(QStringLiteral("mpesaFailureMessage")), QStringLiteral("Payment timed out. Please try again."));
    QCOMPARE(s.mpesa->asked.size(), 56);
    QCOMPARE(s.ticks.pending(), 0);  // both timers stopped
    s.click(QStringLiteral("mpesaTryAgainButton"));
    QCOMPARE(s.sheet->phase(), Phase::phone);
  }

  // The fifth tick, at 25 s, sends a query that is held. The ticks at 30, 35 and 40 s find it
  // outstanding and leave the count at 5; after the release the tick at 45 s is the sixth and
  // sends the second query. A slow answer therefore does not use up the tries.
  void aTickWhileAQueryIsOutstandingIsNotCounted() {
    Sheet s;
    s.push();
    s.mpesa->hold = true;
    s.play(25s);
    QCOMPARE(s.mpesa->asked.size(), 1);
    QCOMPARE(s.sheet->tickCount(), 5);
    s.play(15s);
    QCOMPARE(s.sheet->tickCount(), 5);
    s.mpesa->release();
    QCoreApplication::processEvents();
    s.play(5s);
    QCOMPARE(s.sheet->tickCount(), 6);
    QCOMPARE(s.mpesa->asked.size(), 2);
  }

  // The phase is carried as an int, because no metatype is declared here for the enum. Code 1032
  // decides by itself, whatever the flag or the text says. Other positive codes fail with the
  // service's own text, or a general sentence when there is none, while 0 without verification and
  // -1 keep the sheet waiting.
  void whatAStatusAnswerLeadsTo_data() {
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1032, whatever it says")
        << false << true << 1032 << "Request cancelled" << int(Phase::failed) << "Payment cancelled by user.";
    QTest::newRow("1032 without the flag")
        << false << false << 1032 << "" << int(Phase::failed) << "Payment cancelled by user.";
    QTest::newRow("another code") << false << false << 1 << "The balance is insufficient" << int(Phase::failed)
                                  << "The balance is insufficient";
    QTest::newRow("another code, no text")
        << false << false << 2001 << "" << int(Phase::failed) << "Payment failed. Please try again.";
    QTest::newRow("code 0, not verified") << false << false << 0 << "" << int(Phase::waiting) << "";
    QTest::newRow("empty: still pending") << false << false << -1 << "" << int(Phase::waiting) << "";
    QTest::newRow("verified") << true << false << 0 << "" << int(Phase::success) << "";
  }
  void whatAStatusAnswerLeadsTo() {
    QFETCH(bool, verified);
    QFETCH(bool, cancelled);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, phase);
    QFETCH(QString, shown);
    Sheet s;
    s.mpesa->statuses.push_back(
        status(verified, cancelled, code, message.isEmpty() ? std::nullopt : std::optional<QString>(message)));
    s.push();
    // 25 s is when the first query goes out, so the queued answer is the one it gets.
    s.play(25s);
    QCOMPARE(int(s.sheet->phase()), phase);
    if (phase == int(Phase::failed)) QCOMPARE(s.label(QStringLiteral("mpesaFailureMessage")), shown);
    if (phase == int(Phase::success)) {
      QCOMPARE(s.label(QStringLiteral("mpesaSuccessAmount")), QStringLiteral("KSh 2,499.50"));
      // The two steps of one second fall either side of the 1800 ms delay: at 1000 ms nothing has
      // been handed on, at 2000 ms it has.
      s.play(1s);
      QCOMPARE(s.successes, 0);  // 1800 ms after the confirmation
      s.play(1s);
      QCOMPARE(s.successes, 1);
    }
  }

  void aRefusedPushFailsWithTheServicesSentence() {
    Sheet s;
    MpesaInitResult refused;
    refused.error = QStringLiteral("Invalid phone number");
    s.mpesa->pushes.push_back(refused);
    s.mpesa->pushes.push_back(MpesaInitResult{});  // 200 without an id: no message
    s.push();
    // The refusal is answered within the click, so there is no waiting phase to play through.
    QCOMPARE(s.sheet->phase(), Phase::failed);
    QCOMPARE(s.label(QStringLiteral("mpesaFailureMessage")), QStringLiteral("Invalid phone number"));
    s.click(QStringLiteral("mpesaTryAgainButton"));
    s.push();
    QCOMPARE(s.sheet->phase(), Phase::failed);
    // A push without an id and without an error fails with no sentence shown, unlike a status code
    // without text, which gets a general one.
    QCOMPARE(s.label(QStringLiteral("mpesaFailureMessage")), QStringLiteral("<hidden>"));
  }

  // Cancel leaves its query outstanding; its late answer does not end the next push's
  // wait, unless it says the money arrived.
  void aLateAnswerOfACancelledPushOnlyCountsWhenItConfirmsPayment_data() {
    QTest::addColumn<bool>("verified");
    QTest::newRow("cancelled late") << false;
    QTest::newRow("confirmed late") << true;
  }
  void aLateAnswerOfACancelledPushOnlyCountsWhenItConfirmsPayment() {
    QFETCH(bool, verified);
    Sheet s;
    s.push();
    // Set after the first push has been accepted, so what is held is its status query.
    s.mpesa->hold = true;
    s.mpesa->statuses.push_back(verified ? status(true, false, 0) : status(false, true, 1032));
    s.play(25s);
    QCOMPARE(s.mpesa->asked.size(), 1);
    s.click(QStringLiteral("mpesaWaitingCancelButton"));
    QCOMPARE(s.sheet->phase(), Phase::phone);
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("mpesaPhoneField"))->text(), QStringLiteral("0712 345 678"));
    s.ticks.advance(3ms);  // a new reference: the clock moved on
    // Accepted at once although the old query is still held, because only holdPush would stop it.
    s.push();
    QCOMPARE(s.sheet->phase(), Phase::waiting);
    QCOMPARE(s.mpesa->references.size(), 2);
    QVERIFY(s.mpesa->references.at(0) != s.mpesa->references.at(1));
    s.mpesa->release();
    QCoreApplication::processEvents();
    QCOMPARE(s.sheet->phase(), verified ? Phase::success : Phase::waiting);
    // Long enough for both rows: a confirmation is handed on after 1800 ms, and otherwise the new
    // push sends its own first query after 25 s, under its own id.
    s.play(30s);
    QCOMPARE(s.successes, verified ? 1 : 0);
    if (!verified) QCOMPARE(s.mpesa->asked.last(), QStringLiteral("ws_CO_2"));
  }

  // Cancel forgets the push it waited for: a late refusal of it lands wherever the cashier
  // went next (the phone, Pay Bill, a new push still being sent) and changes nothing there,
  // while a late confirmation still completes the sale.
  void aLateAnswerAfterCancelOnlyCountsWhenItConfirmsPayment_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<int>("after");
    QTest::newRow("refused, at the phone") << QStringLiteral("phone") << false << int(Phase::phone);
    QTest::newRow("refused, in Pay Bill") << QStringLiteral("paybill") << false << int(Phase::paybill);
    QTest::newRow("refused, new push on its way") << QStringLiteral("push") << false << int(Phase::waiting);
    QTest::newRow("confirmed, at the phone") << QStringLiteral("phone") << true << int(Phase::success);
    QTest::newRow("confirmed, in Pay Bill") << QStringLiteral("paybill") << true << int(Phase::success);
  }
  void aLateAnswerAfterCancelOnlyCountsWhenItConfirmsPayment() {
    QFETCH(QString, then);
    QFETCH(bool, verified);
    QFETCH(int, after);
    Sheet s;
    s.push();
    s.mpesa->hold = true;
    s.mpesa->statuses.push_back(verified ? status(true, false, 0) : status(false, true, 1032));
    s.play(25s);
    QCOMPARE(s.mpesa->asked.size(), 1);
    s.click(QStringLiteral("mpesaWaitingCancelButton"));
    // Cancel clears the id at once, while the query made with it is still out.
    QVERIFY(!s.sheet->checkoutRequestId());
    if (then == u"paybill") s.click(QStringLiteral("payViaPaybillButton"));
    if (then == u"push") {
      // Keeps the new push without an id when the old refusal lands, the moment at which the two
      // could most easily be mixed up.
      s.mpesa->holdPush = true;
      s.ticks.advance(3ms);
      s.push();
      QCOMPARE(s.sheet->phase(), Phase::initiating);
    }
    s.mpesa->release();  // the old answer first, then the new push's acceptance
    QCoreApplication::processEvents();
    QCOMPARE(int(s.sheet->phase()), after);
    // The refusal of the old push must not stop the new one from being accepted under its own id.
    if (then == u"push") QCOMPARE(s.sheet->checkoutRequestId().value_or(QString()), QStringLiteral("ws_CO_2"));
    if (then == u"paybill" && !verified) {
      // Pay Bill counts from when it was opened, so its first automatic check comes 18 s later,
      // whatever time the push took before it.
      s.play(18s);  // its checks go on
      QCOMPARE(s.mpesa->paybillReferences.size(), 1);
    }
    s.play(2s);
    QCOMPARE(s.successes, verified ? 1 : 0);
  }

  // Pay Bill ticks every 6 s. The ticks at 6 and 12 s ask nothing, the first check is at 18 s, and
  // the 98th at 18 + 97 × 6 = 600 s. The tick at 606 s ends the wait.
  void payBillChecksFrom18sNinetyEightTimesAndGivesUpAt606s() {
    Sheet s;
    s.click(QStringLiteral("payViaPaybillButton"));
    QCOMPARE(s.sheet->phase(), Phase::paybill);
    const QString reference = s.label(QStringLiteral("paybillAccountNumber"));
    // POS and five digits, the first not zero, so the number runs from 10000 to 99999.
    QVERIFY2(QRegularExpression(QStringLiteral("^POS[1-9]\\d{4}$")).match(reference).hasMatch(), qPrintable(reference));
    QCOMPARE(s.label(QStringLiteral("paybillAmount")), QStringLiteral("KSh 2,499.50"));
    s.play(12s);
    QCOMPARE(s.mpesa->paybillReferences.size(), 0);
    s.play(6s);
    QCOMPARE(s.mpesa->paybillReferences.size(), 1);
    QCOMPARE(s.mpesa->amounts.last(), 2499.5);  // exact, not rounded
    QVERIFY(s.label(QStringLiteral("paybillWaiting")).endsWith(QStringLiteral("(18s)")));
    QCOMPARE(s.label(QStringLiteral("paybillNote")), QStringLiteral("<hidden>"));  // automatic: nothing shown
    s.play(582s);
    QCOMPARE(s.mpesa->paybillReferences.size(), 98);
    QCOMPARE(s.sheet->phase(), Phase::paybill);
    s.play(6s);
    QCOMPARE(s.sheet->phase(), Phase::failed);
    QCOMPARE(s.label(QStringLiteral("mpesaFailureMessage")), QStringLiteral("No payment received. Please try again."));
    QCOMPARE(s.ticks.pending(), 0);

    // Back and in again: the same reference, and the grace and the count start afresh.
    s.click(QStringLiteral("mpesaTryAgainButton"));
    s.click(QStringLiteral("payViaPaybillButton"));
    QCOMPARE(s.label(QStringLiteral("paybillAccountNumber")), reference);
    s.play(12s);
    QCOMPARE(s.mpesa->paybillReferences.size(), 98);
    s.play(6s);
    // The 99th check in all but the first of this visit. Had the count of 98 carried over, the
    // sheet would have given up and not asked.
    QCOMPARE(s.mpesa->paybillReferences.size(), 99);
  }

  // A press of the button does not wait for the 18 s that automatic checks keep to. A default
  // result means no payment was found, the one from empty() means the check itself failed, and
  // both leave the sheet waiting. A payment of the wrong amount ends the wait.
  void aManualCheckQueriesAtOnceAndSaysWhatItFound() {
    Sheet s;
    s.click(QStringLiteral("payViaPaybillButton"));
    s.click(QStringLiteral("verifyPaymentButton"));
    QCOMPARE(s.mpesa->paybillReferences.size(), 1);
    QCOMPARE(s.label(QStringLiteral("paybillNote")), QStringLiteral("Payment not found yet — keep waiting."));
    s.mpesa->paybills.push_back(PaybillVerifyResult::empty());
    s.click(QStringLiteral("verifyPaymentButton"));
    QCOMPARE(s.label(QStringLiteral("paybillNote")), QStringLiteral("Status check failed — will retry"));
    PaybillVerifyResult mismatch;
    mismatch.amountMismatch = true;
    s.mpesa->paybills.push_back(mismatch);
    s.click(QStringLiteral("verifyPaymentButton"));
    QCOMPARE(s.sheet->phase(), Phase::failed);
    QCOMPARE(s.label(QStringLiteral("mpesaFailureMessage")),
             QStringLiteral("Payment found but the amount does not match this sale."));
  }

  // Two confirmations are held together, one for the cancelled push and one for the Pay Bill
  // check, and both are let go at once. The first brings the sheet to success; the second finds it
  // there and must not start another handover.
  void aPaymentConfirmedTwiceIsHandedOnOnce() {
    Sheet s;
    // An STK query left outstanding by Cancel, then Pay Bill.
    s.push();
    s.mpesa->hold = true;
    s.mpesa->statuses.push_back(status(true, false, 0));
    s.play(25s);
    s.click(QStringLiteral("mpesaWaitingCancelButton"));
    s.click(QStringLiteral("payViaPaybillButton"));
    // A manual check outstanding when the automatic one comes due: it waits its turn.
    s.mpesa->paybills.push_back(paid());
    s.click(QStringLiteral("verifyPaymentButton"));
    // The automatic check falls due at 18 s but finds the manual one still out, so no second
    // request is made.
    s.play(18s);
    QCOMPARE(s.mpesa->paybillReferences.size(), 1);
    // Both answers confirm.
    s.mpesa->release();
    QCoreApplication::processEvents();
    QCOMPARE(s.sheet->phase(), Phase::success);
    // Well past 1800 ms, so a second handover would have been counted by now.
    s.play(10s);
    QCOMPARE(s.successes, 1);
  }

  void closingTheSheetStopsItsTimersAndDropsLateAnswers() {
    Sheet s;
    s.push();
    s.mpesa->hold = true;
    s.mpesa->statuses.push_back(status(true, false, 0));
    s.play(25s);
    // Taken while the sheet is still open, so that its closing can be seen afterwards.
    auto* overlay = ModalOverlay::enclosing(s.sheet);
    QVERIFY(overlay);
    s.click(QStringLiteral("mpesaWaitingCancelButton"));
    // The first Cancel only leaves the wait and returns to the phone; this one closes the sheet.
    s.click(QStringLiteral("mpesaCancelButton"));
    QVERIFY(overlay->isClosing());
    QCOMPARE(s.ticks.pending(), 0);
    // The held answer confirms the payment, which would complete the sale if the sheet were still
    // open. From here on the test uses only the clock, the service and the counter, since the
    // sheet may be gone.
    s.mpesa->release();
    QCoreApplication::processEvents();
    s.play(5s);
    QCOMPARE(s.successes, 0);
  }

  void eachPhaseReadsWellInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void eachPhaseReadsWellInBothThemes() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    {
      // No number is given, so the first push shows the error and the typing below fills an empty
      // field.
      Sheet s(std::nullopt);
      QCOMPARE(s.sheet->width(), MpesaPaymentSheet::kMaxWidth);
      testenv::saveShot(&s.window, QStringLiteral("mpesa-phone-") + theme);
      s.push();
      QVERIFY(testenv::settled(&s.window));
      testenv::saveShot(&s.window, QStringLiteral("mpesa-phone-error-") + theme);
      QTest::keyClicks(s.find<QLineEdit>(QStringLiteral("mpesaPhoneField")), QStringLiteral("0712345678"));
      // Without this the push would be accepted within the click and the initiating phase could
      // not be pictured.
      s.mpesa->holdPush = true;
      s.push();
      QCOMPARE(s.sheet->phase(), Phase::initiating);
      QVERIFY(testenv::settled(&s.window));
      testenv::saveShot(&s.window, QStringLiteral("mpesa-initiating-") + theme);
      s.mpesa->release();
      QCoreApplication::processEvents();
      QCOMPARE(s.sheet->phase(), Phase::waiting);
      // Set again because release() cleared it. At 10 s no status query has been due yet; what
      // this holds is the Pay Bill check pressed further down, so that the checking state stays on
      // screen.
      s.mpesa->hold = true;
      s.play(10s);
      QVERIFY(testenv::settled(&s.window));
      QCOMPARE(s.sheet->height(), MpesaPaymentSheet::kBusyHeight);
      testenv::saveShot(&s.window, QStringLiteral("mpesa-waiting-") + theme);
      s.click(QStringLiteral("mpesaWaitingCancelButton"));
      s.click(QStringLiteral("payViaPaybillButton"));
      s.click(QStringLiteral("verifyPaymentButton"));
      QVERIFY(testenv::settled(&s.window));
      testenv::saveShot(&s.window, QStringLiteral("mpesa-paybill-checking-") + theme);
      // Nothing was queued, so the held check comes back as not found and the sheet stays in Pay
      // Bill for the last picture.
      s.mpesa->release();
      QCoreApplication::processEvents();
      QVERIFY(testenv::settled(&s.window));
      testenv::saveShot(&s.window, QStringLiteral("mpesa-paybill-") + theme);
    }
    {
      Sheet s;
      s.mpesa->statuses.push_back(status(false, true, 1032));
      s.push();
      s.play(25s);
      QVERIFY(testenv::settled(&s.window));
      testenv::saveShot(&s.window, QStringLiteral("mpesa-failed-") + theme);
    }
    {
      Sheet s;
      s.mpesa->statuses.push_back(status(true, false, 0));
      s.push();
      s.play(25s);
      // The handover waits on the manual clock, which stands still here, so the success page stays
      // for the picture however long settling takes.
      QVERIFY(testenv::settled(&s.window));
      testenv::saveShot(&s.window, QStringLiteral("mpesa-success-") + theme);
    }
  }
};

VARNOK_TEST_MAIN(MpesaPaymentSheetTest)
#include "mpesa_payment_sheet_test.moc"
