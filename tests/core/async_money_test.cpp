/*
 * Checks the async helpers, the money functions and the text shown for a refused request.
 * Coroutines that suspend on a short timer are handed to async::start, and the tests turn the
 * event loop until a log line or a flag shows how each one ended. async::compute is checked for
 * the thread it runs on and the value it brings back. The money and parsing tests run once for
 * each row of their _data slot, and a refused text is expected as an empty optional.
 */
#include "core/services/api_errors.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "core/utils/money.h"
#include "support/test_main.h"

#include <QCoro/QCoroTimer>
#include <QThread>
#include <QTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Suspends before it throws, so the exception arises on a later turn of the event loop, when the
// caller of async::start has already moved on and cannot catch it.
QCoro::Task<void> failAfterAWait() {
  QTimer timer;
  timer.start(1ms);
  co_await timer;
  throw std::runtime_error("disk full");
}

// Writes through the pointer after suspending, so the caller's flag has to outlive the timer; the
// test below keeps it alive by waiting for it.
QCoro::Task<void> finishAfterAWait(bool* done) {
  QTimer timer;
  timer.start(1ms);
  co_await timer;
  *done = true;
}

}  // namespace

class AsyncMoneyTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aStartedTaskThatThrowsIsLoggedWithWhatItWas() {
    devlog::Capture log;
    async::start(failAfterAWait(), QStringLiteral("Products refresh"));
    // The log is still empty when start returns; the retrying compare turns the event loop until
    // the timer fires and the failure is logged, once, with the task's label in front.
    QTRY_COMPARE(log.count(QStringLiteral("Products refresh failed: disk full")), 1);
  }

  void aStartedTaskRunsToItsEnd() {
    devlog::Capture log;
    bool done = false;
    async::start(finishAfterAWait(&done), QStringLiteral("Quiet work"));
    QTRY_VERIFY(done);
    // A task that ends normally leaves no line in the log.
    QCOMPARE(log.lines().size(), 0);
  }

  void computedWorkRunsOffTheLoopAndResumesOnIt() {
    const QThread* loop = QThread::currentThread();
    const QThread* worker = nullptr;
    // The pointer is passed as a parameter because parameters are copied into the coroutine frame.
    // A capture would live in the temporary lambda, which is gone at the end of this statement
    // while the task is still suspended.
    auto task = [](const QThread** seen) -> QCoro::Task<int> {
      const int v = co_await async::compute([seen] {
        *seen = QThread::currentThread();
        return 6 * 7;
      });
      co_return v;
    }(&worker);
    QCOMPARE(QCoro::waitFor(std::move(task)), 42);
    // Checked first because a null worker would also differ from the loop's thread, and the next
    // check would then pass without any work having run.
    QVERIFY(worker != nullptr);
    QVERIFY(worker != loop);
  }

  void describeNamesTheCause() {
    QCOMPARE(async::describe(std::make_exception_ptr(std::runtime_error("boom"))), QStringLiteral("boom"));
    QCOMPARE(async::describe(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
    // Rethrowing a null exception_ptr is undefined, so null needs an answer of its own.
    QCOMPARE(async::describe(nullptr), QStringLiteral("unknown error"));
  }

  void roundCentsIsHalfAwayFromZero_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("cents");
    QTest::newRow("float noise") << 52.00000000000001 << 52.0;
    // The nearest double lies just under 2.675, so rounding its exact binary value would give
    // 2.67; the half that was typed is expected to count, giving 2.68.
    QTest::newRow("decimal half stored low") << 2.675 << 2.68;
    // 0.125 is exact in binary, a true tie: away from zero gives 0.13, where half-to-even would
    // give 0.12.
    QTest::newRow("half up") << 0.125 << 0.13;
    QTest::newRow("negative half") << -0.125 << -0.13;
    QTest::newRow("tax 16% of 1,000") << 1000 * 0.16 << 160.0;
    QTest::newRow("no negative zero") << -0.001 << 0.0;
    QTest::newRow("below half") << 1.234 << 1.23;
  }
  void roundCentsIsHalfAwayFromZero() {
    QFETCH(double, amount);
    QFETCH(double, cents);
    QCOMPARE(money::roundCents(amount), cents);
    // The table cannot show this, since -0.0 compares equal to 0.0; only the sign bit tells them
    // apart.
    QVERIFY(!std::signbit(money::roundCents(-0.001)));
  }

  void aSumIsRoundedOnce() {
    // Parentheses make ten elements of 0.1; braces would make a list of the two values 10 and 0.1.
    const QList<double> lines(10, 0.1);
    QCOMPARE(money::sum(lines, [](double v) { return v; }), 1.0);
  }

  void parseRefusesWhatIsNotAnAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowNegative");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.5" << false << true << 12.5;
    QTest::newRow("grouped") << " 1,234.50 " << false << true << 1234.5;
    QTest::newRow("empty") << "" << false << false << 0.0;
    QTest::newRow("nan") << "nan" << false << false << 0.0;
    QTest::newRow("inf") << "inf" << false << false << 0.0;
    // Negatives are allowed here, so the minus sign cannot be the reason for the refusal.
    QTest::newRow("infinity") << "-Infinity" << true << false << 0.0;
    // Beyond the largest double, about 1.8e308.
    QTest::newRow("overflow") << "1e400" << false << false << 0.0;
    QTest::newRow("negative refused") << "-5" << false << false << 0.0;
    QTest::newRow("negative allowed") << "-5" << true << true << -5.0;
    QTest::newRow("letters") << "12abc" << false << false << 0.0;
    // A comma groups thousands in threes; any other comma is refused, never dropped.
    QTest::newRow("millions grouped") << "1,250,000" << false << true << 1250000.0;
    QTest::newRow("negative grouped") << "-1,250.5" << true << true << -1250.5;
    // If the comma were dropped, this would read as 1250, a hundred times the amount meant.
    QTest::newRow("decimal comma") << "12,50" << false << false << 0.0;
    QTest::newRow("group of four") << "1,2500" << false << false << 0.0;
    QTest::newRow("group of two") << "1,25,000" << false << false << 0.0;
    QTest::newRow("leading comma") << ",250" << false << false << 0.0;
    QTest::newRow("trailing comma") << "250," << false << false << 0.0;
    QTest::newRow("comma in the fraction") << "1.250,5" << false << false << 0.0;
    // Three digits follow the comma, yet the group before it has four, so the first group is
    // checked as well.
    QTest::newRow("first group of four") << "1250,000" << false << false << 0.0;
  }
  void parseRefusesWhatIsNotAnAmount() {
    QFETCH(QString, text);
    QFETCH(bool, allowNegative);
    QFETCH(bool, readable);
    QFETCH(double, value);
    const auto parsed = money::parse(text, allowNegative);
    QCOMPARE(parsed.has_value(), readable);
    // For refused rows the value column is only filler, and the optional is empty and must not be
    // dereferenced.
    if (readable) QCOMPARE(*parsed, value);
  }

  void aRefusalShowsTheServicesTextOrTheFallback() {
    QCOMPARE(friendlyError(ApiRefusal(403, QStringLiteral("Not allowed to manage products"))),
             QStringLiteral("Not allowed to manage products"));
    // A refusal without text of its own falls back to the sentence the caller supplies.
    QCOMPARE(friendlyError(ApiRefusal(500, {}), QStringLiteral("Failed to add product")),
             QStringLiteral("Failed to add product"));
  }
};

VARNOK_TEST_MAIN(AsyncMoneyTest)
#include "async_money_test.moc"
