#include "core/utils/lifecycle_aware_polling.h"
#include "core/utils/completion.h"
#include "support/test_main.h"

#include <QCoroTimer>
#include <QWidget>

using namespace std::chrono_literals;

namespace {

// A notifier that counts its polls, as a real one would fetch.
class CountingNotifier : public state::StateNotifier<int> {
 public:
  CountingNotifier(LifecycleSource* source, std::chrono::milliseconds interval, bool pollNow = true)
      : StateNotifier(0), polling(this, source, interval, [this] { return poll(); }) {
    polling.initializePolling(pollNow);
  }
  void dispose() override {
    polling.disposePolling();
    StateNotifier::dispose();
  }
  int polls = 0;
  bool disposeOnPoll = false;
  // While set, each poll waits for it, as a fetch waits for a slow answer.
  std::shared_ptr<Completion<bool>> answer;
  static inline int s_allPolls = 0;  // over every instance, disposed ones included
  LifecycleAwarePolling polling;

 private:
  QCoro::Task<void> poll() {
    ++polls;
    ++s_allPolls;
    if (disposeOnPoll) dispose();
    if (answer) co_await Completion<bool>::wait(answer);
  }
};

// Long enough that no tick comes during a test that does not wait for one.
constexpr auto kNoTick = 1h;

// Lets `periods` periods of 5 ms pass on the event loop, counted by a timer of that
// period, so every tick that fell due meanwhile has been delivered. (A fixed wait proves
// nothing on a busy machine: the loop may not have run a single timer in it.)
void letPeriodsPass(int periods) {
  QTimer witness;
  int ticks = 0;
  QObject::connect(&witness, &QTimer::timeout, [&ticks] { ++ticks; });
  witness.start(5ms);
  QVERIFY(QTest::qWaitFor([&ticks, periods] { return ticks >= periods; }));
}

}  // namespace

class LifecycleAwarePollingTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theFirstPollComesRightAfterTheConstructorWhateverTheState_data() {
    QTest::addColumn<std::optional<AppLifecycle>>("start");
    QTest::addColumn<bool>("timer");
    QTest::newRow("resumed") << std::optional(AppLifecycle::Resumed) << true;
    QTest::newRow("inactive") << std::optional(AppLifecycle::Inactive) << true;
    QTest::newRow("not known") << std::optional<AppLifecycle>() << true;
    QTest::newRow("hidden") << std::optional(AppLifecycle::Hidden) << false;
    QTest::newRow("paused") << std::optional(AppLifecycle::Paused) << false;
    QTest::newRow("detached") << std::optional(AppLifecycle::Detached) << false;
  }
  void theFirstPollComesRightAfterTheConstructorWhateverTheState() {
    QFETCH(std::optional<AppLifecycle>, start);
    QFETCH(bool, timer);
    FakeLifecycleSource source(start);
    CountingNotifier n(&source, kNoTick);
    QCOMPARE(n.polls, 0);
    QCoreApplication::processEvents();
    QCOMPARE(n.polls, 1);
    QCOMPARE(n.polling.isTimerActive(), timer);
  }

  void withoutTheFirstPollOnlyTheTimerRuns() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    CountingNotifier n(&source, kNoTick, /*pollNow=*/false);
    QCoreApplication::processEvents();
    QCOMPARE(n.polls, 0);
    QVERIFY(n.polling.isTimerActive());
  }

  void theTimerPollsEachPeriodWhileInTheForeground() {
    FakeLifecycleSource source(std::nullopt);
    CountingNotifier n(&source, 5ms, /*pollNow=*/false);
    QTRY_VERIFY(n.polls >= 3);
  }

  void aTickWhileThePollStillWaitsStartsNoOther() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    CountingNotifier n(&source, 5ms, /*pollNow=*/false);
    n.answer = Completion<bool>::create();
    QTRY_COMPARE(n.polls, 1);
    // Many periods pass, and the window comes to the front again, while the answer waits.
    letPeriodsPass(12);
    source.set(AppLifecycle::Resumed);
    QCoreApplication::processEvents();
    QCOMPARE(n.polls, 1);

    const auto answered = std::exchange(n.answer, nullptr);
    answered->complete(true);
    QTRY_VERIFY(n.polls >= 3);  // the ticks go on once it is answered
  }

  void movesPollAtOnceIntoTheForegroundAndStopTheTimerOutOfIt_data() {
    QTest::addColumn<AppLifecycle>("from");
    QTest::addColumn<AppLifecycle>("to");
    QTest::addColumn<int>("extraPolls");
    QTest::addColumn<bool>("timer");
    QTest::newRow("resumed to inactive") << AppLifecycle::Resumed << AppLifecycle::Inactive << 1 << true;
    QTest::newRow("inactive to resumed") << AppLifecycle::Inactive << AppLifecycle::Resumed << 1 << true;
    QTest::newRow("hidden to resumed") << AppLifecycle::Hidden << AppLifecycle::Resumed << 1 << true;
    QTest::newRow("paused to inactive") << AppLifecycle::Paused << AppLifecycle::Inactive << 1 << true;
    QTest::newRow("resumed to hidden") << AppLifecycle::Resumed << AppLifecycle::Hidden << 0 << false;
    QTest::newRow("inactive to paused") << AppLifecycle::Inactive << AppLifecycle::Paused << 0 << false;
    QTest::newRow("resumed to detached") << AppLifecycle::Resumed << AppLifecycle::Detached << 0 << false;
  }
  void movesPollAtOnceIntoTheForegroundAndStopTheTimerOutOfIt() {
    QFETCH(AppLifecycle, from);
    QFETCH(AppLifecycle, to);
    QFETCH(int, extraPolls);
    QFETCH(bool, timer);
    FakeLifecycleSource source(from);
    CountingNotifier n(&source, kNoTick);
    QTRY_COMPARE(n.polls, 1);
    source.set(to);
    QCOMPARE(n.polls, 1);  // queued, not run inside the platform's notification
    QCoreApplication::processEvents();
    QCOMPARE(n.polls, 1 + extraPolls);
    QCOMPARE(n.polling.isTimerActive(), timer);
    QCOMPARE(n.polling.lifecycle(), std::optional(to));
  }

  void aHiddenNotifierWaitsForTheWindowBeforeTicking() {
    FakeLifecycleSource source(AppLifecycle::Hidden);
    CountingNotifier n(&source, 5ms);
    QTRY_COMPARE(n.polls, 1);
    letPeriodsPass(8);
    QCOMPARE(n.polls, 1);
    source.set(AppLifecycle::Resumed);
    QTRY_VERIFY(n.polls >= 3);
  }

  void nothingPollsAfterDisposalNotEvenAPollAlreadyQueued() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    CountingNotifier n(&source, 5ms);
    source.set(AppLifecycle::Inactive);  // a second poll queued
    n.dispose();
    QVERIFY(!n.polling.isTimerActive());
    source.set(AppLifecycle::Resumed);
    letPeriodsPass(8);
    QCOMPARE(n.polls, 0);
  }

  void aNotifierDisposedFromInsideATickStopsCleanly() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    CountingNotifier n(&source, 5ms, /*pollNow=*/false);
    n.disposeOnPoll = true;
    QTRY_COMPARE(n.polls, 1);
    letPeriodsPass(6);
    QCOMPARE(n.polls, 1);
    QVERIFY(!n.polling.isTimerActive());
  }

  void aNotifierDisposedByItsContainerStopsPolling() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    int built = 0;
    const state::Provider<CountingNotifier> provider{"counting", [&](state::Ref&) {
                                                        ++built;
                                                        return std::make_unique<CountingNotifier>(&source, kNoTick);
                                                      }};
    state::ProviderContainer container;
    CountingNotifier::s_allPolls = 0;
    (void)container.read(provider);
    container.invalidate(provider);  // the first one goes before its first poll has run
    QCOMPARE(built, 2);
    source.set(AppLifecycle::Inactive);
    QTRY_COMPARE(container.read(provider).polls, 2);  // its own first poll and the move
    // A poll queued for the disposed one was queued before these two and would have run.
    QCoreApplication::processEvents();
    QCOMPARE(CountingNotifier::s_allPolls, 2);
  }

  void theStreamEmitsAtListenEvenWhileHiddenThenOnlyWhenShown() {
    FakeLifecycleSource source(AppLifecycle::Hidden);
    int fetched = 0;
    QList<int> values;
    auto stream = lifecycleAwarePollingStream<int>(
        &source, [&fetched]() -> QCoro::Task<int> { return countUp(&fetched); }, 5ms);
    stream->listen([&](int v) { values << v; });
    QTRY_COMPARE(values, QList<int>{1});
    QVERIFY(!stream->isTimerActive());
    letPeriodsPass(8);
    QCOMPARE(values, QList<int>{1});
    source.set(AppLifecycle::Resumed);
    QTRY_VERIFY(values.size() >= 3);
    QVERIFY(stream->isTimerActive());
  }

  void theStreamTurnsAFailedFetchIntoAnErrorAndKeepsPolling() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    int attempts = 0;
    int errors = 0;
    QList<int> values;
    auto stream = lifecycleAwarePollingStream<int>(
        &source, [&attempts]() -> QCoro::Task<int> { return failFirst(&attempts); }, 5ms);
    stream->listen([&](int v) { values << v; }, [&](std::exception_ptr) { ++errors; });
    QTRY_VERIFY(values.size() >= 2);
    QCOMPARE(errors, 1);
  }

  void aCancelledStreamDropsTheAnswerOfAFetchUnderWay() {
    FakeLifecycleSource source(AppLifecycle::Resumed);
    int started = 0;
    int finished = 0;
    int delivered = 0;
    const auto answer = Completion<bool>::create();
    auto stream = lifecycleAwarePollingStream<int>(
        &source, [&started, &finished, answer]() -> QCoro::Task<int> { return slowFetch(&started, &finished, answer); },
        kNoTick);
    stream->listen([&](int) { ++delivered; });
    QTRY_COMPARE(started, 1);
    stream.reset();
    answer->complete(true);
    QTRY_COMPARE(finished, 1);  // the fetch ran to its end after the cancel
    QCoreApplication::processEvents();
    QCOMPARE(delivered, 0);
  }

  void theQtSourceFollowsTheMainWindow() {
    QtLifecycleSource source;
    QCOMPARE(source.current(), std::optional<AppLifecycle>());
    QList<AppLifecycle> moves;
    connect(&source, &LifecycleSource::lifecycleChanged, this, [&](AppLifecycle s) { moves << s; });

    QWidget window;
    window.resize(300, 200);
    window.show();
    QTRY_VERIFY(source.current().has_value());
    QVERIFY(isForeground(source.current()));

    window.showMinimized();
    QTRY_COMPARE(source.current(), std::optional(AppLifecycle::Hidden));
    window.showNormal();
    QTRY_VERIFY(isForeground(source.current()));
    window.hide();
    QTRY_COMPARE(source.current(), std::optional(AppLifecycle::Hidden));
    QCOMPARE(moves.last(), AppLifecycle::Hidden);
  }

 private:
  static QCoro::Task<int> countUp(int* n) { co_return ++*n; }
  static QCoro::Task<int> failFirst(int* n) {
    if (++*n == 1) throw std::runtime_error("offline");
    co_return *n;
  }
  // Waits for `answer`, as a fetch waits for a slow service.
  static QCoro::Task<int> slowFetch(int* started, int* finished, std::shared_ptr<Completion<bool>> answer) {
    ++*started;
    co_await Completion<bool>::wait(answer);
    ++*finished;
    co_return 1;
  }
};

VARNOK_TEST_MAIN(LifecycleAwarePollingTest)
#include "lifecycle_aware_polling_test.moc"
