// The entrance curtain: its pictures look as the live widgets do, the frames between take
// no picture, what the user does under the cover reaches the live widgets and shows at
// the next frame, and the cover goes once no piece moves.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/widgets/entrance_curtain.h"
#include "support/image_difference.h"
#include "support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A page of three pieces in a column, as the sign-in page lays them out.
struct Page {
  Page() {
    window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    window->resize(360, 320);
    auto* layout = new QVBoxLayout(window.get());
    title = new QLabel(QStringLiteral("Welcome Back!"));
    edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("edit"));
    edit->setFocusPolicy(Qt::NoFocus);  // no caret blinking between grabs unless a test gives it the focus
    button = new QPushButton(QStringLiteral("Sign In"));
    button->setProperty("variant", QStringLiteral("primary"));
    button->setFocusPolicy(Qt::NoFocus);
    layout->addStretch();
    layout->addWidget(title);
    layout->addSpacing(24);
    layout->addWidget(edit);
    layout->addSpacing(16);
    layout->addWidget(button);
    layout->addStretch();
    curtain = new EntranceCurtain(window.get());
    for (QWidget* piece : {static_cast<QWidget*>(title), static_cast<QWidget*>(edit), static_cast<QWidget*>(button)})
      curtain->addPiece(piece);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

  void presence(QPointF offset, qreal opacity) {
    for (int piece = 0; piece < 3; ++piece) curtain->setPresence(piece, offset, opacity);
  }

  [[nodiscard]] QImage frame() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  std::unique_ptr<QWidget> window;
  QLabel* title;
  QLineEdit* edit;
  QPushButton* button;
  EntranceCurtain* curtain;
};

}  // namespace

class EntranceCurtainTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // The cover paints the page's own background and each picture in its widget's place, so
  // a piece arriving in place shows no seam; in both themes.
  void piecesInPlaceUnderTheCoverLookAsTheLiveWidgets_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void piecesInPlaceUnderTheCoverLookAsTheLiveWidgets() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Page page;
    const QImage live = page.frame();
    page.presence(QPointF(), 0.999);  // in place, but not yet at rest: covered
    QVERIFY(page.curtain->covering());
    const QImage covered = page.frame();
    QVERIFY(page.curtain->picturesTaken() >= 3);
    QVERIFY2(largestDifference(live, covered) <= 2, qPrintable(QString::number(largestDifference(live, covered))));
  }

  void theFramesBetweenMovePicturesAndTakeNone() {
    Page page;
    page.presence(QPointF(0, 0.3), 0.35);
    const QImage start = page.frame();
    const int taken = page.curtain->picturesTaken();
    QCOMPARE(taken, 3);
    for (qreal t = 0.1; t < 1.0; t += 0.1) {
      page.presence(QPointF(0, 0.3 * (1 - t)), 0.35 + 0.65 * t);
      (void)page.frame();
    }
    QCOMPARE(page.curtain->picturesTaken(), taken);
    QVERIFY(page.frame() != start);
  }

  void whatTheUserDoesUnderTheCoverReachesTheLiveWidgetsAndShows() {
    Page page;
    page.presence(QPointF(0, 0.2), 0.5);
    // The pointer goes through the cover to the live widget in its place.
    QCOMPARE(page.window->childAt(page.button->geometry().center()), page.button);

    page.edit->setFocus();
    const QRect drawn = page.edit->geometry().translated(0, qRound(0.2 * page.edit->height()));
    const QImage before = page.frame().copy(drawn);
    const int taken = page.curtain->picturesTaken();
    QTest::keyClicks(page.edit, QStringLiteral("ann@shop.test"));
    QCOMPARE(page.edit->text(), QStringLiteral("ann@shop.test"));
    // Taken again, so the text shows where the cover draws the edit.
    QVERIFY(page.frame().copy(drawn) != before);
    QVERIFY(page.curtain->picturesTaken() > taken);
  }

  void aPieceAtRestIsLiveAndTheCoverGoesOnceNoneMoves() {
    Page page;
    page.presence(QPointF(0, 0.3), 0.35);
    QVERIFY(page.curtain->covering());
    const QRect whole = page.curtain->geometry();
    page.curtain->setPresence(0, QPointF(), 1.0);
    // The cover shrinks to the pieces still moving: the title is live again.
    QVERIFY(!page.curtain->geometry().intersects(page.title->geometry()));
    QVERIFY(page.curtain->geometry().height() < whole.height());
    page.curtain->setPresence(1, QPointF(), 1.0);
    page.curtain->setPresence(2, QPointF(), 1.0);
    QVERIFY(!page.curtain->covering());
    QVERIFY(page.curtain->isHidden());
  }
};

VARNOK_TEST_MAIN(EntranceCurtainTest)
#include "entrance_curtain_test.moc"
