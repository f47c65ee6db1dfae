// The sign-in pages in both themes and in both window shapes: everything fits inside the
// window and sits centred. With VARNOK_SHOT_DIR set, each page is also saved as a PNG
// there, to be looked at.
#include "auth_harness.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/pin_login_screen.h"
#include "features/auth/presentation/screens/pin_setup_screen.h"
#include "features/auth/presentation/widgets/entrance_curtain.h"
#include "support/image_difference.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>

using namespace authtest;

namespace {

void grab(QWidget* window, const QString& name) {
  // Layouts settle on the event loop, as they do before any frame.
  QCoreApplication::processEvents();
  // A second round picks up what the first may leave behind, such as a layout request posted by a
  // resize.
  QCoreApplication::processEvents();
  testenv::saveShot(window, name);
}

// Every visible child of `page` named `names` lies inside the window.
void verifyInside(QWidget* window, QWidget* page, const QStringList& names) {
  // Geometry is read below, so pending layout work has to be done first.
  QCoreApplication::processEvents();
  for (const QString& name : names) {
    auto* child = page->findChild<QWidget*>(name);
    QVERIFY2(child, qPrintable(name));
    // A missing child fails the check, while one that is present but hidden in this layout is
    // passed over.
    if (!child->isVisible()) continue;
    // The child's box is moved into window coordinates, whatever its nesting. In a window 420 wide
    // the last column is 419, so a child at x 400 that is 30 wide reaches 429 and fails.
    const QRect box(child->mapTo(window, QPoint(0, 0)), child->size());
    QVERIFY2(window->rect().contains(box), qPrintable(name + QStringLiteral(" leaves the window")));
  }
}

// Sends bare key presses straight to the page, with no release and no text, so the page has to go
// by the key code. An empty string sends nothing, which the rows that stay in the first phase use.
void typeDigits(QWidget* page, const QString& digits) {
  for (QChar c : digits) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier);
    QCoreApplication::sendEvent(page, &down);
  }
}

}  // namespace

class AuthLooksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Fonts come first because the sizes of texts, and with them the layouts checked here, depend on
  // them.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  void init() {
    forgetEverything();
    // Stored after the clearing, so every test starts with this PIN known. The unlock page below
    // is given 2400, which is wrong against it.
    storePin(QStringLiteral("2468"));
  }

  void pagesFitTheWindowInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::newRow("light portrait") << false << QSize(420, 780);
    QTest::newRow("dark portrait") << true << QSize(420, 780);
    QTest::newRow("light landscape") << false << QSize(1000, 640);
    QTest::newRow("dark landscape") << true << QSize(1000, 640);
  }

  void pagesFitTheWindowInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    // The theme applies to the whole application, so it is set before any window of this row is
    // built.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Gives for example "dark-1000x640", so the sign-in page's picture is named
    // "login-dark-1000x640" and no row overwrites another's.
    const QString suffix = QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());

    {
      Harness h(Options{.storedSession = true, .windowSize = size});
      QVERIFY(h.waitForSession());
      auto* login = h.open(new LoginScreen(*h.container));
      verifyInside(h.window.get(), login, {"logo", "emailField", "passwordField", "signInButton"});
      grab(h.window.get(), QStringLiteral("login-") + suffix);
      // The entrance's cover, with every piece in place, is the page itself: its
      // background and pictures leave no seam when the live widgets take over.
      auto* entrance = login->findChild<EntranceCurtain*>(QStringLiteral("entranceCurtain"));
      // The picture of the live page may only be taken once the entrance is over. Sooner, the
      // cover would be compared with itself.
      QTRY_VERIFY(!entrance->covering());
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();  // no caret blinking between grabs
      const QImage live = h.window->grab().toImage();
      // Just short of full presence and with no offset, the three pieces bring the cover back
      // while standing practically in their final places. At 1.0, set again below, the entrance
      // counts as finished.
      for (int piece = 0; piece < 3; ++piece) entrance->setPresence(piece, QPointF(), 0.999);
      QVERIFY(entrance->covering());
      // A largest difference of 2 still passes, as pieces at 0.999 need not match the live widgets
      // exactly. A difference of 3 counts as a seam.
      const int seam = largestDifference(live, h.window->grab().toImage());
      QVERIFY2(seam <= 2, qPrintable(QString::number(seam)));
      for (int piece = 0; piece < 3; ++piece) entrance->setPresence(piece, QPointF(), 1.0);
      QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("forgotPasswordButton")), Qt::LeftButton);
      // Ends the page change at once, so that the current page is the new one and its children are
      // measured at rest.
      h.window->finishTransition();
      auto* reset = qobject_cast<ForgotPasswordScreen*>(h.window->currentPage());
      QVERIFY(reset);
      verifyInside(h.window.get(), reset, {"appBar", "resetIcon", "resetEmailField", "sendResetLinkButton"});
      grab(h.window.get(), QStringLiteral("reset-") + suffix);
    }
    {
      Harness h(Options{.storedSession = true, .windowSize = size});
      QVERIFY(h.waitForSession());
      auto* unlock = h.open(new PinLoginScreen(*h.container, [] {}));
      QCoreApplication::processEvents();
      // Two of the four digits, so the picture shows a half-filled entry. The two zeros typed
      // later complete it as 2400 and bring the error state.
      typeDigits(unlock, QStringLiteral("24"));
      verifyInside(h.window.get(), unlock, {"pinBadge", "pinDots", "pinKeypad", "forgotPinButton"});
      grab(h.window.get(), QStringLiteral("unlock-") + suffix);
      typeDigits(unlock, QStringLiteral("00"));
      QVERIFY(unlock->hasError());
      // The message is taken away first, so that the second picture shows the page's own error
      // look without a bar over it.
      SnackBar::hideCurrent(h.window.get());
      grab(h.window.get(), QStringLiteral("unlock-error-") + suffix);
    }
    {
      Harness h(Options{.storedSession = true, .windowSize = size});
      QVERIFY(h.waitForSession());
      // The preference, the support for Windows Hello and the queued answer must all be in place
      // before the page is opened, because the page asks for verification by itself.
      auto settings = prefs::open();
      settings->setValue(QStringLiteral("biometric_lock"), true);
      settings->sync();
      h.verifier->setSupported(true);
      // A cancelled request leaves the page open with its Hello panel, which is the state to be
      // measured. A success would unlock instead.
      h.verifier->queueOutcome({UserVerifier::Result::Cancelled, {}});
      auto* unlock = h.open(new PinLoginScreen(*h.container, [] {}));
      // The count is awaited before the busy flag, since the page is also not busy before its
      // request has begun.
      QTRY_COMPARE(h.verifier->verifyCount(), 1);
      QTRY_VERIFY(!unlock->biometricBusy());
      verifyInside(h.window.get(), unlock, {"pinBadge", "helloPanel", "unlockWithHelloButton", "forgotPinButton"});
      grab(h.window.get(), QStringLiteral("unlock-hello-") + suffix);
    }
    {
      Harness h(Options{.windowSize = size});
      auto* setup = h.open(new PinSetupScreen(*h.container, [] {}));
      typeDigits(setup, QStringLiteral("1"));
      verifyInside(h.window.get(), setup, {"pinBadge", "pinDots", "pinKeypad"});
      grab(h.window.get(), QStringLiteral("setup-") + suffix);
      // With the 1 typed before, this makes 123456: 1234 completes the first entry and 56 starts
      // the confirmation, so the picture shows the second phase partly filled.
      typeDigits(setup, QStringLiteral("23456"));
      grab(h.window.get(), QStringLiteral("setup-confirm-") + suffix);
    }
  }

  // The gate's sheet, all the application holds before its first frame, gives each of the
  // gate's pages the looks the whole sheet gives it, and putting the whole sheet in its
  // place (every widget polished again) changes none of them.
  void theGatesSheetGivesItsPagesTheWholeSheetsLooks_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("page");
    // Two themes by four pages give eight rows, with names such as "dark unlock".
    for (const bool dark : {false, true}) {
      for (const char* page : {"login", "reset", "unlock", "setup"})
        QTest::addRow("%s %s", dark ? "dark" : "light", page) << dark << QString::fromLatin1(page);
    }
  }
  void theGatesSheetGivesItsPagesTheWholeSheetsLooks() {
    QFETCH(bool, dark);
    QFETCH(QString, page);
    const AppTheme& theme = dark ? AppTheme::dark() : AppTheme::light();
    // Runs on every way out, a failed check included, so the dark theme doesn't carry over into
    // later tests.
    const auto restore = qScopeGuard([] { AppTheme::apply(AppTheme::light()); });
    // Builds one page under the given sheet and returns its picture. Failures are reported as a
    // null image, because the test macros return without a value and can't be used in a function
    // that returns one.
    const auto shot = [&](AppTheme::Sheet sheet, bool thenWhole) {
      // The sheet is applied before the widgets exist, so they are polished under it from the
      // start.
      AppTheme::apply(theme, sheet);
      Harness h(Options{.storedSession = page != QLatin1String("setup"), .windowSize = QSize(1000, 640)});
      if (page != QLatin1String("setup") && !h.waitForSession()) return QImage();
      if (page == QLatin1String("unlock")) {
        h.open(new PinLoginScreen(*h.container, [] {}));
      } else if (page == QLatin1String("setup")) {
        h.open(new PinSetupScreen(*h.container, [] {}));
      } else {
        auto* login = h.open(new LoginScreen(*h.container));
        if (page == QLatin1String("reset")) {
          QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("forgotPasswordButton")), Qt::LeftButton);
          h.window->finishTransition();
        }
      }
      if (!testenv::settled(h.window.get())) return QImage();
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();  // no caret blinking between grabs
      if (thenWhole) {
        // The sheet is swapped under a page already on show. Comparing the application's sheet
        // with the theme's full one makes sure the swap happened, as otherwise the picture would
        // prove nothing.
        AppTheme::applyWholeSheet();
        if (qApp->styleSheet() != theme.styleSheet() || !testenv::settled(h.window.get())) return QImage();
      }
      return h.window->grab().toImage();
    };
    const QImage whole = shot(AppTheme::Sheet::Whole, false);
    // Two null images compare equal, so without this check a run in which every shot failed would
    // pass the comparisons below.
    QVERIFY(!whole.isNull());
    // Equality of images is exact to the pixel, with no tolerance as in the seam check above.
    QCOMPARE(shot(AppTheme::Sheet::Gate, false), whole);
    QCOMPARE(shot(AppTheme::Sheet::Gate, true), whole);
  }

  // Beside the keypad of a wide window, the PIN setup's title reads on one line and its
  // hint on at most two, in either phase.
  void thePinSetupHeaderReadsWellBesideTheKeypad_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("typed");
    QTest::newRow("1280x800, create") << QSize(1280, 800) << QString();
    // Four digits complete the first entry, which moves the page on to its confirming phase. The
    // rows with nothing typed stay in the creating phase.
    QTest::newRow("1280x800, confirm") << QSize(1280, 800) << QStringLiteral("1234");
    QTest::newRow("1000x640, create") << QSize(1000, 640) << QString();
  }
  void thePinSetupHeaderReadsWellBesideTheKeypad() {
    QFETCH(QSize, size);
    QFETCH(QString, typed);
    AppTheme::apply(AppTheme::light());
    Harness h(Options{.windowSize = size});
    auto* setup = h.open(new PinSetupScreen(*h.container, [] {}));
    typeDigits(setup, typed);
    // The phase's texts swap in with motion: the ones read are those that stay.
    QVERIFY(testenv::settled(h.window.get()));
    // While the texts change over, the leaving and the arriving title can both exist under this
    // name. Waiting for a single one keeps the lookup below from picking the one that leaves.
    QTRY_COMPARE(setup->findChildren<QLabel*>(QStringLiteral("pinTitle")).size(), 1);
    auto* title = setup->findChild<QLabel*>(QStringLiteral("pinTitle"));
    auto* hint = setup->findChild<QLabel*>(QStringLiteral("pinSubtitle"));
    QVERIFY(title->isVisible());
    QCOMPARE(title->text(), typed.isEmpty() ? QStringLiteral("Create a PIN") : QStringLiteral("Confirm Your PIN"));
    const QFontMetrics titleFont(title->font());
    // The label is at least as wide as its text set on one line, so nothing has to wrap or be cut.
    QVERIFY2(title->width() >= titleFont.horizontalAdvance(title->text()),
             qPrintable(QStringLiteral("%1 wide").arg(title->width())));
    // Heights are measured in line spacings. With a spacing of 20, a title up to 39 high passes as
    // one line, and a hint up to 59 high as at most two.
    QVERIFY(title->height() < 2 * titleFont.lineSpacing());
    QVERIFY(hint->height() < 3 * QFontMetrics(hint->font()).lineSpacing());
    // The header still sits beside the keypad, not above it.
    auto* keypad = setup->findChild<QWidget*>(QStringLiteral("pinKeypad"));
    // Both edges are taken in the page's coordinates: the title's right edge has to lie left of
    // the keypad's left edge.
    QVERIFY(title->mapTo(setup, QPoint(title->width(), 0)).x() < keypad->mapTo(setup, QPoint(0, 0)).x());
    grab(h.window.get(), QStringLiteral("setup-header-%1x%2").arg(size.width()).arg(size.height()));
  }
};

VARNOK_TEST_MAIN(AuthLooksTest)
#include "auth_looks_test.moc"
