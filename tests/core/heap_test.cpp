#include "core/utils/heap.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace std::chrono_literals;

class HeapTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aBurstOfAsksReleasesOnceAfterTheQuietPeriod() {
    const int before = heap::quietReleasesDone();
    QElapsedTimer sinceLastAsk;
    for (int i = 0; i < 5; ++i) {
      heap::releaseFreedWhenQuiet(150ms);
      sinceLastAsk.start();
    }
    QVERIFY(heap::releasePending());
    QTRY_COMPARE_WITH_TIMEOUT(heap::quietReleasesDone(), before + 1, 10'000);
    QVERIFY(sinceLastAsk.elapsed() >= 150);
    QTRY_VERIFY(!heap::releasePending());
    // Nothing else is pending: the burst was one release. Time passing is what is tested.
    QTest::qWait(450);
    QCOMPARE(heap::quietReleasesDone(), before + 1);
  }

  void aReleaseWaitsWhileWorkIsOnItsWay() {
    const int before = heap::quietReleasesDone();
    {
      const heap::Busy fetching;
      heap::releaseFreedWhenQuiet(50ms);
      QTest::qWait(300);  // well past the quiet period: time passing is what is tested
      QCOMPARE(heap::quietReleasesDone(), before);
    }
    QTRY_COMPARE_WITH_TIMEOUT(heap::quietReleasesDone(), before + 1, 10'000);
  }

  // A key press, a click or a wheel turn while a release waits starts the wait again, so
  // the allocator's walk never runs while someone is typing or scrolling.
  void inputMeanwhileStartsTheWaitAgain_data() {
    QTest::addColumn<int>("input");
    QTest::newRow("key press") << int(QEvent::KeyPress);
    QTest::newRow("mouse press") << int(QEvent::MouseButtonPress);
    QTest::newRow("wheel") << int(QEvent::Wheel);
  }
  void inputMeanwhileStartsTheWaitAgain() {
    QFETCH(int, input);
    const int before = heap::quietReleasesDone();
    QObject receiver;
    heap::releaseFreedWhenQuiet(2000ms);
    QTest::qWait(100);  // partway through the quiet period
    QCOMPARE(heap::quietReleasesDone(), before);
    QElapsedTimer sinceInput;
    sinceInput.start();
    if (input == int(QEvent::KeyPress)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QCoreApplication::sendEvent(&receiver, &press);
    } else if (input == int(QEvent::MouseButtonPress)) {
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(&receiver, &press);
    } else {
      QWheelEvent turn(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(&receiver, &turn);
    }
    QTRY_COMPARE_WITH_TIMEOUT(heap::quietReleasesDone(), before + 1, 10'000);
    QVERIFY2(sinceInput.elapsed() >= 2000, qPrintable(QString::number(sinceInput.elapsed())));
  }
};

VARNOK_TEST_MAIN(HeapTest)
#include "heap_test.moc"
