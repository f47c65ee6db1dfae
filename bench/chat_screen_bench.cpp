// The chat's message list, motion on and the application's fonts loaded, as users have
// them: opening the newest 200 messages (what a visit fetches) to the first painted list,
// built afresh as each visit builds it, one poll's answer (a vote on one poll) merged into
// 5,000 messages and painted, and scrolling back through 5,000 messages (each row
// entering as it comes into view), its median and its worst frame; each beside the floor
// of the same rows as plain text in a list with the default delegate. The whole open, from
// the tap on the rail with its fetch, is the visits figure's.
#include "bench/bench.h"
#include "core/theme/app_fonts.h"
#include "core/utils/motion.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/services/chat_api.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "features/chat/presentation/widgets/message_row_states.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

namespace {

ChatMessagesState conversation(int count) {
  ChatMessagesState s;
  s.phase = ChatMessagesState::Phase::Data;
  const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch();
  for (int i = 0; i < count; ++i) {
    ChatMessage m;
    m.id = QStringLiteral("m%1").arg(i);
    m.senderID = QStringLiteral("u%1").arg(i % 5);
    m.senderName = QStringLiteral("Member %1").arg(i % 5);
    m.message = QStringLiteral("Message number %1 about the stock count and the float for the week").arg(i);
    m.timestamp = start + qint64(i) * 7 * 60'000;
    if (i % 3 == 0) m.reactions = {Reaction{QStringLiteral("👍"), {QStringLiteral("u1"), QStringLiteral("u2")}}};
    if (i % 10 == 0) {
      m.isPoll = true;
      PollModel p;
      p.question = QStringLiteral("Open on Sunday?");
      p.options = {{QStringLiteral("0"), QStringLiteral("Yes"), 3}, {QStringLiteral("1"), QStringLiteral("No"), 2}};
      m.pollModel = p;
    }
    if (i % 25 == 0) {
      m.isMoneyShared = true;
      m.money = QStringLiteral("1,500");
      m.whoShared = m.senderName;
    }
    s.messages.append(std::move(m));
  }
  return s;
}

struct ChatList {
  ChatList() : states(), images(), view() {
    view.resize(900, 800);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setResizeMode(QListView::Adjust);
    delegate = new MessageBubbleDelegate(&view, &states, &images);
    // As the panel has it: rows enter as they come into view (with motion on).
    entrance = new MessageEntrance(&view);
    delegate->setEntrance(entrance);
    QObject::connect(entrance, &MessageEntrance::frameChanged, view.viewport(), qOverload<>(&QWidget::update));
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.show();
  }
  MessageRowStates states;
  ChatImages images;
  QListView view;
  ChatMessageModel model;
  MessageBubbleDelegate* delegate = nullptr;
  MessageEntrance* entrance = nullptr;
};

void paintNow(QListView& view) {
  view.scrollToBottom();
  (void)view.viewport()->grab();
}

QStringList plainTexts(const ChatMessagesState& s) {
  QStringList texts;
  for (const ChatMessage& m : s.messages) texts << m.message;
  return texts;
}

struct PlainList {
  explicit PlainList(const QStringList& texts) : model(texts) {
    view.resize(900, 800);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setWordWrap(true);
    view.setModel(&model);
    view.show();
  }
  QStringListModel model;
  QListView view;
};

// One frame of reading back: up by a third of the view, painted; from the top again at
// the end.
void scrollStep(QListView& view) {
  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->value() >= 270 ? bar->value() - 270 : bar->maximum());
  (void)view.viewport()->grab();
}

// What every figure here starts from: the fonts the application loads at its start, so the
// first pass pays no cold font load the application does not, and motion on.
void asUsersHaveIt() {
  (void)AppFonts::load();
  Motion::setReduced(false);
}

BENCH_FIGURE("chat.screen_open", [](bench::Report& r) {
  asUsersHaveIt();
  const ChatMessagesState s = conversation(ChatApi::kPageLimit);
  QStringList texts;
  for (const ChatMessage& m : s.messages) texts << m.message;
  const double floor = bench::medianMs(9, [&] {
    QListView view;
    view.resize(900, 800);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setWordWrap(true);
    QStringListModel model(texts);
    view.setModel(&model);
    view.show();
    paintNow(view);
  });
  const double value = bench::medianMs(9, [&] {
    ChatList list;
    list.model.setConversation(s, QStringLiteral("u1"), true, QDate(2026, 4, 1));
    paintNow(list.view);
  });
  r.ratio(QStringLiteral("open the newest 200 messages to their first painted list"), value, floor,
          QStringLiteral("the same rows as plain text"));
});

BENCH_FIGURE("chat.screen_poll_vote", [](bench::Report& r) {
  asUsersHaveIt();
  ChatMessagesState s = conversation(5000);
  ChatList list;
  list.model.setConversation(s, QStringLiteral("u1"), true, QDate(2026, 4, 1));
  paintNow(list.view);
  QStringList texts;
  for (const ChatMessage& m : s.messages) texts << m.message;
  QListView plain;
  plain.resize(900, 800);
  plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  plain.setWordWrap(true);
  QStringListModel plainModel(texts);
  plain.setModel(&plainModel);
  plain.show();
  paintNow(plain);
  int round = 0;
  const double floor = bench::medianMs(21, [&] {
    plainModel.setData(plainModel.index(4990), QStringLiteral("Open on Sunday? %1").arg(++round));
    paintNow(plain);
  });
  const double value = bench::medianMs(21, [&] {
    // The newest poll gets a vote, as one poll's answer brings it.
    s.messages[4990].pollModel->options[0].votes += 1;
    list.model.setConversation(s, QStringLiteral("u1"), true, QDate(2026, 4, 1));
    paintNow(list.view);
  });
  r.ratio(QStringLiteral("merge one poll's vote into 5,000 messages and repaint"), value, floor,
          QStringLiteral("one plain row changed and repainted"));
});

BENCH_FIGURE("chat.screen_scroll", [](bench::Report& r) {
  // Users have motion on: the rows that come into view enter.
  asUsersHaveIt();
  const ChatMessagesState s = conversation(5000);
  ChatList list;
  list.model.setConversation(s, QStringLiteral("u1"), true, QDate(2026, 4, 1));
  paintNow(list.view);
  PlainList plain(plainTexts(s));
  paintNow(plain.view);
  const std::vector<double> floor = bench::samplesMs(81, [&] { scrollStep(plain.view); });
  const std::vector<double> value = bench::samplesMs(81, [&] { scrollStep(list.view); });
  r.ratio(QStringLiteral("scroll a 5,000-message conversation by 270 px and paint, median"), value[value.size() / 2],
          floor[floor.size() / 2], QStringLiteral("the same rows as plain text"));
  r.ratio(QStringLiteral("scroll a 5,000-message conversation by 270 px and paint, worst frame of 81"), value.back(),
          16.0, QStringLiteral("the 16 ms frame"));
});

}  // namespace
