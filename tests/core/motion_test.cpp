/*
 * Checks that Motion::run plays an animation when motion is on and brings it to its end at once
 * when it is off. The tests start from the reduced-motion environment, and ScopedMotion overrides
 * that for one block.
 */
#include "core/utils/motion.h"
#include "support/test_main.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QWidget>

using namespace std::chrono_literals;

class MotionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theTestEnvironmentAsksForReducedMotion() {
    // VARNOK_REDUCE_MOTION=1 is set for every test process.
    QVERIFY(!Motion::enabled());
    QCOMPARE(Motion::duration(300ms), 0ms);
  }

  void anAnimationJumpsToItsEndWhenMotionIsOff_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion off") << false;
    QTest::newRow("motion on") << true;
  }
  void anAnimationJumpsToItsEndWhenMotionIsOff() {
    QFETCH(bool, motion);
    Motion::ScopedMotion scoped(motion);
    QWidget widget;
    QPropertyAnimation animation(&widget, "pos");
    animation.setStartValue(QPoint(0, 0));
    animation.setEndValue(QPoint(100, 40));
    animation.setDuration(300);
    // Connected before run(), because with motion off the finished signal is sent inside that
    // call.
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    Motion::run(&animation);
    QCOMPARE(finished.count(), motion ? 0 : 1);
    QCOMPARE(widget.pos() == QPoint(100, 40), !motion);
    QCOMPARE(animation.state() == QAbstractAnimation::Running, motion);
    QCOMPARE(Motion::duration(300ms), motion ? 300ms : 0ms);
  }

  void anEndlessAnimationOnlyRunsWithMotion() {
    QWidget widget;
    QPropertyAnimation spinner(&widget, "pos");
    spinner.setEndValue(QPoint(10, 0));
    spinner.setDuration(100);
    // A loop count of -1 never ends, so there is no last frame to jump to; with motion off it must
    // stay stopped.
    spinner.setLoopCount(-1);
    Motion::run(&spinner);
    QCOMPARE(spinner.state(), QAbstractAnimation::Stopped);
  }

  void scopedMotionRestoresThePolicy() {
    {
      // The override lasts until the block ends.
      Motion::ScopedMotion on(true);
      QVERIFY(Motion::enabled());
    }
    QVERIFY(!Motion::enabled());
  }
};

VARNOK_TEST_MAIN(MotionTest)
#include "motion_test.moc"
