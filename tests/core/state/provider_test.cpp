/*
 * Runs provider containers over small providers that feed one another: a counter, half of its
 * count, and a notifier built from that half. The providers are constants shared by the tests,
 * while each test makes its own containers, so no value carries over. CounterNotifier counts its
 * creations, disposals and destructions in static fields, which init sets to zero before each
 * test. From these counts and from what listeners receive, the tests tell when a container builds,
 * rebuilds, keeps or drops a value.
 */
#include "core/state/provider.h"
#include "support/test_main.h"

#include <QSignalSpy>

namespace {

struct CounterState {
  int count = 0;
};

class CounterNotifier : public state::StateNotifier<CounterState> {
 public:
  CounterNotifier() : StateNotifier(CounterState{}) { ++s_created; }
  ~CounterNotifier() override { ++s_destroyed; }
  void set(int n) { setState(CounterState{n}); }
  // Counted apart from destruction, since a replaced notifier is disposed first and deleted on a
  // later turn of the loop.
  void dispose() override {
    ++s_disposed;
    StateNotifier::dispose();
  }
  // Static, because the counts must outlive the notifiers they count.
  static inline int s_created = 0;
  static inline int s_disposed = 0;
  static inline int s_destroyed = 0;
};

const state::Provider<CounterNotifier> counterProvider{
    "counter", [](state::Ref&) { return std::make_unique<CounterNotifier>(); }};

// A derived value that changes only every second count.
const state::Provider<int> halfProvider{"half", [](state::Ref& ref) { return ref.watch(counterProvider).state().count / 2; }};

// Rebuilt whenever `half` changes, like a group-scoped notifier following the active group id.
const state::Provider<CounterNotifier> scopedProvider{"scoped", [](state::Ref& ref) {
                                                         auto n = std::make_unique<CounterNotifier>();
                                                         // A count of 2 gives a half of 1 and so a start at
                                                         // 100. It is set before the notifier is handed over,
                                                         // so no listener meets it at 0.
                                                         n->set(ref.watch(halfProvider) * 100);
                                                         return n;
                                                       }};

const state::Provider<CounterNotifier> autoProvider{
    "auto", [](state::Ref&) { return std::make_unique<CounterNotifier>(); }, state::Lifetime::AutoDispose};

const state::ProviderFamily<QString, QString> greetingFamily{
    "greeting", [](state::Ref&, const QString& name) { return QStringLiteral("hello ") + name; }};

// A value that follows another provider through a subscription and ends it when it is
// disposed, as the outbox sender follows the session.
class Follower : public state::StateNotifier<CounterState> {
 public:
  Follower() : StateNotifier(CounterState{}) {}
  void follow(state::ProviderContainer& c, const state::Provider<CounterNotifier>& source) {
    // The callback does nothing; what matters is that a subscription is open and has to be ended
    // in dispose.
    m_sub = c.listen(source, [](CounterNotifier&) {});
  }
  void dispose() override {
    m_sub.cancel();
    StateNotifier::dispose();
  }

 private:
  state::ProviderSubscription m_sub;
};

// Members in this order, so the source has the lower address and goes first when a
// container tears its values down.
struct SourceAndFollower {
  state::Provider<CounterNotifier> source{"source", [](state::Ref&) { return std::make_unique<CounterNotifier>(); }};
  state::Provider<Follower> follower{"follower", [](state::Ref&) { return std::make_unique<Follower>(); }};
};
const SourceAndFollower sourceAndFollower;

void resetCounts() { CounterNotifier::s_created = CounterNotifier::s_disposed = CounterNotifier::s_destroyed = 0; }

}  // namespace

class ProviderTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { resetCounts(); }

  // The follower's subscription outlives the element it listened to; ending it then must
  // not touch that element.
  void aValueEndingItsSubscriptionWhileTheContainerGoesTouchesNothingGone() {
    {
      // The block destroys the container while the follower still holds its subscription, so the
      // cancel in its dispose runs in the middle of the teardown.
      state::ProviderContainer c;
      c.read(sourceAndFollower.follower).follow(c, sourceAndFollower.source);
      // Following the source created it; the follower is no CounterNotifier and is not counted.
      QCOMPARE(CounterNotifier::s_created, 1);
    }
    QCOMPARE(CounterNotifier::s_destroyed, 1);
  }

  void listenDeliversCurrentValueThenEveryChange() {
    state::ProviderContainer c;
    QList<int> seen;
    // Listening calls back at once with the current count, which is the 0 at the head of the
    // expected list.
    auto sub = c.listen(counterProvider, [&](CounterNotifier& n) { seen << n.state().count; });
    c.read(counterProvider).set(1);
    c.read(counterProvider).set(1);  // an equal state still tells notifier watchers
    QCOMPARE(seen, (QList<int>{0, 1, 1}));
  }

  void derivedValueNotifiesOnlyWhenItChanges() {
    state::ProviderContainer c;
    QList<int> seen;
    auto sub = c.listen(halfProvider, [&](int v) { seen << v; });
    // Counts 1, 2, 3 and 4 have the halves 0, 1, 1 and 2. The first and third change nothing, so
    // after the opening 0 just 1 and 2 arrive.
    for (int i = 1; i <= 4; ++i) c.read(counterProvider).set(i);
    QCOMPARE(seen, (QList<int>{0, 1, 2}));
  }

  void watcherRebuildsOncePerRealChangeOfWhatItWatches() {
    state::ProviderContainer c;
    // This one call builds the whole chain: scoped watches half, and half watches the counter.
    auto sub = c.listen(scopedProvider, [](CounterNotifier&) {});
    QCOMPARE(CounterNotifier::s_created, 2);  // counter + scoped
    c.read(counterProvider).set(1);           // half stays 0: no rebuild
    QCOMPARE(CounterNotifier::s_created, 2);
    c.read(counterProvider).set(2);  // half becomes 1: one rebuild
    QCOMPARE(CounterNotifier::s_created, 3);
    QCOMPARE(CounterNotifier::s_disposed, 1);
    QCOMPARE(c.read(scopedProvider).state().count, 100);
  }

  void rebuiltNotifierStopsPublishingAndIsDeletedLater() {
    state::ProviderContainer c;
    auto sub = c.listen(scopedProvider, [](CounterNotifier&) {});
    // A QPointer turns null when its object is deleted, so it tells a replaced notifier that still
    // exists from one that is gone.
    QPointer<CounterNotifier> old = &c.read(scopedProvider);
    c.read(counterProvider).set(2);
    QVERIFY(old);
    QVERIFY(!old->mounted());
    QSignalSpy spy(old.data(), &state::NotifierBase::changed);
    // The replaced notifier still accepts a state, as late work may hand it one, but must not
    // announce it.
    old->set(7);
    QCOMPARE(spy.count(), 0);
    // Runs the event loop until the deferred deletion has happened.
    QTRY_VERIFY(!old);
  }

  void autoDisposeWaitsForTheLastSubscription() {
    state::ProviderContainer c;
    auto first = c.listen(autoProvider, [](CounterNotifier&) {});
    auto second = c.listen(autoProvider, [](CounterNotifier&) {});
    first.cancel();
    // Runs the pending check now; with the second subscription still open, the value has to stay.
    c.flush();
    QVERIFY(c.exists(autoProvider));
    second.cancel();
    QVERIFY(c.exists(autoProvider));  // checked on the next turn of the loop, not at once
    c.flush();
    QVERIFY(!c.exists(autoProvider));
    QCOMPARE(CounterNotifier::s_destroyed, 1);
  }

  void plainReadOfAutoDisposeProviderCreatesItUntilTheLoopTurns() {
    state::ProviderContainer c;
    // Nothing subscribes, yet the loop does not turn between the two reads, so the second finds
    // the same notifier with its 3.
    c.read(autoProvider).set(3);
    QCOMPARE(c.read(autoProvider).state().count, 3);
    QTRY_VERIFY(!c.exists(autoProvider));
  }

  void familiesKeepOneProviderPerArgument() {
    state::ProviderContainer c;
    QCOMPARE(c.read(greetingFamily(QStringLiteral("amy"))), QStringLiteral("hello amy"));
    // Compared by address: equal arguments must lead to the same provider object, even when they
    // come as separate strings.
    QCOMPARE(&greetingFamily(QStringLiteral("amy")), &greetingFamily(QStringLiteral("amy")));
    QVERIFY(&greetingFamily(QStringLiteral("amy")) != &greetingFamily(QStringLiteral("bo")));
  }

  void overridesApplyToOneContainerOnly() {
    // The override replaces the whole function, so 42 comes back without the counter being
    // watched; the plain container still computes 0 / 2.
    state::ProviderContainer overridden({halfProvider.overrideWith([](state::Ref&) { return 42; })});
    state::ProviderContainer plain;
    QCOMPARE(overridden.read(halfProvider), 42);
    QCOMPARE(plain.read(halfProvider), 0);
  }

  void subscriptionOutlivingItsContainerIsHarmless() {
    // Declared outside the block, so when it is cancelled its container has already been
    // destroyed.
    state::ProviderSubscription sub;
    {
      state::ProviderContainer c;
      sub = c.listen(counterProvider, [](CounterNotifier&) {});
    }
    sub.cancel();
    QCOMPARE(CounterNotifier::s_destroyed, 1);
  }
};

VARNOK_TEST_MAIN(ProviderTest)
#include "provider_test.moc"
