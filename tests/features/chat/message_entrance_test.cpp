// The messages' entrance on a clock the test moves: the side each message comes in from
// (seen in the painted rows of a real panel), the stagger that stops growing at the
// twentieth row, a row scrolled out of view and back entering again, the ticker that
// stops once the rows in view have settled, and rows painted in place at once with motion
// reduced.
#include "chat_harness.h"
#include "core/theme/app_fonts.h"
#include "core/utils/motion.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "features/chat/presentation/widgets/message_row_states.h"
#include "support/test_main.h"

#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace chattest;
using std::chrono::milliseconds;

namespace {

ChatMessage from(int i, const char* sender) {
  ChatMessage m;
  m.id = QStringLiteral("m%1").arg(i);
  m.senderID = QString::fromLatin1(sender);
  m.senderName = QStringLiteral("Peter");
  m.message = QStringLiteral("Hi %1").arg(i);
  m.timestamp = QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toMSecsSinceEpoch() + i * 60'000;
  return m;
}

enum class Stage { Waiting, Moving, Settled };

Stage stageOf(const Entrance::Frame& f) {
  if (f == Entrance::Frame{}) return Stage::Settled;
  return f.opacity <= 0.0 ? Stage::Waiting : Stage::Moving;
}

// A conversation's message list as the panel builds it, on the test's clock: `count`
// messages, every third one the user's own.
struct EnteringList {
  EnteringList(int count, QSize size) {
    view.resize(size);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setResizeMode(QListView::Adjust);
    delegate = new MessageBubbleDelegate(&view, &states, &images);
    entrance = new MessageEntrance(&view);
    entrance->setClock([this] { return now; });
    delegate->setEntrance(entrance);
    QObject::connect(entrance, &MessageEntrance::frameChanged, view.viewport(), qOverload<>(&QWidget::update));
    view.setItemDelegate(delegate);
    view.setModel(&model);
    ChatMessagesState s;
    s.phase = ChatMessagesState::Phase::Data;
    for (int i = 0; i < count; ++i) s.messages.append(from(i, i % 3 == 0 ? "u1" : "u2"));
    model.setConversation(s, QStringLiteral("u1"), true, QDate(2026, 3, 2));
    view.show();
  }
  // Paints the viewport now, as the next frame would.
  void paint() { (void)view.viewport()->grab(); }
  void scrollTo(int value) {
    view.verticalScrollBar()->setValue(value);
    paint();
  }
  [[nodiscard]] bool own(int row) const { return row % 3 == 0; }
  [[nodiscard]] Entrance::Frame frame(int row) const { return entrance->frame(row, own(row)); }

  milliseconds now{5000};
  MessageRowStates states;
  ChatImages images;
  ChatMessageModel model;
  QListView view;
  MessageBubbleDelegate* delegate = nullptr;
  MessageEntrance* entrance = nullptr;
};

// A signed-in member's panel over a conversation of an empty group id, which never polls.
struct Panel {
  Panel() {
    group.name = QStringLiteral("Mama Mboga Shop");
    group.isGroup = true;
    conversation = &h.conversation(QString());
    window.resize(900, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    panel = new ChatPanel(*h.container, group, false, true, &window);
    panel->entrance()->setClock([this] { return now; });
    layout->addWidget(panel);
    window.show();
  }
  [[nodiscard]] QListView* list() const { return panel->messageList(); }
  // The leftmost and rightmost columns of the first row's content band that differ from
  // the list's background; (-1, -1) when nothing is painted there.
  [[nodiscard]] std::pair<int, int> paintedSpan() const {
    const QModelIndex row = panel->messageModel()->index(0, 0);
    const QRect band = panel->bubbleDelegate()->contentRect(row);
    const QImage shot = list()->viewport()->grab().toImage();
    const QColor background = shot.pixelColor(shot.width() / 2, band.top() + 2);
    int left = -1, right = -1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                std::abs(c.blue() - background.blue()) <
            30)
          continue;
        left = left < 0 ? x : std::min(left, x);
        right = std::max(right, x);
      }
    }
    return {left, right};
  }

  milliseconds now{5000};
  Harness h;
  BusinessGroup group;
  ChatMessagesNotifier* conversation = nullptr;
  QWidget window;
  ChatPanel* panel = nullptr;
};

}  // namespace

class MessageEntranceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // The own message comes from the right and the other's from the left: at the start
  // nothing of the row is painted, on the way its painted span stands off to its side,
  // and it ends in its place.
  void eachMessageComesInFromItsSide_data() {
    QTest::addColumn<QString>("sender");
    QTest::addColumn<double>("offset");
    QTest::newRow("own, from the right") << "u1" << 0.08;
    QTest::newRow("another member's, from the left") << "u2" << -0.08;
  }
  void eachMessageComesInFromItsSide() {
    QFETCH(QString, sender);
    QFETCH(double, offset);
    Motion::ScopedMotion motion(true);
    Panel p;
    p.conversation->addOptimistic(from(0, qPrintable(sender)));
    QTRY_VERIFY(p.panel->entrance()->isRunning());
    const bool own = sender == QLatin1String("u1");
    QCOMPARE(p.panel->entrance()->frame(0, own), (Entrance::Frame{0.0, QPointF(offset, 0.0)}));
    QCOMPARE(p.paintedSpan(), std::make_pair(-1, -1));

    p.now += milliseconds(40);
    const Entrance::Frame moving = p.panel->entrance()->frame(0, own);
    QVERIFY(moving.opacity > 0.0 && moving.opacity < 1.0);
    QVERIFY(moving.offset.x() * offset > 0.0 && std::abs(moving.offset.x()) < 0.08);
    const auto onTheWay = p.paintedSpan();

    p.now += milliseconds(180);
    QCOMPARE(p.panel->entrance()->frame(0, own), Entrance::Frame{});
    const auto settled = p.paintedSpan();
    QVERIFY(settled.first >= 0);
    // About 0.044 of the row's 900 px still to go: 40 px, well past a pixel's rounding.
    if (own) {
      QVERIFY2(onTheWay.first > settled.first + 20,
               qPrintable(QStringLiteral("%1 against %2").arg(onTheWay.first).arg(settled.first)));
    } else {
      QVERIFY2(onTheWay.second < settled.second - 20,
               qPrintable(QStringLiteral("%1 against %2").arg(onTheWay.second).arg(settled.second)));
    }
    // Settled: the ticker ends and nothing repaints the list any more.
    QTRY_VERIFY(!p.panel->entrance()->isRunning());
  }

  // Rows wait 20 ms for each place above them, up to the twentieth: from row 20 on all
  // start at once, so the last wait is row 19's 380 ms.
  void theStaggerStopsGrowingAtTheTwentiethRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<int>("stage");
    QTest::newRow("row 0 starts at once") << 0 << 10 << int(Stage::Moving);
    QTest::newRow("row 1 waits its 20 ms") << 1 << 19 << int(Stage::Waiting);
    QTest::newRow("row 1 on its way at 120 ms") << 1 << 120 << int(Stage::Moving);
    QTest::newRow("row 1 in at 240 ms") << 1 << 240 << int(Stage::Settled);
    QTest::newRow("row 19 still waits at 379 ms") << 19 << 379 << int(Stage::Waiting);
    QTest::newRow("row 19 on its way at 500 ms") << 19 << 500 << int(Stage::Moving);
    QTest::newRow("row 19 in at 600 ms") << 19 << 600 << int(Stage::Settled);
    QTest::newRow("row 20 starts at once") << 20 << 10 << int(Stage::Moving);
    QTest::newRow("row 20 in at 220 ms") << 20 << 220 << int(Stage::Settled);
    QTest::newRow("row 29 starts at once") << 29 << 10 << int(Stage::Moving);
  }
  void theStaggerStopsGrowingAtTheTwentiethRow() {
    QFETCH(int, row);
    QFETCH(int, elapsedMs);
    QFETCH(int, stage);
    Motion::ScopedMotion motion(true);
    EnteringList list(30, QSize(600, 2400));
    list.paint();
    QCOMPARE(list.entrance->rowsInView(), std::make_pair(0, 29));
    list.now += milliseconds(elapsedMs);
    QCOMPARE(int(stageOf(list.frame(row))), stage);
  }

  // The list shows one screenful of 200 messages at a time: what comes into view enters,
  // what has left it is forgotten, and a row that comes back enters again.
  void aRowScrolledOutAndBackEntersAgain() {
    Motion::ScopedMotion motion(true);
    EnteringList list(200, QSize(600, 500));
    const int last = list.model.rowCount() - 1;
    list.view.scrollToBottom();
    list.paint();
    QCOMPARE(list.entrance->rowsInView().second, last);
    QVERIFY(list.entrance->isRunning());
    QCOMPARE(stageOf(list.frame(last)), Stage::Waiting);
    list.now += milliseconds(220);
    QCOMPARE(list.frame(last), Entrance::Frame{});
    QTRY_VERIFY(!list.entrance->isRunning());

    list.scrollTo(0);
    QCOMPARE(list.entrance->rowsInView().first, 0);
    QVERIFY(list.entrance->rowsInView().second < last);
    QCOMPARE(stageOf(list.frame(0)), Stage::Waiting);
    QVERIFY(list.entrance->isRunning());
    list.now += milliseconds(1000);
    QCOMPARE(list.frame(0), Entrance::Frame{});
    QTRY_VERIFY(!list.entrance->isRunning());

    list.scrollTo(list.view.verticalScrollBar()->maximum());
    QCOMPARE(list.entrance->rowsInView().second, last);
    QCOMPARE(stageOf(list.frame(last)), Stage::Waiting);
    list.now += milliseconds(20);
    QCOMPARE(stageOf(list.frame(last)), Stage::Moving);
    // A small move keeps the rows that stay in view where they are.
    list.now += milliseconds(1000);
    list.scrollTo(list.view.verticalScrollBar()->maximum() - 10);
    QCOMPARE(list.frame(last), Entrance::Frame{});
    QTRY_VERIFY(!list.entrance->isRunning());
  }

  // What users who asked for reduced motion see, in both runs of the suite.
  void withMotionReducedRowsStandInPlaceAtOnce() {
    Motion::ScopedMotion off(false);
    Panel p;
    p.conversation->addOptimistic(from(0, "u2"));
    QTRY_VERIFY(p.paintedSpan().first >= 0);
    QCOMPARE(p.panel->entrance()->frame(0, false), Entrance::Frame{});
    QVERIFY(!p.panel->entrance()->isRunning());
    EnteringList list(40, QSize(600, 500));
    list.paint();
    QCOMPARE(list.entrance->rowsInView(), std::make_pair(-1, -1));
    QCOMPARE(list.frame(5), Entrance::Frame{});
    QVERIFY(!list.entrance->isRunning());
  }
};

VARNOK_TEST_MAIN(MessageEntranceTest)
#include "message_entrance_test.moc"
