// The chat screen in the real widgets against varnok-service: its two layouts and where
// the window's width puts the line between them, the narrow page and the way back, the
// day separators, what one member sends showing in another's panel, a refused message
// shown as not sent, the attach menu by role with its pages (in a group and in a direct
// conversation), a picture sent with an empty caption, switching conversations, the
// header following the group's members, leaving a group, the tiles' pictures, the
// accounts strip's labels, the composer's bar, and how it all looks with the messages'
// entrance settled (saved to VARNOK_SHOT_DIR when that is set).
#include "core/providers/group_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/chat/presentation/screens/chat_screen.h"
#include "features/chat/presentation/widgets/attach_menu.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "features/chat/providers/chat_provider.h"
#include "features/shell/presentation/widgets/content_host.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "shared/widgets/image_upload.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/snack_bar.h"
#include "support/fake_http_service.h"
#include "support/screen_harness.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// A signed-in member's window: a navigator holding the chat screen, alone or beside a
// rail as wide as the shell's (`rail` pixels).
struct Window {
  // Everything is set going in the constructor but little is finished when it returns: the push is
  // started without being awaited, and the conversation loads from the service afterwards. That is
  // why the tests poll with the QTRY macros before they touch the panel, a list or a dialog.
  Window(const ServiceFixture& service, const QString& email, QSize size,
         const QString& group = ServiceFixture::businessGroupName(), int rail = 0)
      : session(service, email) {
    // The group is made active before the screen exists, so the wide layout finds it and opens its
    // conversation. A wrong name ends the whole run, because a QVERIFY here would only return from
    // the constructor and leave the test running on a half-built window.
    if (!session.activate(group)) qFatal("no such group: %s", qPrintable(group));
    screen = new ChatScreen(*session.container);
    async::start(navigator.push(screen, slideRoute()), QStringLiteral("Open chat"));
    // With a rail, `size` goes to the frame and not to the navigator. A frame 701 wide leaves the
    // navigator 701 minus the rail, so the screen itself is narrower than the window whose width
    // is being tested.
    if (rail > 0) {
      auto* row = new QHBoxLayout(&frame);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      auto* railStub = new QWidget(&frame);
      railStub->setFixedWidth(rail);
      row->addWidget(railStub);
      row->addWidget(&navigator, 1);
      frame.resize(size);
      frame.show();
    } else {
      navigator.resize(size);
      navigator.show();
    }
  }
  // Searches below the navigator, so the rail's stub is not covered. The tests use a null result
  // as the sign that a page, menu or dialog has gone.
  template <class T>
  T* find(const QString& name) const {
    return testenv::find<T>(&navigator, name);
  }
  // Finds a button by its exact text, for dialog buttons looked up by what they say. Hidden ones
  // are passed over, and null is returned while none is showing, so it can be polled.
  [[nodiscard]] QPushButton* button(const QString& text) const {
    for (QPushButton* b : navigator.findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == text) return b;
    return nullptr;
  }
  // Looks in the models of the visible message lists and not at pixels, so a message scrolled out
  // of view counts too. The text must match a row's whole text, not a part of it.
  [[nodiscard]] bool shows(const QString& text) const {
    for (QListView* list : navigator.findChildren<QListView*>(QStringLiteral("messageList"))) {
      if (!list->isVisible()) continue;
      for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data().toString() == text) return true;
    }
    return false;
  }
  // Whether every message list shown has its rows in place.
  [[nodiscard]] bool settled() const {
    // No entrance at all counts as settled, so this is also true before a list has received its
    // rows. Callers wait for the content first.
    for (MessageEntrance* e : navigator.findChildren<MessageEntrance*>())
      if (e->isRunning()) return false;
    return true;
  }
  // Does nothing unless shots are wanted, so the repaint and the wait below cost an ordinary run
  // nothing.
  void shot(const QString& name) {
    if (!testenv::shotsWanted()) return;
    // repaint() paints at once, where update() would leave it to a later turn, so whatever
    // painting the rows sets going has begun before the first look at settled().
    for (QListView* list : navigator.findChildren<QListView*>(QStringLiteral("messageList")))
      if (list->isVisible()) list->viewport()->repaint();
    // A timeout only warns: the shot is still saved, and the test does not fail because of a
    // picture.
    if (!QTest::qWaitFor([this] { return settled(); })) qWarning("the messages were still coming in");
    testenv::saveShot(&navigator, name);
  }

  // Members are destroyed in reverse order, so the session comes first here: the screen was built
  // on its container, which has to outlive the navigator and the pages in it.
  ServiceSession session;
  QWidget frame;  // the window when there is a rail; before the navigator, so it outlives it
  // With a rail, the layout makes this a child of `frame`. Destroyed first, it takes itself off
  // the frame's children; the other way round, the frame would delete a member that was never
  // allocated on its own.
  AppNavigator navigator;
  // Not deleted here. It was handed to the navigator with the push.
  ChatScreen* screen = nullptr;
};

// Encodes a plain 32 by 32 picture in memory. With a single colour throughout, any point of it has
// the same colour however it is scaled or cropped, so a test can check one pixel.
QByteArray pngOf(const QColor& colour) {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

// One service runs for the whole class, so whatever a test changes on it is there for the tests
// after it. A test must therefore undo its changes, as those with the added member and the tile's
// picture do, or use a member that no other test needs. Each test opens its own windows and
// sessions, and hooks set for the whole process are put back by scope guards.
class ChatScreenTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ServiceFixture> m_service;

 private Q_SLOTS:
  // Runs once before the tests. If a check fails here, Qt Test runs none of them, so they can use
  // m_service without checking it.
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
  }
  // Runs after each test and each data row, failed ones included, so a test may apply the dark
  // theme without putting the light one back.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // The window's width decides, the shell's rail beside the screen included.
  void theLayoutIsWideOnlyAbove700_data() {
    // The rows stand on both sides of the limit: 700 is still narrow and 701 is wide. The rail
    // rows repeat the same two widths with less room for the screen; if the screen went by its own
    // width, "701 beside the rail" would come out narrow.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rail");
    QTest::addColumn<bool>("wide");
    QTest::newRow("700") << 700 << 0 << false;
    QTest::newRow("701") << 701 << 0 << true;
    QTest::newRow("700 beside the rail") << 700 << shell::kCompactRailWidth << false;
    QTest::newRow("701 beside the rail") << 701 << shell::kCompactRailWidth << true;
  }
  void theLayoutIsWideOnlyAbove700() {
    QFETCH(int, width);
    QFETCH(int, rail);
    QFETCH(bool, wide);
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(width, 700), ServiceFixture::businessGroupName(), rail);
    QTRY_VERIFY(
        w.find<QWidget>(wide ? QStringLiteral("chatWideLayout") : QStringLiteral("chatNarrowLayout"))->isVisible());
    // isWide() is compared as well as the visible widget, so the screen's own answer and what it
    // displays cannot drift apart.
    QCOMPARE(w.screen->isWide(), wide);
    if (wide) {
      // The active group's conversation is open, at its newest message.
      QTRY_VERIFY(w.screen->openPanel());
      QCOMPARE(w.screen->openPanel()->group().name, ServiceFixture::businessGroupName());
      QTRY_VERIFY(w.shows(QStringLiteral("Thank you all for a good week!")));
      // Polled separately from the message's arrival: the rows can be in the model before the list
      // has scrolled to its end.
      QTRY_VERIFY(w.screen->openPanel()->isNearBottom());
    }
  }

  // Motion on, as users have it: the page slides in and out.
  void theNarrowPageOpensAConversationAndGoesBack() {
    // Declared before the window, so motion stays on until the window has been destroyed.
    Motion::ScopedMotion motion(true);
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(420, 760));
    auto* list = w.find<QListView>(QStringLiteral("chatGroupListNarrow"));
    // The demo member has three conversations, and the tests count on their order: row 0 is the
    // shop and row 1 the savings group. Waiting for all three also keeps the click below from
    // landing on a list still loading.
    QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 3);
    // An item view takes its mouse events on the viewport, and visualRect() is in the viewport's
    // coordinates, so the click has to go there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("conversationPage")));
    auto* page = w.find<QWidget>(QStringLiteral("conversationPage"));
    QTRY_COMPARE(w.navigator.findChild<QLabel*>(QStringLiteral("chatTitle"))->text(),
                 ServiceFixture::savingsGroupName());
    // Opening a conversation also makes its group the active one. Row 1 of the list is compared
    // with entry 1 of the provider's groups, so the two must keep the same order.
    QTRY_COMPARE(*w.session.container->read(activeGroupIdProvider),
                 w.session.container->read(groupProvider).state().groups.at(1).id);
    QTRY_VERIFY(w.shows(QStringLiteral("Next meeting on Saturday at 10 am.")));
    // The page's left edge, in the navigator's coordinates, reaches 0 only when the slide is over,
    // so the shot and the Escape below meet a page at rest.
    QTRY_COMPARE(page->mapTo(&w.navigator, QPoint()).x(), 0);  // slid in
    w.shot(QStringLiteral("chat_narrow_conversation_light_420"));
    // The first way back is the keyboard. The page is still there while it slides out, so its
    // absence is waited for and not checked at once.
    QTest::keyClick(page, Qt::Key_Escape);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("conversationPage")));

    // The second way back is the button, from another conversation. `list` can be used again
    // because the list stayed in place beneath the pushed page.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QTRY_VERIFY(w.find<QToolButton>(QStringLiteral("chatBackButton")));
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("chatBackButton")), Qt::LeftButton);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("conversationPage")));
  }

  // The columns are the message's day, the day taken as today, and the label wanted. With both
  // days given, the result does not depend on when the test runs.
  void daysAreLabelledFromToday_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("label");
    QTest::newRow("today") << QDate(2026, 3, 1) << QDate(2026, 3, 1) << "Today";
    // 2026 is not a leap year, so February 28 is the day right before March 1. Comparing day
    // numbers within a month would miss this.
    QTest::newRow("the last of February") << QDate(2026, 2, 28) << QDate(2026, 3, 1) << "Yesterday";
    // The day before, across a change of year as well as of month.
    QTest::newRow("New Year's Eve") << QDate(2025, 12, 31) << QDate(2026, 1, 1) << "Yesterday";
    // One day further back than "Yesterday", and the label is already the full date.
    QTest::newRow("two days back") << QDate(2026, 2, 27) << QDate(2026, 3, 1) << "February 27, 2026";
    QTest::newRow("a year back") << QDate(2025, 3, 5) << QDate(2026, 3, 1) << "March 5, 2025";
  }
  void daysAreLabelledFromToday() {
    QFETCH(QDate, day);
    QFETCH(QDate, today);
    QFETCH(QString, label);
    QCOMPARE(chattext::dayLabel(day, today), label);
  }

  // Works on the model alone, with no window or service. A row carries a label only if its day
  // differs from that of the row before it; the other rows give an empty string.
  void aSeparatorStandsOverTheFirstMessageOfEachDay() {
    ChatMessagesState s;
    s.phase = ChatMessagesState::Phase::Data;
    // A QDateTime made from a date and a time is in local time, so these messages are laid out by
    // local days, the same days the labels are expected to follow.
    const auto at = [](int day, int hour) {
      return QDateTime(QDate(2026, 3, day), QTime(hour, 0)).toMSecsSinceEpoch();
    };
    // Two messages on March 1, one on March 2 and two on March 3, in order of time, so that there
    // are days with a second message and a day without one.
    for (const auto& [id, t] : std::vector<std::pair<const char*, qint64>>{
             {"a", at(1, 9)}, {"b", at(1, 18)}, {"c", at(2, 8)}, {"d", at(3, 7)}, {"e", at(3, 22)}}) {
      ChatMessage m;
      m.id = QString::fromLatin1(id);
      m.timestamp = t;
      s.messages.append(m);
    }
    ChatMessageModel model;
    // Today is passed in as March 3, 2026, which keeps the expected labels the same whatever the
    // clock says.
    model.setConversation(s, QStringLiteral("u1"), true, QDate(2026, 3, 3));
    QStringList labels;
    for (int row = 0; row < model.rowCount(); ++row)
      labels << model.index(row, 0).data(ChatMessageModel::DaySeparatorRole).toString();
    // a is two days back and gets its date, b shares its day and gets nothing, c is "Yesterday", d
    // opens "Today", and e, later that day, gets nothing.
    QCOMPARE(labels, QStringList({"March 1, 2026", "", "Yesterday", "Today", ""}));
    // Time 0 is midnight UTC, so this expects the process to run in a local time zone three hours
    // ahead of UTC. In another zone the text would differ.
    QCOMPARE(chattext::timeText(QDateTime::fromMSecsSinceEpoch(0)), QStringLiteral("03:00 AM"));
    // This emoji takes two UTF-16 units. Taking only the first QChar would give half a character,
    // so the initial has to be read as a whole code point.
    QCOMPARE(chattext::initial(QStringLiteral("😀 Smile"), QStringLiteral("G")), QStringLiteral("😀"));
    // An empty name has no first character, so the fallback given as the second argument is used.
    QCOMPARE(chattext::initial(QString(), QStringLiteral("G")), QStringLiteral("G"));
  }

  // Two sessions in one process talk to the same service, each with its own container, so the text
  // can reach the seller's panel only by way of the service.
  void whatOneMemberTypesShowsInTheOthersPanel() {
    Window owner(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    Window seller(*m_service, ServiceFixture::memberEmail(QStringLiteral("Sale")), QSize(1280, 800));
    QTRY_VERIFY(owner.screen->openPanel() && seller.screen->openPanel());
    auto* composer = owner.find<QPlainTextEdit>(QStringLiteral("composer"));
    composer->setFocus();
    QTest::keyClicks(composer, QStringLiteral("Delivery arrives at noon"));
    // Return alone sends. The two checks after it do not wait: the composer is emptied and the
    // sender's own row added before the key press returns, ahead of any answer from the service.
    QTest::keyClick(composer, Qt::Key_Return);
    QCOMPARE(composer->toPlainText(), QString());
    QVERIFY(owner.shows(QStringLiteral("Delivery arrives at noon")));  // at once
    // This reference stays good because the seller's panel goes on showing the conversation. A
    // conversation's notifier is dropped once nothing shows it.
    auto& theirs = seller.session.container->read(chatMessagesProvider(seller.screen->openPanel()->group().id));
    // The lambda runs again at each try and asks the service for news itself, so the test does not
    // hang on the notifier's own timing. waitFor() keeps the event loop turning until that poll is
    // done.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          QCoro::waitFor(theirs.pollData());
          return seller.shows(QStringLiteral("Delivery arrives at noon"));
        }(),
        10000);
  }

  void aRefusedMessageShowsAsNotSent() {
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    // Sending with an empty composer must do no harm and leave the panel ready for the real send
    // below.
    w.screen->openPanel()->send();  // blank: nothing
    auto* composer = w.find<QPlainTextEdit>(QStringLiteral("composer"));
    // 4001 characters is a length the service refuses. The text is set in one go, since typing
    // that many keys would be slow.
    composer->setPlainText(QString(4001, u'a'));
    w.screen->openPanel()->send();
    auto* list = w.screen->openPanel()->messageList();
    // The refused message stays as the last row, marked, and does not disappear. With no rows the
    // index is invalid and its data reads as false, so the poll simply tries again.
    QTRY_VERIFY(list->model()->index(list->model()->rowCount() - 1, 0).data(ChatMessageModel::NotSentRole).toBool());
  }

  // A send the service refuses says so in a bar, beside the bubble marked not sent.
  void aRefusedSendSaysSoInABar_data() {
    // Text and pictures are sent along different paths and have different failure texts, so each
    // has its own row.
    QTest::addColumn<bool>("picture");
    QTest::newRow("a text") << false;
    QTest::newRow("a picture") << true;
  }
  void aRefusedSendSaysSoInABar() {
    QFETCH(bool, picture);
    imageupload::setPicker([](QWidget*, std::function<void(QString)> picked) { picked(QStringLiteral("/x/a.png")); });
    // An address the service never gave for this chat: the post is refused. It is a
    // local port nothing listens on, so the bubble's load fails at once, with no lookup.
    imageupload::setUploader([](QString, QString, QString) -> QCoro::Task<QString> {
      co_return QStringLiteral("http://127.0.0.1:9/a.png");
    });
    // Both hooks belong to the process and not to the window, so they must be cleared even when a
    // check returns early. The guard is declared before the window and so runs after the window
    // has gone.
    const auto restore = qScopeGuard([] {
      imageupload::setPicker({});
      imageupload::setUploader({});
    });
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    if (picture) {
      // Started and not awaited: the coroutine pauses at the caption dialog, which this same test
      // has to confirm. Waiting for it here would never end.
      async::start(w.screen->openPanel()->pickAndSendImage(), QStringLiteral("pick"));
      QTRY_VERIFY(w.find<QPushButton>(QStringLiteral("textPromptConfirm")));
      QTest::mouseClick(w.find<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);
    } else {
      auto* composer = w.find<QPlainTextEdit>(QStringLiteral("composer"));
      composer->setFocus();
      composer->setPlainText(QString(4001, u'a'));
      QTest::keyClick(composer, Qt::Key_Return);
    }
    // The bar is looked up through the navigator, and its text must say which kind of send failed.
    QTRY_COMPARE(SnackBarHost::of(&w.navigator)->currentText(),
                 picture ? QStringLiteral("Failed to send image") : QStringLiteral("Failed to send message"));
    // Nothing queued behind the bar means the failure was reported by one bar, not by one from the
    // send and another from the row being marked.
    QCOMPARE(SnackBarHost::of(&w.navigator)->waitingCount(), 0);  // once
    w.shot(picture ? QStringLiteral("chat_refused_picture_bar") : QStringLiteral("chat_refused_text_bar"));
  }

  // What the service did not take stays, not sent, when its conversation is left and
  // opened again (another conversation and back in the wide layout; the list and back in
  // the narrow one); it is sent from the keyboard.
  void aMessageNotSentStaysWhenItsConversationIsLeft_data() {
    QTest::addColumn<bool>("wide");
    QTest::newRow("wide") << true;
    QTest::newRow("narrow") << false;
  }
  void aMessageNotSentStaysWhenItsConversationIsLeft() {
    QFETCH(bool, wide);
    // 1280 gives the wide layout and 420 the narrow one. Each has its own list of conversations
    // under its own name, hence the choice of name below.
    Window w(*m_service, ServiceFixture::demoEmail(), wide ? QSize(1280, 800) : QSize(420, 760));
    auto* groups = w.find<QListView>(wide ? QStringLiteral("chatGroupList") : QStringLiteral("chatGroupListNarrow"));
    QTRY_VERIFY(groups->isVisible() && groups->model()->rowCount() == 3);
    const auto open = [&](int row) {
      QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                        groups->visualRect(groups->model()->index(row, 0)).center());
    };
    // The conversation shown: in the centre, or the narrow layout's pushed page.
    const auto panel = [&]() -> ChatPanel* {
      // Looked up anew at each call, because in the narrow layout going back destroys the page
      // with its panel and opening again makes new ones. A pointer kept from before would dangle.
      if (wide) return w.screen->openPanel();
      auto* page = w.find<QWidget>(QStringLiteral("conversationPage"));
      return page ? page->findChild<ChatPanel*>() : nullptr;
    };
    // The wide layout opens the active group by itself. The narrow one starts at the list, so the
    // shop has to be clicked first.
    if (!wide) open(0);
    QTRY_VERIFY(panel() && panel()->isVisible());
    // Kept as a value, since the panel will show another conversation, or be gone, by the time the
    // id is needed.
    const QString shopId = panel()->group().id;
    QTRY_VERIFY(w.shows(QStringLiteral("Thank you all for a good week!")));

    // Longer than the service takes.
    const QString text = QStringLiteral("Our shelves: ") + QString(4000, u'x');
    auto* composer = w.find<QPlainTextEdit>(QStringLiteral("composer"));
    composer->setFocus();
    composer->setPlainText(text);
    QTest::keyClick(composer, Qt::Key_Return);
    // True only when the shop's conversation is showing and its last row is this very text, marked
    // not sent. While no panel is there it answers false, so it can be polled while a page is
    // still opening.
    const auto notSentLast = [&] {
      ChatPanel* shown = panel();
      if (!shown || !shown->isVisible() || shown->group().id != shopId) return false;
      QAbstractItemModel* rows = shown->messageList()->model();
      const QModelIndex last = rows->index(rows->rowCount() - 1, 0);
      return last.data(ChatMessageModel::NotSentRole).toBool() && last.data().toString() == text;
    };
    QTRY_VERIFY(notSentLast());

    // Each layout leaves the conversation in its own way: the wide one by showing another in its
    // place, the narrow one by dropping the page.
    if (wide) {
      open(1);
      QTRY_COMPARE(w.screen->openPanel()->group().name, ServiceFixture::savingsGroupName());
    } else {
      QTest::keyClick(w.find<QWidget>(QStringLiteral("conversationPage")), Qt::Key_Escape);
      QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("conversationPage")));
    }
    // Nothing shows the conversation now: its notifier goes.
    QTRY_VERIFY(!w.session.container->exists(chatMessagesProvider(shopId)));
    // Reopened only after the old notifier is gone. Were it still alive, the message could come
    // from its memory, and the test would not show that it is kept beyond it.
    open(0);
    QTRY_VERIFY(notSentLast());
    w.shot(wide ? QStringLiteral("chat_not_sent_kept_wide") : QStringLiteral("chat_not_sent_kept_narrow"));
  }

  // Checks the list of entries by itself, with no window. The labels are compared in order, so
  // moving an entry fails as surely as losing one. In these rows "Image" is always there and
  // "History" only in a group, whatever the role.
  void attachEntriesFollowTheRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("isGroup");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("admin, group") << "admin" << true << QStringList{"Image",  "History",  "Products",  "Sales",
                                                                    "Stocks", "Expenses", "Customers", "Reports"};
    QTest::newRow("admin, direct") << "admin" << false << QStringList{"Image",    "Products",  "Sales",  "Stocks",
                                                                      "Expenses", "Customers", "Reports"};
    QTest::newRow("no permission, group") << "No Role" << true << QStringList{"Image", "History"};
    QTest::newRow("no permission, direct") << "No Role" << false << QStringList{"Image"};
    QTest::newRow("a seller sees reports")
        << "Sale" << true << QStringList{"Image", "History", "Sales", "Customers", "Reports"};
  }
  void attachEntriesFollowTheRole() {
    QFETCH(QString, role);
    QFETCH(bool, isGroup);
    QFETCH(QStringList, labels);
    // "admin" is not passed to fromRole(): here it stands for every permission at once.
    const GroupPermissions can =
        role == QLatin1String("admin") ? GroupPermissions::all() : GroupPermissions::fromRole(role);
    QStringList shown;
    for (const AttachMenuEntry& e : attachMenuEntries(can, isGroup)) shown << e.label;
    QCOMPARE(shown, labels);
  }

  // Motion on: the sheet rises and the page slides in.
  void theAttachMenuOpensThePagesTheRoleAllows() {
    // As motion is on, what follows waits for the sheet and the page to come to rest, and for each
    // to be gone after it closes.
    Motion::ScopedMotion motion(true);
    Window w(*m_service, ServiceFixture::memberEmail(QStringLiteral("Sale")), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("attachButton")), Qt::LeftButton);
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("attachMenu")));
    auto* menu = w.find<QWidget>(QStringLiteral("attachMenu"));
    QStringList entries;
    for (QAbstractButton* b : menu->findChildren<QAbstractButton*>()) entries << b->objectName();
    // Object names are compared in order. They are the seller's entries in a group: the permitted
    // pages after "Image" and "History", with none for products, stocks or expenses.
    QCOMPARE(entries, QStringList({"attachImage", "attachHistory", "attachSales", "attachCustomers", "attachReports"}));
    // The rise is over once the sheet's bottom edge is inside the navigator. In a navigator 800
    // high, a sheet 300 high has to come up to y 500. A click before that could miss the entry.
    QTRY_VERIFY(menu->isVisible() && menu->mapTo(&w.navigator, QPoint()).y() + menu->height() <= w.navigator.height());
    w.shot(QStringLiteral("chat_attach_menu_light_1280"));
    QTest::mouseClick(menu->findChild<QAbstractButton*>(QStringLiteral("attachSales")), Qt::LeftButton);
    // The page comes and the menu goes, each waited for on its own, because with motion on both
    // may be present for a while.
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("attachedPage")));
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("attachMenu")));
    auto* page = w.find<QWidget>(QStringLiteral("attachedPage"));
    QCOMPARE(page->findChild<PageAppBar*>()->titleLabel()->text(), QStringLiteral("Point of Sale"));
    QTest::keyClick(page, Qt::Key_Escape);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("attachedPage")));
    // Escape closed the attached page alone; the conversation under it is still open.
    QVERIFY(w.screen->openPanel());
  }

  // A direct conversation has no "History"; its other entries follow the user's role in
  // it, and they open their pages over the chat as a group's do.
  void aDirectConversationsAttachMenuFollowsTheRole_data() {
    // Both rows open the same direct conversation, signed in as different members, so the
    // difference in entries comes from the user's role in it.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("its admin") << ServiceFixture::savingsAdminEmail()
                               << QStringList{"attachImage",    "attachProducts",  "attachSales",  "attachStocks",
                                              "attachExpenses", "attachCustomers", "attachReports"};
    QTest::newRow("a member without a role") << ServiceFixture::demoEmail() << QStringList{"attachImage"};
  }
  void aDirectConversationsAttachMenuFollowsTheRole() {
    QFETCH(QString, email);
    QFETCH(QStringList, entries);
    Motion::ScopedMotion motion(true);
    // Captured by reference in the picker, so it is declared before the guard that removes the
    // picker and is still alive when that guard runs.
    int picks = 0;
    imageupload::setPicker([&](QWidget*, std::function<void(QString)> picked) {
      ++picks;
      picked(QString());  // cancelled
    });
    const auto restore = qScopeGuard([] { imageupload::setPicker({}); });
    // Activated by the conversation's name, as a group is. 1100 is above the limit, so the panel
    // opens without a click.
    Window w(*m_service, email, QSize(1100, 800), QStringLiteral("Esther Wambui"));
    QTRY_VERIFY(w.screen->openPanel());
    // Makes sure that this is a direct conversation. In a group, "History" would be expected among
    // the entries.
    QVERIFY(!w.screen->openPanel()->group().isGroup);
    QTRY_COMPARE(w.find<QLabel>(QStringLiteral("chatSubtitle"))->text(), QStringLiteral("● Direct Message"));
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("attachButton")), Qt::LeftButton);
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("attachMenu")));
    auto* menu = w.find<QWidget>(QStringLiteral("attachMenu"));
    QStringList shown;
    for (QAbstractButton* b : menu->findChildren<QAbstractButton*>()) shown << b->objectName();
    // The admin's list is that of a group without "History", and the member without a role is left
    // with the picture entry alone.
    QCOMPARE(shown, entries);
    QTRY_VERIFY(menu->isVisible() && menu->mapTo(&w.navigator, QPoint()).y() + menu->height() <= w.navigator.height());

    // Only the row with the single entry takes this branch, and it ends here: that member has no
    // page to open, so the rest is for the admin.
    if (entries.size() == 1) {
      // "Image" alone: it opens the picker, and nothing is sent when none is chosen.
      const int before = w.screen->openPanel()->messageModel()->rowCount();
      QTest::mouseClick(menu->findChild<QAbstractButton*>(QStringLiteral("attachImage")), Qt::LeftButton);
      // The picker is waited for, as it need not be called within the click itself.
      QTRY_COMPARE(picks, 1);
      QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("attachMenu")));
      // An empty path stops the sending before the caption is asked for, so no dialog appears and
      // the row count stays as it was.
      QVERIFY(!w.find<QWidget>(QStringLiteral("textPromptDialog")));
      QCOMPARE(w.screen->openPanel()->messageModel()->rowCount(), before);
      return;
    }
    w.shot(QStringLiteral("chat_attach_menu_direct_light_1100"));
    QTest::mouseClick(menu->findChild<QAbstractButton*>(QStringLiteral("attachStocks")), Qt::LeftButton);
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("attachedPage")));
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("attachMenu")));
    auto* page = w.find<QWidget>(QStringLiteral("attachedPage"));
    QCOMPARE(page->findChild<PageAppBar*>()->titleLabel()->text(), QStringLiteral("Stock"));
    QTest::keyClick(page, Qt::Key_Escape);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("attachedPage")));
    // Opening a page over the chat and closing it has not changed which conversation is shown.
    QCOMPARE(w.screen->openPanel()->group().name, QStringLiteral("Esther Wambui"));
  }

  void aPictureGoesUpAsAChatPictureWithAnEmptyCaption() {
    // Declared first, so the directory and the picture in it are deleted last, after the window
    // that uploads from it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shelf.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(path));
    int picks = 0;
    // Only the picker is replaced here. The real uploader stays in place, so the file really goes
    // to the service.
    imageupload::setPicker([&](QWidget*, std::function<void(QString)> picked) {
      ++picks;
      picked(path);
    });
    const auto restore = qScopeGuard([] { imageupload::setPicker({}); });
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    ChatPanel* panel = w.screen->openPanel();
    // The history must be in before it is counted. Rows arriving later would make the comparison
    // after the cancelled caption fail.
    QTRY_VERIFY(panel->messageModel()->rowCount() > 0);
    const int before = panel->messageModel()->rowCount();

    // Cancelling the caption sends nothing.
    async::start(panel->pickAndSendImage(), QStringLiteral("pick"));
    // The first round calls the panel directly. The picture has already been picked at this point,
    // and only the caption is still open.
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("textPromptDialog")));
    QCOMPARE(w.find<QLineEdit>(QStringLiteral("textPromptField"))->placeholderText(),
             QStringLiteral("Caption (optional)"));
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("textPromptCancel")), Qt::LeftButton);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("textPromptDialog")));
    // Cancelling the caption drops the picked picture altogether; it does not send it without one.
    QCOMPARE(panel->messageModel()->rowCount(), before);

    // "Send" with nothing typed sends the picture with an empty caption.
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("attachButton")), Qt::LeftButton);
    // The second round goes through the attach menu, so the menu's entry is shown to lead to the
    // same dialog.
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("attachMenu")));
    QTest::mouseClick(
        w.find<QWidget>(QStringLiteral("attachMenu"))->findChild<QAbstractButton*>(QStringLiteral("attachImage")),
        Qt::LeftButton);
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("textPromptDialog")));
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("textPromptConfirm")), Qt::LeftButton);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("textPromptDialog")));
    // One pick from the direct call and one from the menu: each round asks for a file once, and
    // the second does not reuse the first one's.
    QCOMPARE(picks, 2);
    // Read anew at each call, since the last row changes when the service's message takes the
    // place of the one shown at once.
    const auto last = [&] { return panel->messageModel()->messageAt(panel->messageModel()->rowCount() - 1); };
    // Both conditions are needed. The last message from before the send is not optimistic either,
    // and the new row can be a picture while it is still on its way to the service.
    QTRY_VERIFY_WITH_TIMEOUT(last()->isImageShared && !last()->isOptimistic(), 10000);
    QCOMPARE(last()->caption, QString());
    // The message must hold an address on the service. A local path left in it would show for the
    // sender and for nobody else.
    QVERIFY2(last()->image.startsWith(m_service->baseUrl() + QStringLiteral("/")), qPrintable(last()->image));
    // The stored picture is fetched from its web address and shown.
    ChatImages images;
    // Asked again at each try, since the picture is fetched in the background and cannot be there
    // at the first call. The enums are cast to int so that a failure prints their values.
    QTRY_COMPARE_WITH_TIMEOUT(int(images.picture(*last()).shows), int(ChatImages::Shows::Picture), 10000);
  }

  void switchingConversationsClearsTheReplyButKeepsTheDraft() {
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    // messageAt(0) is dereferenced two lines on, so there has to be a first message.
    QTRY_VERIFY(w.screen->openPanel()->messageModel()->rowCount() > 0);
    w.screen->openPanel()->setDraft(QStringLiteral("Half a thou"));
    w.screen->openPanel()->setReplyTo(*w.screen->openPanel()->messageModel()->messageAt(0));
    // A copy of the list, so that the iterator found below stays valid while openGroup() changes
    // the provider's state.
    const auto groups = w.session.container->read(groupProvider).state().groups;
    const auto other = std::find_if(groups.cbegin(), groups.cend(),
                                    [&](const BusinessGroup& g) { return g.id != w.screen->openPanel()->group().id; });
    QVERIFY(other != groups.cend());
    w.screen->openGroup(*other);
    // Checked without waiting: the panel has changed its conversation by the time openGroup()
    // returns.
    QCOMPARE(w.screen->openPanel()->group().id, other->id);
    QCOMPARE(w.screen->openPanel()->draft(), QStringLiteral("Half a thou"));
    // A reply points at a message of the conversation that was left, so it must not follow into
    // the next one. The bar that shows it has to be hidden as well.
    QVERIFY(!w.screen->openPanel()->replyTo());
    QVERIFY(!w.find<QWidget>(QStringLiteral("replyBar"))->isVisible());
  }

  // A member who joins, or goes, shows in the open conversation's header (and in the
  // members panel) with the groups' next load, in both layouts.
  void theHeaderFollowsTheGroupsMembers_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1100;
    QTest::newRow("narrow") << 420;
  }
  void theHeaderFollowsTheGroupsMembers() {
    QFETCH(int, width);
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(width, 800));
    auto& groups = w.session.container->read(groupProvider);
    // Reads the provider's state afresh at each call, because a refresh replaces it. The active
    // group is there to be dereferenced since the window activated it.
    const auto shop = [&] { return *groups.state().activeGroup; };
    QTRY_VERIFY(!shop().groupMembers.isEmpty());
    // Counted and not written as a fixed number, as another test may already have taken a member
    // out of this shop.
    const qsizetype before = shop().groupMembers.size();
    // The same limit as the layout's. The narrow page has to be opened by hand, while in the wide
    // layout the members panel is opened too, so that its count can be compared below.
    if (width <= 700) {
      QTRY_VERIFY(w.find<QWidget>(QStringLiteral("chatNarrowLayout"))->isVisible());
      w.screen->openGroup(shop());
      QTRY_VERIFY(w.find<QWidget>(QStringLiteral("conversationPage")));
    } else {
      QTRY_VERIFY(w.screen->openPanel());
      QTest::mouseClick(w.find<QToolButton>(QStringLiteral("groupInfoButton")), Qt::LeftButton);
    }
    const auto header = [&] { return w.find<QLabel>(QStringLiteral("chatSubtitle"))->text(); };
    const auto members = [](qsizetype n) { return QString::number(n) + QStringLiteral(" members"); };
    QTRY_COMPARE(header(), members(before));

    // Speaks to the service directly, outside the app's session, so the open window does not learn
    // of the change from its own actions and has to find it in the next load.
    ServiceClient client(*m_service);
    const QString owner = client.token(ServiceFixture::demoEmail());
    const QString path = QStringLiteral("/groups/") + shop().id + QStringLiteral("/members");
    QCOMPARE(
        client.send("POST", path, Json{{"email", ServiceFixture::savingsAdminEmail().toStdString()}}, owner).status,
        201);
    // Waits for the load itself. The header's label may follow a little later, which is why it is
    // polled.
    QCoro::waitFor(groups.refresh());
    QTRY_COMPARE(header(), members(before + 1));
    if (width > 700) QTRY_COMPARE(w.find<QLabel>(QStringLiteral("groupInfoCount"))->text(), members(before + 1));

    // Members are removed by user id, though they are added by email. The removal checks the count
    // going down and also puts the shop back as it was for the later tests.
    const QString esther = client.userId(ServiceFixture::savingsAdminEmail());
    QCOMPARE(client.send("DELETE", path + u'/' + esther, nullptr, owner).status, 200);
    QCoro::waitFor(groups.refresh());
    QTRY_COMPARE(header(), members(before));
  }

  void theOwnerHasNoLeaveButtonAndTheMembersAreMarked() {
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("groupInfoButton")), Qt::LeftButton);
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("groupInfoPanel"))->isVisible());
    // Asked only once the panel is visible, so that the missing button means the owner has none
    // and not that the panel is still to be built.
    QVERIFY(!w.find<QPushButton>(QStringLiteral("leaveGroupButton")));
    QStringList names, roles;
    for (QLabel* l :
         w.find<QWidget>(QStringLiteral("groupInfoPanel"))->findChildren<QLabel*>(QStringLiteral("memberName")))
      names << l->text();
    for (QLabel* l :
         w.find<QWidget>(QStringLiteral("groupInfoPanel"))->findChildren<QLabel*>(QStringLiteral("memberRole")))
      roles << l->text();
    // The filter keeps names containing the mark, so exactly one member may be shown as the user.
    // The roles and stars are then counted the same way for the one owner.
    QCOMPARE(names.filter(QStringLiteral(" (You)")).size(), 1);
    QCOMPARE(roles.count(QStringLiteral("Owner")), 1);
    QCOMPARE(
        w.find<QWidget>(QStringLiteral("groupInfoPanel"))->findChildren<QLabel*>(QStringLiteral("ownerStar")).size(),
        1);
    // Pressed again, the button closes the panel.
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("groupInfoButton")), Qt::LeftButton);
    // The panel is hidden and not destroyed, so it can still be found here and asked whether it is
    // visible.
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("groupInfoPanel"))->isVisible());
  }

  // No other test signs in as this member, who is gone from the shop for the rest of the run.
  void leavingAGroupTakesTheMemberOutOnTheService() {
    Motion::ScopedMotion motion(true);
    const QString email = ServiceFixture::memberEmail(QStringLiteral("No Role"));
    Window w(*m_service, email, QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    // Kept now, for once the member has left there is no panel to ask.
    const QString groupId = w.screen->openPanel()->group().id;
    QTest::mouseClick(w.find<QToolButton>(QStringLiteral("groupInfoButton")), Qt::LeftButton);
    QTRY_VERIFY(w.find<QPushButton>(QStringLiteral("leaveGroupButton")));
    QTRY_VERIFY(w.screen->openPanel()->messageModel()->rowCount() > 0);
    w.shot(QStringLiteral("chat_members_light_1280"));

    // "Cancel" leaves everything as it was.
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("leaveGroupButton")), Qt::LeftButton);
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("alertDialog")));
    QCOMPARE(w.find<QLabel>(QStringLiteral("alertMessage"))->text(),
             QStringLiteral("Are you sure you want to leave \"") + ServiceFixture::businessGroupName() +
                 QStringLiteral("\"?"));
    // "Cancel" is found by its text among the visible buttons of the window, and the dialog's end
    // is waited for before the service is asked.
    QTest::mouseClick(w.button(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_VERIFY(!w.find<QWidget>(QStringLiteral("alertDialog")));
    ServiceClient client(*m_service);
    // Taken while the user is still a member and used again at the end. The same token gives 200
    // here and 403 after leaving, so it is the membership that has changed and not the sign-in.
    const QString bearer = client.token(email);
    QCOMPARE(
        client.send("GET", QStringLiteral("/groups/") + groupId + QStringLiteral("/messages"), nullptr, bearer).status,
        200);

    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("leaveGroupButton")), Qt::LeftButton);
    // The whole text must be "Leave", and the button must be visible, so this waits for the dialog
    // to open again.
    QTRY_VERIFY(w.button(QStringLiteral("Leave")));
    QTest::mouseClick(w.button(QStringLiteral("Leave")), Qt::LeftButton);
    // Looks by id in the groups the app holds, which shows that the app has let go of the group.
    // The last request of the test asks the service the same.
    const auto inGroup = [&] {
      for (const BusinessGroup& g : w.session.container->read(groupProvider).state().groups)
        if (g.id == groupId) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!inGroup(), 10000);
    // The shop was this member's only group.
    QTRY_VERIFY(w.find<QLabel>(QStringLiteral("noGroupsText"))->isVisible());
    // With no group left there is no conversation to show, so the panel goes and does not stay on
    // the old one.
    QVERIFY(!w.screen->openPanel());
    QTRY_COMPARE(w.find<QLabel>(QStringLiteral("snackBarText"))->text(),
                 QStringLiteral("You left ") + ServiceFixture::businessGroupName());
    // Asks the service itself, so the test fails if the group was only taken off the screen.
    QCOMPARE(
        client.send("GET", QStringLiteral("/groups/") + groupId + QStringLiteral("/messages"), nullptr, bearer).status,
        403);
  }

  // The conversation list paints the group's picture in its tile, as the header does.
  void aTileShowsTheGroupsPicture() {
    AppTheme::apply(AppTheme::light());
    const QColor colour(Qt::magenta);
    // Serves the picture at a web address of its own. It is declared before the window, so it is
    // still there for any load the window makes.
    FakeHttpService pictures;
    // Several answers are queued because the tile and the header show the same picture, and it may
    // be asked for more than once.
    for (int i = 0; i < 4; ++i) pictures.enqueue(FakeHttpService::text(200, pngOf(colour)));
    ServiceClient client(*m_service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const QString settings = QStringLiteral("/groups/") + client.shopId(token) + QStringLiteral("/settings");
    // Writes the shop's settings as its owner and returns the HTTP status. The name is sent along
    // unchanged with the new picture's address.
    const auto setImage = [&](const QString& image) {
      return client
          .send("PUT", settings,
                Json{{"name", ServiceFixture::businessGroupName().toStdString()}, {"image", image.toStdString()}},
                token)
          .status;
    };
    QCOMPARE(setImage(pictures.baseUrl() + QStringLiteral("/shop.png")), 200);
    // Sets the address back to empty, so that later tests see the shop without this picture. The
    // status is dropped, as a scope guard has no way to fail the test.
    const auto restore = qScopeGuard([&] { setImage(QString()); });
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    auto* list = w.find<QListView>(QStringLiteral("chatGroupList"));
    QTRY_VERIFY(list->isVisible() && list->model()->rowCount() > 0);
    // The shop is found by its name, so the test does not lean on its place in the list. If it is
    // missing, the index stays invalid and the next check ends the test before a tile is measured.
    QModelIndex shop;
    for (int row = 0; row < list->model()->rowCount(); ++row)
      if (list->model()->index(row, 0).data().toString() == ServiceFixture::businessGroupName())
        shop = list->model()->index(row, 0);
    QVERIFY(shop.isValid());
    const QRect tile = list->visualRect(shop);
    // The avatar is the 44 px circle 12 px in from the tile's left, centred on its height.
    const QPoint centre(tile.left() + 12 + 22, tile.center().y());
    // Grabs the viewport, whose coordinates are those of visualRect(), and does so at each try
    // until the picture has loaded. The point is used as a pixel position, so this assumes a
    // device pixel ratio of 1.
    QTRY_COMPARE(list->viewport()->grab().toImage().pixelColor(centre).rgb(), colour.rgb());
    w.shot(QStringLiteral("chat_tile_picture"));
  }

  // The strip's labels: bold, dark green over savings and dark orange over income.
  void theAccountLabelsAreBoldInTheirTilesDarkShade_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theAccountLabelsAreBoldInTheirTilesDarkShade() {
    QFETCH(bool, dark);
    // Applied before the window is built, so its widgets come up in the theme being tested.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("accountsStrip")) &&
                w.find<QWidget>(QStringLiteral("accountsStrip"))->isVisible());
    // The tiles are made as the strip shows and shown on a later turn, which polishes them:
    // their looks are read once they are on screen, as they are painted.
    QTRY_VERIFY([&] {
      const auto labels =
          w.find<QWidget>(QStringLiteral("accountsStrip"))->findChildren<QLabel*>(QStringLiteral("accountLabel"));
      // The count is checked first because all_of is true for an empty list, which would end the
      // wait before any tile was made.
      return labels.size() == 2 &&
             std::all_of(labels.cbegin(), labels.cend(), [](QLabel* l) { return l->isVisible(); });
    }());
    QStringList seen;
    // Goes through all the strip's labels and skips those that are neither of the two titles.
    for (QLabel* label : w.find<QWidget>(QStringLiteral("accountsStrip"))->findChildren<QLabel*>()) {
      const bool savings = label->text() == QStringLiteral("Savings");
      if (!savings && label->text() != QStringLiteral("Income")) continue;
      seen << label->text();
      QVERIFY2(label->font().weight() >= QFont::Bold, qPrintable(label->text()));
      // The colour is read through the label's own foreground role, the one it is painted with.
      // The same shades are expected in the light and the dark theme.
      QCOMPARE(label->palette().color(label->foregroundRole()),
               savings ? AppColors::successText : AppColors::darkOrange);
    }
    // Without this the loop would pass even if it had found neither label. It fixes their order as
    // well.
    QCOMPARE(seen, QStringList({"Savings", "Income"}));
  }

  // No bar in the composer while what is typed fits its five lines; past them, one.
  void theComposersBarShowsOnlyPastFiveLines_data() {
    // Five lines are the most the box shows without a bar. The row with nine is well past that,
    // and the empty rows cover both themes.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("bar");
    QTest::newRow("empty, light") << false << 0 << false;
    QTest::newRow("empty, dark") << true << 0 << false;
    QTest::newRow("five lines") << false << 5 << false;
    QTest::newRow("nine lines") << false << 9 << true;
  }
  void theComposersBarShowsOnlyPastFiveLines() {
    QFETCH(bool, dark);
    QFETCH(int, lines);
    QFETCH(bool, bar);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(1280, 800));
    QTRY_VERIFY(w.screen->openPanel());
    QTRY_VERIFY(w.shows(QStringLiteral("Thank you all for a good week!")));
    auto* composer = w.find<QPlainTextEdit>(QStringLiteral("composer"));
    composer->setFocus();
    for (int i = 0; i < lines; ++i) {
      // Shift+Return breaks the line, where Return alone would send the text. Breaks go only
      // between lines, so five lines take four of them.
      if (i > 0) QTest::keyClick(composer, Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(composer, QStringLiteral("line %1").arg(i + 1));
    }
    // The box grows with its text, so its height and its bar are read only after the layout has
    // come to rest.
    QVERIFY(testenv::settled(&w.navigator));
    QCOMPARE(composer->verticalScrollBar()->isVisible(), bar);
    // What it shows is not cut: the box holds the lines it shows whole.
    const int shown = std::clamp(lines, 1, 5);
    // `shown` is the number of lines that must fit: 1 for an empty box, 5 for five lines, and
    // still 5 for nine, where the rest is scrolled.
    QVERIFY(composer->viewport()->height() >= shown * composer->fontMetrics().lineSpacing());
  }

  // The checks only make sure that the parts are in place. The looks themselves are for a person
  // to judge from the saved pictures.
  void theChatLooksRightInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 1280") << false << 1280;
    QTest::newRow("dark 1280") << true << 1280;
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 420") << true << 420;
  }
  void theChatLooksRightInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Window w(*m_service, ServiceFixture::demoEmail(), QSize(width, 800));
    // Gives each row a file of its own, such as chat_dark_420.
    const QString name = QStringLiteral("chat_%1_%2").arg(dark ? "dark" : "light").arg(width);
    if (width > 700) {
      QTRY_VERIFY(w.screen->openPanel());
      QTRY_VERIFY(w.shows(QStringLiteral("Thank you all for a good week!")));
      QTest::mouseClick(w.find<QToolButton>(QStringLiteral("groupInfoButton")), Qt::LeftButton);
      QTRY_VERIFY(w.find<QWidget>(QStringLiteral("groupInfoPanel"))->isVisible());
      QVERIFY(w.find<QWidget>(QStringLiteral("accountsStrip")));
      QTRY_VERIFY(w.find<QWidget>(QStringLiteral("accountsStrip"))->isVisible());
    } else {
      // Waits for the three conversations, so that the picture is not taken of an empty list.
      QTRY_VERIFY(w.find<QListView>(QStringLiteral("chatGroupListNarrow"))->model()->rowCount() == 3);
    }
    w.shot(name);
  }

  // Left before its last turn (a tab left at once), the screen builds nothing more and
  // goes, at whichever turn it is left: no conversation is opened behind it.
  void theScreenLeftWhileItComesTogetherGoesCleanly_data() {
    QTest::addColumn<int>("turns");
    // Leaves the screen before its first turn, after one and after two, so that each stage of the
    // building is interrupted once.
    for (int turns : {0, 1, 2}) QTest::addRow("after %d turns", turns) << turns;
  }
  void theScreenLeftWhileItComesTogetherGoesCleanly() {
    QFETCH(int, turns);
    // No Window here, because that would build the screen at once. This test needs the screen to
    // be built over turns and to be left in the middle.
    ServiceSession session(*m_service, ServiceFixture::demoEmail());
    QVERIFY(session.activate(ServiceFixture::businessGroupName()));
    AppNavigator navigator;
    navigator.resize(1280, 760);
    navigator.push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    navigator.show();
    QVERIFY(
        testenv::leftWhileBuilding(navigator, new ChatScreen(*session.container, ChatScreen::Build::OverTurns), turns));
    // The screen must be destroyed and not just hidden, and with the next check no panel may have
    // been created behind the page that is now on top.
    QVERIFY(!navigator.findChild<ChatScreen*>());
    QVERIFY(!navigator.findChild<ChatPanel*>());
  }

  // Built over turns as the shell builds it, the screen shows what one built at once
  // shows, its conversation open at the newest message in the wide layout, and Tab
  // passes through its controls in the same order: in the shell's content host, over the
  // picture of the screen before it, and in a window of its own.
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("inShell");
    QTest::newRow("wide, in the shell") << 1280 << true;
    QTest::newRow("narrow, in the shell") << 420 << true;
    QTest::newRow("wide, in a window of its own") << 1280 << false;
    QTest::newRow("narrow, in a window of its own") << 420 << false;
  }
  void aScreenBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(int, width);
    QFETCH(bool, inShell);
    const bool wide = width > 700;
    // A caret that blinks would make the two pictures differ by the moment each is taken.
    const int flash = QApplication::cursorFlashTime();
    // The flash time belongs to the whole application, so the old value is kept and set again
    // below.
    QApplication::setCursorFlashTime(0);
    // One session for both, so that both show the same conversation.
    ServiceSession session(*m_service, ServiceFixture::demoEmail());
    QVERIFY(session.activate(ServiceFixture::businessGroupName()));
    // Builds one screen in the way asked for, waits until it is at rest, and hands back its
    // picture and its Tab order through the references. It returns nothing because the check
    // macros inside use a bare return, which leaves only this lambda.
    const auto take = [&](ChatScreen::Build build, QImage& picture, QStringList& chain) {
      std::unique_ptr<QWidget> window;
      ChatScreen* screen = nullptr;
      if (inShell) {
        // The host shows a plain page first and settles on it, so the chat screen comes in second,
        // as it does when a user changes tabs.
        auto host = std::make_unique<shell::ContentHost>();
        host->resize(width, 760);
        host->show();
        host->showScreen(0, [] { return new QWidget; });
        QVERIFY(testenv::settled(host.get()));
        host->showScreen(1, [&] { return screen = new ChatScreen(*session.container, build); });
        window = std::move(host);
      } else {
        screen = new ChatScreen(*session.container, build);
        // In its own window the screen is what the pointer owns; in the shell it owns the host.
        // Either way the first screen is gone before the second is built.
        window.reset(screen);
        screen->resize(width, 760);
        screen->show();
      }
      // Waits until the screen is built to the end. One built over turns has only some of its
      // parts before that.
      QVERIFY(testenv::whole(screen));
      QCOMPARE(screen->isWide(), wide);
      if (wide) {
        QTRY_VERIFY(screen->openPanel());
        QListView* messages = screen->openPanel()->messageList();
        QTRY_VERIFY(messages->isVisible() && messages->model()->rowCount() > 0);
        QTRY_VERIFY(testenv::find<QWidget>(screen, QStringLiteral("accountsStrip"))->isVisible());
        // With no entrances left this is true as well, so the rows are waited for above.
        QTRY_VERIFY(std::ranges::none_of(screen->findChildren<MessageEntrance*>(),
                                         [](const MessageEntrance* e) { return e->isRunning(); }));
        // The list is scrolled to its end again for rows that grow late (up to 800 ms).
        QTest::qWait(900);
        QVERIFY(screen->openPanel()->isNearBottom());
      } else {
        QTRY_COMPARE(testenv::find<QListView>(screen, QStringLiteral("chatGroupListNarrow"))->model()->rowCount(), 3);
      }
      QVERIFY(testenv::settled(window.get()));
      // Only the screen is grabbed and not the host around it, so the comparison is about the
      // screen's own pixels.
      picture = screen->grab().toImage();
      chain = testenv::tabChain(screen);
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    // The screen built at once is taken first, as the measure for the other.
    take(ChatScreen::Build::AtOnce, atOnce, atOnceChain);
    take(ChatScreen::Build::OverTurns, overTurns, overTurnsChain);
    // Reached even when a check inside the lambda failed, since that failure does not leave this
    // function. The test stops only after the setting is back.
    QApplication::setCursorFlashTime(flash);
    if (QTest::currentTestFailed()) return;
    // Two null images compare as equal, so the comparison below would pass with nothing grabbed.
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    if (wide) {
      // Two empty chains would be equal too, so the main controls must be found in the first one
      // by type and name.
      for (const char* part : {"QPlainTextEdit/composer", "QToolButton/attachButton", "QToolButton/sendButton",
                               "QToolButton/groupInfoButton"})
        QVERIFY2(atOnceChain.contains(QLatin1String(part)), part);
    }
    QCOMPARE(overTurnsChain, atOnceChain);
  }
};

VARNOK_TEST_MAIN(ChatScreenTest)
#include "chat_screen_test.moc"
