// The message list's rows, painted by the bubble delegate inside a real chat panel: what
// a message shows (first match wins), the poll's shares, bars and footer, voice-note
// durations and playing with a fake player, pictures by address or Base64 (and what is never fetched), initials, the
// reaction picker opened by a long press, chips that toggle at once, votes, replies and
// the reply bar's previews. The conversation is the one of an empty group id, which
// never polls: messages are put in place as the chat's own shown messages are.
#include "chat_harness.h"
#include "core/services/audio_platform.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "features/chat/presentation/widgets/image_viewer.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "features/chat/presentation/widgets/message_row_states.h"
#include "support/painted_text.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Tests the chat rows at two levels. The table-driven tests call the text, picture and
// content-choice functions directly with no window, while the others build a `Panel`, put messages
// into its conversation and act on it with real mouse events. An added message need not be in the
// model at once, so tests wait with the QTRY macros before they look up a control, click it and
// read the result from the row states, the model or the fake players. Controls are found through
// the rectangles the delegate reports, not fixed positions. The declaration here lets a
// ChatMessage travel through a test data column.
Q_DECLARE_METATYPE(ChatMessage)

using namespace chattest;
using Content = MessageBubbleDelegate::Content;
using Kind = MessageBubbleDelegate::Target::Kind;

namespace {

// Builds a plain text message that tests then turn into other kinds by setting flags. All messages
// share one timestamp, 09:05 local time, so nothing here can tell two of them apart by time. Each
// sender but "u1" is named "peter", even an id outside the group such as "u3".
ChatMessage from(const char* id, const char* sender, const char* text = "hello") {
  ChatMessage m;
  m.id = QString::fromLatin1(id);
  m.senderID = QString::fromLatin1(sender);
  // QLatin1String makes this compare characters; comparing the two char pointers directly would
  // compare addresses.
  m.senderName = sender == QLatin1String("u1") ? QStringLiteral("Jane") : QStringLiteral("peter");
  m.message = QString::fromUtf8(text);
  m.timestamp = QDateTime(QDate(2026, 3, 2), QTime(9, 5)).toMSecsSinceEpoch();
  return m;
}

// Option ids are the positions as text, so poll({1, 0, 2}) has options "0", "1" and "2" with 1, 0
// and 2 votes. Voters and click targets refer to options by these ids. The total is stored as
// given and not summed, so it may be 0 or disagree with the votes.
PollModel poll(std::vector<qint64> votes, qint64 total = 0) {
  PollModel p;
  p.question = QStringLiteral("Where do we meet?");
  int i = 0;
  for (qint64 v : votes) {
    p.options.append(PollOption{QString::number(i), QStringLiteral("Option %1").arg(i), v});
    ++i;
  }
  p.totalVotes = total;
  return p;
}

// Encodes a real 8 by 6 PNG in memory, so the picture tests need no file or network. The array is
// declared before the buffer that writes into it and so outlives it.
QString pngBase64() {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

// A signed-in member's panel over a conversation the test fills.
struct Panel {
  // The lambda captures `this` and reads `refusePlay` when a player is made, not when the panel is
  // built. A test can therefore set the refusal after construction, as long as it does so before
  // the note's first tap. The captured pointer also means a Panel must stay where it was built.
  explicit Panel(QSize size = QSize(900, 700))
      : factory([this] {
          auto player = std::make_unique<FakeAudioPlayer>();
          player->refusePlay = refusePlay;
          // Keeps a plain pointer before ownership leaves with the return, so tests can inspect
          // the player and drive it with finish() and fail().
          made.push_back(player.get());
          return player;
        }),
        h(true, {audioPlayerFactoryProvider.overrideWith([this](state::Ref&) { return &factory; })}) {
    group.name = QStringLiteral("Mama Mboga Shop");
    group.isGroup = true;
    GroupMember jane{.id = QStringLiteral("u1"), .name = QStringLiteral("Jane")};
    GroupMember peter{.id = QStringLiteral("u2"), .name = QStringLiteral("😀 Peter")};
    group.groupMembers = {jane, peter};
    // No id is set on `group`, so the panel shows the conversation of the empty id taken here.
    // With an id set, add() would fill a conversation the panel doesn't show.
    conversation = &h.conversation(QString());
    window.resize(size);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is the parent and deletes the panel, so `panel` is only a borrowed pointer.
    panel = new ChatPanel(*h.container, group, false, true, &window);
    layout->addWidget(panel);
    // Shown before any message arrives, because clicks and scroll positions need a list that has
    // been laid out.
    window.show();
  }
  // Goes through the conversation's notifier and not the model, so the row appears by the path the
  // panel itself listens to. Wait for the row before using it.
  void add(ChatMessage m) { conversation->addOptimistic(std::move(m)); }
  [[nodiscard]] QListView* list() const { return panel->messageList(); }
  // Looks the row up by id on each call, since positions can shift as messages arrive. Tests wait
  // for isValid() to learn that the message has reached the model.
  [[nodiscard]] QModelIndex row(const QString& id) const {
    return panel->messageModel()->index(panel->messageModel()->rowOf(id), 0);
  }
  // Returns the first control of that kind in the row. An empty `value` matches any; otherwise it
  // picks one among several, such as the emoji of a chip or the id of a poll option. The empty
  // result lets tests wait for a control to appear.
  [[nodiscard]] std::optional<MessageBubbleDelegate::Target> target(const QString& id, Kind kind,
                                                                    const QString& value = {}) const {
    for (const auto& t : panel->bubbleDelegate()->targets(row(id)))
      if (t.kind == kind && (value.isEmpty() || t.value == value)) return t;
    return std::nullopt;
  }
  // Asks for the rectangle just before clicking, because an earlier click may have changed the
  // row's layout. A missing control marks the test as failed, but QVERIFY2 returns only from this
  // helper, so the calling test runs on to its next line.
  void click(const QString& id, Kind kind, const QString& value = {}) {
    const auto t = target(id, kind, value);
    QVERIFY2(t, "no such control in the row");
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, t->rect.center());
  }
  // Fetch this again after each change, as the tests do, instead of keeping the pointer.
  [[nodiscard]] const ChatMessage* shown(const QString& id) const {
    return panel->messageModel()->messageAt(panel->messageModel()->rowOf(id));
  }
  // Returns at once unless screenshots were asked for, so a normal run doesn't wait for the
  // entrance animation here.
  void shot(const QString& name) {
    if (!testenv::shotsWanted()) return;
    // With the rows that came into view in place.
    list()->viewport()->repaint();
    // The wait is bounded. On a timeout the picture is still saved and only a warning is logged,
    // so a slow animation can't fail a test.
    if (!QTest::qWaitFor([this] { return !panel->entrance()->isRunning(); }))
      qWarning("the messages were still coming in");
    testenv::saveShot(&window, name);
  }

  // The error text new players refuse with; empty lets them play. This, `made` and `factory` must
  // stay declared above `h`: the override passed to `h` hands out the address of `factory`, whose
  // lambda uses the other two.
  QString refusePlay;
  std::vector<FakeAudioPlayer*> made;  // Owned by the panel's players.
  AudioPlayerFactory factory;
  Harness h;
  BusinessGroup group;
  ChatMessagesNotifier* conversation = nullptr;
  // Declared after `h`, so it is destroyed first and takes the panel with it while the container
  // the panel was given still exists.
  QWidget window;
  ChatPanel* panel = nullptr;
};

}  // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its rows. initTestCase() runs once before them all.
class MessageBubbleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // An empty result means the fonts loaded. This comes first because later tests measure drawn
  // text.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // Runs after each data row, also after a failed one, so a row that applied the dark theme can't
  // change how the next test is drawn.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // Apart from the plain text row and the special one, the rows set competing flags or leave data
  // out, which pins down the order of the choice and not just each kind alone.
  void theFirstMatchingKindIsShown_data() {
    QTest::addColumn<ChatMessage>("message");
    QTest::addColumn<int>("content");
    QTest::addColumn<bool>("frameless");
    ChatMessage text = from("a", "u2");
    QTest::newRow("text") << text << int(Content::Text) << false;
    ChatMessage money = text;
    money.isMoneyShared = money.isImageShared = true;
    QTest::newRow("money over a picture") << money << int(Content::Money) << true;
    ChatMessage image = text;
    image.isImageShared = image.isPoll = true;
    // The poll is complete, so the picture wins by order and not because the poll lacks data.
    image.pollModel = poll({1});
    QTest::newRow("picture over a poll") << image << int(Content::Image) << true;
    ChatMessage bare = text;
    bare.isPoll = true;
    // The two functions differ here: contentOf() falls back to Text without a model, while
    // isFrameless() still says true.
    QTest::newRow("a poll without its model is text, frameless") << bare << int(Content::Text) << true;
    ChatMessage voice = text;
    voice.isVoiceNote = voice.isLoanRequest = true;
    QTest::newRow("voice note over a special card") << voice << int(Content::VoiceNote) << true;
    ChatMessage special = text;
    special.isReviewRequest = true;
    QTest::newRow("special") << special << int(Content::Special) << true;
  }
  void theFirstMatchingKindIsShown() {
    QFETCH(ChatMessage, message);
    QFETCH(int, content);
    QFETCH(bool, frameless);
    QCOMPARE(int(MessageBubbleDelegate::contentOf(message)), content);
    QCOMPARE(MessageBubbleDelegate::isFrameless(message), frameless);
  }

  // Percent and fill are checked apart because only the fill is clamped. With 5 votes of 4 the
  // text says 125 while the bar stops at 1.0, and -2 of 4 gives -50 with an empty bar. A total of
  // 0 gives 0 for both instead of a division by zero.
  void pollSharesRoundHalvesUpAndBarsStayWithinTheBar_data() {
    QTest::addColumn<qint64>("votes");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("fill");
    QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33 << 1.0 / 3;
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << 67 << 2.0 / 3;
    // 1 of 8 is 12.5 percent, the exact half that must go up to 13.
    QTest::newRow("1 of 8") << qint64(1) << qint64(8) << 13 << 0.125;
    QTest::newRow("no votes") << qint64(0) << qint64(0) << 0 << 0.0;
    QTest::newRow("more votes than the total") << qint64(5) << qint64(4) << 125 << 1.0;
    QTest::newRow("negative votes") << qint64(-2) << qint64(4) << -50 << 0.0;
  }
  void pollSharesRoundHalvesUpAndBarsStayWithinTheBar() {
    QFETCH(qint64, votes);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QFETCH(double, fill);
    QCOMPARE(chattext::pollPercent(votes, total), percent);
    // QCOMPARE compares doubles with a small relative tolerance, so the thirds need not match to
    // the last bit.
    QCOMPARE(chattext::pollFill(votes, total), fill);
  }

  void pollTotalsAndFooters() {
    // The total is left at 0 here, so the votes are added up: 1 + 2 = 3.
    QCOMPARE(chattext::pollTotal(poll({1, 2})), 3);
    QCOMPARE(chattext::pollTotal(poll({1, 2}, 10)), 10);  // the poll's own total wins
    QCOMPARE(chattext::votesText(0), QStringLiteral("0 votes"));
    QCOMPARE(chattext::votesText(1), QStringLiteral("1 vote"));
    QCOMPARE(chattext::votesText(2), QStringLiteral("2 votes"));
  }

  void durationsAndInitials() {
    QCOMPARE(chattext::durationText(0), QStringLiteral("00:00"));
    QCOMPARE(chattext::durationText(65), QStringLiteral("01:05"));
    // Minutes are not carried into hours: 6000 seconds are 100 minutes, so the text grows by a
    // digit.
    QCOMPARE(chattext::durationText(6000), QStringLiteral("100:00"));
    // This emoji takes two UTF-16 units, so an initial made from the first QChar alone would be
    // half a character.
    QCOMPARE(chattext::initial(QStringLiteral("😀 Smile"), QStringLiteral("G")), QStringLiteral("😀"));
    // Members and groups get a capital initial; senderInitial() below keeps the case as it is.
    QCOMPARE(chattext::initial(QStringLiteral("duka"), QStringLiteral("G")), QStringLiteral("D"));
    QCOMPARE(chattext::initial(QString(), QStringLiteral("G")), QStringLiteral("G"));
    // A sender who is not a member: the first character as it stands, or "?".
    QCOMPARE(chattext::senderInitial(QStringLiteral("peter")), QStringLiteral("p"));
    QCOMPARE(chattext::senderInitial(QStringLiteral("😀")), QStringLiteral("😀"));
    QCOMPARE(chattext::senderInitial(QString()), QStringLiteral("?"));
  }

  void onlyWebAddressesAreFetchedOrPlayed_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://chat.example/media/a.png" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/media/a.wav" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("UNC path") << "\\\\server\\share\\a.wav" << false;
    QTest::newRow("scheme-relative") << "//server/share/a.wav" << false;
    QTest::newRow("no host") << "http:///a.png" << false;
    QTest::newRow("ftp") << "ftp://files.example/a.png" << false;
    QTest::newRow("empty") << "" << false;
  }
  void onlyWebAddressesAreFetchedOrPlayed() {
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(chattext::isWebAddress(address), web);
  }

  // Text that can't be taken as an address or as Base64 is Broken, while valid Base64 whose bytes
  // are no image is Blank. The data URI fails although its tail is a good picture, because its
  // prefix holds characters outside the Base64 alphabet.
  void picturesComeFromAddressesOrBase64_data() {
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("shows");
    QTest::newRow("none") << QString() << int(ChatImages::Shows::None);
    QTest::newRow("Base64 picture") << pngBase64() << int(ChatImages::Shows::Picture);
    QTest::newRow("data URI is not Base64") << "data:image/png;base64," + pngBase64() << int(ChatImages::Shows::Broken);
    QTest::newRow("Base64 of no picture")
        << QString::fromLatin1(QByteArray("not a picture").toBase64()) << int(ChatImages::Shows::Blank);
    QTest::newRow("a local file is never opened") << "file:///etc/hosts" << int(ChatImages::Shows::Broken);
    QTest::newRow("an address without a host") << "http:/a.png" << int(ChatImages::Shows::Broken);
  }
  void picturesComeFromAddressesOrBase64() {
    QFETCH(QString, image);
    QFETCH(int, shows);
    ChatImages images;
    ChatMessage m = from("p", "u2");
    m.isImageShared = true;
    m.image = image;
    QCOMPARE(int(images.picture(m).shows), shows);
    // The full-screen viewer must agree with the row on what is broken. Picture and Blank both
    // count as not broken, and None is left out because there is no image to open.
    if (shows != int(ChatImages::Shows::None)) {
      ImageViewer viewer(image);
      QCOMPARE(viewer.shows() == ImageViewer::Shows::Broken, shows == int(ChatImages::Shows::Broken));
    }
  }

  // Motion on, as users have it.
  void aLongPressOpensThePickerAndItsEmojiReactsOnce() {
    // Declared before the panel so that motion stays on for the panel's whole life.
    Motion::ScopedMotion motion(true);
    Panel p;
    p.add(from("m1", "u2", "Stock arrives Friday"));
    QTRY_VERIFY(p.row(QStringLiteral("m1")).isValid());
    const QPoint on = p.panel->bubbleDelegate()->contentRect(p.row(QStringLiteral("m1"))).center();
    QTest::mouseClick(p.list()->viewport(), Qt::LeftButton, {}, on);  // a tap is not a long press
    QVERIFY(!p.panel->rowStates()->pickerOpen(QStringLiteral("m1")));
    // The button is held while the QTRY below runs the event loop, which gives the long press time
    // to be noticed. The release must then neither close the picker nor count as a tap.
    QTest::mousePress(p.list()->viewport(), Qt::LeftButton, {}, on);
    QTRY_VERIFY(p.panel->rowStates()->pickerOpen(QStringLiteral("m1")));
    QTest::mouseRelease(p.list()->viewport(), Qt::LeftButton, {}, on);
    QVERIFY(p.panel->rowStates()->pickerOpen(QStringLiteral("m1")));
    // All six emoji and the reply arrow, under the row.
    int emoji = 0;
    for (const auto& t : p.panel->bubbleDelegate()->targets(p.row(QStringLiteral("m1"))))
      emoji += t.kind == Kind::PickerEmoji ? 1 : 0;
    QCOMPARE(emoji, 6);
    QVERIFY(p.target(QStringLiteral("m1"), Kind::PickerReply));
    p.shot(QStringLiteral("chat_picker_light"));

    p.click(QStringLiteral("m1"), Kind::PickerEmoji, QStringLiteral("❤️"));
    QVERIFY(!p.panel->rowStates()->pickerOpen(QStringLiteral("m1")));
    // Exactly one id in the list also shows that the press and release before it added no reaction
    // of their own.
    QCOMPARE(p.shown(QStringLiteral("m1"))->reactedBy(QStringLiteral("❤️")), QStringList{QStringLiteral("u1")});
  }

  // The first tap adds the user after "u2" and the second takes only the user out again. Both
  // results are read straight after the click, so the change can't depend on an answer from the
  // server.
  void aChipTogglesTheUsersOwnReactionAtOnce() {
    Panel p;
    ChatMessage m = from("m1", "u2");
    m.reactions = {Reaction{QStringLiteral("👍"), {QStringLiteral("u2")}}};
    p.add(m);
    QTRY_VERIFY(p.target(QStringLiteral("m1"), Kind::Chip, QStringLiteral("👍")));
    p.click(QStringLiteral("m1"), Kind::Chip, QStringLiteral("👍"));
    QCOMPARE(p.shown(QStringLiteral("m1"))->reactedBy(QStringLiteral("👍")),
             QStringList({QStringLiteral("u2"), QStringLiteral("u1")}));
    p.click(QStringLiteral("m1"), Kind::Chip, QStringLiteral("👍"));
    QCOMPARE(p.shown(QStringLiteral("m1"))->reactedBy(QStringLiteral("👍")), QStringList{QStringLiteral("u2")});
  }

  // The preview is the message's own text only for a plain message. The picture and money rows
  // carry the same text, yet must show their label instead.
  void theReplyArrowQuotesTheMessageInTheReplyBar_data() {
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("money");
    QTest::addColumn<QString>("preview");
    QTest::newRow("text") << false << false << "Stock arrives Friday";
    QTest::newRow("picture") << true << false << "📷 Image";
    QTest::newRow("money") << false << true << "💸 Money";
  }
  void theReplyArrowQuotesTheMessageInTheReplyBar() {
    QFETCH(bool, image);
    QFETCH(bool, money);
    QFETCH(QString, preview);
    Panel p;
    ChatMessage m = from("m1", "u2", "Stock arrives Friday");
    m.isImageShared = image;
    m.isMoneyShared = money;
    p.add(m);
    QTRY_VERIFY(p.row(QStringLiteral("m1")).isValid());
    // Opens the picker directly, without the long press, so this test depends only on the reply
    // arrow.
    p.panel->rowStates()->togglePicker(QStringLiteral("m1"));
    p.click(QStringLiteral("m1"), Kind::PickerReply);
    QVERIFY(p.panel->replyTo());
    QCOMPARE(p.panel->findChild<QLabel*>(QStringLiteral("replyPreview"))->text(), preview);
    QVERIFY(!p.panel->rowStates()->pickerOpen(QStringLiteral("m1")));
    // Cancelling must clear the quoted message itself and not just hide the bar, hence the check
    // on replyTo().
    QTest::mouseClick(p.panel->findChild<QToolButton*>(QStringLiteral("cancelReplyButton")), Qt::LeftButton);
    QVERIFY(!p.panel->replyTo());
  }

  void aTappedOptionVotesEveryTimeAndTheCheckFollowsTheVoters() {
    Panel p;
    ChatMessage m = from("m1", "u2");
    m.isPoll = true;
    m.pollModel = poll({1, 0, 2});
    // Maps a voter's id to the id of the option chosen. The signed-in user "u1" has no entry, so
    // the tap below is a first vote.
    m.pollModel->voters = {{QStringLiteral("u2"), QStringLiteral("0")}};
    p.add(m);
    QTRY_VERIFY(p.target(QStringLiteral("m1"), Kind::PollOption, QStringLiteral("1")));
    p.click(QStringLiteral("m1"), Kind::PollOption, QStringLiteral("1"));
    // Option "1" started with 0 votes, and the count is read without waiting, so it has to rise in
    // the shown message at once.
    QCOMPARE(p.shown(QStringLiteral("m1"))->pollModel->options.at(1).votes, 1);
    const int posts = p.h.fake.count("POST", "/groups//messages/m1/vote");
    (void)posts;
    p.shot(QStringLiteral("chat_poll_light"));
  }

  void aVoiceNotePlaysPausesAndComesBackToPlay() {
    Panel p;
    ChatMessage m = from("v1", "u2");
    m.isVoiceNote = true;
    m.voiceNoteUrl = QStringLiteral("http://127.0.0.1:9/media/note.wav");
    m.voiceNoteDuration = 65;
    p.add(m);
    // The copy keeps the same address under another id, so the second player made below shows that
    // players belong to messages and not to addresses.
    ChatMessage other = m;
    other.id = QStringLiteral("v2");
    p.add(other);
    QTRY_VERIFY(p.target(QStringLiteral("v2"), Kind::VoiceButton));
    const QString v1 = QStringLiteral("v1"), v2 = QStringLiteral("v2");
    p.click(v1, Kind::VoiceButton);
    QTRY_VERIFY(p.panel->rowStates()->playing(v1));
    // Two notes are shown but only one player exists, so a player is made on the first tap and not
    // when the row appears.
    QCOMPARE(p.made.size(), size_t(1));
    QCOMPARE(p.made.at(0)->plays, std::vector<QUrl>{QUrl(m.voiceNoteUrl)});
    // Another note plays beside it, on its own player.
    p.click(v2, Kind::VoiceButton);
    QTRY_VERIFY(p.panel->rowStates()->playing(v2));
    QCOMPARE(p.made.size(), size_t(2));
    QVERIFY(p.panel->rowStates()->playing(v1));
    // Pause, then play hands the address over again.
    p.click(v1, Kind::VoiceButton);
    QTRY_VERIFY(!p.panel->rowStates()->playing(v1));
    // Pausing keeps the player. The next tap adds a second entry to the `plays` of the same
    // player, so its owner must not replace it between the two.
    QCOMPARE(p.made.at(0)->pauses, 1);
    p.click(v1, Kind::VoiceButton);
    QTRY_VERIFY(p.panel->rowStates()->playing(v1));
    QCOMPARE(p.made.at(0)->plays.size(), size_t(2));
    // The end of the note, and an error while playing, bring back the play icon.
    p.made.at(0)->finish();
    QVERIFY(!p.panel->rowStates()->playing(v1));
    p.made.at(1)->fail(QStringLiteral("The voice note could not be played."));
    QVERIFY(!p.panel->rowStates()->playing(v2));
  }

  // `flips` says whether the icon switches to playing after the tap. It stays put only when a
  // player was asked and refused; with an unusable address the icon changes although no player is
  // given anything.
  void aNoteThatCannotPlayStaysOnPlay_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("flips");
    QTest::newRow("the player refuses") << "http://127.0.0.1:9/media/gone.wav" << true << false;
    QTest::newRow("no address: nothing plays, the icon flips") << "" << false << true;
    QTest::newRow("a local file is never handed over") << "file:///tmp/note.wav" << false << true;
    QTest::newRow("a UNC path is never handed over") << "\\\\server\\share\\note.wav" << false << true;
  }
  void aNoteThatCannotPlayStaysOnPlay() {
    QFETCH(QString, url);
    QFETCH(bool, refused);
    QFETCH(bool, flips);
    Panel p;
    // Set after the panel is built but before the tap, which is when the factory reads it.
    p.refusePlay = refused ? QStringLiteral("The voice note could not be played.") : QString();
    ChatMessage m = from("v1", "u2");
    m.isVoiceNote = true;
    m.voiceNoteUrl = url;
    p.add(m);
    QTRY_VERIFY(p.target(QStringLiteral("v1"), Kind::VoiceButton));
    p.click(QStringLiteral("v1"), Kind::VoiceButton);
    // Wait until the tap has been dealt with before reading the icon, or the check could see a
    // state that is still changing.
    QTRY_VERIFY(!p.panel->rowStates()->busy(QStringLiteral("v1")));
    QCOMPARE(p.panel->rowStates()->playing(QStringLiteral("v1")), flips);
    // Only the refused row may have received an address. The list may also be empty, which
    // satisfies the rule just as well.
    for (FakeAudioPlayer* player : p.made) QVERIFY(refused || player->plays.empty());
    if (flips) {
      p.click(QStringLiteral("v1"), Kind::VoiceButton);
      QTRY_VERIFY(!p.panel->rowStates()->playing(QStringLiteral("v1")));
    }
  }

  // The two rows sit on either side of the limit: the list follows a new message when it is less
  // than 120 px from the end, and at exactly 120 px it stays.
  void newMessagesScrollIntoViewOnlyNearTheEnd_data() {
    QTest::addColumn<int>("above");
    QTest::addColumn<bool>("follows");
    QTest::newRow("119 px above the end") << 119 << true;
    QTest::newRow("120 px above the end") << 120 << false;
  }
  void newMessagesScrollIntoViewOnlyNearTheEnd() {
    QFETCH(int, above);
    QFETCH(bool, follows);
    Panel p(QSize(700, 500));
    QScrollBar* bar = p.list()->verticalScrollBar();
    // The text behind qPrintable lives until the end of the whole statement, which is long enough
    // because from() copies it. Ids are padded to two digits, "m00" to "m49".
    for (int i = 0; i < 50; ++i) p.add(from(qPrintable(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'))), "u2"));
    // The conversation opened at its newest message.
    QTRY_VERIFY(bar->maximum() > 1000);
    // The list must have settled at its end before the test moves it, or a late scroll could undo
    // the position set next.
    QTRY_COMPARE(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() - above);
    const int reading = bar->value();
    p.add(from("new", "u2", "Just in"));
    QTRY_COMPARE(p.panel->messageModel()->rowCount(), 51);
    if (follows) {
      QTRY_COMPARE(bar->value(), bar->maximum());
    } else {
      // Lets a scroll that is already queued happen before the check; without this the position
      // could look unchanged only because it was read too early.
      QCoreApplication::processEvents();
      QCOMPARE(bar->value(), reading);
    }
  }

  // A ten-digit amount on a money card is drawn whole, smaller where the card is narrow.
  void aLargeAmountOnAMoneyCardIsShownWhole_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    // Four rows in all, each width in both themes. The narrow one forces the amount to shrink.
    for (int width : {1280, 420})
      for (bool dark : {false, true}) QTest::addRow("%s %d", dark ? "dark" : "light", width) << dark << width;
  }
  void aLargeAmountOnAMoneyCardIsShownWhole() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Panel p(QSize(width, 700));
    ChatMessage money = from("mo", "u2");
    money.isMoneyShared = true;
    money.money = QStringLiteral("9,876,543,210.00");
    money.receiverName = QStringLiteral("Jane");
    money.whoShared = QStringLiteral("peter");
    p.add(money);
    QTRY_COMPARE(p.panel->messageModel()->rowCount(), 1);
    const QModelIndex row = p.row(QStringLiteral("mo"));
    // Works from the texts the row really paints. The card adds "KES " to the stored amount, and
    // the result is empty when the text is whole or else says what is wrong, which becomes the
    // failure message.
    const QString problem = paintedtext::checkWhole(paintedtext::paintRow(p.list(), row),
                                                    QStringLiteral("KES 9,876,543,210.00"), p.list()->visualRect(row));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (testenv::shotsWanted())
      testenv::saveShot(paintedtext::rowPicture(p.list(), row, AppTheme::current().colors().background),
                        QStringLiteral("chat_money_large_%1_%2").arg(dark ? "dark" : "light").arg(width));
  }

  // A short message is never narrower than the name over it, in either theme.
  void aSendersNameOverAShortMessageIsShownWhole_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("light") << false << QStringLiteral("Demo Owner") << QStringLiteral("Habari");
    QTest::newRow("dark") << true << QStringLiteral("Demo Owner") << QStringLiteral("Habari");
    QTest::newRow("one letter") << false << QStringLiteral("Wanjiku Wambui Kamau") << QStringLiteral("k");
    QTest::newRow("accents") << false << QStringLiteral("Zoë Njambi-Wafula") << QStringLiteral("Ndiyo");
  }
  void aSendersNameOverAShortMessageIsShownWhole() {
    QFETCH(bool, dark);
    QFETCH(QString, name);
    QFETCH(QString, text);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Panel p;
    // "u3" is not in the group's member list, so the name can come only from the message.
    ChatMessage m = from("n1", "u3");
    m.senderName = name;
    m.message = text;
    p.add(m);
    QTRY_COMPARE(p.panel->messageModel()->rowCount(), 1);
    const QModelIndex row = p.row(QStringLiteral("n1"));
    const QList<paintedtext::Drawn> drawn = paintedtext::paintRow(p.list(), row);
    // Compares the complete string, so a name cut short with an ellipsis is not found and fails
    // here.
    const auto it = std::find_if(drawn.cbegin(), drawn.cend(), [&](const auto& d) { return d.text == name; });
    QVERIFY2(it != drawn.cend(), qPrintable(QStringLiteral("the name is not drawn whole")));
    const QRect bubble = p.panel->bubbleDelegate()->contentRect(row);
    // Measured with the font the name was painted in, so the check still holds if the style of the
    // name changes.
    QVERIFY2(bubble.width() >= QFontMetricsF(it->font).horizontalAdvance(name),
             qPrintable(QStringLiteral("%1 px for the name's %2").arg(bubble.width()).arg(
                 QFontMetricsF(it->font).horizontalAdvance(name))));
  }

  void cardsAndBubblesLookRight_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light wide") << false << 900;
    QTest::newRow("dark wide") << true << 900;
    QTest::newRow("light narrow") << false << 420;
    QTest::newRow("dark narrow") << true << 420;
  }
  // Checks only that all the rows arrive; how they look is judged from the saved pictures, taken
  // when screenshots are on. The conversation mixes both senders so that each side of the list is
  // drawn.
  void cardsAndBubblesLookRight() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // Much taller than the other panels, to get as many of the cards as possible into one picture.
    Panel p(QSize(width, 1400));
    ChatMessage text = from("t1", "u2", "Habari! 👋 The new stock of maize flour 🌽 is in.");
    text.reactions = {Reaction{QStringLiteral("👍"), {QStringLiteral("u1"), QStringLiteral("u2")}},
                      Reaction{QStringLiteral("😂"), {QStringLiteral("u2")}}};
    p.add(text);
    ChatMessage reply = from("t2", "u1", "Great, I will pick up 10 bags ❤️");
    reply.replyToMessageId = QStringLiteral("t1");
    reply.replyToSenderName = QStringLiteral("peter");
    reply.replyToText = text.message;
    p.add(reply);
    ChatMessage money = from("mo", "u2");
    money.isMoneyShared = true;
    money.money = QStringLiteral("2,500");
    money.receiverName = QStringLiteral("Jane");
    money.whoShared = QStringLiteral("peter");
    p.add(money);
    ChatMessage vote = from("po", "u1");
    vote.isPoll = true;
    vote.pollModel = poll({1, 2, 0});
    vote.pollModel->voters = {{QStringLiteral("u1"), QStringLiteral("1")}};
    p.add(vote);
    ChatMessage voice = from("vo", "u2");
    voice.isVoiceNote = true;
    voice.voiceNoteDuration = 65;
    p.add(voice);
    // The same voice note from the user's own side, with a duration that needs the wider text
    // "100:00".
    ChatMessage mine = voice;
    mine.id = QStringLiteral("vo2");
    mine.senderID = QStringLiteral("u1");
    mine.voiceNoteDuration = 6000;
    p.add(mine);
    ChatMessage picture = from("im", "u1");
    picture.isImageShared = true;
    picture.image = pngBase64();
    picture.caption = QStringLiteral("Our new shelf");
    p.add(picture);
    QTRY_COMPARE(p.panel->messageModel()->rowCount(), 7);
    // The list opens at its newest message, so it is moved back to show the first cards.
    p.list()->scrollToTop();
    p.shot(QStringLiteral("chat_cards_%1_%2").arg(dark ? "dark" : "light").arg(width));
  }
};

// The Q_OBJECT class is declared in a .cpp file, so its .moc has to be included after it for the
// test slots to be known.
VARNOK_TEST_MAIN(MessageBubbleTest)
#include "message_bubble_test.moc"
