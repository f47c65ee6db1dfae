// Motion reduced only: these checks read positions, colours and the waiting snack bars at
// the frame a call returns, which with animations on is the first frame of an entrance.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/motion.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Both parameters are taken by value, so the coroutine frame owns the task and a share of the
// result. The optional stays empty until the awaited task completes, and is then filled once.
QCoro::Task<void> collect(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> into) {
  *into = co_await std::move(task);
}

// Lets a test look at a dialog's result without waiting for it. An empty optional means the dialog
// is still open, while a filled one holding an invalid QVariant means it closed without a value,
// so the tests check has_value() and isValid() separately.
std::shared_ptr<std::optional<QVariant>> started(QCoro::Task<QVariant> task) {
  auto into = std::make_shared<std::optional<QVariant>>();
  // The task that collect returns is dropped on purpose. QCoro tasks start at once and carry on
  // after their handle is gone, and the coroutine's own shared pointer keeps the optional alive
  // even if the test returns first.
  collect(std::move(task), into);
  return into;
}

// A page that looks like one of the application's, for the pictures.
QWidget* samplePage(const QString& title) {
  // Built without a parent, so the caller has to hand the page to an owner; the tests give it to
  // the navigator.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* heading = new QLabel(title);
  heading->setProperty("role", "headline");
  layout->addWidget(heading);
  auto* card = new QFrame;
  card->setProperty("card", true);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->addWidget(new QLabel(QStringLiteral("Today's sales")));
  auto* figure = new QLabel(QStringLiteral("KES 12,480.00"));
  figure->setProperty("role", "title");
  figure->setProperty("tone", "primary");
  cardLayout->addWidget(figure);
  layout->addWidget(card);
  // The page holds just this one push button, and theBarrierKeepsClicksFromThePageBelow finds it
  // by type alone. A second one added here could change which button that test aims at.
  auto* button = new QPushButton(QStringLiteral("New sale"));
  button->setProperty("variant", "primary");
  layout->addWidget(button, 0, Qt::AlignLeft);
  // The stretch takes the spare height, so the heading, card and button stay at the top at every
  // window size.
  layout->addStretch(1);
  return page;
}

QLabel* textBlock(const QString& text) {
  auto* label = new QLabel(text);
  // With word wrap the label's height depends on the width it gets, so a long text grows downwards
  // instead of forcing the dialog wider.
  label->setWordWrap(true);
  return label;
}

// Clicks where a user would: the window finds the widget under the point, so a barrier
// in front of it takes the click.
void clickWindowAt(QWidget* window, QPoint at) {
  // windowHandle() is null until the widget has a native window, so the window must have been
  // shown first, as the Window constructor does. The point is in window coordinates.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// A dialog's content of two fields.
struct TwoFields {
  // Callers unpack this with structured bindings, which go by position. The two fields share a
  // type, so the compiler would not notice if they were swapped.
  QWidget* content;
  QLineEdit* first;
  QLineEdit* second;
};
TwoFields twoFields() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* first = new QLineEdit;
  auto* second = new QLineEdit;
  // Added in this order because Qt's default tab chain follows it, and the Tab tests expect first
  // to come before second.
  layout->addWidget(first);
  layout->addWidget(second);
  return {content, first, second};
}

// processEvents() alone leaves objects waiting on deleteLater() alive when it is called from the
// loop level that scheduled them, so their delete events are sent explicitly. The processEvents()
// after that handles whatever the deletions posted.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace

// Qt Test runs the private slots by name, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test builds its own Window, so no bar, dialog or page carries over;
// the theme is shared by the whole application, so a test that changes it has to put it back.
class OverlaysTest : public QObject {
  Q_OBJECT

 private:
  struct Window {
    // Held by value, so leaving the test destroys the window and, through Qt's parent ownership,
    // the widgets inside it.
    QWidget window;
    AppNavigator* nav;
    // The bottom page of the stack, and the widget most tests pass to say which window an overlay
    // belongs to.
    QWidget* root;
    explicit Window(QSize size = {900, 640}) {
      window.resize(size);
      auto* layout = new QVBoxLayout(&window);
      // Without margins the navigator covers the whole window, so a page reaches the same edges
      // that the overlays are measured against.
      layout->setContentsMargins(0, 0, 0, 0);
      nav = new AppNavigator;
      layout->addWidget(nav);
      root = samplePage(QStringLiteral("Dashboard"));
      nav->push(root);
      // Shown last, with the first page already in place. From here on the window has the native
      // handle that clickWindowAt needs.
      window.show();
    }
    // QVERIFY returns only from this helper: if the window does not settle, the failure is
    // recorded and the picture skipped, but the calling test goes on.
    void save(const QString& name) {
      QVERIFY(testenv::settled(&window));
      testenv::saveShot(&window, name);
    }
  };

 private Q_SLOTS:
  void initTestCase() {
    AppFonts::load();
    // The light theme is the baseline for the tests, so the dark theme test returns to it at its
    // end.
    AppTheme::apply(AppTheme::light());
  }

  void aSecondSnackBarWaitsUntilTheFirstHasGone() {
    Window w;
    SnackBarHost* host = SnackBarHost::of(w.root);
    SnackBar::show(w.root, QStringLiteral("First"), SnackKind::Success, 40ms);
    // The second bar lasts ten times as long as the first so that the polling QTRY_COMPARE below
    // has time to catch it on screen.
    SnackBar::show(w.root, QStringLiteral("Second"), SnackKind::Failure, 400ms);
    QCOMPARE(host->currentText(), QStringLiteral("First"));
    // The count leaves out the bar on screen: two were shown, one is waiting.
    QCOMPARE(host->waitingCount(), 1);
    QTRY_COMPARE(host->currentText(), QStringLiteral("Second"));
    QCOMPARE(host->currentBar()->property("kind").toString(), QStringLiteral("failure"));
    QTRY_VERIFY(!host->currentBar());
  }

  // A test may hold every bar for a moment; the seconds asked for return with the scope.
  void aScopedDurationHoldsEveryBarForItsTimeAndThenNoLonger() {
    Window w;
    SnackBarHost* host = SnackBarHost::of(w.root);
    // The host's timer is found by type. Reading its interval shows which duration a bar was given
    // without sitting through the default one.
    const auto* timer = host->findChild<QTimer*>();
    {
      SnackBar::ScopedDuration brief(30ms);
      SnackBar::show(w.root, QStringLiteral("Saved"), SnackKind::Success);
      QCOMPARE(timer->interval(), 30);
      // The bar has to leave while the scope is still open, so the host is empty when the next bar
      // is shown with the default duration.
      QTRY_VERIFY(!host->currentBar());
    }
    SnackBar::show(w.root, QStringLiteral("Saved"), SnackKind::Success);
    QCOMPARE(timer->interval(), int(SnackBar::kDefaultDuration.count()));
    SnackBar::hideCurrent(w.root);
  }

  void hideCurrentBringsOnTheNextWaitingBar() {
    Window w;
    SnackBarHost* host = SnackBarHost::of(w.root);
    SnackBar::show(w.root, QStringLiteral("Saved"), SnackKind::Success);
    SnackBar::show(w.root, QStringLiteral("Printing"), SnackKind::Info);
    SnackBar::hideCurrent(w.root);
    // Compared without polling: hideCurrent must bring up the next bar before it returns.
    QCOMPARE(host->currentText(), QStringLiteral("Printing"));
    SnackBar::hideCurrent(w.root);
    QVERIFY(!host->currentBar());
    SnackBar::hideCurrent(w.root);  // nothing showing: nothing happens
  }

  void aSnackBarOutlivesThePageThatShowedIt() {
    Window w;
    auto* form = samplePage(QStringLiteral("Reset Password"));
    w.nav->push(form);
    SnackBar::show(form, QStringLiteral("Reset link sent to a@b.c"), SnackKind::Success);
    w.nav->pop();
    // Carries out any deletion the pop scheduled, so a bar owned by the popped page would be gone
    // before the checks below.
    flushDeletes();
    SnackBarHost* host = SnackBarHost::of(w.root);
    QCOMPARE(host->currentText(), QStringLiteral("Reset link sent to a@b.c"));
    QVERIFY(host->currentBar()->isVisible());
    // The bar belongs to the window and not to the page, which is why it survives the pop.
    QCOMPARE(host->currentBar()->parentWidget(), &w.window);
  }

  void aSnackBarShowsItsTextAsPlainTextOnTheColourOfItsKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<QString>("picture");
    // Two rows cover both kinds and both placements without running all four combinations. The
    // kind travels as an int and is cast back in the test.
    QTest::newRow("success") << int(SnackKind::Success) << false << "snack-success";
    QTest::newRow("failure, floating") << int(SnackKind::Failure) << true << "snack-failure-floating";
  }
  void aSnackBarShowsItsTextAsPlainTextOnTheColourOfItsKind() {
    QFETCH(int, kind);
    QFETCH(bool, floating);
    QFETCH(QString, picture);
    Window w;
    // The tags must appear as typed. label->text() returns the same string in either format, so
    // the textFormat check is the one that proves no markup is interpreted.
    const QString text = QStringLiteral("<b>Customer</b> saved");
    SnackBar::show(w.root, text, SnackKind(kind), SnackBar::kDefaultDuration, floating);
    QWidget* bar = SnackBarHost::of(w.root)->currentBar();
    auto* label = bar->findChild<QLabel*>(QStringLiteral("snackBarText"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    const QRect r = bar->geometry();
    // QRect::bottom() is the last row inside the rectangle. In the 640 px high window a bar
    // resting on the edge has bottom 639, which is not below 639, so the comparison is false; a
    // floating bar ends higher and makes it true.
    QCOMPARE(r.bottom() < w.window.height() - 1, floating);  // a floating bar keeps off the edge
    QCOMPARE(r.width() == w.window.width(), !floating);
    // Widget coordinates are used below as image pixels, which agree at a device pixel ratio of 1.
    const QImage image = w.window.grab().toImage();
    const QColor expected = SnackKind(kind) == SnackKind::Success ? QColor(0xFF4CAF50u) : QColor(0xFFEA6A60u);
    // The colour is compared exactly, so the sampled point must be bare background: 6 px in from
    // the left edge at mid height, clear of the text.
    QCOMPARE(image.pixelColor(r.left() + 6, r.center().y()), expected);
    w.save(picture);
  }

  void aDismissibleDialogClosesOnAnOutsideClickAndAnotherDoesNot_data() {
    QTest::addColumn<bool>("dismissible");
    QTest::newRow("dismissible") << true;
    QTest::newRow("not dismissible") << false;
  }
  void aDismissibleDialogClosesOnAnOutsideClickAndAnotherDoesNot() {
    QFETCH(bool, dismissible);
    Window w;
    // A QPointer turns null if the label is deleted along with its dialog. The code below uses it
    // only in the case where the dialog is still open.
    QPointer<QLabel> content = textBlock(QStringLiteral("Are you sure?"));
    auto result = started(showBarrierDialog(w.root, content, dismissible));
    // A point near the window's corner, well outside a small dialog, so the barrier receives the
    // click.
    clickWindowAt(&w.window, QPoint(5, 5));
    // One comparison serves both rows: the task has completed exactly when the dialog was
    // dismissible.
    QCOMPARE(result->has_value(), dismissible);
    if (!dismissible) {
      QTest::keyClick(content, Qt::Key_Escape);  // Escape does not close it either
      QVERIFY(!result->has_value());
    }
    // Dismissal completes the task with an invalid QVariant, which tells it apart from a button's
    // value.
    if (dismissible) QVERIFY(!(*result)->isValid());
    if (!dismissible) {
      // close() is given a widget from inside the dialog and works out which dialog to close; the
      // Tab test passes a field in the same way.
      BarrierDialog::close(content, QStringLiteral("confirmed"));
      // The first star reaches the optional and the second its value. That needs a filled
      // optional, so the task must already have completed when close() returns.
      QCOMPARE(**result, QVariant(QStringLiteral("confirmed")));
    }
  }

  void theBarrierKeepsClicksFromThePageBelow() {
    Window w;
    auto* button = w.root->findChild<QPushButton*>();
    QSignalSpy clicks(button, &QPushButton::clicked);
    showBarrierDialog(w.root, textBlock(QStringLiteral("Wait")), false);
    // The click is aimed at the button's centre in window coordinates, so it would reach the
    // button if the barrier let it through.
    clickWindowAt(&w.window, button->mapTo(&w.window, button->rect().center()));
    QCOMPARE(clicks.count(), 0);
  }

  void tabStaysInsideTheDialog() {
    Window w;
    auto* outside = new QLineEdit(w.root);
    // A child added to a page that is already visible stays hidden until it is shown, and a hidden
    // field cannot take focus.
    outside->show();
    // Keyboard focus is reported only for the active window, so the focus checks would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    outside->setFocus();
    const auto [content, first, second] = twoFields();
    showBarrierDialog(w.root, content, true);
    // Opening the dialog moves focus off the page and onto the first field, with no key pressed.
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), first);
    BarrierDialog::close(first);
    QCOMPARE(QApplication::focusWidget(), outside);  // focus goes back where it was
  }

  void navigatorPopClosesTheDialogInFrontBeforeAnyPage() {
    Window w;
    auto* form = samplePage(QStringLiteral("Form"));
    w.nav->push(form);
    auto result = started(showBarrierDialog(form, textBlock(QStringLiteral("Discard?")), false));
    // The pop goes to the dialog and not to the form, and its argument becomes the dialog's
    // result. This works although the dialog refuses outside clicks.
    QVERIFY(w.nav->pop(7));
    QCOMPARE(**result, QVariant(7));
    QCOMPARE(w.nav->currentPage(), form);
  }

  void replaceAllClosesEveryDialogAndSheet() {
    Window w;
    auto dialog = started(showBarrierDialog(w.root, textBlock(QStringLiteral("One")), false));
    auto sheet = started(showBottomSheet(w.root, textBlock(QStringLiteral("Two"))));
    w.nav->replaceAll(samplePage(QStringLiteral("Sign in")));
    // Only completion is checked here, not the value. A caller awaiting either overlay must be
    // resumed when the pages beneath it are replaced.
    QVERIFY(dialog->has_value());
    QVERIFY(sheet->has_value());
    QVERIFY(ModalOverlay::openOverlays(&w.window).isEmpty());
  }

  void aDialogOverAPageLooksLikeACard() {
    Window w;
    // Shown before the dialog, so the bar has to be raised again to end up above the barrier.
    SnackBar::show(w.root, QStringLiteral("Product saved"), SnackKind::Success);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* confirm = new QPushButton(QStringLiteral("Sign Out"));
    confirm->setProperty("variant", "destructive");
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textBlock(QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared.")));
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Reason (optional)"));
    layout->addWidget(field);
    ResponsiveDialog::show(w.root, QStringLiteral("Sign Out?"), form, {cancel, confirm});
    auto* dialog = w.window.findChild<ResponsiveDialog*>();
    QVERIFY(!dialog->fillsWindow());
    QVERIFY(w.window.rect().contains(dialog->geometry()));
    // The snack bar stays readable above the barrier.
    QWidget* bar = SnackBarHost::of(w.root)->currentBar();
    // Qt keeps sibling widgets in stacking order, so the last child is the topmost. Polled because
    // the raise may come after show() has returned.
    QTRY_COMPARE(w.window.children().last(), bar);
    w.save(QStringLiteral("dialog-over-page"));
  }

  void anAlertDialogCompletesWithThePressedButtonsValue() {
    Window w;
    auto result = started(showAlertDialog(w.root, QStringLiteral("Sign Out?"),
                                          QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared."),
                                          {{QStringLiteral("Cancel"), false},
                                           {QStringLiteral("Sign Out"), true, AlertAction::Style::Destructive}},
                                          false));
    auto* dialog = w.window.findChild<AlertDialog*>();
    QVERIFY(dialog);
    // The title and message are given as text, so no label in the dialog may interpret markup.
    for (auto* label : dialog->findChildren<QLabel*>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    w.save(QStringLiteral("alert-dialog"));
    QPushButton* signOut = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == QLatin1String("Sign Out")) signOut = button;
    }
    // The action's style reaches the button as its variant property.
    QCOMPARE(signOut->property("variant").toString(), QStringLiteral("destructive"));
    QTest::mouseClick(signOut, Qt::LeftButton);
    // The result is the value paired with the pressed button: true for Sign Out, where Cancel
    // would have given false.
    QCOMPARE(**result, QVariant(true));
  }

  void aResponsiveDialogFillsANarrowWindowAndIsABoundedCardFrom600_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("fills");
    QTest::addColumn<int>("maxWidth");
    // 599 and 600 sit on either side of the switch from full window to card. At 600 the window
    // itself is the limit, and at 1200 the card stops at 800.
    QTest::newRow("599 wide") << 599 << true << 599;
    QTest::newRow("600 wide") << 600 << false << 600;
    QTest::newRow("1200 wide") << 1200 << false << 800;
  }
  void aResponsiveDialogFillsANarrowWindowAndIsABoundedCardFrom600() {
    QFETCH(int, windowWidth);
    QFETCH(bool, fills);
    QFETCH(int, maxWidth);
    Window w(QSize(windowWidth, 700));
    auto result = started(ResponsiveDialog::show(w.root, QStringLiteral("Add Customer"),
                                                 textBlock(QStringLiteral("Name, phone and credit limit."))));
    auto* dialog = w.window.findChild<ResponsiveDialog*>();
    QCOMPARE(dialog->fillsWindow(), fills);
    QCOMPARE(dialog->geometry() == w.window.rect(), fills);
    QVERIFY(dialog->width() <= maxWidth);
    // A card may take at most 85 percent of the height: 0.85 of 700 is 595. The filling dialog may
    // use all 700.
    QVERIFY(dialog->height() <= (fills ? 700 : qRound(700 * 0.85)));
    auto* close = dialog->findChild<QToolButton*>(QStringLiteral("dialogCloseButton"));
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    QCOMPARE(close->x() < title->x(), fills);  // leading in the top bar, trailing on the card
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("dialogActions")));  // no empty bar
    if (windowWidth == 599) w.save(QStringLiteral("responsive-dialog-599"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(result->has_value());
    // The close button, like an outside click, gives no value.
    QVERIFY(!(*result)->isValid());
  }

  // Tab goes round the dialog's fields and buttons only: its scrolling body is no stop of
  // its own, so the focus ring never frames the whole body.
  void tabInAResponsiveDialogVisitsOnlyItsControls() {
    Window w(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    const auto [content, first, second] = twoFields();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    ResponsiveDialog::show(w.root, QStringLiteral("Edit"), content, {cancel, save});
    // Starts from a known control, so the walk does not depend on what the dialog focused when it
    // opened.
    first->setFocus(Qt::TabFocusReason);
    const QList<QWidget*> controls{first, second, cancel, save};
    // Focus is checked before each Tab, so eight rounds go through the four controls twice and
    // include the wrap from the last back to the first. Only membership is checked, not the order.
    for (int i = 0; i < 8; ++i) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY2(controls.contains(focused), qPrintable(focused ? focused->objectName() : QStringLiteral("nothing")));
      QTest::keyClick(focused, Qt::Key_Tab);
    }
    QVERIFY(w.window.findChild<QScrollArea*>(QStringLiteral("dialogScroll")));
    QCOMPARE(w.window.findChild<QScrollArea*>(QStringLiteral("dialogScroll"))->focusPolicy(), Qt::NoFocus);
  }

  void aResponsiveDialogFollowsTheWindowAcross600() {
    Window w(QSize(900, 700));
    ResponsiveDialog::show(w.root, QStringLiteral("Edit"), textBlock(QStringLiteral("Fields")));
    auto* dialog = w.window.findChild<ResponsiveDialog*>();
    QVERIFY(!dialog->fillsWindow());
    w.window.resize(500, 700);
    // Polled because the dialog reacts to the window's resize. The same dialog object changes
    // form, so its content and pending result are kept.
    QTRY_VERIFY(dialog->fillsWindow());
    QCOMPARE(dialog->geometry(), w.window.rect());
  }

  void aBottomSheetCompletesWithTheValueItsContentClosesItWith() {
    Window w;
    auto* row = new QPushButton(QStringLiteral("Reports"));
    // The row is also the connection's context object, so the connection ends with it and the
    // lambda cannot run on a deleted row.
    connect(row, &QPushButton::clicked, row, [row] { BottomSheet::close(row, QStringLiteral("reports")); });
    auto result = started(showBottomSheet(w.root, row));
    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(**result, QVariant(QStringLiteral("reports")));
  }

  void aBarrierClickClosesASheetThatAllowsIt_data() {
    QTest::addColumn<bool>("dismissible");
    QTest::newRow("dismissible") << true;
    QTest::newRow("not dismissible") << false;
  }
  void aBarrierClickClosesASheetThatAllowsIt() {
    QFETCH(bool, dismissible);
    Window w;
    BottomSheet::Options options;
    options.barrierDismissible = dismissible;
    auto result = started(showBottomSheet(w.root, textBlock(QStringLiteral("More")), options));
    // Ten pixels from the top and halfway across: above a short sheet, which sits at the bottom,
    // so the click lands on the barrier.
    clickWindowAt(&w.window, QPoint(w.window.width() / 2, 10));
    QCOMPARE(result->has_value(), dismissible);
  }

  void aDraggableSheetStaysBetweenItsFractions_data() {
    QTest::addColumn<int>("dragBy");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("closes");
    // Window 640 high, sheet opens at 0.85 (544 px) and moves between 0.5 and 0.95.
    QTest::newRow("up past the top") << -200 << 0.95 << false;
    // 544 - 96 = 448 px, and 448 / 640 = 0.7, inside the limits, so the sheet stays where it is
    // released.
    QTest::newRow("down a little") << 96 << 0.7 << false;
    // 544 - 250 = 294 px is about 0.46 of the window, a little under the floor, so the sheet goes
    // back to 0.5 and stays open.
    QTest::newRow("down just past the floor") << 250 << 0.5 << false;
    // 544 - 500 = 44 px is about 0.07, far enough below the floor to close. The expected fraction
    // is not read in this row.
    QTest::newRow("down far past the floor") << 500 << 0.0 << true;
  }
  void aDraggableSheetStaysBetweenItsFractions() {
    QFETCH(int, dragBy);
    QFETCH(double, expected);
    QFETCH(bool, closes);
    Window w(QSize(900, 640));
    BottomSheet::Options options;
    options.initialFraction = 0.85;
    options.minFraction = 0.5;
    options.maxFraction = 0.95;
    auto result = started(showBottomSheet(w.root, textBlock(QStringLiteral("Cart")), options));
    auto* sheet = w.window.findChild<BottomSheet*>();
    QCOMPARE(sheet->fraction(), 0.85);
    QWidget* panel = sheet->panel();
    // The pointer moves on the screen while the panel moves under it.
    const QPoint start = panel->mapToGlobal(QPoint(panel->width() / 2, 10));
    // Mapped afresh on every call, because the panel's origin shifts as it is resized. A local
    // point worked out once would drift away from the pointer's place on the screen.
    auto at = [panel, start](int dy) { return panel->mapFromGlobal(start + QPoint(0, dy)); };
    QTest::mousePress(panel, Qt::LeftButton, {}, at(0));
    // Four moves make it a drag and not one jump. Integer division rounds the middle steps, as 250
    // gives 62, 125, 187 and 250, but the last is always the full distance.
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(panel, at(dragBy * step / 4));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, at(dragBy));
    QCOMPARE(result->has_value(), closes);
    // The panel's height is in whole pixels, so the fraction may be slightly off; 0.01 is 6.4 px
    // of 640.
    if (!closes) QVERIFY(qAbs(sheet->fraction() - expected) < 0.01);
  }

  void dialogsAndSheetsTakeTheDarkSurfaceInTheDarkTheme() {
    // Applied before the window is built, so every widget in this test starts out dark.
    AppTheme::apply(AppTheme::dark());
    Window w(QSize(900, 640));
    auto* sheetText = textBlock(QStringLiteral("Choose a customer"));
    BottomSheet::Options options;
    options.initialFraction = 0.4;
    showBottomSheet(w.root, sheetText, options);
    ResponsiveDialog::show(w.root, QStringLiteral("Record Payment"), textBlock(QStringLiteral("Amount received")),
                           {new QPushButton(QStringLiteral("Cancel"))});
    w.save(QStringLiteral("dark-dialog-and-sheet"));
    const QImage image = w.window.grab().toImage();
    auto* dialog = w.window.findChild<ResponsiveDialog*>();
    // Six pixels below the middle of the card's top edge, where there should be only the surface
    // and no title or border.
    const QPoint insideCard = dialog->geometry().topLeft() + QPoint(dialog->width() / 2, 6);
    QCOMPARE(image.pixelColor(insideCard), AppTheme::dark().colors().surface);
    // The theme outlives this test's window, so the light one is put back for the tests that
    // follow.
    AppTheme::apply(AppTheme::light());
  }

  void aBottomSheetRisesFromTheBottomEdge() {
    Window w(QSize(900, 640));
    auto* menu = new QWidget;
    auto* layout = new QVBoxLayout(menu);
    layout->setContentsMargins(16, 0, 16, 16);
    for (const char* entry : {"Customers", "Expenses", "Chat", "Reports", "My Group", "Settings"}) {
      auto* row = new QPushButton(QString::fromLatin1(entry));
      row->setProperty("variant", "text");
      layout->addWidget(row);
    }
    // No options are passed, so the sheet takes its height from the rows and not from a fraction.
    showBottomSheet(w.root, menu);
    auto* sheet = w.window.findChild<BottomSheet*>();
    // bottom() counts the last row inside the panel, so touching the edge of a 640 px window means
    // 639.
    QCOMPARE(sheet->panel()->geometry().bottom(), w.window.height() - 1);
    // The window is 900 px wide, so this shows that the panel has a width limit of its own.
    QVERIFY(sheet->panel()->width() <= 640);
    QVERIFY(sheet->fraction() < 0.9);  // as tall as its rows, no taller
    w.save(QStringLiteral("bottom-sheet"));
  }
};

VARNOK_TEST_MAIN(OverlaysTest)
#include "overlays_test.moc"
