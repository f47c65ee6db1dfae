/*
 * Drives the sign-in page and the password reset page above it as a user would, with clicks and
 * keys, and checks what reaches the fake service, what the snack bars say and which page is on
 * top. Answers are queued in h.fake before the action that needs them; a held one stays back until
 * release(), which lets a test look at the state in between. Later tests take pictures of the page
 * to check its entrance, and play the sign-in time limit on a manual clock. Where nothing must
 * happen, a test waits briefly and then looks.
 */
#include "auth_harness.h"
#include "core/theme/app_icons.h"
#include "core/utils/motion.h"
#include "core/utils/tick_source.h"
#include "features/auth/presentation/screens/forgot_password_screen.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/widgets/auth_logo.h"
#include "features/auth/presentation/widgets/entrance_curtain.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QAbstractAnimation>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <optional>

using namespace authtest;

namespace {

// Plain pointers into the page's widget tree, owned by that tree and valid only as long as the
// page lives.
struct LoginPage {
  LoginScreen* page;
  QLineEdit* email;
  QLineEdit* password;
  QPushButton* signIn;
};

// Finds the parts by object name, so those names are part of what the screen has to keep.
// findChild returns null for a name it does not find.
LoginPage openLogin(Harness& h) {
  auto* page = h.open(new LoginScreen(*h.container));
  return {page, page->findChild<QLineEdit*>(QStringLiteral("emailField")),
          page->findChild<QLineEdit*>(QStringLiteral("passwordField")),
          page->findChild<QPushButton*>(QStringLiteral("signInButton"))};
}

// The share of `picture`'s pixels, in percent, that differ from `background` (its
// top-left corner unless given) by more than `threshold` in their three channels together.
double contentPercent(const QImage& picture, std::optional<QRgb> given = std::nullopt, int threshold = 24) {
  // One known format makes the channel values comparable, whatever format the grab came in.
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb background = given.value_or(image.pixel(0, 0));
  qint64 differing = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The three differences are added up. Against white, a pixel of 250, 247, 244 differs by 5 +
      // 8 + 11 = 24 and does not count at the default threshold; one step more in a channel does.
      if (qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background)) +
              qAbs(qBlue(p) - qBlue(background)) > threshold)
        ++differing;
    }
  }
  // In a picture of 100 by 50, 250 differing pixels give 5.0. The picture must not be empty, as
  // its size is the divisor.
  return 100.0 * double(differing) / double(image.width() * image.height());
}

// Ends the page transition at once, so callers get the reset page at rest. The result is null if
// some other page is on top.
ForgotPasswordScreen* openResetPage(Harness& h, LoginPage& login) {
  QTest::mouseClick(login.page->findChild<QPushButton*>(QStringLiteral("forgotPasswordButton")), Qt::LeftButton);
  h.window->finishTransition();
  return qobject_cast<ForgotPasswordScreen*>(h.window->currentPage());
}

}  // namespace

class LoginScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { forgetEverything(); }

  void missingEmailOrPasswordSendsNothing_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("both empty") << "" << "";
    // Blanks alone count as missing, so both inputs must be trimmed before they are checked.
    QTest::newRow("e-mail of blanks") << "   " << "secret";
    QTest::newRow("password of blanks") << kEmail << " \t ";
  }

  void missingEmailOrPasswordSendsNothing() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    Harness h;
    auto login = openLogin(h);
    login.email->setText(email);
    login.password->setText(password);
    QTest::mouseClick(login.signIn, Qt::LeftButton);
    // Compared without waiting: the check happens within the click itself and needs no answer from
    // the service.
    QCOMPARE(h.barTexts(), QStringList{QStringLiteral("Please enter both email and password")});
    QCOMPARE(h.snackBars->currentBar()->property("floating").toBool(), true);
    QTest::qWait(20);  // nothing marks "not sent": a sign-in would reach the fake by now
    QCOMPARE(h.fake.requests().size(), 0);
  }

  void blanksAroundTheInputAreNotSentAndAnyTextCountsAsAnAddress() {
    Harness h;
    auto login = openLogin(h);
    h.fake.enqueue(signInAccepted());
    // The ends are trimmed but the blank inside the password stays. The address has no at sign,
    // which this page accepts and the reset page would refuse.
    QTest::keyClicks(login.email, QStringLiteral("  not-an-address "));
    QTest::keyClicks(login.password, QStringLiteral("  pass word  "));
    // Return in the password field submits, with no click on the button.
    QTest::keyClick(login.password, Qt::Key_Return);
    QTRY_COMPARE(h.fake.requests().size(), 1);
    const Json body = h.fake.requests().at(0).json();
    QCOMPARE(body.at("email").get<std::string>(), std::string("not-an-address"));
    QCOMPARE(body.at("password").get<std::string>(), std::string("pass word"));
    QTRY_VERIFY(h.session().state().user.has_value());
  }

  // Return means something different in each field: here it only moves the focus, and the request
  // count at the end shows that nothing was submitted.
  void enterInTheEmailFieldMovesOnToThePassword() {
    Harness h;
    auto login = openLogin(h);
    // hasFocus() is true only in the active window, so the window is activated before any focus is
    // checked.
    QApplication::setActiveWindow(h.window.get());
    login.email->setFocus();
    QTest::keyClick(login.email, Qt::Key_Return);
    QTRY_VERIFY(login.password->hasFocus());
    QCOMPARE(h.fake.requests().size(), 0);
  }

  void identicalFailuresAreEachShownAndTheFieldsKeepTheirText() {
    Harness h;
    auto login = openLogin(h);
    login.email->setText(kEmail);
    login.password->setText(QStringLiteral("wrong"));
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Each attempt uses up one queued answer, so a new one is needed in every round.
      h.fake.enqueue(signInRefused());
      QTest::mouseClick(login.signIn, Qt::LeftButton);
      // The button is disabled while a sign-in runs, so its return marks the end of the attempt
      // and lets the next click count.
      QTRY_VERIFY(login.signIn->isEnabled());
      SnackBar::hideCurrent(h.window.get());  // let a waiting bar come up
    }
    // The same text twice: the second failure must get a bar of its own although its message
    // equals the first.
    QTRY_COMPARE(h.barTexts(), (QStringList{QStringLiteral("Invalid email or password"),
                                            QStringLiteral("Invalid email or password")}));
    // The message does not stay in the state after it has been shown.
    QVERIFY(!h.auth().state().errorMessage);
    QCOMPARE(login.email->text(), kEmail);
    QCOMPARE(login.password->text(), QStringLiteral("wrong"));
  }

  void aSignInUnderWayShowsTheSpinnerAndAcceptsNoSecond() {
    Harness h;
    auto login = openLogin(h);
    auto answer = signInRefused();
    // Without the hold the answer could arrive before the busy state is looked at.
    answer.hold = true;
    h.fake.enqueue(answer);
    login.email->setText(kEmail);
    login.password->setText(QStringLiteral("secret"));
    QTest::mouseClick(login.signIn, Qt::LeftButton);
    // A held request proves that the sign-in has reached the service and is now waiting there.
    QTRY_COMPARE(h.fake.heldCount(), 1);
    QVERIFY(!login.signIn->isEnabled());
    QVERIFY(login.signIn->text().isEmpty());
    QVERIFY(login.signIn->findChild<QWidget*>(QStringLiteral("busyIndicator"))->isVisible());

    // Return does not go through the disabled button, so this path needs its own protection
    // against a second request.
    QTest::keyClick(login.password, Qt::Key_Return);
    QTest::qWait(50);  // nothing marks "not sent": a second sign-in would reach the fake by now
    QCOMPARE(h.fake.requests().size(), 1);

    h.fake.release();
    QTRY_VERIFY(login.signIn->isEnabled());
    QCOMPARE(login.signIn->text(), QStringLiteral("Sign In"));
  }

  void theEyeButtonShowsAndHidesThePassword() {
    Harness h;
    auto login = openLogin(h);
    auto* toggle = login.page->findChild<QAction*>(QStringLiteral("passwordVisibilityToggle"));
    QVERIFY(toggle);
    QCOMPARE(login.password->echoMode(), QLineEdit::Password);
    // QIcon has no equality operator, so the icons are compared by name.
    QCOMPARE(toggle->icon().name(), AppIcons::line(0xEBC6).icon().name());
    toggle->trigger();
    QCOMPARE(login.password->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->icon().name(), AppIcons::line(0xEBC8).icon().name());
    toggle->trigger();
    // The second trigger has to lead back to the start, so the action works as a toggle and not
    // just once.
    QCOMPARE(login.password->echoMode(), QLineEdit::Password);
  }

  void resetRequestOutcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closes");
    QTest::newRow("accepted") << 200 << "Reset link sent to " + kEmail << true;
    // A failure keeps the page open, so the user can try again without typing the address anew.
    QTest::newRow("server failure") << 500 << "Failed to send reset link. Please try again." << false;
  }

  void resetRequestOutcomes() {
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, closes);
    Harness h;
    auto login = openLogin(h);
    auto* reset = openResetPage(h, login);
    QVERIFY(reset);
    // The sign-in page stays in the stack beneath the reset page.
    QCOMPARE(h.window->depth(), 2);
    h.fake.enqueue(FakeHttpService::json(status, Json::object()));
    auto* field = reset->findChild<QLineEdit*>(QStringLiteral("resetEmailField"));
    // The blanks around the address must be gone by the time the request body is checked.
    QTest::keyClicks(field, QStringLiteral(" ") + kEmail + QStringLiteral(" "));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(h.barTexts(), QStringList{message});
    QCOMPARE(h.fake.requests().at(0).json().at("email").get<std::string>(), kEmail.toStdString());
    // An accepted request closes the page through a transition; finishing it here avoids waiting
    // for the animation.
    h.window->finishTransition();
    QTRY_COMPARE(h.window->depth(), closes ? 1 : 2);
    // For the accepted row both sides are true, for the failure row both are false, so one
    // comparison covers both outcomes.
    QCOMPARE(h.window->currentPage() == login.page, closes);
    // The bar belongs to the window: it is still up over the sign-in page.
    QCOMPARE(h.snackBars->currentText(), message);
  }

  void resetPageChecksForAnAtSign_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sent");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("no at sign") << "demo.varnok.test" << false;
    // The check looks for the at sign and no further, so an address with nothing behind it is
    // still sent.
    QTest::newRow("nothing after the at sign") << "demo@" << true;
  }

  void resetPageChecksForAnAtSign() {
    QFETCH(QString, address);
    QFETCH(bool, sent);
    Harness h;
    auto login = openLogin(h);
    auto* reset = openResetPage(h, login);
    // Queued for the refused rows too, where it must remain unused.
    h.fake.enqueue(FakeHttpService::json(200, Json::object()));
    reset->findChild<QLineEdit*>(QStringLiteral("resetEmailField"))->setText(address);
    QTest::mouseClick(reset->findChild<QPushButton*>(QStringLiteral("sendResetLinkButton")), Qt::LeftButton);
    if (sent) {
      QTRY_COMPARE(h.fake.requests().size(), 1);
      QTRY_COMPARE(h.barTexts(), QStringList{QStringLiteral("Reset link sent to demo@")});
    } else {
      // The refusal is shown at once and without any request, so there is nothing to wait for.
      QCOMPARE(h.barTexts(), QStringList{QStringLiteral("Please enter a valid email address")});
      // The bar of the reset page does not float, unlike the one for missing input on the sign-in
      // page.
      QCOMPARE(h.snackBars->currentBar()->property("floating").toBool(), false);
      QTest::qWait(20);  // nothing marks "not sent": a request would reach the fake by now
      QCOMPARE(h.fake.requests().size(), 0);
    }
  }

  void closingTheResetPageBeforeTheAnswerShowsNothingAndClosesNothingElse() {
    Harness h;
    auto login = openLogin(h);
    // The page is deleted during the test, so it is held by a QPointer.
    QPointer<ForgotPasswordScreen> reset = openResetPage(h, login);
    auto answer = FakeHttpService::json(200, Json::object());
    answer.hold = true;
    h.fake.enqueue(answer);
    reset->findChild<QLineEdit*>(QStringLiteral("resetEmailField"))->setText(kEmail);
    QTest::mouseClick(reset->findChild<QPushButton*>(QStringLiteral("sendResetLinkButton")), Qt::LeftButton);
    QTRY_COMPARE(h.fake.heldCount(), 1);

    QTest::mouseClick(reset->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
    h.window->finishTransition();
    // The page is really gone before the answer is let through, so the answer arrives with no page
    // left to handle it.
    QTRY_VERIFY(reset.isNull());
    h.fake.release();
    // The end of loading shows that the answer was processed. Checking for bars before that would
    // prove nothing.
    QTRY_VERIFY(!h.auth().state().isLoading);
    QTest::qWait(20);  // nothing marks "no bar": one would show within this turn
    QCOMPARE(h.barTexts(), QStringList{});
    // An accepted reset normally closes the top page. Arriving late, it must not take the sign-in
    // page away instead.
    QCOMPARE(h.window->depth(), 1);
    QCOMPARE(h.window->currentPage(), login.page);
  }

  void closingTheResetPageWhileItsAnswerIsUnderWayShowsNeitherOutcome_data() {
    QTest::addColumn<int>("status");
    // Each status would have a visible effect on an open page: 200 a bar and a close, 500 a bar
    // alone.
    QTest::newRow("accepted") << 200;
    QTest::newRow("refused") << 500;
  }

  // Differs from the test above in that the reset page still exists when the answer comes: it is
  // on its way out, and so its own code could still act on it.
  void closingTheResetPageWhileItsAnswerIsUnderWayShowsNeitherOutcome() {
    QFETCH(int, status);
    Motion::ScopedMotion motion(true);
    Harness h;
    auto login = openLogin(h);
    QPointer<ForgotPasswordScreen> reset = openResetPage(h, login);
    h.fake.enqueue(FakeHttpService::json(status, Json::object()).held());
    reset->findChild<QLineEdit*>(QStringLiteral("resetEmailField"))->setText(kEmail);
    QTest::mouseClick(reset->findChild<QPushButton*>(QStringLiteral("sendResetLinkButton")), Qt::LeftButton);
    QTRY_COMPARE(h.fake.heldCount(), 1);

    QTest::mouseClick(reset->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
    // Hold the page in the middle of its exit while the answer arrives.
    auto* exit = const_cast<QAbstractAnimation*>(h.window->currentTransition());
    // Without a running transition there would be no exit to hold; motion is switched on above so
    // that there is one.
    QVERIFY(exit);
    exit->pause();
    h.fake.release();
    QTRY_VERIFY(!h.auth().state().isLoading);
    QTest::qWait(20);  // nothing marks "no bar": one would show within this turn
    // The page must still be alive here, or this would only repeat the case of a deleted page.
    QVERIFY(!reset.isNull());
    QCOMPARE(h.barTexts(), QStringList{});
    // The stack has already dropped the page although its exit is still running, so a second close
    // would hit the sign-in page.
    QCOMPARE(h.window->depth(), 1);
    QCOMPARE(h.window->currentPage(), login.page);

    exit->resume();
    h.window->finishTransition();
    // Deletion comes only after the exit has ended, and even then no bar may turn up.
    QTRY_VERIFY(reset.isNull());
    QCOMPARE(h.barTexts(), QStringList{});
  }

  void theFirstFrameShowsThePageAndTheEntranceEndsAtRest() {
    Harness h;
    // Made apart from openLogin so that the entrance and the logo can be looked up before the page
    // is shown.
    auto* page = new LoginScreen(*h.container);
    auto* entrance = page->findChild<EntranceCurtain*>(QStringLiteral("entranceCurtain"));
    auto* logo = page->findChild<AuthLogo*>(QStringLiteral("logo"));
    QVERIFY(entrance);
    const QList<int> pieces{0, 1, 2};  // the title, the form, the button
    h.open(page);

    // The first frame already holds the page, faint where its entrance has yet to come.
    const QImage first = page->grab().toImage();
    // At least 2 percent of the pixels must differ from the corner pixel, so an empty first frame
    // fails here.
    QVERIFY2(contentPercent(first) >= 2.0, qPrintable(QString::number(contentPercent(first))));
    // The entrance starts from a visible opacity and not from zero.
    for (int piece : pieces) QVERIFY(entrance->opacity(piece) > 0.3);
    QVERIFY(logo->presenceScale() > 0.5);
    // With motion on the pieces are still on their way; reduced, they are in place at once.
    QCOMPARE(entrance->opacity(pieces.last()) < 1.0, Motion::enabled());
    // Works with motion on or off: the cover is there exactly when pieces have a way to go.
    QCOMPARE(entrance->covering(), Motion::enabled());

    QTRY_VERIFY(!entrance->covering());
    for (int piece : pieces) QCOMPARE(entrance->opacity(piece), 1.0);
    // The logo is not one of the three pieces and grows by its own scale, so the end of the
    // curtain says nothing about it and it gets a wait of its own.
    QTRY_COMPARE(logo->presenceScale(), 1.0);
    // The pieces only gain contrast on their way in, so the page at rest must show at least as
    // much as the first frame did.
    QVERIFY(contentPercent(page->grab().toImage()) >= contentPercent(first));
  }

  // The window's first frame with motion on, as a user sees it at start: the title, the
  // fields and the button are painted, faint and on their way in, and no graphics effect
  // renders the live page again.
  void theWindowsFirstFrameHoldsTheFieldsWithNoEffectOverThePage() {
    Motion::ScopedMotion motion(true);
    Harness h;
    auto* page = new LoginScreen(*h.container);
    auto* entrance = page->findChild<EntranceCurtain*>(QStringLiteral("entranceCurtain"));
    // The page is pushed before the window is shown, so the very first frame already has to
    // contain it.
    async::start(h.window->push(page), QStringLiteral("Showing the page"));
    h.window->show();
    const QImage first = h.window->grab().toImage();
    QVERIFY(entrance->covering());
    // Looks through all the widgets in the window and not just the page, since an effect on a
    // parent would render the page again as well.
    for (QWidget* widget : h.window->findChildren<QWidget*>()) {
      QVERIFY2(!widget->graphicsEffect(), qPrintable(widget->objectName()));
    }
    // Each piece where the frame draws it covers about as much as it does at rest: faint
    // (a third of its contrast), so anything that differs from the background counts.
    QList<QRect> drawn;
    // The places are recorded now because the pieces move: by the time the settled picture is
    // taken, drawnPlace() gives other values.
    for (int piece = 0; piece < 3; ++piece) {
      // The place is relative to the curtain's parent, so it is mapped to the window before it can
      // be cut out of the window's picture.
      const QRect place = entrance->drawnPlace(piece);
      drawn << QRect(entrance->parentWidget()->mapTo(h.window.get(), place.topLeft()), place.size());
    }
    QTRY_VERIFY(!entrance->covering());
    const QImage settled = h.window->grab().toImage();
    // One background colour serves both pictures. The corner of a cut-out piece could lie on the
    // piece itself and turn the measure around.
    const QRgb background = settled.convertToFormat(QImage::Format_RGB32).pixel(0, 0);
    testenv::saveShot(first, QStringLiteral("login-first-frame"));
    testenv::saveShot(settled, QStringLiteral("login-settled"));
    const QStringList names{"title", "form", "button"};
    for (int piece = 0; piece < 3; ++piece) {
      const QRect place = entrance->drawnPlace(piece);
      const QRect atRest(entrance->parentWidget()->mapTo(h.window.get(), place.topLeft()), place.size());
      // At a third of its contrast, a pixel that differs by 30 at rest differs by about 10. That
      // passes the threshold of 6 but would be lost at the default of 24.
      const double faint = contentPercent(first.copy(drawn.at(piece)), background, 6);
      const double whole = contentPercent(settled.copy(atRest), background, 6);
      // If a piece covers 12 percent of its place at rest, the first frame must show at least 6.
      // The lower limit on `whole` keeps an empty piece from passing with 0 of 0.
      QVERIFY2(whole > 1.0 && faint >= 0.5 * whole,
               qPrintable(QStringLiteral("%1: %2 % of %3 %").arg(names.at(piece)).arg(faint).arg(whole)));
    }
  }

  void theEmailFieldTakesTheKeyboardWheneverThePageComesIntoView() {
    Motion::ScopedMotion motion(true);
    Harness h;
    auto login = openLogin(h);
    QApplication::setActiveWindow(h.window.get());
    QTRY_VERIFY(login.email->hasFocus());

    // Moves the focus off the e-mail field, so that finding it there after the return cannot be a
    // leftover.
    login.password->setFocus();
    auto* reset = openResetPage(h, login);
    QTRY_VERIFY(reset->findChild<QLineEdit*>(QStringLiteral("resetEmailField"))->hasFocus());
    QTest::mouseClick(reset->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
    h.window->finishTransition();
    QTRY_VERIFY(login.email->hasFocus());
    // Typed at the focus widget, which shows that the keys truly arrive in the field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(login.email->text(), QStringLiteral("typed"));
  }

  void aServiceThatNeverAnswersGivesTheSignInPageBackAfterTheTimeLimit() {
    ApiService::Options limits;
    // The limit is counted on the manual ticks below, so its length does not slow the test down.
    limits.signInTimeout = std::chrono::milliseconds(100);
    Harness h(Options{.api = limits});
    auto login = openLogin(h);
    // In place before the sign-in starts, so the limit runs on these ticks from its beginning.
    ManualTicks ticks;  // the limit passes as played here, however loaded the machine is
    h.fake.enqueue(signInAccepted().held());
    login.email->setText(kEmail);
    login.password->setText(QStringLiteral("secret"));
    QTest::mouseClick(login.signIn, Qt::LeftButton);
    QTRY_COMPARE(h.fake.heldCount(), 1);
    // At 99 of 100 ms the limit has not been reached: the button stays disabled and no bar is up.
    ticks.advance(std::chrono::milliseconds(99));
    // Gives a limit that ended too early the chance to show itself before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!login.signIn->isEnabled());
    QCOMPARE(h.barTexts(), QStringList{});

    // This makes 100 ms in total, the exact limit.
    ticks.advance(std::chrono::milliseconds(1));
    QTRY_COMPARE(h.barTexts(),
                 QStringList{QStringLiteral("The server is taking too long to respond. Please try again.")});
    QVERIFY(login.signIn->isEnabled());
    QCOMPARE(login.signIn->text(), QStringLiteral("Sign In"));
    // The answer that comes too late signs nobody in.
    h.fake.release();
    QTest::qWait(50);  // nothing marks "ignored": an applied answer would have landed by now
    // The held answer was an accepted sign-in, so applying it late would leave both a user in the
    // session and an access token in the service.
    QVERIFY(!h.session().state().user);
    QVERIFY(!h.api->accessToken());
  }

  void aResetFailureShowsOnceInTheResetPagesOwnBar() {
    Harness h;
    auto login = openLogin(h);
    auto* reset = openResetPage(h, login);
    h.fake.enqueue(FakeHttpService::json(500, Json::object()));
    reset->findChild<QLineEdit*>(QStringLiteral("resetEmailField"))->setText(kEmail);
    QTest::mouseClick(reset->findChild<QPushButton*>(QStringLiteral("sendResetLinkButton")), Qt::LeftButton);
    // The failure has been handled once loading ends, and its bar can be examined.
    QTRY_VERIFY(!h.auth().state().isLoading);
    // The reset page's own bar spans the bottom edge; the sign-in page below stays quiet.
    QCOMPARE(h.snackBars->currentBar()->property("floating").toBool(), false);
    // Takes the first bar away, so that a second one waiting behind it would come up and be
    // recorded.
    SnackBar::hideCurrent(h.window.get());
    QTest::qWait(20);  // nothing marks "no second bar": it would show within this turn
    // Both pages sit over the same sign-in state, and the single entry shows that just one of them
    // reported the failure.
    QCOMPARE(h.barTexts(), QStringList{QStringLiteral("Failed to send reset link. Please try again.")});
  }
};

VARNOK_TEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
