/*
 * Exercises a stack of pages inside a window: how a push hands back its result, which calls may
 * remove a page, what Escape does, and how pages look during and after a transition. Tests start
 * from a Fixture with one root page, so a pushed page makes the depth 2. Those that inspect a
 * running transition create a Motion::ScopedMotion before the Fixture and then jump to the end
 * with finishTransition(). Removed pages are watched through QPointer, and pending deletions are
 * run or waited for before a pointer is expected to be null.
 */
#include "core/utils/app_navigator.h"
#include "core/utils/motion.h"
#include "support/test_main.h"

#include <QAbstractAnimation>
#include <QCoroTask>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace {

// Returns a widget without a parent, so the caller must pass it to a navigator, which then takes
// over its deletion.
QWidget* page(const QString& name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  return w;
}

// Starts the push and keeps its task, so a test can read the result once it is done.
struct Pushed {
  QCoro::Task<QVariant> task;
  std::optional<QVariant> result;
};

// Both parameters are taken by value so that they live in the coroutine frame while it is
// suspended, after the calling statement has ended. The shared result also outlives a test
// function that returns early on a failed check.
QCoro::Task<void> collect(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> into) {
  *into = co_await std::move(task);
}

// Runs deleteLater() requests on the spot: they are sent by event type, for all receivers, because
// processEvents() alone does not promise to deliver them outside a running event loop.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace

class AppNavigatorTest : public QObject {
  Q_OBJECT

 private:
  // A shown window holding one navigator with a root page.
  struct Fixture {
    QWidget window;
    AppNavigator* nav;
    // A QPointer, since replaceAll() can delete the root while the fixture is still alive.
    QPointer<QWidget> root;
    Fixture() {
      window.resize(800, 600);
      auto* layout = new QVBoxLayout(&window);
      layout->setContentsMargins(0, 0, 0, 0);
      nav = new AppNavigator;
      // The layout belongs to the window, so this makes the window the navigator's parent and it
      // is destroyed along with the fixture.
      layout->addWidget(nav);
      root = page(QStringLiteral("root"));
      nav->push(root, slideRoute());
      // isVisible() is true only when the ancestors are visible too, so the visibility checks need
      // a shown window.
      window.show();
    }
  };

 private Q_SLOTS:
  void routesCarryTheirDurationsAndCurves_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("forwardMs");
    QTest::addColumn<int>("reverseMs");
    QTest::addColumn<bool>("slides");
    QTest::newRow("slideRoute") << 0 << 300 << 250 << true;
    QTest::newRow("fadeRoute") << 1 << 250 << 200 << false;
  }
  void routesCarryTheirDurationsAndCurves() {
    QFETCH(int, which);
    QFETCH(int, forwardMs);
    QFETCH(int, reverseMs);
    QFETCH(bool, slides);
    // 0 selects the slide route and any other number the fade route, so a new row with another
    // route needs a new case here.
    const Route route = which == 0 ? slideRoute() : fadeRoute();
    QCOMPARE(route.forwardDuration.count(), forwardMs);
    QCOMPARE(route.reverseDuration.count(), reverseMs);
    QCOMPARE(route.transition == Route::Transition::SlideFade, slides);
    QCOMPARE(route.fadeCurve.type(), QEasingCurve::Linear);
    if (route.transition == Route::Transition::SlideFade) QCOMPARE(route.slideCurve.type(), QEasingCurve::OutCubic);
  }

  void aPushedPageCompletesWithTheValueItIsPoppedWith_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("popped with a value") << "pop" << QVariant(42);
    QTest::newRow("popped without a value") << "popEmpty" << QVariant();
    QTest::newRow("closed by itself") << "popPage" << QVariant(QStringLiteral("saved"));
    QTest::newRow("removed by replaceAll") << "replace" << QVariant();
    QTest::newRow("deleted") << "delete" << QVariant();
  }
  void aPushedPageCompletesWithTheValueItIsPoppedWith() {
    QFETCH(QString, how);
    QFETCH(QVariant, expected);
    Fixture f;
    QPointer<QWidget> form = page(QStringLiteral("form"));
    auto result = std::make_shared<std::optional<QVariant>>();
    collect(f.nav->push(form, slideRoute()), result);
    // The outer optional tells "still open" from "closed without a value": it is empty until the
    // push completes, then holds a QVariant that may itself be invalid.
    QVERIFY(!result->has_value());
    QCOMPARE(f.nav->currentPage(), form.data());

    // Exactly one of these branches matches each data row.
    if (how == "pop") f.nav->pop(42);
    if (how == "popEmpty") f.nav->pop();
    if (how == "popPage") QVERIFY(f.nav->popPage(form, QStringLiteral("saved")));
    if (how == "replace") f.nav->replaceAll(page(QStringLiteral("gate")), fadeRoute());
    // Here the page is destroyed from outside the navigator, and the pending push must still
    // complete, with an invalid QVariant.
    if (how == "delete") delete form.data();

    QTRY_VERIFY(result->has_value());
    QCOMPARE(**result, expected);
    QTRY_VERIFY(form.isNull());  // the navigator owned it, and let it go once its exit ran
  }

  void replaceAllLeavesNothingToGoBackTo() {
    Fixture f;
    QPointer<QWidget> a = page(QStringLiteral("a"));
    f.nav->push(a, slideRoute());
    QWidget* gate = page(QStringLiteral("gate"));
    f.nav->replaceAll(gate, fadeRoute());
    // Root and "a" are both off the stack at once, before their widgets are deleted; only the gate
    // counts.
    QCOMPARE(f.nav->depth(), 1);
    QVERIFY(!f.nav->canPop());
    QTest::keyClick(gate, Qt::Key_Escape);
    QVERIFY(!f.nav->pop());
    QCOMPARE(f.nav->currentPage(), gate);
    QTRY_VERIFY(a.isNull());
    QVERIFY(f.root.isNull());
  }

  void replaceAllWithAPageAlreadyInTheStackKeepsThatPage() {
    Fixture f;
    QPointer<QWidget> shell = page(QStringLiteral("shell"));
    f.nav->push(shell, slideRoute());
    f.nav->push(page(QStringLiteral("details")), slideRoute());
    // The stack is root, shell, details, so the page to keep sits in the middle: one page below
    // and one above it go, and the depth falls from 3 to 1.
    f.nav->replaceAll(shell, fadeRoute());
    // Runs pending deletions first, so a shell wrongly queued for deletion would show up in the
    // next check.
    flushDeletes();
    QVERIFY(!shell.isNull());
    QCOMPARE(f.nav->currentPage(), shell.data());
    QCOMPARE(f.nav->depth(), 1);
    QVERIFY(shell->isVisible());
  }

  void escapePopsThePageWhenItsRouteAllowsIt_data() {
    QTest::addColumn<bool>("escapePops");
    QTest::newRow("allowed") << true;
    QTest::newRow("not allowed") << false;
  }
  void escapePopsThePageWhenItsRouteAllowsIt() {
    QFETCH(bool, escapePops);
    Fixture f;
    auto* form = page(QStringLiteral("form"));
    auto* field = new QLineEdit(form);  // Escape typed into a field travels up to the navigator
    Route route = slideRoute();
    route.escapePops = escapePops;
    f.nav->push(form, route);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(f.nav->currentPage(), escapePops ? f.root.data() : form);
  }

  void popPageLeavesAPageAboveItAlone() {
    Fixture f;
    auto* lower = page(QStringLiteral("lower"));
    auto* upper = page(QStringLiteral("upper"));
    f.nav->push(lower, slideRoute());
    f.nav->push(upper, slideRoute());
    // A covered page is refused with false and the stack stays at root, lower, upper.
    QVERIFY(!f.nav->popPage(lower));
    QCOMPARE(f.nav->currentPage(), upper);
    QCOMPARE(f.nav->depth(), 3);
  }

  void theLastPageIsNeverPopped() {
    Fixture f;
    QVERIFY(!f.nav->pop(1));
    QCOMPARE(f.nav->currentPage(), f.root.data());
  }

  void aSlidePageStandsBareInTheStackOnceArrivedAndLeavesOver250Ms() {
    Motion::ScopedMotion motion(true);
    Fixture f;
    QPointer<QWidget> details = page(QStringLiteral("details"));
    f.nav->push(details, slideRoute());

    const QAbstractAnimation* transition = f.nav->currentTransition();
    QVERIFY(transition);
    QCOMPARE(transition->duration(), 300);
    QVERIFY(details->graphicsEffect());
    QVERIFY(details->x() > 0);  // starts to the right

    // Jumps to the end state instead of waiting out the 300 ms.
    f.nav->finishTransition();
    QVERIFY(!f.nav->isTransitioning());
    QCOMPARE(details->graphicsEffect(), nullptr);
    QCOMPARE(details->parentWidget(), f.nav);
    QCOMPARE(details->geometry(), f.nav->rect());
    QVERIFY(!f.root->isVisible());  // the page below is not drawn under an opaque page

    f.nav->pop();
    // Fetched anew, as the push's animation is over and its pointer must not be used any more.
    transition = f.nav->currentTransition();
    QVERIFY(transition);
    QCOMPARE(transition->duration(), 250);
    QVERIFY(f.root->isVisible());
    // The page below becomes current as soon as the pop starts, while the old one is still
    // leaving.
    QCOMPARE(f.nav->currentPage(), f.root.data());
    f.nav->finishTransition();
    flushDeletes();
    QVERIFY(details.isNull());
    QCOMPARE(f.root->geometry(), f.nav->rect());
  }

  void aPushDuringATransitionSettlesThePreviousPageFirst() {
    Motion::ScopedMotion motion(true);
    Fixture f;
    auto* first = page(QStringLiteral("first"));
    auto* second = page(QStringLiteral("second"));
    f.nav->push(first, slideRoute());
    f.nav->push(second, fadeRoute());
    QCOMPARE(first->graphicsEffect(), nullptr);
    QCOMPARE(first->pos(), QPoint(0, 0));
    QVERIFY(f.nav->currentTransition());
    // 250 ms identifies the fade of the second push; the first push's slide would report 300.
    QCOMPARE(f.nav->currentTransition()->duration(), 250);
    f.nav->finishTransition();
    QCOMPARE(second->graphicsEffect(), nullptr);
    QCOMPARE(f.nav->depth(), 3);
  }

  void ofFindsTheNavigatorFromAnyWidgetOfTheWindow() {
    Fixture f;
    auto* form = page(QStringLiteral("form"));
    auto* nested = new QLineEdit(new QWidget(form));
    f.nav->push(form, slideRoute());
    QCOMPARE(AppNavigator::of(nested), f.nav);
    // A sibling of the navigator, so walking up its parents never meets it; the lookup has to work
    // through the window.
    auto* besideTheNavigator = new QWidget(&f.window);  // as a dialog over the window is
    QCOMPARE(AppNavigator::of(besideTheNavigator), f.nav);
    QWidget lonely;
    QCOMPARE(AppNavigator::of(&lonely), nullptr);
  }

  void aPageStopsCountingAsShownAsSoonAsItStartsToLeave() {
    Motion::ScopedMotion motion(true);
    Fixture f;
    QPointer<QWidget> details = page(QStringLiteral("details"));
    auto* field = new QLineEdit(new QWidget(details));
    f.nav->push(details, slideRoute());
    // Arriving counts; so does the page underneath, which is still on the stack.
    QVERIFY(f.nav->isTransitioning());
    QVERIFY(AppNavigator::isShown(details));
    QVERIFY(AppNavigator::isShown(f.root));
    f.nav->finishTransition();

    f.nav->pop();
    QVERIFY(f.nav->isTransitioning());
    QVERIFY(!details.isNull());                // alive while its exit runs ...
    QVERIFY(!AppNavigator::isShown(details));  // ... but no longer shown, nor anything on it
    QVERIFY(!AppNavigator::isShown(field));
    QVERIFY(AppNavigator::isShown(f.root));
    f.nav->finishTransition();
    flushDeletes();
    QVERIFY(details.isNull());
    // The QPointer is null by now, so this also pins down that a null page counts as not shown.
    QVERIFY(!AppNavigator::isShown(details));

    // Every page a replacement puts aside leaves at once, the new one counts from the start.
    QPointer<QWidget> second = page(QStringLiteral("second"));
    f.nav->push(second, slideRoute());
    f.nav->finishTransition();
    QPointer<QWidget> fresh = page(QStringLiteral("fresh"));
    f.nav->replaceAll(fresh, fadeRoute());
    QVERIFY(f.nav->isTransitioning());
    // The root was covered by "second" and had no exit of its own to display, yet it stops
    // counting too.
    QVERIFY(!AppNavigator::isShown(f.root));
    QVERIFY(!AppNavigator::isShown(second));
    QVERIFY(AppNavigator::isShown(fresh));

    QWidget lonely;
    // Without a navigator, and without ever being made visible, a widget counts as shown until it
    // is marked as leaving.
    QVERIFY(AppNavigator::isShown(&lonely));
    AppNavigator::markLeaving(&lonely);
    QVERIFY(!AppNavigator::isShown(&lonely));
  }
};

VARNOK_TEST_MAIN(AppNavigatorTest)
#include "app_navigator_test.moc"
