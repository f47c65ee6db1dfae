// The special cards in the real chat screen against varnok-service: the demo owner, the
// shop's admin, approves a loan request from the chat and the outcome comes back on the
// card for everyone, while a plain member is offered no decision; and how the cards look
// in the conversation, wide and narrow, light and dark (saved to VARNOK_SHOT_DIR when set).
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/chat/presentation/screens/chat_screen.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/barrier_dialog.h"
#include "support/row_keys.h"
#include "support/screen_harness.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// A signed-in member's window: a navigator holding the chat screen.
struct Window {
  // The session signs in and makes the demo shop the active group before the screen is built on
  // its container. Without the shop no test here can go on, so qFatal ends the whole run. The push
  // is started and not awaited: the constructor returns before the conversation has loaded, and
  // callers wait for panel() with QTRY_VERIFY.
  Window(const ServiceFixture& service, const QString& email, QSize size) : session(service, email) {
    if (!session.activate(ServiceFixture::businessGroupName())) qFatal("no demo shop");
    navigator.resize(size);
    screen = new ChatScreen(*session.container);
    async::start(navigator.push(screen, slideRoute()), QStringLiteral("Open chat"));
    navigator.show();
  }

  // The wide layout's open conversation, or the narrow layout's conversation page.
  [[nodiscard]] ChatPanel* panel() const {
    // Null until a conversation is open. The narrow layout has no open panel on the screen itself,
    // so the visible ChatPanel under the navigator is taken and hidden ones are passed over.
    if (ChatPanel* open = screen->openPanel()) return open;
    for (ChatPanel* p : navigator.findChildren<ChatPanel*>())
      if (p->isVisible()) return p;
    return nullptr;
  }
  // Dereferences panel() unchecked, and model(), rowOf() and actions() rest on it too. That is why
  // the tests write w.panel() && w.rowOf(...): the left side must hold before the right side runs.
  [[nodiscard]] QListView* list() const { return panel()->messageList(); }
  // The cast is unchecked: the list must hold the ChatMessageModel directly, with no proxy model
  // between, or the row numbers and the pointer would both be wrong.
  [[nodiscard]] const ChatMessageModel* model() const { return static_cast<const ChatMessageModel*>(list()->model()); }
  // The row of the message whose text starts with `start`; -1 when none.
  [[nodiscard]] int rowOf(const QString& start) const {
    for (int row = 0; row < model()->rowCount(); ++row)
      if (model()->messageAt(row)->message.startsWith(start)) return row;
    return -1;
  }
  // The decisions the row's card offers, as the delegate hit-tests them.
  [[nodiscard]] QStringList actions(int row) const {
    // Keeps the delegate's order, so an undecided loan approval gives reject, then approve.
    // Targets of other kinds in the row are left out.
    QStringList list;
    for (const auto& t : panel()->bubbleDelegate()->targets(model()->index(row)))
      if (t.kind == MessageBubbleDelegate::Target::Kind::Decision) list << t.value;
    return list;
  }
  // Where the card's filled button stands in its row: the middle of the longest run of
  // the primary colour, which only that button is filled with in another member's card.
  [[nodiscard]] std::optional<QPoint> filledButton(int row) const {
    // The entrance must be over before the grab, or the button could be caught faded or out of its
    // place.
    settle();
    const QImage shot = list()->viewport()->grab().toImage();
    const QColor primary = AppTheme::current().colors().primary;
    // Both the row's rectangle and the image are in viewport coordinates. The intersection keeps
    // pixelColor inside the image; a row scrolled wholly out of view leaves nothing to scan and
    // gives nullopt, so callers scroll to the row first.
    const QRect rect = list()->visualRect(model()->index(row)).intersected(shot.rect());
    std::optional<QPoint> best;
    int longest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      int run = 0;
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        // Up to 5 steps of difference in a channel still count as the primary colour.
        const bool same = std::abs(c.red() - primary.red()) < 6 && std::abs(c.green() - primary.green()) < 6 &&
                          std::abs(c.blue() - primary.blue()) < 6;
        run = same ? run + 1 : 0;
        // The strict comparison keeps the topmost of equally long runs. The point moves along as
        // the run grows: a run over x 100 to 199 ends with x = 199 and run = 100, which gives 149,
        // its middle.
        if (run > longest) {
          longest = run;
          best = QPoint(x - run / 2, y);
        }
      }
    }
    // Shorter runs are taken for text or thin strokes in the primary colour, not for a button.
    if (longest < 30) return std::nullopt;
    return best;
  }
  // Paints the list and waits until the rows that came into view have entered.
  void settle() const {
    list()->viewport()->repaint();
    // Waiting runs the event loop, which the entrance needs to advance. A timeout only warns, so
    // the test goes on and its own checks decide.
    if (!QTest::qWaitFor([this] { return !panel()->entrance()->isRunning(); }))
      qWarning("the messages were still coming in");
  }
  // Returns before settling when no pictures are wanted, so an ordinary run does not wait for
  // them. The whole navigator is saved, not just the list.
  void shot(const QString& name) {
    if (!testenv::shotsWanted()) return;
    settle();
    testenv::saveShot(&navigator, name);
  }

  // The order of these members matters: the navigator is destroyed first, while the session whose
  // container the screen was built on is still alive.
  ServiceSession session;
  AppNavigator navigator;
  ChatScreen* screen = nullptr;
};

}  // namespace

// The tests share one service and run in the order they are declared. Approving Faith's request
// changes it on the service for good, so the keyboard test, which needs it undecided, comes
// earlier, and the tests after the approval use Mary's request.
class SpecialMessageCardScreenTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceFixture> m_service;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
  }
  // The theme is global and this runs after a failed test too, so a dark row cannot leak into the
  // next one.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void aPlainMemberIsOfferedNoDecision() {
    Window w(*m_service, ServiceFixture::memberEmail(QStringLiteral("OWNER")), QSize(1100, 800));
    QTRY_VERIFY(w.panel() && w.rowOf(QStringLiteral("Mary Akinyi asks")) >= 0);
    const int row = w.rowOf(QStringLiteral("Mary Akinyi asks"));
    // The row is brought into view first; otherwise the missing button could merely be out of
    // sight.
    w.list()->scrollTo(w.model()->index(row), QAbstractItemView::PositionAtCenter);
    QVERIFY(!w.filledButton(row));
    QVERIFY(w.actions(row).isEmpty());
  }

  // Walks from the list to the card's buttons by keyboard and checks at each stop that the painted
  // ring, the accessible focus and the key's effect agree. It stops at the open dialog without
  // confirming, which leaves the request undecided for the next test.
  void theAdminReachesTheDecisionByKeyboardAndAScreenReaderNamesIt() {
    AppTheme::apply(AppTheme::light());
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1100, 800));
    const QString faith = QStringLiteral("Faith Chebet asks");
    QTRY_VERIFY(w.panel() && w.rowOf(faith) >= 0);
    const int row = w.rowOf(faith);
    w.settle();
    QVERIFY(rowkeys::reach(w.list(), row, 0));
    w.settle();
    // Stays a null rectangle when the card offers no reject.
    QRect reject;
    for (const auto& t : w.panel()->bubbleDelegate()->targets(w.model()->index(row)))
      if (t.kind == MessageBubbleDelegate::Target::Kind::Decision && t.value == QLatin1String("reject")) reject = t.rect;
    // The ring lies outside the button, so the button's area is grown by 2 px on each side.
    QTRY_VERIFY(rowkeys::showsRing(w.list(), reject.adjusted(-2, -2, 2, 2)));

    // A message is the list's accessible child at its row number, and its decision buttons are
    // that item's children in the order they are painted.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(w.list())->child(row);
    QVERIFY(item);
    QCOMPARE(item->childCount(), 2);
    QCOMPARE(item->child(0)->text(QAccessible::Name), QStringLiteral("Reject"));
    QCOMPARE(item->child(1)->text(QAccessible::Name), QStringLiteral("Approve"));
    QCOMPARE(item->child(1)->role(), QAccessible::Button);
    QVERIFY(item->child(0)->state().focused);

    QTest::keyClick(w.list(), Qt::Key_Right);
    QVERIFY(item->child(1)->state().focused);
    QTest::keyClick(w.list(), Qt::Key_Return);
    QTRY_VERIFY(w.navigator.findChild<AlertDialog*>());
    QCOMPARE(w.navigator.findChild<AlertDialog*>()->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(),
             QStringLiteral("Approve request?"));
  }

  // Motion on, as users have it.
  void theAdminApprovesALoanRequestFromTheChat() {
    Motion::ScopedMotion motion(true);
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1100, 800));
    const QString faith = QStringLiteral("Faith Chebet asks");
    QTRY_VERIFY(w.panel() && w.rowOf(faith) >= 0);
    // The id is kept to find the same message in the service's own listing at the end. The row is
    // looked up afresh at each use, as the list may change under the test.
    const QString id = w.model()->messageAt(w.rowOf(faith))->id;
    w.list()->scrollTo(w.model()->index(w.rowOf(faith)), QAbstractItemView::PositionAtCenter);
    QTRY_VERIFY(w.filledButton(w.rowOf(faith)));
    QCOMPARE(w.actions(w.rowOf(faith)), QStringList({"reject", "approve"}));
    w.shot(QStringLiteral("system_cards_before_approval_light_1100"));

    // Clicks where the button was found in the picture, not where the delegate says it is, so
    // painting and hit testing must agree.
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, *w.filledButton(w.rowOf(faith)));
    QTRY_VERIFY(w.navigator.findChild<AlertDialog*>());
    auto* dialog = w.navigator.findChild<AlertDialog*>();
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Approve request?"));
    QPushButton* confirm = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Confirm")) confirm = b;
    QVERIFY(confirm);
    // With motion on the dialog takes time to open. The click waits for the full progress, so that
    // the button is at rest under it.
    QTRY_VERIFY(confirm->isVisible() && w.navigator.findChild<BarrierDialog*>()->progress() == 1.0);
    QTest::mouseClick(confirm, Qt::LeftButton);

    // The fetch after the decision brings the outcome; no button is offered any more.
    QTRY_COMPARE(w.model()->messageAt(w.rowOf(faith))->actionStatus, QStringLiteral("approved"));
    // The dialog must be gone before the picture below, which takes in the whole navigator.
    QTRY_VERIFY(!w.navigator.findChild<BarrierDialog*>());
    QVERIFY(!w.filledButton(w.rowOf(faith)));
    QVERIFY(w.actions(w.rowOf(faith)).isEmpty());
    w.shot(QStringLiteral("system_cards_after_approval_light_1100"));
    // A second client with its own token reads the messages straight from the service, which shows
    // that the outcome was recorded there and not merely set in the window's model.
    ServiceClient client(*m_service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const auto listing = client.send("GET", "/groups/" + w.panel()->group().id + "/messages", nullptr, token);
    bool recorded = false;
    for (const Json& m : listing.json["messages"])
      if (json::toQString(m["id"]) == id) recorded = m.value("actionStatus", std::string()) == "approved";
    QVERIFY(recorded);
  }

  void theCardsLookRightInTheConversation_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1100") << false << 1100;
    QTest::newRow("dark 1100") << true << 1100;
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 420") << true << 420;
  }
  void theCardsLookRightInTheConversation() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(width, 800));
    // The two widths, 1100 and 420, lie on either side of the narrow layout. There the group list
    // comes first, and a conversation opens only once its row is clicked.
    if (width < 700) {
      auto* groups = w.navigator.findChild<QListView*>(QStringLiteral("chatGroupListNarrow"));
      QTRY_VERIFY(groups->isVisible() && groups->model()->rowCount() > 0);
      QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                        groups->visualRect(groups->model()->index(0, 0)).center());
      // The conversation's page has slid into place.
      QTRY_VERIFY(w.navigator.findChild<QWidget*>(QStringLiteral("conversationPage")));
      auto* page = w.navigator.findChild<QWidget*>(QStringLiteral("conversationPage"));
      // The page exists while it is still sliding, so its position is checked only after the
      // transition has ended.
      QTRY_VERIFY(!w.navigator.isTransitioning());
      QCOMPARE(page->mapTo(&w.navigator, QPoint(0, 0)), QPoint(0, 0));
    }
    const QString mary = QStringLiteral("Mary Akinyi asks");
    QTRY_VERIFY(w.panel() && w.rowOf(mary) >= 0);
    const int row = w.rowOf(mary);
    w.list()->scrollTo(w.model()->index(row), QAbstractItemView::PositionAtCenter);
    // The admin's undecided request offers its decision, inside the list's width.
    QTRY_VERIFY(w.filledButton(row));
    const QRect item = w.list()->visualRect(w.model()->index(row));
    // The point is the middle of the button's filled run, which must lie more than 8 px inside the
    // row's right edge, at 420 px as well.
    QVERIFY(w.filledButton(row)->x() < item.right() - 8);
    w.shot(QStringLiteral("system_cards_in_chat_%1_%2").arg(dark ? "dark" : "light").arg(width));
  }
};

VARNOK_TEST_MAIN(SpecialMessageCardScreenTest)
#include "system_message_card_screen_test.moc"
