#include "core/utils/motion.h"
#include "shared/widgets/animated_switcher.h"
#include "support/test_main.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A page of one plain colour, so a grab tells which page is in front.
QWidget* page(const QColor& colour) {
  auto* widget = new QWidget;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
  return widget;
}

QColor centre(QWidget& widget) {
  const QImage picture = widget.grab().toImage();
  return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

AnimatedSwitcher::Transition transition(bool fadeIn) {
  AnimatedSwitcher::Transition t{400ms, QEasingCurve(QEasingCurve::Linear), QEasingCurve(QEasingCurve::Linear),
                                 QPointF(0, 0.1)};
  t.fadeIn = fadeIn;
  return t;
}

// A shown switcher of 200 x 100 with a red page "a" in place.
std::unique_ptr<AnimatedSwitcher> withRedPage(bool fadeIn) {
  auto switcher = std::make_unique<AnimatedSwitcher>(transition(fadeIn));
  switcher->resize(200, 100);
  switcher->setVisible(true);
  switcher->show(QStringLiteral("a"), [] { return page(Qt::red); });
  return switcher;
}

// A red page that counts how often it is painted.
class CountedPage : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), Qt::red);
  }
};

}  // namespace

class AnimatedSwitcherTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theOldPagesPictureLeavesOnTopOfTheNewPage_data() {
    QTest::addColumn<bool>("fadeIn");
    QTest::newRow("the new page fades in") << true;
    QTest::newRow("the new page stands plainly beneath") << false;
  }

  void theOldPagesPictureLeavesOnTopOfTheNewPage() {
    QFETCH(bool, fadeIn);
    Motion::ScopedMotion motion(true);
    const auto rig = withRedPage(fadeIn);
    AnimatedSwitcher& switcher = *rig;
    QPointer<QWidget> a = switcher.currentChild();
    QVERIFY(!switcher.isAnimating());

    QVERIFY(switcher.show(QStringLiteral("b"), [] { return page(Qt::blue); }));
    QWidget* b = switcher.currentChild();
    QVERIFY(switcher.isAnimating());
    // The old page is no longer drawn itself; its picture, whole at first, covers the new one.
    QVERIFY(a);
    QVERIFY(!a->isVisible());
    QCOMPARE(centre(switcher), QColor(Qt::red));
    if (fadeIn) {
      QVERIFY(b->graphicsEffect());
      QCOMPARE(b->geometry(), switcher.rect());
    } else {
      // Moved for the slide, with nothing wrapped around its painting.
      QVERIFY(!b->graphicsEffect());
      QCOMPARE(b->geometry(), switcher.rect().translated(0, 10));
    }

    QTRY_VERIFY(!switcher.isAnimating());
    QTRY_VERIFY(a.isNull());
    QVERIFY(!b->graphicsEffect());
    QCOMPARE(b->geometry(), switcher.rect());
    QCOMPARE(centre(switcher), QColor(Qt::blue));
  }

  // A page the window shows in its place leaves as the window last showed it: a page of
  // the window's size is not painted all over again to take its picture.
  void aPageShownInItsPlaceLeavesWithoutBeingPaintedAgain() {
    Motion::ScopedMotion motion(true);
    AnimatedSwitcher switcher(transition(false));
    switcher.resize(200, 100);
    CountedPage* a = nullptr;
    switcher.show(QStringLiteral("a"), [&] { return a = new CountedPage; });
    switcher.setVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(&switcher));
    QTRY_VERIFY(a->paints > 0);
    const int paints = a->paints;
    QVERIFY(switcher.show(QStringLiteral("b"), [] { return page(Qt::blue); }));
    QCOMPARE(a->paints, paints);
    QCOMPARE(centre(switcher), QColor(Qt::red));
  }

  void aPageThatLeavesWhileStillComingInLeavesFromWhereItStands() {
    Motion::ScopedMotion motion(true);
    const auto rig = withRedPage(false);
    AnimatedSwitcher& switcher = *rig;
    QPointer<QWidget> a = switcher.currentChild();
    switcher.show(QStringLiteral("b"), [] { return page(Qt::blue); });
    QPointer<QWidget> b = switcher.currentChild();
    switcher.show(QStringLiteral("c"), [] { return page(Qt::green); });
    QWidget* c = switcher.currentChild();

    // The newest leaving page is in front: b, still at the start of its way in.
    QVERIFY(!b->isVisible());
    const QImage picture = switcher.grab().toImage();
    QCOMPARE(picture.pixelColor(100, 50), QColor(Qt::blue));
    QCOMPARE(picture.pixelColor(100, 5), QColor(Qt::red));  // above b, where it had not reached yet

    QTRY_VERIFY(a.isNull() && b.isNull());
    QVERIFY(!switcher.isAnimating());
    QCOMPARE(c->geometry(), switcher.rect());
    QCOMPARE(centre(switcher), QColor(Qt::green));
    QCOMPARE(switcher.history(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  }

  void withoutMotionAChangeIsImmediate() {
    Motion::ScopedMotion motion(false);
    const auto rig = withRedPage(false);
    AnimatedSwitcher& switcher = *rig;
    QPointer<QWidget> a = switcher.currentChild();
    switcher.show(QStringLiteral("b"), [] { return page(Qt::blue); });
    QVERIFY(!switcher.isAnimating());
    QCOMPARE(switcher.currentChild()->geometry(), switcher.rect());
    QCOMPARE(centre(switcher), QColor(Qt::blue));
    QTRY_VERIFY(a.isNull());
  }
};

VARNOK_TEST_MAIN(AnimatedSwitcherTest)
#include "animated_switcher_test.moc"
