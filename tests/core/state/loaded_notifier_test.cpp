/*
 * Lets several loads of one notifier overlap and checks that the last one started settles its
 * state. A test makes an open answer, passes it to refresh, which runs until it has to wait, and
 * later completes the answer by hand, so the test fixes the order of arrival. One callback writes
 * the outcome into the state; another counts failures in a shared integer, which can still be read
 * once the notifier is gone.
 */
#include "core/state/loaded_notifier.h"
#include "core/utils/completion.h"
#include "support/test_main.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

struct FigureState {
  std::optional<int> figure;
  bool isLoading = false;
  bool failed = false;
};

using Answer = std::shared_ptr<Completion<int>>;

// A fetch whose answer the test gives; a negative answer is a failure.
QCoro::Task<int> answerOf(Answer answer) {
  const int value = co_await Completion<int>::wait(answer);
  if (value < 0) throw std::runtime_error("no figure");
  co_return value;
}

class FigureNotifier : public state::LoadedNotifier<FigureState> {
 public:
  FigureNotifier() : LoadedNotifier(FigureState{}) {}

  QCoro::Task<void> refresh(Answer answer) {
    // Set before the load begins, so the state already shows it when refresh comes back with its
    // answer still open.
    update([](FigureState& s) { s.isLoading = true; });
    auto loading = load(
        answerOf(std::move(answer)),
        [this](async::Outcome<int> outcome) {
          // Counts the outcomes that reach the state: two overlapping loads must leave it at 1.
          ++settled;
          update([&outcome](FigureState& s) {
            s.isLoading = false;
            s.failed = !outcome.ok();
            // A failure leaves an earlier figure standing; failed and isLoading change either way.
            if (outcome.ok()) s.figure = outcome.value();
          });
        },
        [seen = failuresSeen](const std::exception_ptr&) { ++*seen; });
    co_await std::move(loading);
  }

  int settled = 0;
  std::shared_ptr<int> failuresSeen = std::make_shared<int>(0);
};

}  // namespace

class LoadedNotifierTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theNewestLoadsAnswerIsShownHoweverTheAnswersArrive_data() {
    QTest::addColumn<bool>("olderFirst");
    QTest::addColumn<int>("olderAnswer");
    QTest::newRow("the older answer first") << true << 1;
    QTest::newRow("the older answer last") << false << 1;
    QTest::newRow("the older one fails last") << false << -1;
  }
  void theNewestLoadsAnswerIsShownHoweverTheAnswersArrive() {
    QFETCH(bool, olderFirst);
    QFETCH(int, olderAnswer);
    FigureNotifier n;
    const Answer older = Completion<int>::create();
    const Answer newer = Completion<int>::create();
    auto first = n.refresh(older);
    auto second = n.refresh(newer);
    if (olderFirst) {
      older->complete(olderAnswer);
      QVERIFY(n.state().isLoading);  // the newer load still runs
      QCOMPARE(n.state().figure, std::nullopt);
    }
    newer->complete(2);
    if (!olderFirst) older->complete(olderAnswer);
    QCOMPARE(n.state().figure, std::optional<int>(2));
    QVERIFY(!n.state().isLoading);
    QVERIFY(!n.state().failed);
    QCOMPARE(n.settled, 1);
    // A failure that no longer counts is still seen, to be written down.
    QCOMPARE(*n.failuresSeen, olderAnswer < 0 ? 1 : 0);
  }

  void aFailureIsSettledAsSuchAndTheNextLoadMendsIt() {
    FigureNotifier n;
    const Answer failing = Completion<int>::create();
    auto load = n.refresh(failing);
    failing->complete(-1);
    QVERIFY(n.state().failed);
    QVERIFY(!n.state().isLoading);
    QCOMPARE(*n.failuresSeen, 1);
    const Answer good = Completion<int>::create();
    auto again = n.refresh(good);
    good->complete(5);
    QVERIFY(!n.state().failed);
    QCOMPARE(n.state().figure, std::optional<int>(5));
  }

  void anAnswerAfterDisposalChangesNothingButAFailureIsStillSeen() {
    auto n = std::make_unique<FigureNotifier>();
    const std::shared_ptr<int> seen = n->failuresSeen;
    const Answer answer = Completion<int>::create();
    auto load = n->refresh(answer);
    // Disposed and then deleted while the load still waits, so the failure below has no state left
    // to settle.
    n->dispose();
    n.reset();  // gone altogether, as after its page was left
    answer->complete(-1);
    QCOMPARE(*seen, 1);
  }
};

VARNOK_TEST_MAIN(LoadedNotifierTest)
#include "loaded_notifier_test.moc"
